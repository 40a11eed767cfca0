// The windows that work with the main screen: the program editor (a copy of
// the main program, the tools through it, the text back on Close) and the
// buffered-move window (its opening sequence, the list files, the queue
// that the main screen sends once the window has closed).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "common/engines/session/notsent.h"
#include "commonui/programeditor.h"
#include "kq7panel/windows/imove.h"
#include "prog_fixture.h"

using namespace kinovar;
using namespace kinovar::test;
using Commands = std::vector<std::string>;

namespace {

class ScreenWindowCase : public ProgramScreenTest {
protected:
    template <class T>
    static T* child(QWidget* w, const char* name)
    {
        T* c = w->findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(c) << name;
        return c;
    }
    static void press(QWidget* w, const char* name) { child<QAbstractButton>(w, name)->click(); }
};

// The cases that hold on either link.
class ScreenWindows : public ScreenWindowCase, public ::testing::WithParamInterface<Via> {};

// The cases of the USB link alone, where a lost reply on the main link
// ends the program.
class ScreenWindowsUsb : public ScreenWindowCase {};

INSTANTIATE_TEST_SUITE_P(Links, ScreenWindows, ::testing::Values(Via::Serial, Via::Usb),
                         [](const auto& info) { return info.param == Via::Serial ? "Rs485" : "Usb"; });

}  // namespace

TEST_P(ScreenWindows, ProgramEditorWorksOnACopyAndHandsItBackOnClose)
{
    plug(sim::kq7Model(1275), GetParam());
    open();
    setBox("V1 = 1\r\n");

    // The close box keeps the main screen's text.
    whenModal([&](QWidget* w) {
        auto* e = qobject_cast<ProgramEdit2*>(w);
        ASSERT_TRUE(e);
        EXPECT_EQ(programBoxText(*e->programBox()), "V1 = 1\r\n");
        setProgramBoxText(*e->programBox(), "V1 = 2\r\n");
        w->close();
    });
    click("OpenText");
    EXPECT_EQ(boxText(), "V1 = 1\r\n");

    // Compile, Download and Upload through the tools; Close copies back.
    std::string uploaded;
    whenModal([&](QWidget* w) {
        auto* e = qobject_cast<ProgramEdit2*>(w);
        QPlainTextEdit& box = *e->programBox();
        setProgramBoxText(box, "V1 = 5\r\nDO1 = 1\r\nEND");
        press(w, "Command1");
        EXPECT_EQ(programBoxText(box), "V1 = 5\r\nDO1 = 1\r\nEND\r\n");
        EXPECT_EQ(file("Program.prg"), "V1 = 5\r\nDO1 = 1\r\nEND\r\n");
        press(w, "DownloadSAP");
        EXPECT_FALSE(memory().empty());
        press(w, "NewProg");
        EXPECT_EQ(programBoxText(box), "");
        press(w, "UploadSAP");
        uploaded = programBoxText(box);
        press(w, "Close");
    });
    click("OpenText");
    EXPECT_EQ(shown(), "Done!|Done!|Done!");
    EXPECT_NE(uploaded.find("END"), std::string::npos) << uploaded;
    EXPECT_EQ(boxText(), uploaded);
    EXPECT_FALSE(session_.PollingSuspended);
    EXPECT_TRUE(session_.LinkUp());
}

// The editor's own exchanges never end the program: a stop lost on USB takes
// the link down and is told, and the transfer does not run.
TEST_F(ScreenWindowsUsb, EditorDownloadWithALostReplyTakesTheLinkDown)
{
    plug(sim::kq7Model(1275), Via::Usb);
    open();
    device_->addFault(sim::SimFault::silence("SR0=0"));
    whenModal([&](QWidget* w) {
        setProgramBoxText(*qobject_cast<ProgramEdit2*>(w)->programBox(), "V1 = 5\r\nEND\r\n");
        press(w, "Command1");
        press(w, "DownloadSAP");
        press(w, "Close");
    });
    click("OpenText");
    EXPECT_FALSE(session_.reporter().programEnding());
    EXPECT_FALSE(session_.LinkUp());
    EXPECT_EQ(dialogs_.shown.value(1), "No Reply to Command: SR0=0\r\nNo Response!\r\nThe download was cancelled.");
    EXPECT_TRUE(memory().empty());
}

