// The auxiliary windows as the main screen's launchers open them, against
// the simulated controller over RS-485 (a pseudo-terminal) and USB: the
// port handed over and taken back, what each window sends, what it shows,
// and how it stops on a failed exchange.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSerialPort>
#include <QTimer>

#include "common/engines/session/notsent.h"
#include "common/link/kinovarcom_api.h"
#include "commonui/terminalwindow.h"
#include "commonui/threadwindow.h"
#include "commonui/variablewindow.h"
#include "common/engines/session/notsent.h"
#include "kq7_test_support.h"
#include "kq7panel/windows/arccirc.h"
#include "kq7panel/windows/latchinputs.h"
#include "kq7panel/windows/launchers.h"
#include "kq7panel/windows/setupparam.h"
#include "prog_fixture.h"
#include "sim/core/sim.h"

using namespace kinovar;
using namespace kinovar::sim;

namespace {

using Commands = std::vector<std::string>;

class AuxWindows : public test::DeviceTest, public ::testing::WithParamInterface<bool> {
protected:
    bool usb() const { return GetParam(); }
    void SetUp() override
    {
        DeviceTest::SetUp();
        setMessageService(&dialogs_);
        device_ = sim_.device(kq7Model(1785), "05");
        session_.ModelName = "KVR-KQ7-SA";
        session_.FirmwareVersion = 161;
        if (usb()) {
            sim_.plugUsb(device_);
            auto& api = KinovarComApi::instance();
            ASSERT_TRUE(api.load()) << api.loadError();
            api.setTimeouts(2000, 2000);
            int32_t handle = 1;
            ASSERT_NE(api.open(0, handle), 0);
            session_.LinkType = DeviceSession::LinkUsb;
            session_.UsbHandle = handle;
            session_.attachUsbLink();
        } else {
            line_ = &sim_.serialLine(38400, device_);
            mapPort(4, QString::fromStdString(line_->path()));
            session_.LinkType = DeviceSession::LinkRs485;
            session_.DeviceAddress = "05";
            session_.ComPort = 4;
            session_.BaudText = "38400";
            ASSERT_TRUE(session_.openSerialLink());
        }
        session_.setLinkUp(true);
        sim_.transcript().clear();
    }

    Commands sent() const { return sim_.transcript().commands(); }
    // The commands sent that begin with one of `prefixes`.
    Commands sentOf(std::initializer_list<const char*> prefixes) const
    {
        Commands out;
        for (const auto& c : sent())
            for (const char* p : prefixes)
                if (c.rfind(p, 0) == 0) {
                    out.push_back(c);
                    break;
                }
        return out;
    }
    template <class T>
    static T* child(QWidget* w, const QString& name)
    {
        T* c = w->findChild<T*>(name);
        EXPECT_TRUE(c) << name.toStdString();
        return c;
    }
    static void click(QWidget* w, const char* name) { child<QAbstractButton>(w, QString::fromLatin1(name))->click(); }
    static void key(QWidget* target, int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
    }
    // The main link is back as before the window, polling resumed.
    void expectLinkTakenBack()
    {
        EXPECT_FALSE(session_.PollingSuspended);
        if (!usb()) {
            EXPECT_TRUE(session_.serialPort() && session_.serialPort()->isOpen());
        }
    }

    test::DialogAnswers dialogs_;
    mutable SimHarness sim_;
    std::shared_ptr<SimDevice> device_;
    SimSerialLine* line_ = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Links, AuxWindows, ::testing::Values(false, true),
                         [](const auto& i) { return i.param ? "Usb" : "Rs485"; });

Commands variableQueries(int from, int to)
{
    Commands c;
    for (int n = from; n <= to; ++n)
        c.push_back("V" + std::to_string(n));
    return c;
}

}  // namespace

