// KW9Panel's windows against the simulated KW9 over USB: the device choice,
// the main screen's start-up, poll, motion, outputs, About and command box,
// the program panel through the real tools, and the parameter window.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>

#include "common/engines/session/notsent.h"
#include "common/files/textfile.h"
#include "common/util/latin1.h"
#include "common/link/kinovarcom_api.h"
#include "commonui/frmselect.h"
#include "commonui/lamp.h"
#include "commonui/programend.h"
#include "commonui/programeditor.h"
#include "commonui/programtextbox.h"
#include "commonui/threadwindow.h"
#include "commonui/variablewindow.h"
#include "kw9panel/frmmain.h"
#include "kw9panel/kw9app.h"
#include "kw9panel/kw9models.h"
#include "kw9panel/kw9windows.h"
#include "kw9panel/setupparam.h"
#include "sim/core/sim.h"
#include "uitest.h"

using namespace kinovar;
using namespace kinovar::sim;

namespace {

using Commands = std::vector<std::string>;

// Records messages and answers questions from a queue (none left: OK).
class Answers : public test::RecordingMessages {
public:
    std::deque<Answer> answers;
    Answer show(QWidget* parent, const QString& text, const QString& title, Buttons buttons) override
    {
        RecordingMessages::show(parent, text, title, buttons);
        if (answers.empty())
            return Answer::Ok;
        const Answer a = answers.front();
        answers.pop_front();
        return a;
    }
};

class Kw9Screen : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        QDir(dir_.path()).mkpath("EXE");
        session().setExeFolder(dir_.path() + "/EXE");
        test::beginWindowCase(messages_);
    }
    void TearDown() override
    {
        screen_.reset();
        test::endWindowCase();
    }
    DeviceSession& session() { return app_.session(); }

    // A KW9 numbered "05" on the simulated bus, opened as the device choice
    // leaves it; the tools reach the same bus.
    void plug(int firmware = 120)
    {
        auto model = kw9Model();
        model.firmware = firmware;
        device_ = sim_.device(model, "05");
        usbSlot_ = sim_.plugUsb(device_);
        for (const auto& [key, value] : sim_.childEnvironment())
            qputenv(key.c_str(), QByteArray::fromStdString(value));
        auto& usb = KinovarComApi::instance();
        usb.setTimeouts(1000, 1000);
        int32_t handle = 1;
        ASSERT_NE(usb.open(0, handle), 0) << usb.loadError();
        session().UsbHandle = handle;
        session().UsbDeviceIndex = 0;
        session().attachUsbLink();
        session().setLinkUp(true);
    }
    Kw9Main& open()
    {
        screen_ = std::make_unique<Kw9Main>(session());
        timer()->stop();
        return *screen_;
    }
    QTimer* timer() { return screen_->findChild<QTimer*>("Timer1"); }
    template <class T>
    T* child(const char* name)
    {
        T* w = screen_->findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
    QString text(const char* name) { return child<QLineEdit>(name)->text(); }
    void click(const char* name) { child<QPushButton>(name)->click(); }
    // The parameter window's exchanges go over a link of its own to the
    // same device: its opening read lost lowers the connected flag and
    // leaves the device open.
    void lowerTheFlagInTheParameterWindow()
    {
        device_->addFault(SimFault::silence("POL"));
        test::whenModal([](QWidget* win) {
            ASSERT_NE(win, nullptr);
            win->findChild<QPushButton*>("Close")->click();
        });
        click("Setup");
        ASSERT_FALSE(session().LinkUp());
        ASSERT_EQ(sim_.transcript().count(EventKind::Close), 0u);
    }
    bool lit(const char* name) { return Kw9Main::lit(child<Lamp>(name)); }
    Commands sentByUs() const { return commandsOf(true); }
    Commands sentByTools() const { return commandsOf(false); }
    Commands commandsOf(bool ours) const
    {
        Commands out;
        for (const auto& e : sim_.transcript().events())
            if (e.kind == EventKind::Exchange && (e.pid == getpid()) == ours)
                out.push_back(e.command);
        return out;
    }
    std::string file(const char* name) const
    {
        QFile f(dir_.path() + "/EXE/" + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<missing>");
    }
    void copyTools()
    {
        for (auto [from, name] : {std::pair{KW9_PROGTRANSLATOR_EXE, "ProgTranslator"},
                                  std::pair{KW9_PROGTRANSFER_EXE, "ProgTransfer"}})
            ASSERT_TRUE(QFile::copy(QString::fromUtf8(from), dir_.path() + "/EXE/" + name));
    }

    QTemporaryDir dir_;
    Answers messages_;
    Kw9App app_;
    mutable SimHarness sim_;
    std::shared_ptr<SimDevice> device_;
    int usbSlot_ = -1;  // the bus slot of the plugged device
    std::unique_ptr<Kw9Main> screen_;
};

TEST_F(Kw9Screen, StartsPollsAndPaints)
{
    plug(108);
    device_->withState([](SimState& s) {
        s.params["LSPD"] = "650";
        s.position = {0, 0, 0, -250};
        s.digitalOutputs = 2;
        s.enableOutputs = 1;
        s.digitalInputs = 8;
        s.values["mio.Y"] = "7";
        s.values["mst.X"] = "3";
        s.values["spc"] = "12";
    });
    Kw9Main& w = open();
    EXPECT_EQ(w.windowTitle(), "KVR-KW9-SA V118");
    EXPECT_TRUE(w.PanelLinkUp());
    EXPECT_EQ(child<QLabel>("ID")->text(), "Kinovar-KW9-SA");
    EXPECT_EQ(child<QLabel>("Version")->text(), "V108");
    EXPECT_EQ(text("SetSpeed"), "1000");
    EXPECT_EQ(text("LSpeed"), "650");
    EXPECT_EQ(sentByUs(), (Commands{"ID", "VER", "HSPD", "LSPD", "ACC", "VER"}));
    for (const char* name : {"HLHOMEMinus", "HLHOMEPlus", "LHOMEMinus", "LHOMEPlus"})
        EXPECT_FALSE(child<QPushButton>(name)->isEnabled()) << name;
    EXPECT_FALSE(child<QPushButton>("XThread")->isEnabled());
    EXPECT_TRUE(child<QPushButton>("JOGPlus")->isEnabled());

    sim_.transcript().clear();
    w.Timer1_Timer();
    EXPECT_EQ(sentByUs().size(), 22u);
    EXPECT_EQ(text("PosU"), "-250");
    EXPECT_EQ(text("StatX"), "Accel");
    EXPECT_EQ(text("Mode"), "ABS");
    EXPECT_EQ(text("PCStatus"), "Idle");
    EXPECT_EQ(text("ProgIndex"), "12");
    EXPECT_TRUE(lit("DO2"));
    EXPECT_FALSE(lit("DO1"));
    EXPECT_TRUE(lit("EO1"));
    EXPECT_TRUE(lit("DI4"));
    for (const char* name : {"PosLimY", "HomeY", "NegLimY"})
        EXPECT_TRUE(lit(name)) << name;
    EXPECT_FALSE(lit("PosLimX"));
    // "MSTX" answering 2 keeps the text.
    device_->withState([](SimState& s) { s.values["mst.X"] = "2"; });
    w.Timer1_Timer();
    EXPECT_EQ(text("StatX"), "Accel");

    // About; the command box, also with a command too long for a packet.
    click("Command4");
    EXPECT_EQ(messages_.shown, QStringList{QString::fromStdString(kw9AboutText("V108"))});
    sim_.transcript().clear();
    child<QLineEdit>("CommandText")->setText("DN");
    QMetaObject::invokeMethod(child<QLineEdit>("CommandText"), "returnPressed");
    EXPECT_EQ(text("ReplyText"), "KW905");
    // A command too long for a packet is not sent, and the operator is told
    // so; it stays in the box to be mended.
    messages_.shown.clear();
    child<QLineEdit>("CommandText")->setText(QString(65, 'A'));
    QMetaObject::invokeMethod(child<QLineEdit>("CommandText"), "returnPressed");
    EXPECT_EQ(messages_.shown, QStringList{QString::fromStdString(notSentText("Command", std::string(65, 'A')))});
    EXPECT_EQ(text("ReplyText"), "KW905");
    EXPECT_EQ(text("CommandText"), QString(65, 'A'));
    EXPECT_EQ(sentByUs(), Commands{"DN"});

    // The page fits a 1280x800 screen.
    const QSize page = child<QWidget>("MainPage")->sizeHint();
    EXPECT_LE(page.width(), 1280);
    EXPECT_LE(page.height(), 760);
}

TEST_F(Kw9Screen, MotionAndOutputs)
{
    plug();
    device_->withState([](SimState& s) { s.digitalOutputs = 2; });
    Kw9Main& w = open();
    w.Timer1_Timer();
    sim_.transcript().clear();
    child<QRadioButton>("SelZ")->setChecked(true);
    EXPECT_EQ(w.GetAxis(), "Z");
    click("JOGPlus");
    EXPECT_EQ(sentByUs(), (Commands{"HSPD=1000", "LSPD=500", "ACC=300", "HSPD=1000", "LSPD=500", "ACC=300", "JOGZ+"}));

    sim_.transcript().clear();
    child<QRadioButton>("SelY")->setChecked(true);
    child<QLineEdit>("SetPositionY")->setText("");
    click("Move");
    EXPECT_EQ(text("SetPositionY"), "0");
    click("ResetPos");
    click("RSTOP");
    EXPECT_EQ(sentByUs().back(), "STOPY");
    EXPECT_EQ(sentByUs()[6], "Y0");
    EXPECT_EQ(sentByUs()[7], "PY=0");

    // An empty low speed: reported, the move not sent; stops still go out.
    sim_.transcript().clear();
    child<QLineEdit>("LSpeed")->setText("");
    click("JOGMinus");
    click("ISTOP");
    EXPECT_EQ(sentByUs(), Commands{"ABORTY"});
    EXPECT_EQ(messages_.shown.size(), 1);

    // Outputs from the painted lamps; the poll is off only around a DO click.
    sim_.transcript().clear();
    timer()->start();
    test::leftClick(child<ClickLabel>("DO2Label"));
    EXPECT_TRUE(timer()->isActive());
    timer()->stop();
    test::leftClick(child<ClickLabel>("EO4Label"));
    EXPECT_EQ(sentByUs(), (Commands{"DO2=0", "EO4=1"}));

    // Enter in a speed box sends it as typed.
    sim_.transcript().clear();
    child<QLineEdit>("Accel")->setText("450");
    QMetaObject::invokeMethod(child<QLineEdit>("Accel"), "returnPressed");
    EXPECT_EQ(sentByUs(), Commands{"ACC=450"});
}

// A value too long for one command goes nowhere: the box is named by its
// caption, and the link, the poll and the other boxes go on.
TEST_F(Kw9Screen, TooLongValuesAreToldByTheirBoxAndTheLinkGoesOn)
{
    plug();
    Kw9Main& w = open();
    const QString value = QString(66, '0') + "1000";  // a number, 70 characters
    const std::string typed = latin1Bytes(value);
    struct Case {
        const char* box;
        const char* press;  // a button, or empty: Enter in the box
        std::string message;
    };
    const Case cases[] = {
        {"SetSpeed", "JOGPlus", notSentText("High Speed", "HSPD=" + typed)},
        {"Accel", "Move", notSentText("Acceleration", "ACC=" + typed)},
        {"LSpeed", "", notSentText("Low Speed", "LSPD=" + typed)},
        {"SetPosition", "SetPos", notSentText("Position", "PX=" + typed)},
    };
    for (const Case& c : cases) {
        auto* box = child<QLineEdit>(c.box);
        const QString before = box->text();
        box->setText(value);
        messages_.shown.clear();
        sim_.transcript().clear();
        if (*c.press)
            click(c.press);
        else
            QMetaObject::invokeMethod(box, "returnPressed");
        EXPECT_EQ(messages_.shown, QStringList{QString::fromStdString(c.message)}) << c.box;
        for (const std::string& command : sentByUs())
            EXPECT_LT(command.size(), 20u) << c.box << ": " << command;
        EXPECT_TRUE(w.PanelLinkUp() && session().LinkUp()) << c.box;
        sim_.transcript().clear();
        w.Timer1_Timer();
        EXPECT_FALSE(sentByUs().empty()) << c.box << ": the poll stopped";
        box->setText(before);
    }
}

// Every stop handler of the screen and its thread window sends each of its
// stops whatever became of the one before, and tells what failed once.
TEST_F(Kw9Screen, StopsGoOutWhateverHappensAndFailuresAreToldOnce)
{
    plug();
    open();
    child<QRadioButton>("SelY")->setChecked(true);
    struct Case {
        const char* button;
        SimFault fault;
        Commands sent;
        QString message;
    };
    const Case cases[] = {
        {"ISTOP", SimFault::refusal("ABORTY"), {"ABORTY"}, "The controller refused ABORTY (\"?\")."},
        {"RSTOP", SimFault::refusal("STOPY"), {"STOPY"}, "The controller refused STOPY (\"?\")."},
        {"StopSAP", SimFault::refusal("SR=0"), {"SR=0", "ABORT"}, "The controller refused SR=0 (\"?\")."},
        // A lost reply closes the device only after the batch's last stop.
        {"StopSAP", SimFault::silence("SR=0"), {"SR=0", "ABORT"},
         "No Reply to Command: SR=0\r\nError Communication. The USB link is closed."},
    };
    for (const Case& c : cases) {
        messages_.shown.clear();
        sim_.transcript().clear();
        device_->addFault(c.fault);
        click(c.button);
        EXPECT_EQ(sentByUs(), c.sent) << c.button;
        EXPECT_EQ(messages_.shown, QStringList{c.message}) << c.button << ": " << messages_.shown.join("|").toStdString();
    }
    EXPECT_FALSE(session().LinkUp());
    EXPECT_FALSE(programEnding());
}

// With the device lost nothing goes out, and a stop still says so: each
// of its stops is named as not sent.
TEST_F(Kw9Screen, StopsWithTheDeviceLostAreToldAsNotSent)
{
    plug();
    Kw9Main& w = open();
    child<QRadioButton>("SelY")->setChecked(true);
    device_->addFault(SimFault::silence("PY"));
    w.Timer1_Timer();
    ASSERT_FALSE(w.PanelLinkUp());
    const QString notSent = "%1 could not be sent: the link is down.";
    const std::pair<const char*, QString> cases[] = {
        {"ISTOP", notSent.arg("ABORTY")},
        {"RSTOP", notSent.arg("STOPY")},
        {"StopSAP", notSent.arg("SR=0") + "\r\n" + notSent.arg("ABORT")},
    };
    for (const auto& [button, told] : cases) {
        messages_.shown.clear();
        sim_.transcript().clear();
        click(button);
        EXPECT_TRUE(sentByUs().empty()) << button;
        EXPECT_EQ(messages_.shown, QStringList{told}) << button;
    }
}

TEST_F(Kw9Screen, ThreadStopSendsItsAbortAfterALostStop)
{
    plug();
    open();
    device_->addFault(SimFault::silence("SR3=0"));
    Commands sent;
    bool polling = true;
    test::whenModal([&](QWidget* win) {
        auto* t = qobject_cast<MultiThread*>(win);
        ASSERT_NE(t, nullptr);
        t->findChild<QRadioButton*>("ProgSel3")->setChecked(true);
        sim_.transcript().clear();
        t->findChild<QPushButton*>("StopProg")->click();
        sent = sentByUs();
        polling = t->timer()->isActive();
        t->reject();
    });
    click("XThread");
    EXPECT_EQ(sent, (Commands{"SR3=0", "ABORTU"}));
    EXPECT_FALSE(polling);
    EXPECT_EQ(messages_.shown,
              QStringList{"No Reply to Command: SR3=0\r\nError Communication. The USB link is closed."});
}

// The thread window's Stop, and its Pause (which aborts the thread's axis
// too), in each state of the link at the click, on a screen started afresh
// for each row. With no device, or one a failure closed, nothing goes out
// and each command is named as not sent; a refused command is named once
// both have gone and the link stays up; a lost reply is named once both
// have gone; with the device open both commands go out even after the
// parameter window lowered the connected flag, and nothing is said when
// both are confirmed.
TEST_F(Kw9Screen, ThreadStopInEachStateOfTheLink)
{
    const QString notSent = "%1 could not be sent: the link is down.";
    struct Row {
        const char* name;
        bool device;
        std::function<void()> before;  // brings the link to the row's state
        SimFault fault;                // on the stop itself
        const char* button;
        int thread;
        Commands sent;
        QStringList told;
        bool linkUp;  // after the click
    };
    const QString usbClosed = "\r\nError Communication. The USB link is closed.";
    const Row rows[] = {
        {"no device", false, [] {}, SimFault{}, "StopProg", 0, {},
         {notSent.arg("SR0=0") + "\r\n" + notSent.arg("ABORTX")}, false},
        {"device closed by a lost poll reply", true,
         [&] {
             device_->addFault(SimFault::silence("PY"));
             screen_->Timer1_Timer();
             ASSERT_FALSE(session().LinkUp());
         },
         SimFault{}, "StopProg", 1, {}, {notSent.arg("SR1=0") + "\r\n" + notSent.arg("ABORTY")}, false},
        {"stop refused", true, [] {}, SimFault::refusal("SR2=0"), "StopProg", 2, {"SR2=0", "ABORTZ"},
         {"The controller refused SR2=0 (\"?\")."}, true},
        {"flag lowered by the parameter window", true, [&] { lowerTheFlagInTheParameterWindow(); },
         SimFault{}, "StopProg", 3, {"SR3=0", "ABORTU"}, {}, false},
        {"pause with no device", false, [] {}, SimFault{}, "PauseProg", 0, {},
         {notSent.arg("SR0=2") + "\r\n" + notSent.arg("ABORTX")}, false},
        {"pause confirmed", true, [] {}, SimFault{}, "PauseProg", 1, {"SR1=2", "ABORTY"}, {}, true},
        {"pause refused", true, [] {}, SimFault::refusal("SR0=2"), "PauseProg", 0, {"SR0=2", "ABORTX"},
         {"The controller refused SR0=2 (\"?\")."}, true},
        {"pause's abort refused", true, [] {}, SimFault::refusal("ABORTZ"), "PauseProg", 2, {"SR2=2", "ABORTZ"},
         {"The controller refused ABORTZ (\"?\")."}, true},
        {"pause without a reply", true, [] {}, SimFault::silence("SR3=2"), "PauseProg", 3, {"SR3=2", "ABORTU"},
         {"No Reply to Command: SR3=2" + usbClosed}, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        if (r.device)
            plug();
        open();
        ASSERT_TRUE(child<QPushButton>("XThread")->isEnabled());
        sim_.transcript().clear();
        r.before();
        if (r.fault.kind != FaultKind::None)
            device_->addFault(r.fault);
        Commands sent;
        QStringList told;
        test::whenModal([&](QWidget* win) {
            auto* t = qobject_cast<MultiThread*>(win);
            ASSERT_NE(t, nullptr);
            t->timer()->stop();
            t->findChild<QRadioButton*>(QStringLiteral("ProgSel%1").arg(r.thread))->setChecked(true);
            sim_.transcript().clear();
            messages_.shown.clear();
            t->findChild<QPushButton*>(r.button)->click();
            sent = sentByUs();
            told = messages_.shown;
            t->reject();
        });
        click("XThread");
        EXPECT_EQ(sent, r.sent);
        EXPECT_EQ(told, r.told) << told.join('|').toStdString();
        EXPECT_EQ(session().LinkUp(), r.linkUp);
        // Closed, the screen ends the program: a case of its own each row.
        screen_.reset();
        test::endWindowCase();
        test::beginWindowCase(messages_);
        if (r.device)
            sim_.usb().unplug(usbSlot_);
    }
}

// Without a device nothing is ever exchanged; a lost device closes the link
// and the program goes on.
TEST_F(Kw9Screen, NoDeviceAndLostDevice)
{
    Kw9Main& w = open();
    EXPECT_FALSE(w.PanelLinkUp());
    w.Timer1_Timer();
    click("JOGPlus");
    click("ISTOP");  // a stop is told, even without a device
    click("DownloadSAP");
    const QString abortNotSent = "ABORTX could not be sent: the link is down.";
    EXPECT_EQ(messages_.shown, (QStringList{abortNotSent, "Communication not open!"}));
    EXPECT_EQ(text("PCStatus"), "???");
    // About without a controller has no version to show: it says so.
    click("Command4");
    EXPECT_EQ(messages_.shown, (QStringList{abortNotSent, "Communication not open!", "Communication Error!"}));
    EXPECT_TRUE(sim_.transcript().commands().empty());
    screen_.reset();
    test::endWindowCase();
    test::beginWindowCase(messages_);
    messages_.shown.clear();

    plug();
    Kw9Main& again = open();
    ASSERT_TRUE(again.PanelLinkUp());
    device_->addFault(SimFault::silence("PY"));
    again.Timer1_Timer();
    EXPECT_EQ(messages_.shown, QStringList{"Error Communication. The USB link is closed."});
    EXPECT_FALSE(programEnding());
    EXPECT_FALSE(again.PanelLinkUp());
    sim_.transcript().clear();
    again.Timer1_Timer();
    click("ISTOP");
    EXPECT_TRUE(sentByUs().empty());
    // About with the link down shows the version start-up read.
    messages_.shown.clear();
    click("Command4");
    EXPECT_EQ(messages_.shown, QStringList{QString::fromStdString(kw9AboutText("V120"))});
    EXPECT_TRUE(sentByUs().empty());
}

TEST_F(Kw9Screen, ProgramPanelThroughTheTools)
{
    copyTools();
    plug();
    Kw9Main& w = open();
    auto* box = child<QPlainTextEdit>("OrgProgram");
    setProgramBoxText(*box, "V1 = 5\r\nDO1 = 1\r\nEND");
    w.CompileAll_Click();
    ASSERT_EQ(messages_.shown, QStringList{"Done!"}) << file("CompileOut.txt");
    EXPECT_EQ(file("Program.prg"), "V1 = 5\r\nDO1 = 1\r\nEND\r\n");
    EXPECT_EQ(file("progtranslator_setup.txt"), "MOD:KVR-KW9-SA\r\nOPE:COMPILE\r\nFIL:Program.prg\r\n");
    const size_t lines = splitLines(file("CompileOut.txt")).size();
    EXPECT_EQ(child<QLabel>("Lines")->text(), " " + QString::number(lines - 1));

    auto transfer = [](const char* lin, const char* op) {
        return std::string(lin) + "\r\nCOM:USB\r\nPOR:1\r\nBAU:9600\r\nDEV:05\r\nOPE:" + op +
               "\r\nFIL:CompileOut.txt\r\nMOD:KVR-KW9-SA\r\n";
    };
    messages_.shown.clear();
    sim_.transcript().clear();
    device_->withState([](SimState& s) { s.threads = {1, 1, 1, 1}; });
    timer()->start();
    w.DownloadSAP_Click();
    EXPECT_EQ(messages_.shown, QStringList{"Done!"});
    EXPECT_EQ(sentByUs(), (Commands{"SR0=0", "SR1=0", "SR2=0", "SR3=0", "DN"}));
    EXPECT_EQ(file("progtransfer_setup.txt"), transfer("LIN: 1785", "DOWNLOAD"));
    EXPECT_FALSE(sentByTools().empty());
    EXPECT_GE(device_->withState([](SimState& s) { return s.program.size(); }), lines - 1);
    EXPECT_TRUE(timer()->isActive());
    timer()->stop();
    ASSERT_TRUE(session().hasLink());

    // Clear stops all four threads before the memory is erased.
    messages_.shown.clear();
    sim_.transcript().clear();
    device_->withState([](SimState& s) { s.threads = {1, 1, 1, 1}; });
    w.Command3_Click();
    EXPECT_EQ(messages_.shown, QStringList{"Done!"});
    EXPECT_EQ(sentByUs(), (Commands{"SR0=0", "SR1=0", "SR2=0", "SR3=0", "DN"}));
    EXPECT_EQ(file("progtransfer_setup.txt"), transfer("LIN: 1785", "CLEAR"));

    // Download again, then upload into the box: no thread is stopped.
    w.DownloadSAP_Click();
    messages_.shown.clear();
    sim_.transcript().clear();
    box->clear();
    w.UploadSAP_Click();
    EXPECT_EQ(sentByUs(), Commands{"DN"});
    EXPECT_EQ(file("progtransfer_setup.txt"), transfer("LIN:1785", "UPLOAD"));
    EXPECT_EQ(file("progtranslator_setup.txt"), "MOD:KVR-KW9-SA\r\nOPE:DECOMPILE\r\nFIL:UploadOut.txt\r\n");
    EXPECT_EQ(messages_.shown, QStringList{"Done!"});
    EXPECT_NE(programBoxText(*box).find("END"), std::string::npos) << programBoxText(*box);

    // Run with the poll off around it; Stop shows a reply other than "OK".
    sim_.transcript().clear();
    messages_.shown.clear();
    timer()->start();
    w.RunSAP_Click();
    EXPECT_TRUE(timer()->isActive());
    timer()->stop();
    device_->addFault(SimFault::refusal("ABORT"));
    w.StopSAP_Click();
    EXPECT_EQ(sentByUs(), (Commands{"SR=1", "SR=0", "ABORT"}));
    EXPECT_EQ(messages_.shown.size(), 1);

    // A failed compile is never downloaded; the line it names is selected.
    setProgramBoxText(*box, "V1 = 5\r\nNOSUCHWORD 3\r\nEND\r\n");
    messages_.shown.clear();
    w.CompileAll_Click();
    ASSERT_EQ(messages_.shown.size(), 1);
    EXPECT_TRUE(messages_.shown.front().contains("Failed")) << messages_.shown.front().toStdString();
    EXPECT_EQ(box->textCursor().selectedText().trimmed(), "NOSUCHWORD 3");
    sim_.transcript().clear();
    messages_.shown.clear();
    w.DownloadSAP_Click();
    EXPECT_EQ(messages_.shown.size(), 1);
    EXPECT_TRUE(sentByUs().empty());
    EXPECT_TRUE(sentByTools().empty());

    // A compile of no lines shows its count after a blank as well.
    const QString translator = dir_.path() + "/EXE/ProgTranslator";
    QFile::remove(translator);
    QFile script(translator);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\ncd \"$(dirname \"$0\")\" && printf 'XX\\r\\n' > CompileOut.txt\n");
    script.close();
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    messages_.shown.clear();
    click("CompileAll");
    EXPECT_EQ(messages_.shown, QStringList{"Done!"});
    EXPECT_EQ(child<QLabel>("Lines")->text(), " 0");
}

TEST_F(Kw9Screen, ParameterWindow)
{
    plug(114);
    device_->withState([](SimState& s) {
        s.params["POL"] = "9";
        s.params["SLOAD"] = "3";
    });
    open();
    sim_.transcript().clear();
    {
        SetupParam window(session(), screen_.get());
        EXPECT_EQ(window.windowTitle(), "Setup Parameters");
        EXPECT_EQ(sentByUs(), (Commands{"VER", "DN", "POL", "DOBOOT", "EOBOOT", "SLOAD", "LCA", "HCA"}));
        EXPECT_EQ(window.findChild<QComboBox*>("DeviceName")->currentText(), "05");
        // Each polarity row is a High/Low pair of uncaptioned choices, High
        // on the left; "POL" 9 chose DO and SA Err High.
        const struct {
            const char* high;
            const char* low;
            bool isHigh;
        } rows[] = {{"OutputPolHigh", "OutputPolLow", true},
                    {"EnablePolHigh", "EnablePolLow", false},
                    {"InputPolHigh", "InputPolLow", false},
                    {"SAPolHigh", "SAPolLow", true}};
        for (const auto& r : rows) {
            auto* high = window.findChild<QRadioButton*>(r.high);
            auto* low = window.findChild<QRadioButton*>(r.low);
            ASSERT_TRUE(high && low) << r.high;
            EXPECT_TRUE(high->text().isEmpty() && low->text().isEmpty()) << r.high;
            EXPECT_EQ(high->isChecked(), r.isHigh) << r.high;
            EXPECT_EQ(low->isChecked(), !r.isHigh) << r.low;
            auto* grid = qobject_cast<QGridLayout*>(high->parentWidget()->layout());
            ASSERT_TRUE(grid);
            int row = 0, highColumn = 0, lowColumn = 0, span = 0;
            grid->getItemPosition(grid->indexOf(high), &row, &highColumn, &span, &span);
            grid->getItemPosition(grid->indexOf(low), &row, &lowColumn, &span, &span);
            EXPECT_EQ(lowColumn, highColumn + 1) << r.high;
        }
        EXPECT_TRUE(window.findChild<QCheckBox*>("Sload1")->isChecked());
        EXPECT_EQ(window.findChild<QLineEdit*>("LCA")->text(), "100");

        sim_.transcript().clear();
        window.findChild<QLineEdit*>("LCA")->setText("120");
        window.findChild<QRadioButton*>("OutputPolLow")->click();
        window.findChild<QRadioButton*>("EnablePolHigh")->click();
        window.findChild<QPushButton*>("DownloadSAP")->click();
        EXPECT_EQ(sentByUs(), (Commands{"SLOAD= 3", "DN=KW905", "POL= 10", "DOBOOT=0", "EOBOOT=0", "LCA=120", "HCA=100"}));
        EXPECT_EQ(messages_.shown, (QStringList{"Downloaded!", "Perform store to flash and power cycle to all parameters saved."}));

        sim_.transcript().clear();
        messages_.answers = {Answer::Cancel};
        window.findChild<QPushButton*>("StoreFlash")->click();
        EXPECT_TRUE(sentByUs().empty());
        window.findChild<QPushButton*>("StoreFlash")->click();
        EXPECT_EQ(sentByUs(), Commands{"STORE"});
        EXPECT_EQ(device_->withState([](SimState& s) { return s.flash["LCA"]; }), "120");
    }
}

// A refused device number ends Down without "Downloaded!"; a refused
// "STORE" is told too.
TEST_F(Kw9Screen, RefusedParameterWriteIsNeverDownloaded)
{
    plug(114);
    device_->withState([](SimState& s) { s.params["SLOAD"] = "3"; });
    open();
    SetupParam window(session(), screen_.get());
    messages_.shown.clear();
    sim_.transcript().clear();
    device_->addFault(SimFault::refusal("DN=KW9"));
    window.findChild<QPushButton*>("DownloadSAP")->click();
    EXPECT_EQ(sentByUs(), (Commands{"SLOAD= 3", "DN=KW905"}));
    EXPECT_EQ(messages_.shown.join('|').toStdString(), "Unexpected reply to DN=KW905: ?");

    messages_.shown.clear();
    device_->addFault(SimFault::refusal("STORE"));
    window.findChild<QPushButton*>("StoreFlash")->click();
    EXPECT_EQ(messages_.shown.join('|').toStdString(), "Store Data to Flash?|Unexpected reply to STORE: ?");
}

// A box whose command would be longer than a USB command may be is named
// by its caption and nothing is sent; the link stays up, so the poll and
// the command box go on.
TEST_F(Kw9Screen, TooLongParameterValueLeavesTheLinkUp)
{
    plug(114);
    Kw9Main& w = open();
    {
        SetupParam window(session(), screen_.get());
        messages_.shown.clear();
        sim_.transcript().clear();
        window.findChild<QLineEdit*>("LCA")->setText(QString(69, '0') + "1");  // a number, 70 characters
        window.findChild<QPushButton*>("DownloadSAP")->click();
        EXPECT_TRUE(sentByUs().empty());
        EXPECT_EQ(messages_.shown, QStringList{"The value in \"Homing: LCA\" is too long for one command to the "
                                               "controller. Nothing was sent."});
    }
    EXPECT_TRUE(session().LinkUp());
    EXPECT_TRUE(w.PanelLinkUp());
    sim_.transcript().clear();
    w.Timer1_Timer();
    child<QLineEdit>("CommandText")->setText("VER");
    QMetaObject::invokeMethod(child<QLineEdit>("CommandText"), "returnPressed");
    const Commands polled = sentByUs();
    ASSERT_FALSE(polled.empty());
    EXPECT_EQ(polled.back(), "VER");
    EXPECT_GT(polled.size(), 1u);
}

// "Setup" shows the parameter window modally; the poll is not stopped.
TEST_F(Kw9Screen, SetupButtonShowsTheParameterWindow)
{
    plug();
    open();
    timer()->start();
    QString shown;
    bool polling = false;
    test::whenModal([&](QWidget* w) {
        if (!w)
            return;
        shown = w->objectName();
        polling = timer()->isActive();
        w->findChild<QPushButton*>("Close")->click();
    });
    click("Setup");
    EXPECT_EQ(shown, "SetupParam");
    EXPECT_TRUE(polling);
}

// The device choice lists the KW9 devices only and opens the one chosen;
// its handle is recorded for the next run.
TEST_F(Kw9Screen, DeviceChoiceOpensTheSecondDevice)
{
    auto first = sim_.device(kw9Model(), "01");
    auto other = sim_.device(kq7Model(), "02");
    auto second = sim_.device(kw9Model(), "03");
    sim_.plugUsb(first);
    sim_.plugUsb(other);
    sim_.plugUsb(second, "Kinovar kw903 Motion Controller");
    frmSelect select(app_.app());
    auto* list = select.findChild<QListWidget*>("DeviceList");
    ASSERT_EQ(list->count(), 2);
    EXPECT_TRUE(list->item(0)->text().endsWith(" , Index=0"));
    EXPECT_TRUE(list->item(1)->text().endsWith(" , Index=2"));
    list->setCurrentRow(1);
    select.cmdOK_Click();
    EXPECT_EQ(session().UsbDeviceIndex, 2);
    const auto ini = readTextLines((dir_.path() + "/EXE/USBHandle.ini").toStdString());
    ASSERT_TRUE(ini);
    EXPECT_EQ(*ini, std::vector<std::string>{"2," + std::to_string(session().UsbHandle)});
    // The main screen came up on that device and read it.
    Kw9Main* shown = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<Kw9Main*>(top))
            shown = m;
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->PanelLinkUp());
    EXPECT_EQ(second->withState([](SimState& s) { return s.exchanges; }), 6u);
    EXPECT_EQ(first->withState([](SimState& s) { return s.exchanges; }), 0u);
    shown->findChild<QTimer*>("Timer1")->stop();
    shown->close();
    EXPECT_TRUE(programEnding());
}

