// The main screen of both editions over RS-485 and USB against the
// simulated 2-axis controller: start-up, one polling tick, a motion click,
// output switches, About; a failed USB exchange; the USB device choice.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>

#include "common/link/kinovarcom_api.h"
#include "commonui/frmselect.h"
#include "commonui/lamp.h"
#include "commonui/programend.h"
#include "lq7panel/frmmain.h"
#include "lq7panel/twoaxisapp.h"
#include "sim/core/sim.h"
#include "uitest.h"

using namespace kinovar;
using namespace kinovar::sim;

namespace {

using Commands = std::vector<std::string>;

struct ScreenCase {
    const char* name;
    const TwoAxisEdition& edition;
    sim::ModelProfile (*model)();
    bool usb;
};
void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

const ScreenCase kCases[] = {
    {"Lq7OverRs485", lq7Edition(), &lq7Model, false},
    {"Lq7OverUsb", lq7Edition(), &lq7Model, true},
    {"Lf3OverRs485", lf3Edition(), &lf3Model, false},
    {"Lf3OverUsb", lf3Edition(), &lf3Model, true},
};

class MainScreen : public ::testing::TestWithParam<ScreenCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        QDir(dir_.path()).mkpath("EXE/ports");
        session().setExeFolder(dir_.path() + "/EXE");
        test::beginWindowCase(messages_);
    }
    void TearDown() override
    {
        screen_.reset();
        test::endWindowCase();
    }
    DeviceSession& session() { return app_.session(); }

    void plug()
    {
        device_ = sim_.device(GetParam().model(), "05");
        DeviceSession& s = session();
        if (!GetParam().usb) {
            SimSerialLine& line = sim_.serialLine(38400, device_);
            SimHarness::mapComPort(dir_.path().toStdString(), 4, line.path());
            s.LinkType = DeviceSession::LinkRs485;
            s.DeviceAddress = "05";
            s.ComPort = 4;
            s.BaudText = "38400";
            s.setLinkUp(true);
        } else {
            usbSlot_ = sim_.plugUsb(device_);
            auto& usb = KinovarComApi::instance();
            usb.setTimeouts(1000, 1000);
            int32_t handle = 1;
            ASSERT_NE(usb.open(0, handle), 0) << usb.loadError();
            s.LinkType = DeviceSession::LinkUsb;
            s.UsbHandle = handle;
            s.attachUsbLink();
            s.setLinkUp(true);
        }
    }
    frmMain& open()
    {
        screen_ = std::make_unique<frmMain>(GetParam().edition, session());
        screen_->findChild<QTimer*>("Timer1")->stop();
        return *screen_;
    }
    template <class T>
    T* child(const char* name)
    {
        T* w = screen_->findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
    QString text(const char* name) { return child<QLineEdit>(name)->text(); }
    Commands sent() { return sim_.transcript().commands(); }

    QTemporaryDir dir_;
    test::RecordingMessages messages_;
    TwoAxisApp app_{GetParam().edition};
    SimHarness sim_;
    std::shared_ptr<SimDevice> device_;
    int usbSlot_ = -1;
    std::unique_ptr<frmMain> screen_;
};