TEST_P(AuxWindows, LaunchersHandThePortOverAndTakeItBack)
{
    // With the link down nothing opens (and nothing is sent).
    session_.setLinkUp(false);
    bool opened = false;
    BufferQueue queue;
    const std::function<void()> launchers[] = {
        [&] { showVariables(session_, nullptr); },
        [&] { showTerminal(session_, nullptr); },
        [&] { showLatches(session_, ControlGates{}, nullptr); },
        [&] { showBuffer(session_, queue, nullptr); },
        [&] { showArcCircle(session_, [] { return true; }, nullptr); },
        [&] { showSetupParam(session_, nullptr); },
    };
    for (const auto& launch : launchers) {
        whenModal([&](QWidget* w) {
            if (w) {
                opened = true;
                w->close();
            }
        });
        launch();
        processUntil([] { return false; }, 5);  // the check runs with no window up
    }
    EXPECT_FALSE(opened);
    session_.setLinkUp(true);

    // A launcher whose speeds could not be sent opens nothing either.
    whenModal([&](QWidget* w) {
        if (w) {
            opened = true;
            w->close();
        }
    });
    showArcCircle(session_, [] { return false; }, nullptr);
    processUntil([] { return false; }, 5);
    EXPECT_FALSE(opened);
    EXPECT_TRUE(sent().empty());

    // The window talks over its own port while the main one is closed.
    sim_.transcript().clear();
    bool mainClosed = false, ownOpen = false, paused = false;
    whenModal([&](QWidget* w) {
        auto* v = qobject_cast<VariableForm*>(w);
        ASSERT_TRUE(v);
        paused = session_.PollingSuspended;
        mainClosed = usb() || !session_.serialPort()->isOpen();
        ownOpen = usb() || v->link().formLink()->formPortOpen();
        processUntil([&] { return sim_.transcript().countCommand("V0") > 0; });
        click(w, "Close");
    });
    showVariables(session_, nullptr);
    EXPECT_TRUE(paused);
    EXPECT_TRUE(mainClosed);
    EXPECT_TRUE(ownOpen);
    expectLinkTakenBack();
    if (!usb()) {
        // Main port closed, the window's opened and closed, main reopened.
        auto opens = [](const std::vector<SimEvent>& events) {
            std::vector<std::string> out;
            for (const auto& e : events)
                if (e.kind == EventKind::Open || e.kind == EventKind::Close)
                    out.push_back(toString(e.kind));
            return out;
        };
        const std::vector<std::string> expected{"close", "open", "close", "open"};
        sim_.transcript().waitFor([&](const auto& events) { return opens(events) == expected; },
                                  std::chrono::milliseconds(3000));
        EXPECT_EQ(opens(sim_.transcript().events()), expected) << sim_.transcript().dump();
    }
}

TEST_P(AuxWindows, VariablesOnePassInOrderAndTheCommandBox)
{
    device_->withState([](SimState& s) { s.values["v.7"] = "-12"; });
    size_t atClose = 0;
    whenModal([&](QWidget* w) {
        auto* v = qobject_cast<VariableForm*>(w);
        ASSERT_TRUE(processUntil([&] { return sim_.transcript().countCommand("V0") >= 2; }));
        const Commands all = sent();
        ASSERT_GE(all.size(), 101u);
        EXPECT_EQ(Commands(all.begin(), all.begin() + 100), variableQueries(0, 99));
        EXPECT_EQ(v->variableBox(7)->text(), "-12");
        EXPECT_FALSE(v->variableBox(7)->isEnabled());

        // Keys other than Enter send nothing; Enter sends the line and
        // clears the box; the next pass shows the new value.
        auto* box = child<QLineEdit>(w, "CommandText");
        box->setText("V31=77");
        key(box, Qt::Key_A);
        EXPECT_EQ(sim_.transcript().countCommand("V31=77"), 0u);
        key(box, Qt::Key_Return);
        EXPECT_EQ(sim_.transcript().countCommand("V31=77"), 1u);
        EXPECT_TRUE(box->text().isEmpty());
        EXPECT_TRUE(processUntil([&] { return v->variableBox(31)->text() == "77"; }));
        if (usb()) {
            // A line too long for a packet is told and stays in the box;
            // nothing goes out and the poll goes on.
            box->setText(QString(70, '7'));
            key(box, Qt::Key_Return);
            EXPECT_EQ(box->text(), QString(70, '7'));
            EXPECT_TRUE(v->timer()->isActive());
            const size_t before = sim_.transcript().countCommand("V0");
            EXPECT_TRUE(processUntil([&] { return sim_.transcript().countCommand("V0") > before; }));
        }
        click(w, "Close");
        atClose = sent().size();
    });
    showVariables(session_, nullptr);
    processUntil([] { return false; }, 30);
    EXPECT_EQ(sent().size(), atClose);  // Close acts at once
    QStringList told;
    if (usb())
        told << QString::fromStdString(notSentText("Command", std::string(70, '7')));
    EXPECT_EQ(dialogs_.shown, told);
    EXPECT_TRUE(session_.LinkUp());
    expectLinkTakenBack();
}