// What the device choice shows as chosen (a marked row, or the keyboard's
// row) is what OK acts on. With one KW9 the window comes up, the keyboard
// in the list, with no row shown chosen, and OK asks for a choice; a click
// on the row chooses it; Ctrl and a click take the choice back, and no row
// is left looking chosen; the arrow key chooses it again and OK opens it.
TEST_F(Kw9Screen, DeviceChoiceOpensWhatItShowsChosen)
{
    sim_.plugUsb(sim_.device(kw9Model(), "05"));
    const auto shownChosen = [](QListWidget* list) {
        QStringList rows;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->isSelected() || list->currentItem() == list->item(i))
                rows << list->item(i)->text();
        return rows.join('|').toStdString();
    };
    const std::string row = "Kinovar KW905 Motion Controller , Index=0";
    std::string atStart, clicked, takenBack, byKey;
    QStringList messagesBeforeOpen;
    bool focused = false, stayedUp = false;
    test::whenModal([&](QWidget* w) {
        if (!qobject_cast<frmSelect*>(w)) {
            ADD_FAILURE() << "no device choice shown";
            if (w)
                w->close();
            return;
        }
        auto* list = w->findChild<QListWidget*>("DeviceList");
        auto* ok = w->findChild<QPushButton*>("cmdOK");
        const auto rowAt = [&] { return list->visualItemRect(list->item(0)).center(); };
        focused = test::processUntil([&] { return w->isActiveWindow() && list->hasFocus(); });
        QApplication::processEvents();
        atStart = shownChosen(list);
        test::leftClick(ok);
        stayedUp = w->isVisible();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowAt());
        clicked = shownChosen(list);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, rowAt());
        takenBack = shownChosen(list);
        test::leftClick(ok);
        list->setFocus(Qt::TabFocusReason);
        QTest::keyClick(list, Qt::Key_Down);
        byKey = shownChosen(list);
        messagesBeforeOpen = messages_.shown;
        test::leftClick(ok);
        if (w->isVisible())
            w->close();
    });
    runUsbChoice(nullptr, app_.app());
    EXPECT_TRUE(focused);
    EXPECT_EQ(atStart, "");
    EXPECT_TRUE(stayedUp);
    EXPECT_EQ(clicked, row);
    EXPECT_EQ(takenBack, "");
    EXPECT_EQ(byKey, row);
    EXPECT_EQ(messagesBeforeOpen.join('|').toStdString(),
              "Please select a Kinovar device first.|Please select a Kinovar device first.");
    EXPECT_EQ(messages_.shown, messagesBeforeOpen);
    Kw9Main* shown = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<Kw9Main*>(top); m && m->isVisible())
            shown = m;
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->PanelLinkUp());
    EXPECT_EQ(session().UsbDeviceIndex, 0);
    shown->findChild<QTimer*>("Timer1")->stop();
    shown->close();
}