TEST_P(MainScreen, StartsPollsMovesAndSwitches)
{
    const ScreenCase& c = GetParam();
    plug();
    device_->withState([](SimState& s) {
        s.position = {-500, 20, 0, 0};
        s.motorStatus = {16, 385, 0, 0};
        s.values["sls.Y"] = "13";
        s.values["ai.1"] = "1234";
        s.digitalOutputs = 5;
    });
    frmMain& w = open();
    EXPECT_EQ(w.windowTitle().toStdString(), c.edition.mainCaption);
    EXPECT_EQ(child<QLabel>("ID")->text().toStdString(), c.model().idReply);
    EXPECT_EQ(child<QLabel>("Version")->text(), "V120");
    EXPECT_EQ(text("MoveModeStat"), "ABS");
    EXPECT_TRUE(w.PanelLinkUp());
    EXPECT_EQ(session().FirmwareVersion, 120);
    // At firmware 120 only LQ7Panel keeps "XThread" gated.
    EXPECT_EQ(child<QPushButton>("Command18")->isEnabled(), c.edition.startup == StartupOrder::Lf3);
    EXPECT_TRUE(child<QPushButton>("ChangePos")->isEnabled());
    EXPECT_TRUE(child<QPushButton>("Setup")->isEnabled());
    EXPECT_TRUE(messages_.shown.isEmpty()) << messages_.shown.join('|').toStdString();

    // One tick: the 21 commands in order, painted.
    sim_.transcript().clear();
    w.Timer1_Timer();
    EXPECT_EQ(sent(), (Commands{"AI1", "AI2", "EOX", "EOY", "DI", "DO", "PX", "EX", "PSX", "MSTX", "PY", "EY", "PSY",
                                "MSTY", "SLSX", "SLSY", "SASTAT", "DXX", "DXY", "SPC", "MM"}));
    EXPECT_EQ(text("Pos"), "-500");
    EXPECT_EQ(text("PosY"), "20");
    EXPECT_EQ(text("StatY"), "-LIM ERR");
    EXPECT_EQ(text("SLSY"), c.edition.startup == StartupOrder::Lf3 ? "LHOMING" : "L-HOMING");
    EXPECT_EQ(text("AI1"), "1234");
    EXPECT_EQ(text("PCStatus"), "Idle");
    EXPECT_TRUE(frmMain::lit(child<Lamp>("PosLim")));
    EXPECT_TRUE(frmMain::lit(child<Lamp>("DO1")));
    EXPECT_FALSE(frmMain::lit(child<Lamp>("DO2")));

    // Motion of X alone: the speeds, then the jog.
    sim_.transcript().clear();
    child<QCheckBox>("SelectX")->setChecked(true);
    child<QPushButton>("JOGP")->click();
    EXPECT_EQ(sent(), (Commands{"HSPD=1000", "LSPD=100", "ACC=300", c.edition.startup == StartupOrder::Lf3 ? "DEC=300" : "DEC=300", "JX+"}));

    // Outputs: the DO2 lamp is unlit, so its switch turns it on; the caption
    // "High Speed" switches DO6; the row caption "X" the X enable output.
    sim_.transcript().clear();
    test::leftClick(child<ClickLabel>("DO2O"));
    test::leftClick(child<ClickLabel>("Label26"));
    test::leftClick(child<ClickLabel>("Label23"));
    EXPECT_EQ(sent(), (Commands{"DO", "DO=7", "DO", "DO=39", "EOX=1"}));

    // The command box sends what is typed; Enter in a speed box sends the box.
    sim_.transcript().clear();
    child<QLineEdit>("CommandText")->setText("VER");
    QMetaObject::invokeMethod(child<QLineEdit>("CommandText"), "returnPressed");
    child<QLineEdit>("LSpeedI")->setText("250");
    QMetaObject::invokeMethod(child<QLineEdit>("LSpeedI"), "returnPressed");
    EXPECT_EQ(sent(), (Commands{"VER", "LSPD=250"}));
    EXPECT_EQ(text("ReplyText"), "V120");
    EXPECT_EQ(text("CommandText"), "");

    // The page of controls fits a 1280x800 screen without scrolling.
    const QSize page = child<QWidget>("MainPage")->sizeHint();
    EXPECT_LE(page.width(), 1280);
    EXPECT_LE(page.height(), 760);

    // About.
    child<QPushButton>("Command17")->click();
    ASSERT_EQ(messages_.shown.size(), 1);
    EXPECT_EQ(messages_.shown.back().toStdString(), twoAxisAboutText(c.edition, "V120"));
}