TEST_P(ScreenWindows, BufferedMovesOpenLoadStartAndAreSentAfterTheWindowCloses)
{
    plug(sim::kq7Model(1275), GetParam());
    device_->withState([](sim::SimState& s) {
        s.params["IACC"] = "1";
        s.values["buffer.mode"] = "1";
    });
    open();
    const QString list = exeFile("moves.buff");
    writeFile("moves.buff", "I1:0:0:0\r\n\r\nI2:0:0:0\nI3:0:0:0");
    writeFile("bad.buff", "I1:0:0:0\r\nX1000\r\n");
    dialogs_.files = {exeFile("bad.buff"), list, exeFile("saved.buff")};
    whenModal([&](QWidget* w) {
        auto* m = qobject_cast<Imove*>(w);
        ASSERT_TRUE(m);
        // Opening: both switches read and set as the controller has them.
        EXPECT_EQ(sentByUs(), (Commands{"IACC", "IACC=1", "MST", "SLX", "SLY", "SLZ", "BO"}));
        EXPECT_TRUE(child<QCheckBox>(w, "EnableBufferedMove")->isChecked());
        EXPECT_TRUE(child<QCheckBox>(w, "iaccel")->isChecked());
        press(w, "StartBufferedMove");  // the initial ten moves
        press(w, "OpenProg");           // refused: not a list of moves
        EXPECT_EQ(programBoxText(*m->list()).substr(0, 19), "I1000:100:100:100\r\n");
        press(w, "OpenProg");
        EXPECT_EQ(programBoxText(*m->list()), "I1:0:0:0\r\nI2:0:0:0\r\nI3:0:0:0\r\n");
        press(w, "SaveProg");
        press(w, "StartBufferedMove");
        press(w, "RunSAP");
        // A list with a bad line loads nothing; the loaded moves stay.
        setProgramBoxText(*m->list(), "I4:0:0:0\r\n\r\nI5:0:0\r\n");
        press(w, "StartBufferedMove");
        press(w, "Command6");
    });
    click("Command12");
    EXPECT_EQ(dialogs_.shown,
              (QStringList{" 10 commands loaded", "Line 2 of " + exeFile("bad.buff") + " is not a buffered move.",
                           "Save Done!", " 3 commands loaded",
                           "Buffer commands will begin to be sent to the controller once the window is closed.",
                           "Line 3 is not a buffered move."}));
    EXPECT_EQ(readFile("saved.buff"), QByteArray("I1:0:0:0\r\nI2:0:0:0\r\nI3:0:0:0\r\n"));
    ASSERT_TRUE(screen_->bufferQueue().active);
    EXPECT_EQ(screen_->bufferQueue().count, 3);

    // The main screen sends the queue; a full controller buffer ("?FULL")
    // makes it send the same move again.
    device_->withState([](sim::SimState& s) { s.values["buffer.capacity"] = "1"; });
    sim_.transcript().clear();
    screen_->findChild<QTimer*>("Timer2")->start();
    // Without the status poll the controller carries out no move: its buffer
    // stays full and the same move goes out again.
    auto fulls = [&] {
        size_t n = 0;
        for (const auto& e : sim_.transcript().events())
            n += e.kind == sim::EventKind::Exchange && e.reply == "?FULL";
        return n;
    };
    ASSERT_TRUE(processUntil([&] { return fulls() >= 2; }));
    auto timer1 = screen_->findChild<QTimer*>("Timer1");
    timer1->start();
    ASSERT_TRUE(processUntil([&] { return !screen_->bufferQueue().active; }));
    timer1->stop();
    Commands moves;
    for (const auto& c : sentByUs())
        if (c.rfind("I", 0) == 0 && c.find(':') != std::string::npos)
            moves.push_back(c);
    Commands distinct = moves;
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    EXPECT_EQ(distinct, (Commands{"I1:0:0:0", "I2:0:0:0", "I3:0:0:0"}));
    EXPECT_GT(moves.size(), distinct.size()) << "no move was repeated after ?FULL";
}