// An open that fails once is retried after closing the handle an earlier
// run recorded for the same device; the line of another device stays.
TEST_F(Kw9Screen, StaleHandleIsClosedAndTheOpenRetried)
{
    auto device = sim_.device(kw9Model(), "01");
    sim_.plugUsb(device);
    device->addFault(SimFault::failOpen(1));
    const std::string path = (dir_.path() + "/EXE/USBHandle.ini").toStdString();
    ASSERT_TRUE(writeTextLines(path, {"11,4242", "1,77", "0,999"}));
    frmSelect select(app_.app());
    auto* list = select.findChild<QListWidget*>("DeviceList");
    ASSERT_EQ(list->count(), 1);
    list->setCurrentRow(0);
    select.cmdOK_Click();
    EXPECT_TRUE(messages_.shown.isEmpty()) << messages_.shown.join('|').toStdString();
    EXPECT_TRUE(session().hasLink());
    const auto ini = readTextLines(path);
    ASSERT_TRUE(ini);
    EXPECT_EQ(*ini, (std::vector<std::string>{"11,4242", "1,77", "0," + std::to_string(session().UsbHandle)}));
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<Kw9Main*>(top)) {
            m->findChild<QTimer*>("Timer1")->stop();
            m->close();
        }
}

// No KW9 attached: the operator is told, the main screen comes up without a
// link and sends nothing; closing it ends the program.
TEST_F(Kw9Screen, NoDeviceFoundShowsTheMainScreenAnyway)
{
    sim_.plugUsb(sim_.device(kq7Model(), "01"));
    bool mainShown = false;
    test::whenModal([&](QWidget* w) {
        auto* m = qobject_cast<Kw9Main*>(w);
        mainShown = m && !m->PanelLinkUp() && !m->findChild<QTimer*>("Timer1")->isActive();
        if (w)
            w->close();
    });
    runUsbChoice(nullptr, app_.app());
    EXPECT_EQ(messages_.shown, QStringList{"No Kinovar Device Found!."});
    EXPECT_TRUE(mainShown);
    EXPECT_TRUE(programEnding());
    EXPECT_TRUE(sim_.transcript().commands().empty());
}