// A click ends at its first failure and tells it once: a lost speed holds
// the move back (one "Communication Error!", not one for each), and a "DO"
// read the controller refuses writes nothing and is told as the other
// main screens tell it.
TEST_P(MainScreen, AClickEndsAtItsFirstFailureAndTellsIt)
{
    plug();
    frmMain& w = open();
    child<QCheckBox>("SelectX")->setChecked(true);
    struct Case {
        const char* what;
        SimFault fault;
        std::function<void()> click;
        Commands sent;
        bool linkUp;
        QString told;  // the message shown exactly once
    } cases[] = {
        {"DO read refused", SimFault::refusal("DO"), [&] { test::leftClick(child<ClickLabel>("DO2O")); },
         {"DO"}, true, "The controller refused DO (\"?\")."},
        {"DO write refused", SimFault::refusal("DO="), [&] { test::leftClick(child<ClickLabel>("DO2O")); },
         {"DO", "DO=2"}, true, "The controller refused DO=2 (\"?\")."},
        {"jog after a lost speed", SimFault::silence("HSPD="), [&] { child<QPushButton>("JOGP")->click(); },
         {"HSPD=1000"}, false, "Communication Error!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        device_->withState([](SimState& s) { s.digitalOutputs = 0; });
        device_->addFault(c.fault);
        messages_.shown.clear();
        sim_.transcript().clear();
        c.click();
        EXPECT_EQ(sent(), c.sent);
        EXPECT_EQ(messages_.shown.count(c.told), 1) << messages_.shown.join('|').toStdString();
        EXPECT_EQ(w.PanelLinkUp(), c.linkUp);
        EXPECT_EQ(device_->withState([](SimState& s) { return s.digitalOutputs; }), 0);
    }
}

// A stop goes out whatever became of the speeds before it: a speed command
// that brings no reply holds neither stop back, and the failure is told
// once the stop has gone, in one message naming the command.
TEST_P(MainScreen, MissingSpeedReplyHoldsNoStopBack)
{
    plug();
    frmMain& w = open();
    child<QCheckBox>("SelectX")->setChecked(true);
    child<QCheckBox>("SelectY")->setChecked(true);
    size_t sentWhenTold = 0;
    messages_.onShow = [&](const QString&) {
        if (sentWhenTold == 0)
            sentWhenTold = sent().size();
    };
    device_->addFault(SimFault::silence("LSPD="));
    sim_.transcript().clear();
    child<QPushButton>("ISTOP")->click();
    messages_.onShow = nullptr;
    EXPECT_EQ(sent(), (Commands{"HSPD=1000", "LSPD=100", "ABORT"}));
    EXPECT_EQ(sentWhenTold, 3u);
    ASSERT_EQ(messages_.shown.size(), 1) << messages_.shown.join('|').toStdString();
    EXPECT_TRUE(messages_.shown.front().startsWith("No Reply to Command: LSPD=100"));
    EXPECT_FALSE(w.PanelLinkUp());
}

// Each stop handler of the screen, for each axis choice: a refused stop is
// told by its command, once, after it went out; the link stays up.
TEST_P(MainScreen, RefusedStopIsToldByItsCommand)
{
    struct Case {
        const char* button;
        bool x, y;
        const char* stop;
    } cases[] = {
        {"ISTOP", true, false, "ABORTX"}, {"ISTOP", false, true, "ABORTY"}, {"ISTOP", true, true, "ABORT"},
        {"RSTOP", true, false, "STOPX"},  {"RSTOP", false, true, "STOPY"},  {"RSTOP", false, false, "STOP"},
    };
    plug();
    frmMain& w = open();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.stop);
        child<QCheckBox>("SelectX")->setChecked(k.x);
        child<QCheckBox>("SelectY")->setChecked(k.y);
        device_->addFault(SimFault::refusal(k.stop));
        messages_.shown.clear();
        sim_.transcript().clear();
        child<QPushButton>(k.button)->click();
        EXPECT_EQ(sent(), (Commands{"HSPD=1000", "LSPD=100", "ACC=300", "DEC=300", k.stop}));
        EXPECT_EQ(messages_.shown.join('|'), QString("The controller refused %1 (\"?\").").arg(k.stop));
        EXPECT_TRUE(w.PanelLinkUp());
        EXPECT_TRUE(session().LinkUp());
    }
}