TEST_P(AuxWindows, PollingWindowsStopAtTheFirstFailure)
{
    if (usb())
        device_->addFault(SimFault::emptyReply("V5", 50));
    else
        device_->addFault(SimFault::silence("V5", 50));
    whenModal([&](QWidget* w) {
        auto* v = qobject_cast<VariableForm*>(w);
        ASSERT_TRUE(processUntil([&] { return !v->timer()->isActive(); }));
        processUntil([] { return false; }, 30);
        EXPECT_EQ(v->variableBox(4)->text(), "0");
        EXPECT_EQ(v->variableBox(5)->text(), "0");  // a failed reply is not painted
        click(w, "Close");
    });
    showVariables(session_, nullptr);
    EXPECT_EQ(sim_.transcript().countCommand("V6"), 0u);
    const QString first = usb() ? "No Response!" : "No Reply to Command: V5";
    EXPECT_EQ(dialogs_.shown, (QStringList{first, "Communication Error!"}));
    EXPECT_FALSE(session_.LinkUp());
}

TEST_P(AuxWindows, TerminalLogsRecallsSavesAndGivesTheAddressBack)
{
    TerminalForm::PreviousCommand.clear();
    const QString saved = exeFile("log.txt");
    dialogs_.files.push_back(saved);
    QString log;
    whenModal([&](QWidget* w) {
        auto* t = qobject_cast<TerminalForm*>(w);
        auto* id = child<QLineEdit>(w, "DeviceID");
        auto* text = child<QLineEdit>(w, "SendText");
        EXPECT_EQ(id->text(), "05");
        EXPECT_EQ(id->isEnabled(), !usb());
        // Enter on an empty box sends and logs nothing; F1 brings it back.
        key(text, Qt::Key_Return);
        text->setText("VER");
        key(text, Qt::Key_Return);
        EXPECT_TRUE(text->text().isEmpty());
        key(text, Qt::Key_F1);
        EXPECT_EQ(text->text(), "VER");
        text->clear();
        if (usb()) {
            // Too long for a packet: sent nowhere, logged nowhere, told, and
            // left in the box.
            text->setText(QString(65, 'A'));
            key(text, Qt::Key_Return);
            EXPECT_EQ(text->text(), QString(65, 'A'));
        } else {
            // Another device on the bus: none answers at 07; no message.
            id->setText("7");
            text->setText("DN");
            key(text, Qt::Key_Return);
            EXPECT_EQ(session_.DeviceAddress, "07");
            // A number outside 00..99 sends nothing and is told.
            id->setText("123");
            text->setText("DN");
            key(text, Qt::Key_Return);
        }
        log = t->log();
        click(w, "Command2");
        w->close();  // the close box
    });
    showTerminal(session_, nullptr);
    if (usb())
        EXPECT_EQ(log, "VER\r\n<V161\r\n");
    else
        EXPECT_EQ(log, ">@05VER\r\n<V161\r\n>@07DN\r\n<NO REPLY!\r\n");
    EXPECT_EQ(readFile("log.txt"), (log + "\r\n").toLatin1());
    QStringList expected;
    if (usb())
        expected << QString::fromStdString(notSentText("", std::string(65, 'A')));
    else
        expected << "Communication Error! The device ID must be a number from 00 to 99.";
    expected << "Save Done!";
    EXPECT_EQ(dialogs_.shown, expected);
    EXPECT_EQ(session_.DeviceAddress, usb() ? "" : "05");  // given back by the close box too
    EXPECT_TRUE(session_.LinkUp());
    expectLinkTakenBack();

    // F1 in a new opening brings back the last command of the earlier one.
    // A save that cannot be written is told, not reported done.
    const QString unwritable = exeFile("no-such-folder/log.txt");
    dialogs_.files.push_back(unwritable);
    dialogs_.shown.clear();
    whenModal([&](QWidget* w) {
        auto* text = child<QLineEdit>(w, "SendText");
        key(text, Qt::Key_F1);
        EXPECT_EQ(text->text(), usb() ? QString(65, 'A') : QString("DN"));
        click(w, "Command2");
        click(w, "Close");
    });
    showTerminal(session_, nullptr);
    EXPECT_EQ(dialogs_.shown, QStringList{"Could not save " + unwritable + "!"});
}