// ---------------------------------------------------------------- windows

TEST_F(Kw9Screen, VariablesWindowReadsAllSixtyFourEachTick)
{
    plug();
    Kw9Main& w = open();
    device_->withState([](SimState& s) {
        s.values["v.0"] = "3";
        s.values["v.63"] = "-9";
    });
    Commands tick, typed;
    QString first, last;
    int boxes = 0;
    test::whenModal([&](QWidget* win) {
        auto* v = qobject_cast<VariableForm*>(win);
        ASSERT_NE(v, nullptr);
        v->timer()->stop();
        boxes = int(v->findChildren<QLineEdit*>(QRegularExpression("^V0\\(")).size());
        sim_.transcript().clear();
        v->Timer1_Timer();
        tick = sentByUs();
        first = v->variableBox(0)->text();
        last = v->variableBox(63)->text();
        sim_.transcript().clear();
        auto* command = v->findChild<QLineEdit*>("CommandText");
        for (const char* text : {"V7=12", ""}) {
            command->setText(QString::fromLatin1(text));
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(command, &enter);
            EXPECT_EQ(command->text(), "");
        }
        typed = sentByUs();
        v->reject();
    });
    ASSERT_TRUE(child<QPushButton>("Command1")->isEnabled());
    click("Command1");
    EXPECT_EQ(boxes, 64);
    Commands expected;
    for (int n = 0; n < 64; ++n)
        expected.push_back("V" + std::to_string(n));
    EXPECT_EQ(tick, expected);
    EXPECT_EQ(first, "3");
    EXPECT_EQ(last, "-9");
    // An Enter on an empty box sends an empty command.
    EXPECT_EQ(typed, (Commands{"V7=12", ""}));
    EXPECT_EQ(device_->withState([](SimState& s) { return s.values["v.7"]; }), "12");
    EXPECT_TRUE(w.PanelLinkUp());
}