TEST_P(ScreenWindows, BufferedMoveSwitchesAndAbort)
{
    plug(sim::kq7Model(1275), GetParam());
    device_->withState([](sim::SimState& s) { s.params["SLY"] = "1"; });
    open();
    whenModal([&](QWidget* w) {
        auto* enable = child<QCheckBox>(w, "EnableBufferedMove");
        EXPECT_FALSE(enable->isChecked());
        press(w, "RunSAP");
        enable->click();  // Holdtrue is on: refused with a warning and "BF"
        EXPECT_FALSE(enable->isChecked());
        device_->withState([](sim::SimState& s) { s.params["SLY"] = "0"; });
        enable->click();
        EXPECT_TRUE(enable->isChecked());
        press(w, "RunSAP");  // nothing loaded yet
        press(w, "StopSAP");
        EXPECT_FALSE(enable->isChecked());
        press(w, "Command6");
    });
    click("Command12");
    EXPECT_EQ(dialogs_.shown,
              (QStringList{"Buffered Move disabled.  Enable first!",
                           "WARNING: I move operation cannot be used while Holdtrue is enabled! Please disable "
                           "Holdtrue before proceeding.",
                           "Buffer array not loaded. Load first!"}));
    EXPECT_EQ(sentByUs(), (Commands{"IACC", "MST", "SLX", "SLY", "SLZ", "SLX", "SLY", "SLZ", "BF", "SLX", "SLY",
                                    "SLZ", "BO", "SLX", "SLY", "SLZ", "BF", "ABORT"}));
    EXPECT_FALSE(screen_->bufferQueue().active);
}

// ABORT is one stop batch: "SLX", "SLY", "SLZ", "BF" and "ABORT" all go out
// whatever became of one of them, and what failed is told once at the end.
TEST_P(ScreenWindows, BufferedAbortSendsEveryStopAndTellsOnce)
{
    plug(sim::kq7Model(1275), GetParam());
    open();
    struct Case {
        sim::SimFault fault;
        QString told;
        bool linkUp;
    };
    std::vector<Case> cases = {
        {sim::SimFault::refusal("SLY", "?"), "The controller refused SLY (\"?\").", true},
        {sim::SimFault::refusal("ABORT", "?BUSY"), "The controller refused ABORT (\"?BUSY\").", true},
    };
    if (GetParam() == Via::Serial)
        cases.push_back({sim::SimFault::silence("SLX"), "No Reply to Command: SLX", false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault.onCommand);
        Commands stops;
        size_t sentWhenTold = 0;
        whenModal([&](QWidget* w) {
            auto* enable = child<QCheckBox>(w, "EnableBufferedMove");
            if (!enable->isChecked())
                enable->click();
            ASSERT_TRUE(enable->isChecked());
            device_->addFault(c.fault);
            dialogs_.shown.clear();
            dialogs_.onShow = [&](const QString&) { sentWhenTold = sentByUs().size(); };
            sim_.transcript().clear();
            press(w, "StopSAP");
            dialogs_.onShow = nullptr;
            stops = sentByUs();
            EXPECT_FALSE(enable->isChecked());
            press(w, "Command6");
        });
        click("Command12");
        EXPECT_EQ(stops, (Commands{"SLX", "SLY", "SLZ", "BF", "ABORT"}));
        EXPECT_EQ(sentWhenTold, 5u);
        EXPECT_EQ(dialogs_.shown, QStringList{c.told});
        EXPECT_EQ(session_.LinkUp(), c.linkUp);
        device_->clearFaults();
    }

    // The flag lowered inside the window by an empty reply to "BO", the USB
    // device still open: every stop still goes out, and nothing more is
    // told. Over RS-485 the lost "BO" takes the link down, and each stop
    // is told as not sent.
    session_.setLinkUp(true);  // the last case took it down
    Commands stops;
    QStringList toldByStops;
    whenModal([&](QWidget* w) {
        auto* enable = child<QCheckBox>(w, "EnableBufferedMove");
        if (enable->isChecked())
            enable->click();
        device_->addFault(GetParam() == Via::Usb ? sim::SimFault::emptyReply("BO") : sim::SimFault::silence("BO"));
        enable->click();
        ASSERT_FALSE(session_.LinkUp());
        dialogs_.shown.clear();
        sim_.transcript().clear();
        press(w, "StopSAP");
        stops = sentByUs();
        toldByStops = dialogs_.shown;
        press(w, "Command6");
    });
    click("Command12");
    if (GetParam() == Via::Usb) {
        EXPECT_EQ(stops, (Commands{"SLX", "SLY", "SLZ", "BF", "ABORT"}));
        EXPECT_TRUE(toldByStops.isEmpty()) << toldByStops.join("|").toStdString();
    } else {
        EXPECT_TRUE(stops.empty());
        ASSERT_EQ(toldByStops.size(), 1);
        EXPECT_TRUE(toldByStops[0].startsWith("SLX could not be sent: the link is down.")) << toldByStops[0].toStdString();
    }
    device_->clearFaults();
}

