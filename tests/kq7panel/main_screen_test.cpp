// The main control screen driven headless against the simulated controller,
// over RS-485 (a pseudo-terminal) and over the simulated USB library.
#include <optional>
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <chrono>

#include "common/link/kinovarcom_api.h"
#include "kq7_test_support.h"
#include "common/engines/session/devicesession.h"
#include "common/engines/session/notsent.h"
#include "commonui/programend.h"
#include "kq7panel/kq7models.h"
#include "kq7panel/main/frmmain.h"
#include "commonui/lamp.h"
#include "sim/core/sim.h"
#include "tests/common/engines/pollcommands.h"

using namespace kinovar;
using namespace kinovar::sim;
using test::fastCommands;
using test::slowCommands;

namespace {

// Names the link a fixture drives. MainScreen is instantiated with both values; plug() and raw()
// are where the two links are handled differently, through serial().
enum class Via { Serial, Usb };
using Commands = std::vector<std::string>;

// The profile is taken by value, so the caller's profile keeps its own firmware and one model can
// appear in several rows with different versions.
sim::ModelProfile withFirmware(sim::ModelProfile m, int firmware)
{
    m.firmware = firmware;
    return m;
}

// Joins command lists in the order given. Nested braces work as arguments, so concat({speeds,
// {"JX+", "JZ+"}}) gives the four speed commands followed by the two jogs.
Commands concat(std::initializer_list<Commands> parts)
{
    Commands all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The screen on one link; MainScreen runs a case on both links, the
// fixtures after it on the one link a case belongs to.
class MainScreenOn : public test::DeviceTest {
protected:
    // The link is fixed here for the life of the fixture. Derived fixtures pass either a constant
    // or the test parameter.
    explicit MainScreenOn(Via via) : via_(via) {}

    void TearDown() override
    {
        // The screen was built on session_, so it has to go before the base class takes its own
        // state down.
        screen_.reset();  // its buffered-move queue goes with it
        DeviceTest::TearDown();
    }

    bool serial() const { return via_ == Via::Serial; }

    // Attaches a controller of `model` on the link under test.
    void plug(sim::ModelProfile model)
    {
        // Each call makes a fresh device, so state and faults set on an earlier one do not carry
        // over. State that start-up should read has to be set between plug() and open().
        device_ = sim_.device(std::move(model), "05");
        // The About box shows this text, and the tests compare against "147".
        session_.SoftwareVersion = "147";
        if (serial()) {
            line_ = &sim_.serialLine(38400, device_);
            // Port number 4 is mapped to the path of the pseudo-terminal, so ComPort below has to
            // be 4 as well. SerialStartUpChecksTheDevice picks 9 to get a port that is not there.
            mapPort(4, QString::fromStdString(line_->path()));
            session_.LinkType = DeviceSession::LinkRs485;
            session_.DeviceAddress = "05";
            session_.ComPort = 4;
            session_.BaudText = "38400";
        } else {
            if (usbSlot_ >= 0)
                sim_.usb().unplug(usbSlot_);  // the device under test is always index 0
            usbSlot_ = sim_.plugUsb(device_);
            // On USB the device is opened and the link marked up before the screen exists. On
            // RS-485 plug() only fills in the settings, and the link comes up while the screen
            // starts, beginning with an extra DN exchange.
            auto& usb = KinovarComApi::instance();
            usb.setTimeouts(5000, 5000);
            int32_t handle = 1;
            // A result other than 0 means the device was opened. The handle passed by reference is
            // then handed to the session.
            ASSERT_NE(usb.open(0, handle), 0) << usb.loadError();
            session_.LinkType = DeviceSession::LinkUsb;
            session_.UsbHandle = handle;
            session_.UsbDeviceIndex = 0;
            session_.attachUsbLink();
            session_.setLinkUp(true);
        }
    }

    // Loads the screen with its timers held, so each test runs ticks itself.
    frmMain& open()
    {
        // Start-up runs inside the constructor: tests read sent() and the messages right after
        // open(). The new screen is built before the assignment releases an old one, so tests that
        // open a second screen call screen_.reset() first.
        screen_ = std::make_unique<frmMain>(session_);
        holdTimers();
        return *screen_;
    }
    // Timer1 drives the poll and Timer2 the buffered-move queue. With both stopped, a test calls
    // Timer1_Timer() or Timer2_Timer() itself and knows exactly which commands each call sent.
    void holdTimers()
    {
        screen_->findChild<QTimer*>("Timer1")->stop();
        screen_->findChild<QTimer*>("Timer2")->stop();
    }
    void runTimers()
    {
        screen_->findChild<QTimer*>("Timer1")->start();
        screen_->findChild<QTimer*>("Timer2")->start();
    }
    // Runs the timers and processes events until each has fired `times`
    // more times (as behind a message box that the operator leaves open).
    void letTimersFire(int times = 5)
    {
        // The timers are left running when this function returns. A test that needs them held
        // again has to call holdTimers().
        runTimers();
        int fired[2] = {0, 0};
        // The context object of both connections. It is declared after fired and so destroyed
        // before it, which cuts the connections before the lambdas could count into an array that
        // is gone.
        QObject guard;
        for (int i : {0, 1})
            QObject::connect(screen_->findChild<QTimer*>(i ? "Timer2" : "Timer1"), &QTimer::timeout, &guard,
                             [&fired, i] { ++fired[i]; });
        // Runs a nested event loop, so it can be called from inside a message handler. Both timers
        // have to reach the count, since one could be blocked while the other still fires.
        EXPECT_TRUE(processUntil([&] { return fired[0] >= times && fired[1] >= times; }))
            << "the timers fired " << fired[0] << " and " << fired[1] << " times";
    }
    bool timersStopped() const
    {
        return !screen_->findChild<QTimer*>("Timer1")->isActive() &&
               !screen_->findChild<QTimer*>("Timer2")->isActive();
    }

    // The commands the simulator received since the last clearSent(), oldest first. The list comes
    // from the device side, so it shows what really went over the link and not what the screen
    // meant to send.
    Commands sent() { return sim_.transcript().commands(); }
    // Gives an empty string when nothing was sent, so a comparison fails with a readable text
    // instead of reading past an empty list.
    std::string lastSent()
    {
        const Commands all = sent();
        return all.empty() ? std::string() : all.back();
    }
    void clearSent() { sim_.transcript().clear(); }

    // Looks for an edit box first and then for a label, because the screen shows values in both.
    // An unknown name records a failure and gives an empty string: the ASSERT macros cannot be
    // used in a function that returns a value.
    QString text(const QString& name) const
    {
        if (auto* b = screen_->findChild<QLineEdit*>(name))
            return b->text();
        if (auto* l = screen_->findChild<QLabel*>(name))
            return l->text();
        ADD_FAILURE() << "no control " << name.toStdString();
        return {};
    }
    // isEnabled() is also false when a parent widget is disabled, so this tells whether the
    // operator can use the control. A missing control fails the test and counts as disabled.
    bool enabled(const QString& name) const
    {
        auto* w = screen_->findChild<QWidget*>(name);
        EXPECT_TRUE(w) << name.toStdString();
        return w && w->isEnabled();
    }
    // Gives null when no lamp has this name, and callers use the result unchecked, so a renamed
    // lamp crashes the test instead of failing it.
    Lamp* lamp(const QString& name) const { return screen_->findChild<Lamp*>(name); }
    // click() on a disabled button does nothing in Qt, so a gated button sends no command here,
    // just as for the operator.
    void click(const QString& name)
    {
        auto* b = screen_->findChild<QPushButton*>(name);
        ASSERT_TRUE(b) << name.toStdString();
        b->click();
    }
    // The captions beside the output lamps are clickable labels and not buttons, so click() would
    // not find them.
    void clickLamp(const QString& name)
    {
        auto* l = screen_->findChild<ClickLabel*>(name);
        ASSERT_TRUE(l) << name.toStdString();
        test::leftClick(l);
    }
    // Sets all four boxes, so axes left out are unticked: tick("XZ") checks SelectX and SelectZ
    // and clears SelectY and SelectU. No test has to undo an earlier selection.
    void tick(const QString& axes)
    {
        for (QString ax : {"X", "Y", "Z", "U"})
            screen_->findChild<QAbstractButton*>("Select" + ax)->setChecked(axes.contains(ax));
    }
    // A reply of exactly `text`, framed for the link under test.
    SimFault raw(const std::string& command, const std::string& text, int times = 1)
    {
        SimFault f;
        f.kind = FaultKind::RawReply;
        f.onCommand = command;
        // The closing carriage return is added on RS-485 and left off on USB. This needs the link
        // of the fixture, which is why raw() is not static as refuse() and silence() are.
        f.text = serial() ? text + "\r" : text;
        f.times = times;
        return f;
    }
    // Makes the simulator answer the command with `text` in place of its normal reply. The tests
    // use texts that begin with "?", as the controller's own refusals such as ?FULL do.
    static SimFault refuse(const std::string& command, const std::string& text, int times = 1)
    {
        SimFault f;
        f.kind = FaultKind::Refusal;
        f.onCommand = command;
        f.text = text;
        f.times = times;
        return f;
    }
    // The command arrives and is recorded in the transcript, but gets no reply. It therefore still
    // shows up in sent() and lastSent().
    static SimFault silence(const std::string& command)
    {
        SimFault f;
        f.kind = FaultKind::Silence;
        f.onCommand = command;
        return f;
    }

    SimHarness sim_;
    // Shared with the simulator, so a test can change state and add faults while the screen talks
    // to the device.
    std::shared_ptr<SimDevice> device_;
    // Points at a line that sim_ owns, and stays null on USB.
    SimSerialLine* line_ = nullptr;
    // The slot of the device plugged in last, or -1 before the first one. plug() needs it to
    // remove the old device, because it opens index 0.
    int usbSlot_ = -1;
    // Empty until open() is called and again after a reset(). The helpers that look up controls
    // use it unchecked, so they need an open screen.
    std::unique_ptr<frmMain> screen_;
    const Via via_;
};

// Each TEST_P of this fixture runs once per link. GetParam() can be read in the constructor
// because GoogleTest sets the parameter before it builds the fixture.
class MainScreen : public MainScreenOn, public ::testing::WithParamInterface<Via> {
protected:
    MainScreen() : MainScreenOn(GetParam()) {}
};
// For behaviour that exists on the serial link alone, such as a port that is not there or an
// unanswered exchange that leaves the program running.
class MainScreenRs485 : public MainScreenOn {
protected:
    MainScreenRs485() : MainScreenOn(Via::Serial) {}
};
// For behaviour that exists on USB alone, such as the length limit of a command and the end of the
// program when the device is lost.
class MainScreenUsb : public MainScreenOn {
protected:
    MainScreenUsb() : MainScreenOn(Via::Usb) {}
};

// The last argument names the runs, which end in /Rs485 or /Usb instead of /0 or /1. GoogleTest
// accepts only letters, digits and underscores here, and the names have to differ.
INSTANTIATE_TEST_SUITE_P(Links, MainScreen, ::testing::Values(Via::Serial, Via::Usb),
                         [](const auto& info) { return info.param == Via::Serial ? "Rs485" : "Usb"; });

// Start-up: the commands, the memory size, the gated controls and the About box.
TEST_P(MainScreen, StartUpIdentifiesModelFirmwareAndMemory)
{
    const Commands probe1784 = {"SA1784"};
    // Every model is asked for these four after the second VER, in this order, so they are kept
    // apart from the lists that vary by model.
    const Commands sspdm = {"SSPDMX", "SSPDMY", "SSPDMZ", "SSPDMU"};
    // The rows below fill this by position. A new field has to be added in the same place in each
    // row, and swapping two of the bool fields would still compile.
    struct Case {
        sim::ModelProfile model;
        Commands expected;
        const char* model_name;
        const char* maxlines;
        const char* idLabel;
        bool decel, onTheFly, xThread, latches, boardGates, clearSpace;
    };
    // SA1784 asks for the last line of a 1785-line memory. If it is answered, SA3229 tells 1785
    // from 3230; if not, SA1529 tells 1530 from 1275. The board models are not probed. Sending DEC
    // and enabling the Decel box are separate matters: the QZV-F row asks for DEC, yet its box
    // stays disabled.
    const Case cases[] = {
        {withFirmware(kq7Model(1785), 160),
         concat({{"ID", "SA1784", "SA3229", "VER", "VER"}, sspdm, {"ID", "DN", "HS", "LS", "ACC", "DEC"}}),
         "KVR-KQ7-SA", "1785", "Kinovar-KQ7-SA", true, true, true, true, false, true},
        {withFirmware(kq7Model(3230), 155),
         concat({{"ID", "SA1784", "SA3229", "VER", "VER"}, sspdm, {"ID", "DN", "HS", "LS", "ACC"}}),
         "KVR-KQ7-SA", "3230", "Kinovar-KQ7-SA", false, false, true, true, false, true},
        {withFirmware(kq7Model(1530), 150),
         concat({{"ID", "SA1784", "SA1529", "VER", "VER"}, sspdm, {"ID", "DN", "HS", "LS", "ACC"}}),
         "KVR-KQ7-SA", "1530", "Kinovar-KQ7-SA", false, false, false, true, false, true},
        {withFirmware(kq7Zq8Model(1275), 143),
         concat({{"ID", "SA1784", "SA1529", "VER", "VER"}, sspdm, {"DN", "HS", "LS", "ACC"}}),
         "KVR-KQ7-SA", "1275", "XXXX", false, false, false, false, false, true},
        {withFirmware(kq7BoardModel(), 200),
         concat({{"ID", "VER", "VER"}, sspdm, {"ID", "DN", "HS", "LS", "ACC", "DEC"}}),
         "KVR-KQ7-QZV", "8388607", "Kinovar-KQ7-QZV", true, true, true, true, true, false},
        {withFirmware(kq7BoardFModel(), 103),
         concat({{"ID", "VER", "VER"}, sspdm, {"ID", "DN", "HS", "LS", "ACC", "DEC"}}),
         "KVR-KQ7-QZV-F", "1275", "Kinovar-KQ7-QZV-F", false, false, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model.idReply + " V" + std::to_string(c.model.firmware));
        // The old screen goes first, while the session and device it uses still exist. Then the
        // link state and the transcript are cleared, so each row starts as a fresh program would.
        screen_.reset();
        session_.resetLinkState();
        clearSent();
        device_.reset();
        plug(c.model);
        // Set before open(), so that start-up reads these values. SSPDMX is left alone and shows
        // the default.
        device_->withState([](SimState& s) {
            s.params["HS"] = "2500";
            s.params["SSPDMY"] = "3";
            s.params["SSPDMZ"] = "9";  // not an entry of the list
        });
        frmMain& w = open();
        // Both VER exchanges are expected. The first fills the Version label and the second gives
        // the number kept in the session, as StartUpFailures shows by spoiling the second one.
        EXPECT_EQ(sent(), serial() ? concat({{"DN"}, c.expected}) : c.expected);
        EXPECT_TRUE(session_.LinkUp());
        EXPECT_TRUE(messages_.shown.isEmpty()) << messages_.shown.join("|").toStdString();
        EXPECT_EQ(session_.ModelName.toStdString(), c.model_name);
        EXPECT_EQ(session_.FirmwareVersion, c.model.firmware);
        EXPECT_EQ(text("maxlines"), c.maxlines);
        EXPECT_EQ(text("ID"), c.idLabel);
        EXPECT_EQ(text("DN"), "KQ705");
        EXPECT_EQ(text("Version").toStdString(), "V" + std::to_string(c.model.firmware));
        EXPECT_EQ(text("Hspd"), "2500");
        for (auto [list, shown] : {std::pair{"SSPDMX", "0"}, {"SSPDMY", "3"}, {"SSPDMZ", "0"}}) {
            auto* box = screen_->findChild<QComboBox*>(list);
            ASSERT_TRUE(box) << list;
            // Still 8 entries after the reply "9": a value outside the list is not added to it,
            // and the box falls back to "0".
            EXPECT_EQ(box->count(), 8) << list;
            EXPECT_EQ(box->currentText(), shown) << list;
        }
        EXPECT_EQ(enabled("Decel"), c.decel);
        for (const char* n : {"TXPosition", "TUPosition", "Command18", "Command21", "Label55", "Label62"})
            EXPECT_EQ(enabled(n), c.onTheFly) << n;
        // The gates are checked twice, here as the screen's own flags and further down by the
        // controls they switch, so a flag that is right but never applied is caught too.
        EXPECT_EQ(w.gates().xThread, c.xThread);
        EXPECT_EQ(w.gates().latches, c.latches);
        EXPECT_EQ(w.gates().clearSpace, c.clearSpace);
        EXPECT_EQ(w.gates().view, !c.boardGates);
        EXPECT_TRUE(enabled("AI(0)"));
        EXPECT_EQ(enabled("AI(7)"), !c.boardGates);
        // On board models the lamp from DO5 up has the grey of an output that is not there. Both
        // sides are compared as bools, so the other models must not be grey.
        EXPECT_EQ(lamp("DO5")->color() == QColor(224, 224, 224), c.boardGates);
        EXPECT_EQ(enabled("Command28"), c.xThread);
        EXPECT_EQ(enabled("Command13"), c.latches);
        EXPECT_EQ(enabled("ViewCompiled"), !c.boardGates);
        EXPECT_EQ(enabled("clearSpace"), c.clearSpace);

        messages_.shown.clear();
        click("Command22");
        ASSERT_EQ(messages_.shown.size(), 1);
        const std::string about = messages_.shown[0].toStdString();
        EXPECT_TRUE(about.starts_with("Software Version: 147\r\rModel: " + std::string(c.model_name) +
                                      "\r\rFirmware Version: V" + std::to_string(c.model.firmware) +
                                      "\r\r"));
        if (c.model.firmware == 155) {
            // find() gives npos when the text is missing, and substr() would throw on that.
            // Limited to size(), the result is an empty string and the comparison fails normally.
            EXPECT_EQ(about.substr(std::min(about.find("The following"), about.size())),
                      "The following GUI features are not supported by this firmware:\r"
                      "\r - Standalone error polarity\r - Digital input polarity"
                      "\r - Low speed homing routine\r - Deceleration option for linear motion"
                      "\r - Acceleration/deceleration for circular interpolation");
        }
        // The list of missing features depends on the model as well as the number. Firmware 155,
        // 150 and 143 of the KQ7-SA get it and 160 does not; the QZV-F has 103, which is below
        // 159, and gets none.
        EXPECT_EQ(about.find("not supported") != std::string::npos,
                  std::string(c.model_name) == "KVR-KQ7-SA" && c.model.firmware < 159);
        messages_.shown.clear();
    }
}

TEST_P(MainScreen, StartUpFailures)
{
    // Characters 2 to 4 of the firmware reply are no number.
    plug(withFirmware(kq7Model(), 160));
    SimFault secondVer = refuse("VER", "?ERR");
    // Lets the first VER through and spoils the second. That is why the Version label below still
    // reads V160 although start-up failed.
    secondVer.skip = 1;
    device_->addFault(secondVer);
    open();
    EXPECT_FALSE(session_.LinkUp());
    EXPECT_EQ(messages_.shown,
              QStringList{"Communication port not available!  Please select available communication port and try again."});
    // Start-up ends at the failed exchange: no SSPDMX follows.
    EXPECT_EQ(lastSent(), "VER");
    EXPECT_EQ(text("Version"), "V160");
}

// The device check and the port belong to the RS-485 link.
TEST_F(MainScreenRs485, SerialStartUpChecksTheDevice)
{
    plug(kq7Model());
    // A wrong answer to DN ends start-up without a message, unlike a missing port or a silent
    // controller. No identification command is sent after it.
    device_->addFault(refuse("DN", "?NOPE"));
    open();
    EXPECT_FALSE(session_.LinkUp());
    EXPECT_TRUE(messages_.shown.isEmpty());
    EXPECT_EQ(sent(), Commands{"DN"});

    // A port that is not there.
    screen_.reset();
    // The new screen has to bring the link up itself, so the flag must not be left over from
    // before.
    session_.setLinkUp(false);
    session_.ComPort = 9;
    clearSent();
    open();
    EXPECT_FALSE(session_.LinkUp());
    EXPECT_EQ(messages_.shown,
              QStringList{"Communication port not available!  Please select available communication port and try again."});
    EXPECT_TRUE(sent().empty());

    // A tested exchange that gets no answer.
    screen_.reset();
    messages_.shown.clear();
    // Back to the mapped port. The faults are cleared so that the silence on HS is the only thing
    // that can go wrong.
    session_.ComPort = 4;
    device_->clearFaults();
    device_->addFault(silence("HS"));
    open();
    EXPECT_FALSE(session_.LinkUp());
    // Two messages: the exchange names the command that got no reply, then start-up reports the
    // failure. HS comes late in the sequence, so this also shows that an error after
    // identification takes the link down.
    EXPECT_EQ(messages_.shown, (QStringList{"No Reply to Command: HS", "Communication Error!"}));
    EXPECT_EQ(lastSent(), "HS");
}

// One pass: the fast series and one slow step, every decoder painted.
TEST_P(MainScreen, PollingPassesPaintEveryDecoder)
{
    plug(withFirmware(kq7Model(), 160));
    frmMain& w = open();
    // The values are chosen so that each decoder meets a different case on each axis. They are set
    // after open(), so start-up is not affected and the passes have to fetch them.
    device_->withState([](SimState& s) {
        s.values["sls.X"] = "0";
        s.values["sls.Y"] = "5";
        s.values["sls.Z"] = "11";
        s.values["sls.U"] = "12";
        s.values["delta.Y"] = "-3";
        s.values["sync.X"] = "0";
        s.values["sync.Y"] = "1";
        s.values["sync.Z"] = "2";
        s.values["sync.U"] = "?E";
        s.position = {100, -20, 0, 7};
        s.encoder = {1, 2, 3, 4};
        // Each number is a sum of status bits. Y has 80 = 64 + 16, which reads Idle with the HomeY
        // and PLimY lamps lit; 16 alone lights PLimX in MalformedRepliesKeepThePollGoing. Z has 2
        // + 8, which reads Decelerating with AlarmZ lit.
        s.motorStatus = {129, 80, 2 + 8, 512 + 32};
        s.values["moveMode"] = "1";
        s.values["tr"] = "77";
        s.values["spc"] = "12";
        s.values["sastat"] = "2";
        s.values["ai.1"] = "1.5";
        s.values["ai.8"] = "8";
        // Output masks count from bit 0 for number 1. Here 9 = 8 + 1 lights EO1 and EO4, 0x81
        // lights DI1 and DI8, and 0x12 = 16 + 2 lights DO2 and DO5.
        s.enableOutputs = 9;
        s.digitalInputs = 0x81;
        s.digitalOutputs = 0x12;
    });
    clearSent();
    // The expected commands come from the same schedule builder, with the model name and firmware
    // of the plugged device. The test thus pins the order in which the screen works through the
    // schedule, not the contents of the schedule.
    const PollSchedule ctx = buildPollSchedule(kq7Family(), "KVR-KQ7-SA", 160);
    Commands expected;
    // A full rotation has five slow steps. Each pass sends the whole fast series and then one slow
    // step, so five passes are needed before every box has its value.
    for (int step = 1; step <= 5; ++step) {
        w.Timer1_Timer();
        expected = concat({expected, fastCommands(ctx), slowCommands(ctx, step)});
    }
    EXPECT_EQ(sent(), expected);
    // After step 5 the counter goes back to 1, so the next pass would start a new rotation.
    EXPECT_EQ(w.SlowPollStep(), 1);
    EXPECT_TRUE(messages_.shown.isEmpty());

    const QStringList holdtrue = {"IDLE", "JOGGING", "ERR-LIMIT", "NA"};
    const QStringList sync = {"OFF", "WAITING", "TRIGGERED", ""};
    const QStringList status = {"Accelerating", "Idle", "Decelerating", "AlarmError"};
    const QStringList pos = {"100", "-20", "0", "7"};
    const QString axes[] = {"X", "Y", "Z", "U"};
    for (int a = 0; a < 4; ++a) {
        EXPECT_EQ(text(QString("SNL(%1)").arg(a)), holdtrue[a]);
        EXPECT_EQ(text(QString("SyncStatX(%1)").arg(a)), sync[a]);
        EXPECT_EQ(text("Stat" + axes[a]), status[a]);
        EXPECT_EQ(text("P" + axes[a]), pos[a]);
    }
    EXPECT_EQ(text("DX(1)"), "-3");
    EXPECT_EQ(text("EU"), "4");
    // isHidden() tells whether the lamp itself was hidden. isVisible() would be false for every
    // lamp, because the window is never shown in this test.
    auto shown = [&](const QString& n) { return !lamp(n)->isHidden(); };
    EXPECT_FALSE(shown("PLimX") || shown("HomeX") || shown("NLimX") || shown("AlarmX"));
    EXPECT_TRUE(shown("PLimY") && shown("HomeY"));
    EXPECT_FALSE(shown("NLimY") || shown("AlarmY"));
    EXPECT_TRUE(shown("AlarmZ"));
    EXPECT_TRUE(shown("NLimU"));
    EXPECT_EQ(text("MoveModeStat"), "INC");
    EXPECT_EQ(text("BuffStat"), "OFF");
    EXPECT_EQ(text("AvailableBuffer"), "4");
    EXPECT_EQ(text("TR"), "77");
    EXPECT_EQ(text("ProgIndex"), "12");
    EXPECT_EQ(text("PCStatus"), "Paused");
    // The boxes count from 0 and the inputs from 1, so AI(0) shows ai.1 and AI(7) shows ai.8.
    EXPECT_EQ(text("AI(0)"), "1.5");
    EXPECT_EQ(text("AI(7)"), "8");
    const QColor blue(0, 0, 255), green(0, 255, 0), red(255, 0, 0), white(255, 255, 255);
    EXPECT_EQ(lamp("EO1")->color(), blue);
    EXPECT_EQ(lamp("EO2")->color(), white);
    EXPECT_EQ(lamp("EO4")->color(), blue);
    EXPECT_EQ(lamp("DI1")->color(), green);
    EXPECT_EQ(lamp("DI2")->color(), white);
    EXPECT_EQ(lamp("DI8")->color(), green);
    EXPECT_EQ(lamp("DO1")->color(), white);
    EXPECT_EQ(lamp("DO2")->color(), red);
    EXPECT_EQ(lamp("DO5")->color(), red);

    // Every Holdtrue code, and one beyond them.
    const QStringList codes = {"IDLE",    "MOVING",  "CORRECTING", "STOPPING",    "ABORTING",  "JOGGING", "HOMING",
                               "ZHOMING", "ERR-RANGE", "ERR-ATTEMPT", "ERR-STALL", "ERR-LIMIT", "NA"};
    // Codes 0 to 11 have names and 12 is the first one beyond them, shown as "NA". One pass per
    // code is enough because this value is read in the fast series, whatever slow step is due.
    for (int code = 0; code < codes.size(); ++code) {
        device_->withState([code](SimState& s) { s.values["sls.X"] = std::to_string(code); });
        w.Timer1_Timer();
        EXPECT_EQ(text("SNL(0)"), codes[code]) << code;
    }
}

TEST_P(MainScreen, BoardModelPollsOneAnalogInputAndKeepsGreyOutputs)
{
    plug(withFirmware(kq7BoardModel(), 200));
    frmMain& w = open();
    device_->withState([](SimState& s) { s.digitalOutputs = 255; });
    // Five passes make one full rotation, so each slow step ran exactly once and the single AI1
    // below is its one turn.
    for (int i = 0; i < 5; ++i)
        w.Timer1_Timer();
    const Commands all = sent();
    EXPECT_EQ(std::count(all.begin(), all.end(), "AI1"), 1);
    EXPECT_EQ(std::count(all.begin(), all.end(), "AI2"), 0);
    // All eight output bits are on, so DO4 turns red as usual, while DO5 and DO8 keep the grey set
    // at start-up although their bits are set.
    EXPECT_EQ(lamp("DO4")->color(), QColor(255, 0, 0));
    EXPECT_EQ(lamp("DO5")->color(), QColor(224, 224, 224));
    EXPECT_EQ(lamp("DO8")->color(), QColor(224, 224, 224));
}

// Replies the screen cannot read leave boxes as they were or show the
// unknown text; the poll goes on.
TEST_P(MainScreen, MalformedRepliesKeepThePollGoing)
{
    plug(withFirmware(kq7Model(), 160));
    frmMain& w = open();
    // The first rotation puts known values into the boxes and lamps. Without it, a box that was
    // kept could not be told from one that was never written.
    device_->withState([](SimState& s) {
        s.motorStatus = {16, 0, 0, 0};
        s.enableOutputs = 1;
    });
    for (int i = 0; i < 5; ++i)
        w.Timer1_Timer();
    ASSERT_EQ(text("StatX"), "Idle");
    ASSERT_FALSE(lamp("PLimX")->isHidden());

    device_->withState([](SimState& s) {
        s.values["sls.X"] = "abc";
        s.values["sync.Y"] = "x";
        s.values["sastat"] = "running";
        s.values["tr"] = "::";
    });
    // Each fault serves one exchange, so the first MST reply meets the first pass and the one
    // added further down meets the second. "zz:1" has an unreadable word for X and a good one for
    // Y, which shows that the fields are decoded one by one.
    device_->addFault(raw("MST", "zz:1"));
    device_->addFault(raw("PP", "5:6"));
    // Six fields where four are used: EU takes the fourth and the rest are ignored.
    device_->addFault(raw("PE", "1:2:3:4:5:6"));
    // The fifth field is 1 and turns BuffStat on. The sixth is "q", which cannot be read, so
    // MoveModeStat keeps ABS.
    device_->addFault(raw("MST", "1:2:3:4:1:q:q:q:q"));
    device_->addFault(raw("EO", "?"));
    device_->addFault(raw("DI", "12ab"));

    w.Timer1_Timer();  // slow step 1
    EXPECT_EQ(text("SNL(0)"), "NA");
    EXPECT_EQ(text("SyncStatX(1)"), "");
    EXPECT_EQ(text("StatX"), "Idle");  // unreadable word: box and lamps kept
    EXPECT_FALSE(lamp("PLimX")->isHidden());
    EXPECT_EQ(text("StatY"), "Accelerating");
    EXPECT_EQ(text("PX"), "5");
    EXPECT_EQ(text("PY"), "6");
    EXPECT_EQ(text("PZ"), "0");  // no value for it: kept
    EXPECT_EQ(text("EU"), "4");
    // TR is shown as it came, without decoding, so even this text reaches the box.
    EXPECT_EQ(text("TR"), "::");

    w.Timer1_Timer();  // slow step 2
    EXPECT_EQ(text("StatX"), "Accelerating");
    EXPECT_TRUE(lamp("PLimX")->isHidden());
    EXPECT_EQ(text("BuffStat"), "ON");
    EXPECT_EQ(text("MoveModeStat"), "ABS");  // unreadable: kept
    EXPECT_EQ(text("PCStatus"), "Idle");      // from the first rotation, kept

    for (int i = 0; i < 3; ++i)
        w.Timer1_Timer();  // slow steps 3 to 5
    // The reply "?" to EO is no mask, so the lamp keeps the blue from the first rotation and does
    // not go dark.
    EXPECT_EQ(lamp("EO1")->color(), QColor(0, 0, 255));
    EXPECT_TRUE(session_.LinkUp());
    EXPECT_TRUE(messages_.shown.isEmpty());
    EXPECT_EQ(w.SlowPollStep(), 1);
}

// Motion buttons send the speed boxes first, then their own commands.
TEST_P(MainScreen, MotionButtonsSendSpeedsThenTheirCommand)
{
    plug(withFirmware(kq7Model(), 160));
    open();
    tick("XZ");
    screen_->findChild<QLineEdit*>("Hspd")->setText("1000");
    // An empty box counts as zero: LS=0 is sent, and the box itself then shows "0", which is
    // checked after the loop.
    screen_->findChild<QLineEdit*>("Lspd")->setText("");
    screen_->findChild<QLineEdit*>("TargetZ")->setText("-250");
    // The order is fixed: HS, LS, ACC, DEC. DEC belongs to it because firmware 160 supports
    // deceleration.
    const Commands speeds = {"HS=1000", "LS=0", "ACC=300", "DEC=300"};
    // Jog and home buttons send one command per ticked axis, while ABS puts all axes into one
    // command, X1000Z-250. X has 1000 from its untouched target box. The rows from STOP on expect
    // no speeds in front.
    struct Case {
        const char* button;
        Commands commands;
    } cases[] = {
        {"JOGPLUS", concat({speeds, {"JX+", "JZ+"}})},
        {"JOGMINUS", concat({speeds, {"JX-", "JZ-"}})},
        {"HOMEP", concat({speeds, {"HX+0", "HZ+0"}})},
        {"LHOMEN", concat({speeds, {"HX-1", "HZ-1"}})},
        {"ZHOMEPLUS", concat({speeds, {"HX+2", "HZ+2"}})},
        {"Command2", concat({speeds, {"HX-3", "HZ-3"}})},
        {"Command16", concat({speeds, {"HX+4", "HZ+4"}})},
        {"ABS", concat({speeds, {"X1000Z-250"}})},
        {"STOP", {"STOPX", "STOPZ"}},
        {"ABORT", {"ABORTX", "ABORTZ"}},
        {"Command14", {"PX=1000", "PZ=-250"}},
        {"Command11", {"EX=0", "EZ=0"}},
        {"Command20", {"TZ1000"}},
        {"Command7", {"SSPDMX=0"}},
        {"Command5", {"ABS"}},
    };
    // Set before the first click, since the speeds list above already counts on 300 in both boxes.
    screen_->findChild<QLineEdit*>("Accel")->setText("300");
    screen_->findChild<QLineEdit*>("Decel")->setText("300");
    for (const auto& c : cases) {
        clearSent();
        click(c.button);
        EXPECT_EQ(sent(), c.commands) << c.button;
    }
    EXPECT_EQ(text("Lspd"), "0");
    EXPECT_TRUE(messages_.shown.isEmpty()) << messages_.shown.join("|").toStdString();

    // DAT in incremental mode switches to absolute and back.
    device_->withState([](SimState& s) { s.values["moveMode"] = "1"; });
    // The device state alone does not tell the screen about the mode. It learns it from a poll, so
    // a pass has to run before the click for Datum to know that it must switch.
    screen_->Timer1_Timer();
    ASSERT_EQ(text("MoveModeStat"), "INC");
    clearSent();
    click("Datum");
    EXPECT_EQ(sent(), concat({speeds, {"ABS", "X0Z0", "INC"}}));

    // Set Speed for the chosen axis.
    screen_->findChild<QAbstractButton*>("SelZ2")->setChecked(true);
    screen_->findChild<QLineEdit*>("accZ")->setText("40");
    screen_->findChild<QLineEdit*>("SSPDZ")->setText("700");
    clearSent();
    click("Command3");
    EXPECT_EQ(sent(), (Commands{"ACC=40", "SSPDZ=700"}));
}

TEST_P(MainScreen, AbsMoveMovesThePositions)
{
    plug(withFirmware(kq7Model(), 160));
    // The axes move at "HS=1000" as the test moves the device's clock.
    auto now = std::chrono::steady_clock::time_point{};
    // The simulator works out positions from this clock. With the time in the test's hands, the
    // result does not depend on how fast the machine runs.
    device_->setClock([&now] { return now; });
    frmMain& w = open();
    tick("XU");
    screen_->findChild<QLineEdit*>("TargetX")->setText("300");
    screen_->findChild<QLineEdit*>("TargetU")->setText("-200");
    click("ABS");
    // 100 ms at 1000 per second is a way of 100, so X reads 100 on its way to 300 and U reads -100
    // on its way to -200.
    now += std::chrono::milliseconds(100);
    w.Timer1_Timer();
    EXPECT_EQ(text("PX"), "100");
    EXPECT_EQ(text("PU"), "-100");
    // Another second would be enough for 1000 more, but each axis stops at its target. Y was not
    // ticked and stays at 0.
    now += std::chrono::seconds(1);
    w.Timer1_Timer();
    EXPECT_EQ(text("PX"), "300");
    EXPECT_EQ(text("PU"), "-200");
    EXPECT_EQ(text("PY"), "0");
}

TEST_P(MainScreen, RefusalsAreShownAsTheyCame)
{
    plug(withFirmware(kq7Model(), 160));
    open();
    tick("XYZ");
    // A jog ends at the first refusal, so Z is not started after Y failed. ClearError below
    // behaves differently: it goes on to CLRZ after the refused CLRY.
    device_->addFault(refuse("JY+", "?LIMIT"));
    clearSent();
    click("JOGPLUS");
    EXPECT_EQ(messages_.shown, QStringList{"?LIMIT"});
    EXPECT_EQ(lastSent(), "JY+");  // nothing for Z

    messages_.shown.clear();
    device_->addFault(refuse("CLRY", "?BUSY"));
    clearSent();
    click("ClearError");
    EXPECT_EQ(messages_.shown, QStringList{"?BUSY"});
    EXPECT_EQ(sent(), (Commands{"CLRX", "CLRY", "CLRZ"}));
    EXPECT_TRUE(session_.LinkUp());

    // With the link down nothing is sent and nothing shown (a stop is told:
    // see ALinkAlreadyDownIsNeverAnAnswer).
    session_.setLinkUp(false);
    messages_.shown.clear();
    clearSent();
    for (const char* b : {"JOGPLUS", "ABS", "Datum", "Command18", "Command3", "Command9"})
        click(b);
    clickLamp("DO1Text");
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(messages_.shown.isEmpty());
}

// A command met by a link that is already down is never read as the
// controller's answer: a click ends at the failure that took the link down,
// with that one message; a stop is still told, each one named as not sent.
TEST_F(MainScreenRs485, ALinkAlreadyDownIsNeverAnAnswer)
{
    plug(withFirmware(kq7Model(), 160));
    open();
    tick("XY");
    // In incremental mode Datum has to send ABS before it may move. The poll pass after this is
    // what tells the screen about the mode.
    device_->withState([](SimState& s) { s.values["moveMode"] = "1"; });
    screen_->Timer1_Timer();
    ASSERT_EQ(text("MoveModeStat"), "INC");
    const Commands speeds = {"HS=" + text("Hspd").toStdString(), "LS=" + text("Lspd").toStdString(),
                             "ACC=" + text("Accel").toStdString(), "DEC=" + text("Decel").toStdString()};
    const QString notSent = "%1 could not be sent: the link is down.";
    struct Case {
        const char* what;
        const char* button;
        bool linkUpBefore;
        // Empty for the rows whose link is down from the start, where no exchange takes place that
        // could fail.
        std::optional<SimFault> fault;
        Commands sent;
        QStringList told;
    } cases[] = {
        {"DAT in INC, ABS lost", "Datum", true, silence("ABS"), concat({speeds, {"ABS"}}),
         {"No Reply to Command: ABS"}},
        {"ISTOP, link down", "ABORT", false, {}, {}, {notSent.arg("ABORTX") + "\r\n" + notSent.arg("ABORTY")}},
        {"RSTOP, link down", "STOP", false, {}, {}, {notSent.arg("STOPX") + "\r\n" + notSent.arg("STOPY")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set for each row, because every row ends with the link down.
        session_.setLinkUp(c.linkUpBefore);
        if (c.fault)
            device_->addFault(*c.fault);
        messages_.shown.clear();
        clearSent();
        click(c.button);
        EXPECT_EQ(sent(), c.sent);
        EXPECT_EQ(messages_.shown, c.told);
        EXPECT_FALSE(session_.LinkUp());
    }
}

// (On USB an unanswered exchange ends the program inside the link.)
TEST_F(MainScreenRs485, SilentControllerGivesOneMessageAndStopsSending)
{
    plug(withFirmware(kq7Model(), 160));
    open();
    tick("XY");
    device_->addFault(silence("JX+"));
    size_t whileOpen = 0;
    // Called while the message is open. Both timers are made to fire behind it, and whatever goes
    // out in that time is added up over both messages.
    messages_.onShow = [&](const QString&) {
        const size_t before = sent().size();
        letTimersFire();  // the poll and the queue keep ticking behind the box
        whileOpen += sent().size() - before;
    };
    clearSent();
    click("JOGPLUS");
    EXPECT_EQ(messages_.shown, (QStringList{"No Reply to Command: JX+", "Communication Error!"}));
    EXPECT_FALSE(session_.LinkUp());
    // Y is ticked too, but JY+ never goes out after the silence on JX+.
    EXPECT_EQ(lastSent(), "JX+");
    EXPECT_EQ(whileOpen, 0u);
}

// A stop reaches every ticked axis whatever became of the one before: a
// refusal or a missing reply is told once the last stop has gone, in one
// message that names the command. On USB a missing reply closes the device
// and ends the program only after the last stop.
TEST_P(MainScreen, StopsReachEveryTickedAxis)
{
    plug(withFirmware(kq7Model(), 160));
    open();
    tick("XY");
    struct Case {
        const char* button;
        SimFault fault;
        QStringList told;
        bool linkUp;
    };
    // A vector, because the third case depends on the link. That case takes the link down and ends
    // the program on USB, so it has to come last.
    std::vector<Case> cases = {
        {"ABORT", refuse("ABORTX", "?BUSY"), {"The controller refused ABORTX (\"?BUSY\")."}, true},
        {"STOP", refuse("STOPX", "?BUSY"), {"The controller refused STOPX (\"?BUSY\")."}, true},
    };
    if (serial()) {
        cases.push_back({"ABORT", silence("ABORTX"), {"No Reply to Command: ABORTX"}, false});
    } else {
        SimFault lost;
        lost.kind = FaultKind::ZeroPacket;
        lost.onCommand = "ABORTX";
        cases.push_back(
            {"ABORT", lost, {"No Reply to Command: ABORTX\r\nError communication.  Closing application..."}, false});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault.onCommand);
        // Raised for each case, so that the result of an earlier case does not decide this one.
        session_.setLinkUp(true);
        messages_.shown.clear();
        size_t sentWhenTold = 0;
        messages_.onShow = [&](const QString&) {
            // Notes how many commands had gone out when the first message came up. 0 stands for
            // "no message yet".
            if (sentWhenTold == 0)
                sentWhenTold = sent().size();
        };
        device_->addFault(c.fault);
        clearSent();
        click(c.button);
        // The handler refers to sentWhenTold, which ends with this round of the loop, so it must
        // not stay installed.
        messages_.onShow = nullptr;
        // One side has to be a std::string: comparing two char pointers would compare addresses
        // and not the texts.
        const std::string stem = c.button == std::string("ABORT") ? "ABORT" : "STOP";
        EXPECT_EQ(sent(), (Commands{stem + "X", stem + "Y"}));
        // Both stops were out before the operator was told of the first one. A message box in
        // between would hold up the stop of Y until it was closed.
        EXPECT_EQ(sentWhenTold, 2u);
        EXPECT_EQ(messages_.shown, c.told);
        EXPECT_EQ(session_.LinkUp(), c.linkUp);
    }
}

// A value too long for one USB command sends nothing of it: the operator
// is told which box, by its caption, and the link and the poll go on.
TEST_F(MainScreenUsb, ValueTooLongForTheLinkNamesItsBoxAndKeepsTheLink)
{
    plug(withFirmware(kq7Model(), 160));
    frmMain& w = open();
    // 70 digits are too long for one USB command even before a prefix such as "HS=" is added.
    const std::string longValue(70, '1');
    auto boxText = [&](const char* name) { return screen_->findChild<QLineEdit*>(name)->text().toStdString(); };
    // Read before the loop changes a box, so these are the values that go out for the boxes left
    // alone.
    const Commands speeds = {"HS=" + boxText("Hspd"), "LS=" + boxText("Lspd"), "ACC=" + boxText("Accel"),
                             "DEC=" + boxText("Decel")};
    // DEC is the fourth speed command, so when it is the one that is too long, HS, LS and ACC have
    // already gone.
    const Commands firstThree(speeds.begin(), speeds.begin() + 3);
    struct Case {
        const char* box;      // the box that gets the long value
        const char* button;   // "" for Enter in the box
        std::string caption;  // as the message names it
        std::string command;  // the command that was not sent
        Commands sent;        // what went out before it
    } cases[] = {
        {"Hspd", "JOGPLUS", "High Speed", "HS=" + longValue, {}},
        {"Decel", "ABS", "Decel", "DEC=" + longValue, firstThree},
        {"TargetX", "ABS", "Target X", "X" + longValue, speeds},
        {"TargetX", "Command14", "Target X", "PX=" + longValue, {}},
        {"TXPosition", "Command18", "Position X", "TX" + longValue, {}},
        {"accX", "Command3", "Acc X", "ACC=" + longValue, {}},
        {"SSPDX", "Command3", "Speed X", "SSPDX=" + longValue, {"ACC=" + boxText("accX")}},
        {"CommandText", "", "Command", longValue, {}},
    };
    tick("X");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        auto* box = screen_->findChild<QLineEdit*>(c.box);
        ASSERT_TRUE(box);
        const QString before = box->text();
        box->setText(QString::fromStdString(longValue));
        messages_.shown.clear();
        clearSent();
        if (*c.button) {
            click(c.button);
        } else {
            // An event on the stack is right for sendEvent(), which handles it at once and does
            // not take ownership. postEvent() would need one from the heap.
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(box, &enter);
        }
        EXPECT_EQ(sent(), c.sent);
        EXPECT_EQ(messages_.shown, QStringList{QString::fromStdString(notSentText(c.caption, c.command))});
        EXPECT_TRUE(session_.LinkUp());
        // Put back for the next row, which would otherwise fail at this box before it reached its
        // own.
        box->setText(before);
        clearSent();
        w.Timer1_Timer();
        EXPECT_FALSE(sent().empty()) << "the poll sent nothing after it";
    }
    // CommandText was among the boxes, so a reply here would mean that the overlong command had
    // been treated as answered.
    EXPECT_TRUE(screen_->findChild<QLineEdit*>("ReplyText")->text().isEmpty());
}

TEST_P(MainScreen, OutputLampsToggleByReadModifyWrite)
{
    plug(withFirmware(kq7Model(), 160));
    open();
    // 5 is 4 + 1, so outputs 3 and 1 are on. Clicking DO3 reads the mask, flips the 4 and writes
    // DO=1, which leaves output 1 as it was.
    device_->withState([](SimState& s) { s.digitalOutputs = 5; });
    clearSent();
    clickLamp("DO3Text");
    EXPECT_EQ(sent(), (Commands{"DO", "DO=1"}));
    EXPECT_EQ(device_->withState([](SimState& s) { return s.digitalOutputs; }), 1);
    clearSent();
    clickLamp("EO4Text");
    EXPECT_EQ(sent(), (Commands{"EO", "EO=8"}));
    // 300 has bits above the eight outputs on the screen. Only bit 0 may change, giving 301; a
    // mask cut to eight bits would write 45.
    device_->withState([](SimState& s) { s.digitalOutputs = 300; });
    clearSent();
    clickLamp("DO1Text");
    EXPECT_EQ(sent(), (Commands{"DO", "DO=301"}));

    // A mask that is no number writes nothing.
    device_->addFault(raw("DO", "x5"));
    clearSent();
    clickLamp("DO2Text");
    EXPECT_EQ(sent(), Commands{"DO"});
    EXPECT_TRUE(messages_.shown.isEmpty());

    // A refused write is told, and the link stays up.
    device_->withState([](SimState& s) { s.digitalOutputs = 0; });
    device_->addFault(refuse("DO=2", "?"));
    clearSent();
    clickLamp("DO2Text");
    EXPECT_EQ(sent(), (Commands{"DO", "DO=2"}));
    EXPECT_EQ(messages_.shown, QStringList{"The controller refused DO=2 (\"?\")."});
    EXPECT_TRUE(session_.LinkUp());
}

TEST_P(MainScreen, BoardModelNeverTogglesTheUpperOutputs)
{
    plug(withFirmware(kq7BoardModel(), 200));
    open();
    clearSent();
    // Not even the read goes out for outputs 5 and 8 on this model. DO4 is the highest output that
    // still toggles: from 0 it writes DO=8.
    clickLamp("DO5Text");
    clickLamp("DO8Text");
    EXPECT_TRUE(sent().empty());
    clickLamp("DO4Text");
    EXPECT_EQ(sent(), (Commands{"DO", "DO=8"}));
}

TEST_P(MainScreen, Timer2SendsTheQueueAndRepeatsOnFull)
{
    plug(withFirmware(kq7Model(), 160));
    frmMain& w = open();
    // Room for a single move, so the second line meets ?FULL straight away.
    device_->withState([](SimState& s) { s.values["buffer.capacity"] = "1"; });
    ASSERT_TRUE(screen_->bufferQueue().load({"I1:0:0:0", "I2:0:0:0", "I3:0:0:0"}));
    // load() fills the list, and the test then starts the queue by hand: next is the index of the
    // line to send, active lets Timer2 send it.
    screen_->bufferQueue().next = 0;
    screen_->bufferQueue().active = true;
    clearSent();
    w.Timer2_Timer();  // I1 fills the buffer
    // A line refused with ?FULL stays the next one and is sent again on a later tick. I2 therefore
    // appears three times below, twice refused and once accepted.
    w.Timer2_Timer();  // ?FULL
    w.Timer2_Timer();  // ?FULL
    w.Timer1_Timer();  // the controller carries out one move
    w.Timer2_Timer();  // I2
    w.Timer1_Timer();
    w.Timer2_Timer();  // I3
    EXPECT_TRUE(screen_->bufferQueue().active);
    // Sending the last line does not end the queue. The tick after it finds nothing left and
    // clears active; the tick after that sends nothing.
    w.Timer2_Timer();  // end of the queue
    EXPECT_FALSE(screen_->bufferQueue().active);
    w.Timer2_Timer();
    Commands lines;
    // The poll passes in between send commands too, so the queue lines are picked out by their
    // first letter.
    for (const auto& c : sent())
        if (c.starts_with("I"))
            lines.push_back(c);
    EXPECT_EQ(lines, (Commands{"I1:0:0:0", "I2:0:0:0", "I2:0:0:0", "I2:0:0:0", "I3:0:0:0"}));
    // With three lines, 3 is one past the last. The index is not put back to 0 when the queue
    // ends.
    EXPECT_EQ(screen_->bufferQueue().next, 3);
    EXPECT_TRUE(messages_.shown.isEmpty());

    // Suspended polling holds the queue.
    screen_->bufferQueue().next = 0;
    screen_->bufferQueue().active = true;
    // One flag holds both timers: neither the queue line nor the poll goes out while it is set,
    // and the queue stays loaded.
    session_.PollingSuspended = true;
    clearSent();
    w.Timer2_Timer();
    w.Timer1_Timer();
    EXPECT_TRUE(sent().empty());
    session_.PollingSuspended = false;
}

// A queued line too long for one USB command is not sent: the queue stops
// at it and says so, and the link and the poll go on. (RS-485 commands have
// no length limit.)
TEST_F(MainScreenUsb, OverlongQueuedLineIsNotSent)
{
    plug(withFirmware(kq7Model(), 160));
    frmMain& w = open();
    // 72 characters: the letter, 65 digits and ":0:0:0". The short second line shows that the
    // queue does not skip ahead to one that would fit.
    const std::string line = "I" + std::string(65, '1') + ":0:0:0";
    ASSERT_TRUE(screen_->bufferQueue().load({line, "I2:0:0:0"}));
    screen_->bufferQueue().next = 0;
    screen_->bufferQueue().active = true;
    clearSent();
    w.Timer2_Timer();
    // The caption is empty because the line comes from the queue and not from a box.
    EXPECT_EQ(messages_.shown, QStringList{QString::fromStdString(notSentText("", line))});
    EXPECT_TRUE(session_.LinkUp());
    EXPECT_TRUE(sent().empty());
    // The index still points at the line that was not sent, so it is not counted as done.
    EXPECT_EQ(screen_->bufferQueue().next, 0);
    EXPECT_FALSE(screen_->bufferQueue().active);
    w.Timer2_Timer();
    w.Timer1_Timer();
    // The stopped queue adds nothing, and the poll pass that follows still sends.
    EXPECT_FALSE(sent().empty());
    EXPECT_EQ(messages_.shown.size(), 1);
}

// (An empty RS-485 reply is an ordinary failed exchange.)
TEST_F(MainScreenUsb, LostUsbDeviceLeavesTheLinkToEndTheProgram)
{
    plug(withFirmware(kq7Model(), 160));
    frmMain& w = open();
    SimFault empty;
    // PE is part of the fast series, so the loss happens in the middle of a pass, with more
    // commands due after it.
    empty.kind = FaultKind::EmptyReply;
    empty.onCommand = "PE";
    device_->addFault(empty);
    clearSent();
    w.Timer1_Timer();
    // The link's own message only; nothing more goes out while it ends.
    EXPECT_EQ(messages_.shown, QStringList{"Error communication.  Closing application..."});
    EXPECT_TRUE(programEnding());
    EXPECT_EQ(lastSent(), "PE");
    // Lets whatever was queued for the end of the program run. After that, neither a poll pass nor
    // a click may send or show anything.
    QApplication::processEvents();
    w.Timer1_Timer();
    tick("X");
    click("JOGPLUS");
    EXPECT_EQ(lastSent(), "PE");
    EXPECT_EQ(messages_.shown.size(), 1);
}

// A failure inside a live pass: one message, and neither timer sends from
// inside it, not even when the link flag is raised meanwhile.
TEST_F(MainScreenRs485, FailureDuringLivePollingShowsOneMessage)
{
    plug(withFirmware(kq7Model(), 160));
    open();
    device_->addFault(silence("PE"));
    size_t sentInside = 0;
    messages_.onShow = [&](const QString& text) {
        const size_t before = sent().size();
        // Only in the first of the two messages. The second comes after it and must find the link
        // flag raised, so the failed pass itself has to take it down again.
        if (text.startsWith("No Reply")) {
            // As if the link came back and a queue started while the box is
            // open: still nothing may go out from inside the pass.
            session_.setLinkUp(true);
            ASSERT_TRUE(screen_->bufferQueue().load({"I1:0:0:0"}));
            screen_->bufferQueue().next = 0;
            screen_->bufferQueue().active = true;
        }
        // The timers fire inside the pass that failed, so their handlers are entered a second time
        // while the first call has not returned.
        letTimersFire();
        sentInside += sent().size() - before;
    };
    runTimers();
    // This wait sees the messages only once the failing pass has returned to it, because the pass
    // runs inside the same event processing.
    EXPECT_TRUE(processUntil([&] { return messages_.shown.size() >= 2; }));
    EXPECT_EQ(messages_.shown, (QStringList{"No Reply to Command: PE", "Communication Error!"}));
    EXPECT_EQ(sentInside, 0u);
    EXPECT_FALSE(session_.LinkUp());
    // The timers keep running on a link that is down, and send nothing.
    const size_t after = sent().size();
    // The queue started above is still loaded, so this shows that a link that is down holds Timer2
    // as well as Timer1.
    letTimersFire();
    EXPECT_EQ(sent().size(), after);
    EXPECT_EQ(messages_.shown.size(), 2);
}

// A line that sends characters without end during the poll: the exchange
// gives up within its bound, once, and the screen goes on serving events.
TEST_F(MainScreenRs485, TricklingReplyDuringPollingShowsOneMessage)
{
    plug(withFirmware(kq7Model(), 160));
    open();
    // Characters keep coming, so waiting for a pause in the line would never end. The exchange
    // needs a bound on its whole length, and it ends with the same two messages as plain silence.
    device_->addFault(SimFault::trickle("PE", 20));
    runTimers();
    EXPECT_TRUE(processUntil([&] { return messages_.shown.size() >= 2; }, 30000));
    EXPECT_EQ(messages_.shown, (QStringList{"No Reply to Command: PE", "Communication Error!"}));
    EXPECT_FALSE(session_.LinkUp());
    const size_t after = sent().size();
    letTimersFire();  // the window is responsive again, and sends nothing
    EXPECT_EQ(sent().size(), after);
    EXPECT_EQ(messages_.shown.size(), 2);
    // About with the link down shows what start-up read, and sends nothing.
    click("Command22");
    ASSERT_EQ(messages_.shown.size(), 3);
    EXPECT_TRUE(messages_.shown[2].startsWith("Software Version: 147\r\rModel: KVR-KQ7-SA\r\rFirmware Version: V160\r"))
        << messages_.shown[2].toStdString();
    EXPECT_EQ(sent().size(), after);
}

TEST_P(MainScreen, ClosingDuringPollingClosesTheLink)
{
    plug(withFirmware(kq7Model(), 160));
    open();
    runTimers();
    // Start-up sends at most 16 commands for this model, so more than 40 means that several poll
    // passes have run.
    ASSERT_TRUE(processUntil([&] { return sent().size() > 40; }));  // polling ran
    screen_->close();
    // close() leaves the object to screen_, so its timers can still be looked up. Stopping them
    // matters because a tick after this would use a closed link.
    EXPECT_TRUE(timersStopped());
    const size_t after = sent().size();
    QApplication::processEvents();
    EXPECT_EQ(sent().size(), after);
    // The simulator records the close in its own time, so the test waits for the event, for up to
    // 2 seconds, instead of looking once.
    EXPECT_TRUE(sim_.transcript().waitFor(
        [](const std::vector<SimEvent>& events) {
            return std::any_of(events.begin(), events.end(),
                               [](const SimEvent& e) { return e.kind == EventKind::Close; });
        },
        std::chrono::milliseconds(2000)));
    EXPECT_EQ(session_.serialPort(), nullptr);
    EXPECT_TRUE(messages_.shown.isEmpty());
}

TEST_P(MainScreen, ClosingWhileAMessageIsOpenEndsQuietly)
{
    plug(withFirmware(kq7Model(), 160));
    open();
    tick("XYZ");
    device_->addFault(refuse("CLRX", "?BUSY"));
    // Closes the screen from inside the message, so the click handler is still running when the
    // screen and its link go.
    messages_.onShow = [&](const QString&) { screen_->close(); };
    clearSent();
    click("ClearError");
    // The click that would have gone on to Y and Z stops with the screen.
    EXPECT_EQ(sent(), Commands{"CLRX"});
    EXPECT_EQ(messages_.shown, QStringList{"?BUSY"});
    EXPECT_EQ(session_.serialPort(), nullptr);
    EXPECT_TRUE(sim_.transcript().waitFor(
        [](const std::vector<SimEvent>& events) {
            return std::any_of(events.begin(), events.end(),
                               [](const SimEvent& e) { return e.kind == EventKind::Close; });
        },
        std::chrono::milliseconds(2000)));
}

}  // namespace

// A rotation of passes that changes nothing asks for no drawing: every
// control is set only when its shown value changes. A changed position
// redraws its box.
TEST_F(MainScreenUsb, PassesThatChangeNothingDrawNothing)
{
    plug(withFirmware(kq7Model(), 160));
    frmMain& w = open();
    device_->withState([](SimState& s) {
        s.position = {100, -20, 0, 7};
        s.motorStatus = {129, 80, 2 + 8, 512 + 32};
        s.digitalInputs = 0x81;
        s.enableOutputs = 9;
    });
    // Installed on the application, the filter sees the events of all objects and keeps those of
    // the screen and its children. Names are noted and not just counted, so a failure tells which
    // control was redrawn.
    struct Counter : QObject {
        QWidget* top = nullptr;
        QStringList drawn;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            // UpdateRequest is noted besides Paint, so a request for drawing is caught as well as
            // the drawing. isWidgetType() has to come before the cast, since other objects pass
            // through here too.
            if ((e->type() == QEvent::Paint || e->type() == QEvent::UpdateRequest) && o->isWidgetType() &&
                (o == top || top->isAncestorOf(static_cast<QWidget*>(o))))
                drawn << (o->objectName().isEmpty() ? QString(o->metaObject()->className()) : o->objectName());
            // The event goes on to its receiver. Returning true would swallow it, and nothing
            // would be drawn.
            return false;
        }
    } counter;
    counter.top = &w;
    QCoreApplication::instance()->installEventFilter(&counter);
    // The window has to be shown here, as Qt does not paint hidden widgets and the test would pass
    // without proving anything.
    w.show();
    for (int step = 1; step <= 5; ++step)
        w.Timer1_Timer();
    // The screen is drawn with the values of a whole rotation.
    ASSERT_TRUE(processUntil([&] { return counter.drawn.contains("PX") && counter.drawn.contains("DI1"); }))
        << counter.drawn.join(", ").toStdString();
    // Takes in drawing that is still queued, so that it is not charged to the passes that follow.
    QCoreApplication::processEvents();
    counter.drawn.clear();
    for (int step = 1; step <= 5; ++step) {
        w.Timer1_Timer();
        // Events are handled after each pass, so every slow step gets its chance to cause a
        // redraw. A single call after the loop could merge several requests.
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(counter.drawn.isEmpty()) << counter.drawn.join(", ").toStdString();

    // X moves from 100 to 101. This proves that the filter still sees drawing, so the empty list
    // above was not empty for want of events.
    device_->withState([](SimState& s) { s.position[0] = 101; });
    w.Timer1_Timer();
    EXPECT_TRUE(processUntil([&] { return counter.drawn.contains("PX"); })) << counter.drawn.join(", ").toStdString();
    QCoreApplication::instance()->removeEventFilter(&counter);
}