// An exchange whose reply the screen does not examine (Enter in a speed
// box, Set Speed's "ACC=", Set Position) that loses its reply is told and
// takes the screen's link down; ISTOP then still goes out where the link
// can carry it (the RS-485 port stays open; a USB device closed by the
// failure cannot), and where it cannot, its failure is told by its command.
// No message box is ever empty.
TEST_P(MainScreen, StopAfterALostUnexaminedReply)
{
    struct Case {
        const char* name;
        const char* lost;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"Enter in High Speed", "HSPD=",
         [&] { QMetaObject::invokeMethod(child<QLineEdit>("SetSpeedI"), "returnPressed"); }},
        {"Set Speed", "ACC=", [&] { child<QPushButton>("Command8")->click(); }},
        {"Set Position", "TX", [&] { child<QPushButton>("ChangePos")->click(); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        plug();
        frmMain& w = open();
        child<QCheckBox>("SelectX")->setChecked(true);
        device_->addFault(SimFault::silence(k.lost));
        messages_.shown.clear();
        sim_.transcript().clear();
        k.act();
        const Commands out = sent();  // the lost command, and nothing after it
        ASSERT_EQ(out.size(), 1u);
        EXPECT_TRUE(out.front().starts_with(k.lost)) << out.front();
        ASSERT_FALSE(messages_.shown.isEmpty());
        EXPECT_EQ(messages_.shown.back(), "Communication Error!") << messages_.shown.join('|').toStdString();
        EXPECT_FALSE(w.PanelLinkUp());
        const QStringList before = messages_.shown;

        messages_.shown.clear();
        sim_.transcript().clear();
        child<QPushButton>("ISTOP")->click();
        if (GetParam().usb) {
            // The failure closed the device: the stop cannot go, and says so.
            EXPECT_EQ(sent(), Commands{});
            EXPECT_EQ(messages_.shown.join('|'), "ABORTX could not be sent: the link is down.");
        } else {
            EXPECT_EQ(sent(), Commands{"ABORTX"});
            EXPECT_EQ(messages_.shown.join('|'), "");
            EXPECT_FALSE(session().LinkUp()) << "a stop does not bring the link back";
        }
        for (const QString& m : before + messages_.shown)
            EXPECT_FALSE(m.isEmpty());
        screen_.reset();
        resetProgramEnd();
        if (GetParam().usb)
            sim_.usb().unplug(usbSlot_);
    }
}

// A box whose command the link would refuse unsent is named by the caption
// the operator sees; nothing goes out, the link stays up and the poll goes on.
TEST_P(MainScreen, TooLongValueIsNamedByItsBox)
{
    const std::string tooLong(70, '1');
    struct Case {
        const char* box;
        const char* caption;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"SetPosition", "Control: Target X", [&] { child<QPushButton>("ABS")->click(); }},
        {"SetSpeedI", "Control: High Speed",
         [&] { QMetaObject::invokeMethod(child<QLineEdit>("SetSpeedI"), "returnPressed"); }},
        {"SSPDX", "On-The-Fly-Speed: Speed X", [&] { child<QPushButton>("Command8")->click(); }},
        {"TX", "On-The-Fly-Position: Position X", [&] { child<QPushButton>("ChangePos")->click(); }},
        {"CommandText", "Terminal",
         [&] { QMetaObject::invokeMethod(child<QLineEdit>("CommandText"), "returnPressed"); }},
    };
    plug();
    frmMain& w = open();
    child<QCheckBox>("SelectX")->setChecked(true);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.box);
        const QString kept = text(k.box);
        child<QLineEdit>(k.box)->setText(QString::fromStdString(tooLong));
        messages_.shown.clear();
        sim_.transcript().clear();
        k.act();
        const Commands out = sent();
        EXPECT_TRUE(std::none_of(out.begin(), out.end(), [&](const std::string& c) { return c.find(tooLong) != std::string::npos; }));
        EXPECT_EQ(messages_.shown.join('|'), QString("The value in \"%1\" is too long for one command to the "
                                                     "controller, so it was not sent.")
                                                 .arg(k.caption));
        child<QLineEdit>(k.box)->setText(kept);
        EXPECT_TRUE(w.PanelLinkUp());
        EXPECT_TRUE(session().LinkUp());
    }
    sim_.transcript().clear();
    w.Timer1_Timer();
    EXPECT_EQ(sent().size(), 21u);
}