TEST_F(Kw9Screen, ThreadWindowPollsAndControlsFourThreads)
{
    plug();
    open();
    ASSERT_TRUE(child<QPushButton>("XThread")->isEnabled());
    device_->withState([](SimState& s) {
        s.threads = {1, 3, 2, 4};
        s.values["spc.2"] = "17";
    });
    Commands poll, actions;
    QStringList status, index;
    test::whenModal([&](QWidget* win) {
        auto* t = qobject_cast<MultiThread*>(win);
        ASSERT_NE(t, nullptr);
        t->timer()->stop();
        EXPECT_EQ(t->selectedThread(), 0);
        sim_.transcript().clear();
        t->Timer1_Timer();
        poll = sentByUs();
        for (int n = 0; n < 4; ++n) {
            status << t->findChild<QLineEdit*>(QStringLiteral("ProgStatus(%1)").arg(n))->text();
            index << t->findChild<QLineEdit*>(QStringLiteral("ProgIndex(%1)").arg(n))->text();
        }
        sim_.transcript().clear();
        auto choose = [&](int n) { t->findChild<QRadioButton*>(QStringLiteral("ProgSel%1").arg(n))->setChecked(true); };
        auto press = [&](const char* b) { t->findChild<QPushButton*>(QString::fromLatin1(b))->click(); };
        choose(2);
        press("PauseProg");
        choose(3);
        press("StopProg");
        choose(0);
        press("RunProg");
        choose(1);
        press("ContProg");
        actions = sentByUs();
        t->reject();
    });
    click("XThread");
    EXPECT_EQ(poll, (Commands{"SPC0", "SPC1", "SPC2", "SPC3", "SASTAT0", "SASTAT1", "SASTAT2", "SASTAT3"}));
    // A state of 3 leaves the box as it was.
    EXPECT_EQ(status, (QStringList{"Running", "Idle", "Paused", "Errored"}));
    EXPECT_EQ(index, (QStringList{"1", "1", "17", "1"}));
    EXPECT_EQ(actions, (Commands{"SR2=2", "ABORTZ", "SR3=0", "ABORTU", "SR0=1", "SR1=3"}));
    EXPECT_TRUE(messages_.shown.isEmpty()) << messages_.shown.join("|").toStdString();
}