TEST_P(AuxWindows, ArcAndCircleFromDefaultsTypedValuesAndRefusals)
{
    device_->addFault(SimFault::refusal("CIRN5:6", "?CIRN"));
    whenModal([&](QWidget* w) {
        click(w, "Command1");
        click(w, "RunSAP");
        child<QComboBox>(w, "ArcDir")->setCurrentText("CCW");
        child<QLineEdit>(w, "CenterX")->setText("100");
        child<QLineEdit>(w, "CenterY")->setText("-50");
        child<QLineEdit>(w, "arcd")->setText("45000");
        click(w, "Command1");
        child<QLineEdit>(w, "CircX")->setText("1 0");  // not a whole number: nothing goes out
        click(w, "RunSAP");
        child<QComboBox>(w, "CirDir")->setCurrentText("CCW");
        child<QLineEdit>(w, "CircX")->setText("5");
        child<QLineEdit>(w, "CircY")->setText("6");
        click(w, "RunSAP");
        click(w, "Close");
    });
    showArcCircle(session_, [] { return true; }, nullptr);
    EXPECT_EQ(sent(), (Commands{"ARCP0:0:90000", "CIRP0:0", "ARCN100:-50:45000", "CIRN5:6"}));
    EXPECT_EQ(dialogs_.shown, (QStringList{"The centre and the angle must be whole numbers.", "?CIRN"}));
    expectLinkTakenBack();
}

// A centre too long for one USB command sends nothing: the row is named by
// its caption and the link stays up. (RS-485 commands have no length limit.)
TEST_P(AuxWindows, ArcTooLongForTheLinkNamesItsRow)
{
    const std::string centre(70, '1');
    whenModal([&](QWidget* w) {
        child<QLineEdit>(w, "CenterX")->setText(QString::fromStdString(centre));
        click(w, "Command1");
        click(w, "Close");
    });
    showArcCircle(session_, [] { return true; }, nullptr);
    const std::string command = "ARCP" + centre + ":0:90000";
    if (usb()) {
        EXPECT_TRUE(sent().empty());
        EXPECT_EQ(dialogs_.shown, QStringList{QString::fromStdString(notSentText("Arc Center (X,Y)", command))});
    } else {
        EXPECT_EQ(sent(), Commands{command});
    }
    EXPECT_TRUE(session_.LinkUp());
    expectLinkTakenBack();
}