// Load Move Array refuses a move the main link cannot carry as one command
// (USB), and loads nothing; RS-485 commands have no length limit.
TEST_P(ScreenWindows, LoadMoveArrayRefusesALineTooLongForTheLink)
{
    plug(sim::kq7Model(1275), GetParam());
    device_->withState([](sim::SimState& s) { s.values["buffer.mode"] = "1"; });
    open();
    const std::string longMove = "I" + std::string(65, '1') + ":0:0:0";
    whenModal([&](QWidget* w) {
        auto* m = qobject_cast<Imove*>(w);
        ASSERT_TRUE(m);
        setProgramBoxText(*m->list(), "I1:0:0:0\r\n" + longMove + "\r\n");
        press(w, "StartBufferedMove");
        press(w, "Command6");
    });
    click("Command12");
    if (GetParam() == Via::Usb) {
        EXPECT_EQ(dialogs_.shown,
                  QStringList{QString::fromStdString("Line 2: " + notSentReason("", longMove) + ", so nothing was loaded.")});
        EXPECT_EQ(screen_->bufferQueue().count, 0);
    } else {
        EXPECT_EQ(dialogs_.shown, QStringList{" 2 commands loaded"});
        EXPECT_EQ(screen_->bufferQueue().count, 2);
    }
    EXPECT_TRUE(session_.LinkUp());
}

TEST_P(ScreenWindows, CommandBoxAndArcLauncherSendTheSpeedsFirst)
{
    plug(sim::kq7Model(1275), GetParam());
    open();
    auto* command = screen_->findChild<QLineEdit*>("CommandText");
    ASSERT_TRUE(command);
    command->setText("VER");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(command, &enter);
    EXPECT_EQ(screen_->findChild<QLineEdit*>("ReplyText")->text(), "V161");
    EXPECT_TRUE(command->text().isEmpty());
    QApplication::sendEvent(command, &enter);  // an empty command goes out too
    EXPECT_EQ(sentByUs(), (Commands{"VER", ""}));

    sim_.transcript().clear();
    whenModal([&](QWidget* w) { press(w, "Close"); });
    click("Command8");
    const Commands sent = sentByUs();
    ASSERT_GE(sent.size(), 4u);
    auto speed = [&](const char* box) { return screen_->findChild<QLineEdit*>(box)->text().toStdString(); };
    EXPECT_EQ(Commands(sent.begin(), sent.begin() + 4),
              (Commands{"HS=" + speed("Hspd"), "LS=" + speed("Lspd"), "ACC=" + speed("Accel"), "DEC=" + speed("Decel")}));
}