TEST_F(Kw9Screen, ProgramEditorThroughTheTools)
{
    copyTools();
    plug();
    open();
    auto* mainBox = child<QPlainTextEdit>("OrgProgram");
    setProgramBoxText(*mainBox, "END\r\n");
    device_->withState([](SimState& s) { s.threads = {1, 1, 1, 1}; });
    std::string opened, uploaded;
    Commands download, upload;
    QStringList shown;
    std::string downloadSetup, uploadSetup;
    test::whenModal([&](QWidget* win) {
        auto* e = qobject_cast<ProgramEdit2*>(win);
        ASSERT_NE(e, nullptr);
        opened = programBoxText(*e->programBox());
        setProgramBoxText(*e->programBox(), "V1 = 5\r\nDO1 = 1\r\nEND");
        e->Command1_Click();
        EXPECT_EQ(file("Program.prg"), "V1 = 5\r\nDO1 = 1\r\nEND\r\n");
        EXPECT_EQ(file("progtranslator_setup.txt"), "MOD:KVR-KW9-SA\r\nOPE:COMPILE\r\nFIL:Program.prg\r\n");
        sim_.transcript().clear();
        e->DownloadSAP_Click();
        download = sentByUs();
        downloadSetup = file("progtransfer_setup.txt");
        sim_.transcript().clear();
        e->programBox()->clear();
        e->UploadSAP_Click();
        upload = sentByUs();
        uploadSetup = file("progtransfer_setup.txt");
        uploaded = programBoxText(*e->programBox());
        shown = messages_.shown;
        e->findChild<QPushButton*>("Close")->click();
    });
    click("Command2");
    EXPECT_EQ(opened, "");
    EXPECT_EQ(shown, (QStringList{"Done!", "Done!", "Done!"}));
    auto transfer = [](const char* lin, const char* op) {
        return std::string(lin) + "\r\nCOM:USB\r\nPOR:1\r\nBAU:9600\r\nDEV:05\r\nOPE:" + op +
               "\r\nFIL:CompileOut.txt\r\nMOD:KVR-KW9-SA\r\n";
    };
    EXPECT_EQ(download, (Commands{"SR0=0", "SR1=0", "SR2=0", "SR3=0", "DN"}));
    EXPECT_EQ(downloadSetup, transfer("LIN: 1785", "DOWNLOAD"));
    EXPECT_EQ(upload, Commands{"DN"});
    EXPECT_EQ(uploadSetup, transfer("LIN:1785", "UPLOAD"));
    EXPECT_NE(uploaded.find("DO1"), std::string::npos) << uploaded;
    EXPECT_EQ(uploaded.substr(uploaded.size() - 2), "\r\n");
    // The main screen keeps its own text and polls again.
    EXPECT_EQ(programBoxText(*mainBox), "END\r\n");
    EXPECT_TRUE(timer()->isActive());
    EXPECT_TRUE(session().hasLink());
    timer()->stop();

    // Without a controller found: Download refuses, Upload does nothing.
    messages_.shown.clear();
    sim_.transcript().clear();
    test::whenModal([&](QWidget* win) {
        auto* e = qobject_cast<ProgramEdit2*>(win);
        ASSERT_NE(e, nullptr);
        e->UploadSAP_Click();
        e->DownloadSAP_Click();
        e->reject();
    });
    showKw9ProgramEditor(session(), *mainBox, false, screen_.get());
    EXPECT_EQ(messages_.shown, QStringList{"Communication not open!"});
    EXPECT_TRUE(sentByUs().empty());
}

}  // namespace

// The main screen's stops reach the device while it is open, whatever the
// parameter window did to the connected flag (its opening read lost: the
// flag lowered, the device left open); nothing is said when they are
// confirmed. Other buttons still wait for the flag.
TEST_F(Kw9Screen, MainScreenStopsGoOutWhileTheDeviceIsOpen)
{
    plug();
    open();
    lowerTheFlagInTheParameterWindow();
    const struct {
        const char* button;
        Commands sent;
    } rows[] = {{"ISTOP", {"ABORTX"}}, {"RSTOP", {"STOPX"}}, {"StopSAP", {"SR=0", "ABORT"}}, {"RunSAP", {}}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.button);
        sim_.transcript().clear();
        messages_.shown.clear();
        click(r.button);
        EXPECT_EQ(sentByUs(), r.sent);
        EXPECT_TRUE(messages_.shown.isEmpty()) << messages_.shown.join('|').toStdString();
    }
}