// About with the link down sends nothing and shows the version start-up
// read; without one it says the link failed. It never shows the empty
// version and the full list of missing features that no reply would mean.
TEST_P(MainScreen, AboutWithTheLinkDownShowsWhatStartUpRead)
{
    const ScreenCase& c = GetParam();
    struct Case {
        const char* name;
        const char* lostAt;  // the command whose reply is lost
        bool duringStartup;
        std::string about;
    };
    const Case cases[] = {
        {"lost while polling", "PX", false, twoAxisAboutText(c.edition, "V120")},
        {"lost at start-up before VER", "ID", true, "Communication Error!"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        plug();
        if (k.duringStartup)
            device_->addFault(SimFault::silence(k.lostAt));
        frmMain& w = open();
        if (!k.duringStartup) {
            device_->addFault(SimFault::silence(k.lostAt));
            w.Timer1_Timer();
        }
        ASSERT_FALSE(session().LinkUp());
        messages_.shown.clear();
        sim_.transcript().clear();
        child<QPushButton>("Command17")->click();
        EXPECT_EQ(messages_.shown, QStringList{QString::fromStdString(k.about)});
        EXPECT_EQ(sent(), Commands{});
        // Closing the screen ends the program; the next case starts afresh.
        screen_.reset();
        resetProgramEnd();
        if (c.usb)
            sim_.usb().unplug(usbSlot_);
    }
}

INSTANTIATE_TEST_SUITE_P(Editions, MainScreen, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

class UsbScreen : public MainScreen {};

// A failed USB exchange takes the link down and says so; the program goes on.
TEST_P(UsbScreen, FailedUsbExchangeDoesNotEndTheProgram)
{
    plug();
    frmMain& w = open();
    device_->addFault(SimFault::silence("PX"));
    w.Timer1_Timer();
    EXPECT_EQ(messages_.shown, (QStringList{"Error Communication. The USB link is closed.", "Communication Error!"}));
    EXPECT_FALSE(w.PanelLinkUp());
    EXPECT_FALSE(programEnding());
    sim_.transcript().clear();
    w.Timer1_Timer();
    child<QPushButton>("ISTOP")->click();
    EXPECT_EQ(sent(), Commands{});
}

INSTANTIATE_TEST_SUITE_P(Editions, UsbScreen, ::testing::Values(kCases[1], kCases[3]),
                         [](const auto& info) { return std::string(info.param.name); });

class Rs485Screen : public MainScreen {};

// The configured port does not exist (the controller is on another): the
// start says the port is not available, and ISTOP then sends nothing and
// says, in one message, that its stop was not sent.
TEST_P(Rs485Screen, StopOnAPortThatCouldNotBeOpenedIsToldAsNotSent)
{
    plug();
    session().ComPort = 5;  // no such port
    open();
    EXPECT_EQ(messages_.shown, QStringList{"Communication port not available!  Please select available "
                                           "communication port and try again."});
    messages_.shown.clear();
    sim_.transcript().clear();
    child<QPushButton>("ISTOP")->click();
    EXPECT_EQ(sent(), Commands{});
    EXPECT_EQ(messages_.shown, QStringList{"ABORT could not be sent: the link is down."})
        << messages_.shown.join('|').toStdString();
    EXPECT_FALSE(session().LinkUp());
}

INSTANTIATE_TEST_SUITE_P(Editions, Rs485Screen, ::testing::Values(kCases[0], kCases[2]),
                         [](const auto& info) { return std::string(info.param.name); });

class Lf3Rs485Screen : public MainScreen {};

// LF3Panel on an RS-485 line whose controller is an LQ7: the screen stays
// dead without a message, its gates all applied and "ABS" shown.
TEST_P(Lf3Rs485Screen, ControllerOfAnotherModelLeavesTheScreenDead)
{
    device_ = sim_.device(lq7Model(), "05");
    SimSerialLine& line = sim_.serialLine(38400, device_);
    SimHarness::mapComPort(dir_.path().toStdString(), 4, line.path());
    DeviceSession& s = session();
    s.LinkType = DeviceSession::LinkRs485;
    s.DeviceAddress = "05";
    s.ComPort = 4;
    s.BaudText = "38400";
    screen_ = std::make_unique<frmMain>(GetParam().edition, session());
    EXPECT_FALSE(screen_->PanelLinkUp());
    EXPECT_FALSE(screen_->findChild<QTimer*>("Timer1")->isActive());
    EXPECT_EQ(text("MoveModeStat"), "ABS");
    for (const char* name : {"LHOMEPLUS", "HLHOMEMINUS", "ChangePos"})
        EXPECT_FALSE(child<QPushButton>(name)->isEnabled()) << name;
    EXPECT_FALSE(child<QLineEdit>("DecelI")->isEnabled());
    EXPECT_FALSE(child<QLabel>("PositionLabel")->isEnabled());
    EXPECT_TRUE(messages_.shown.isEmpty());
    EXPECT_EQ(sent(), Commands{"DN"});
    screen_->Timer1_Timer();
    EXPECT_EQ(sent(), Commands{"DN"});
}

INSTANTIATE_TEST_SUITE_P(Editions, Lf3Rs485Screen, ::testing::Values(kCases[2]),
                         [](const auto& info) { return std::string(info.param.name); });

// LQ7Panel lists every "Q7" device; a KQ7 among them is refused after its
// "DN" reply and closed again; the program goes on.
TEST(TwoAxisDeviceChoice, RefusesAnotherModelOfTheSeries)
{
    test::RecordingMessages messages;
    test::beginWindowCase(messages);
    {
        QTemporaryDir dir;
        SimHarness sim;
        TwoAxisApp app(lq7Edition());
        app.session().setExeFolder(dir.path());
        sim.plugUsb(sim.device(kq7Model(), "02"));
        app.session().LinkType = DeviceSession::LinkUsb;
        frmSelect select(app.app());
        auto* list = select.findChild<QListWidget*>("DeviceList");
        ASSERT_EQ(list->count(), 1);
        list->setCurrentRow(0);
        select.cmdOK_Click();
        EXPECT_EQ(messages.shown, QStringList{"The chosen device is not a KVR-LQ7-SA controller."});
        EXPECT_FALSE(app.session().hasLink());
        EXPECT_EQ(select.result(), QDialog::Rejected);
        EXPECT_FALSE(programEnding());
        EXPECT_EQ(sim.transcript().commands(), Commands{"DN"});
    }
    test::endWindowCase();
}

}  // namespace