TEST_P(AuxWindows, LatchesOneTickStatusTextsAndArming)
{
    device_->withState([](SimState& s) {
        s.values["latch.Y.state"] = "2";
        s.values["latch.Y.position"] = "1234";
        s.values["latch.Y.encoder"] = "1230";
        s.values["latch.U.state"] = "3";
    });
    device_->addFault(SimFault::refusal("LTZ=1", "?LTZ"));
    size_t atClose = 0;
    whenModal([&](QWidget* w) {
        auto* l = qobject_cast<LatchInputs*>(w);
        ASSERT_TRUE(processUntil([&] { return sim_.transcript().countCommand("LTXS") >= 2; }));
        const Commands tick = sent();
        ASSERT_GE(tick.size(), 12u);
        EXPECT_EQ(Commands(tick.begin(), tick.begin() + 12),
                  (Commands{"LTXS", "LTXP", "LTXE", "LTYS", "LTYP", "LTYE", "LTZS", "LTZP", "LTZE", "LTUS",
                            "LTUP", "LTUE"}));
        EXPECT_EQ(child<QLineEdit>(w, "LatchStat(0)")->text(), "OFF");
        EXPECT_EQ(child<QLineEdit>(w, "LatchStat(1)")->text(), "ON");
        EXPECT_EQ(child<QLineEdit>(w, "LatchPos(1)")->text(), "1234");
        EXPECT_EQ(child<QLineEdit>(w, "LatchEnc(1)")->text(), "1230");
        EXPECT_EQ(child<QLineEdit>(w, "LatchStat(3)")->text(), "");
        child<QCheckBox>(w, "EnableLatch(1)")->click();
        child<QCheckBox>(w, "EnableLatch(1)")->click();
        child<QCheckBox>(w, "EnableLatch(2)")->click();  // refused: the box goes back
        EXPECT_FALSE(child<QCheckBox>(w, "EnableLatch(2)")->isChecked());
        EXPECT_TRUE(l->timer()->isActive());
        click(w, "Command6");
        EXPECT_FALSE(l->timer()->isActive());
        atClose = sent().size();
    });
    showLatches(session_, ControlGates{}, nullptr);
    EXPECT_EQ(sentOf({"LT" "X=", "LTY=", "LTZ="}), (Commands{"LTY=1", "LTY=0", "LTZ=1"}));
    EXPECT_EQ(dialogs_.shown, QStringList{"?LTZ"});
    EXPECT_EQ(sent().size(), atClose);
    expectLinkTakenBack();
}

TEST_P(AuxWindows, MultiThreadOneTickAndItsButtons)
{
    device_->withState([](SimState& s) {
        s.threads[2] = 4;
        s.values["spc.1"] = "17";
    });
    device_->addFault(SimFault::refusal("SR1=1", "?SR1"));
    whenModal([&](QWidget* w) {
        auto* m = qobject_cast<MultiThread*>(w);
        EXPECT_TRUE(m->ComStatus);
        EXPECT_EQ(m->ComAddress, session_.DeviceAddress);
        ASSERT_TRUE(processUntil([&] { return sim_.transcript().countCommand("SASTAT0") >= 2; }));
        const Commands tick = sent();
        ASSERT_GE(tick.size(), 8u);
        EXPECT_EQ(Commands(tick.begin(), tick.begin() + 8),
                  (Commands{"SASTAT0", "SPC0", "SASTAT1", "SPC1", "SASTAT2", "SPC2", "SASTAT3", "SPC3"}));
        EXPECT_EQ(child<QLineEdit>(w, "ProgStatus(2)")->text(), "Errored");
        EXPECT_EQ(child<QLineEdit>(w, "ProgStatus(0)")->text(), "Idle");
        EXPECT_EQ(child<QLineEdit>(w, "ProgIndex(1)")->text(), "17");
        EXPECT_TRUE(child<QRadioButton>(w, "ProgSel0")->isChecked());
        click(w, "RunProg");
        EXPECT_TRUE(processUntil([&] { return child<QLineEdit>(w, "ProgStatus(0)")->text() == "Running"; }));
        if (usb()) {  // each of these waits a second on RS-485
            click(w, "PauseProg");
            click(w, "ContProg");
        }
        child<QRadioButton>(w, "ProgSel3")->setChecked(true);
        click(w, "StopProg");
        child<QRadioButton>(w, "ProgSel1")->setChecked(true);
        click(w, "RunProg");  // refused: shown
        EXPECT_TRUE(m->timer()->isActive());
        click(w, "Command1");
    });
    showMultiThread(session_, ControlGates{}, nullptr);
    const Commands expected = usb() ? Commands{"SR0=1", "SR0=2", "SR0=3", "SR3=0", "ABORT", "SR1=1"}
                                    : Commands{"SR0=1", "SR3=0", "ABORT", "SR1=1"};
    EXPECT_EQ(sentOf({"SR", "ABORT"}), expected);
    EXPECT_EQ(dialogs_.shown, QStringList{"?SR1"});
    expectLinkTakenBack();
}

// Stop is a stop batch on the window's own link: "ABORT" goes out after a
// lost "SR3=0", the failure is told once, and only the window's link goes
// down.
TEST_P(AuxWindows, MultiThreadStopSendsItsAbortAfterALostStop)
{
    device_->addFault(usb() ? SimFault::emptyReply("SR3=0") : SimFault::silence("SR3=0"));
    bool polling = true;
    bool comStatus = true;
    whenModal([&](QWidget* w) {
        auto* m = qobject_cast<MultiThread*>(w);
        child<QRadioButton>(w, "ProgSel3")->setChecked(true);
        click(w, "StopProg");
        polling = m->timer()->isActive();
        comStatus = m->ComStatus;
        click(w, "Command1");
    });
    showMultiThread(session_, ControlGates{}, nullptr);
    EXPECT_EQ(sentOf({"SR", "ABORT"}), (Commands{"SR3=0", "ABORT"}));
    EXPECT_FALSE(polling);
    EXPECT_FALSE(comStatus);
    ASSERT_EQ(dialogs_.shown.size(), 1) << dialogs_.shown.join("|").toStdString();
    EXPECT_TRUE(dialogs_.shown[0].startsWith("No Reply to Command: SR3=0")) << dialogs_.shown[0].toStdString();
    EXPECT_TRUE(session_.LinkUp());
    expectLinkTakenBack();
}

TEST_P(AuxWindows, MultiThreadKeepsTheSessionsLinkAndStopsOnFailure)
{
    if (usb())
        device_->addFault(SimFault::emptyReply("SPC1", 50));
    else
        device_->addFault(SimFault::silence("SPC1", 50));
    whenModal([&](QWidget* w) {
        auto* m = qobject_cast<MultiThread*>(w);
        ASSERT_TRUE(processUntil([&] { return !m->timer()->isActive(); }));
        EXPECT_FALSE(m->ComStatus);
        click(w, "RunProg");  // a lost link sends nothing, and the loss was told
        click(w, "Command1");
    });
    showMultiThread(session_, ControlGates{}, nullptr);
    EXPECT_EQ(sim_.transcript().countCommand("SASTAT2"), 0u);
    EXPECT_EQ(sim_.transcript().countCommand("SR0=1"), 0u);
    EXPECT_EQ(dialogs_.shown.count("Communication Error!"), 1);
    EXPECT_TRUE(session_.LinkUp());  // only the window's own state went down
    expectLinkTakenBack();

    // Opened with the link down: no port, no exchange; "X-Thread" still opens.
    // Over RS-485 its Stop sends nothing either, but says so; over USB the
    // device is still open (only the flag is down), and the stops go out.
    session_.setLinkUp(false);
    sim_.transcript().clear();
    dialogs_.shown.clear();
    bool opened = false;
    whenModal([&](QWidget* w) {
        opened = true;
        auto* m = qobject_cast<MultiThread*>(w);
        EXPECT_FALSE(m->ComStatus);
        processUntil([] { return false; }, 30);
        click(w, "StopProg");
        click(w, "Command1");
    });
    showMultiThread(session_, ControlGates{}, nullptr);
    EXPECT_TRUE(opened);
    const QStringList notSent{"SR0=0 could not be sent: the link is down.\r\n"
                              "ABORT could not be sent: the link is down."};
    if (usb()) {
        EXPECT_EQ(sent(), (Commands{"SR0=0", "ABORT"}));
        EXPECT_TRUE(dialogs_.shown.isEmpty()) << dialogs_.shown.join("|").toStdString();
    } else {
        EXPECT_TRUE(sent().empty());
        EXPECT_EQ(dialogs_.shown, notSent);
    }
    if (!usb())
        return;

    // The USB device released as a failed transfer on the main link leaves
    // it: the window's Stop has no device to go over, and says so.
    session_.link()->release();
    sim_.transcript().clear();
    dialogs_.shown.clear();
    whenModal([&](QWidget* w) {
        click(w, "StopProg");
        click(w, "Command1");
    });
    showMultiThread(session_, ControlGates{}, nullptr);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(dialogs_.shown, notSent) << dialogs_.shown.join("|").toStdString();
}
