// The 2-axis main screen's variables, program-editor and two-thread windows
// against the simulated controller: the variables go on across openings
// with the main poll off, the two threads' commands and states with the main
// poll running beside them, and the editor through the real tools with the
// main poll off and the link taken back; the Stop of the two-thread window
// and of the program area in each state of the link.
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

#include <algorithm>
#include <functional>

#include "common/files/textfile.h"
#include "common/link/kinovarcom_api.h"
#include "commonui/programeditor.h"
#include "commonui/programfile.h"
#include "commonui/programtextbox.h"
#include "commonui/threadwindow.h"
#include "commonui/variablewindow.h"
#include "lq7_fixture.h"

using namespace kinovar;
using namespace kinovar::sim;
using namespace kinovar::test;

namespace {

using Commands = std::vector<std::string>;

class AuxWindows : public TwoAxisScreenTest {
protected:
    QTimer* mainTimer() const { return screen_->findChild<QTimer*>("Timer1", Qt::FindDirectChildrenOnly); }
    // The main poll's ticks so far (each begins with "AI1").
    size_t mainPollsNow() const
    {
        const Commands c = sentByUs();
        return size_t(std::count(c.begin(), c.end(), std::string("AI1")));
    }
    std::string model() const { return edition().modelName; }
    std::string transferSetup(const std::string& operation) const
    {
        const std::string size = operation == "UPLOAD" ? "LIN:1275\r\n" : "LIN: 1275\r\n";
        const std::string link = usb() ? "COM:USB\r\nPOR:0\r\nBAU:\r\n" : "COM:SERIAL\r\nPOR:4\r\nBAU:38400\r\n";
        return size + link + "DEV:05\r\nOPE:" + operation + "\r\nFIL:CompileOut.txt\r\nMOD:" + model() + "\r\n";
    }
};

// Every case: both editions on both links.
INSTANTIATE_TEST_SUITE_P(Editions, AuxWindows, ::testing::ValuesIn(kTwoAxisCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The refusals of a screen without its connection do not depend on the link.
class DeadScreenEditor : public AuxWindows {};
INSTANTIATE_TEST_SUITE_P(Editions, DeadScreenEditor, ::testing::Values(kTwoAxisCases[0], kTwoAxisCases[2]),
                         [](const auto& info) { return std::string(info.param.name); });

std::vector<std::string> variableReads(const Commands& sent)
{
    Commands out;
    for (const auto& c : sent)
        if (c.size() > 1 && c[0] == 'V' && c.find('=') == std::string::npos)
            out.push_back(c);
    return out;
}

}  // namespace

// The variables are read one a tick with the main poll off; closed after
// V17 and opened again, the boxes show "0" and the next read is V18.
// Enter sends the command box as it is and empties it.
TEST_P(AuxWindows, VariablesGoOnWhereTheyStoppedWithTheMainPollOff)
{
    plug();
    open();
    device_->withState([](SimState& s) {
        s.values["v.0"] = "3";
        s.values["v.17"] = "-17";
    });
    mainTimer()->start();
    bool pollOff = true;
    Commands firstOpening;
    QString box17, box0;
    whenModal([&](QWidget* win) {
        auto* v = qobject_cast<VariableForm*>(win);
        ASSERT_NE(v, nullptr);
        pollOff = !mainTimer()->isActive();
        // The window's own 1 ms timer reads on; the main poll stays silent.
        restart();
        ASSERT_TRUE(processUntil([&] { return variableReads(sentByUs()).size() >= 3; }));
        v->timer()->stop();
        for (int n = 0; n < 64 && variableReads(sentByUs()).back() != "V17"; ++n)
            v->Timer1_Timer();
        firstOpening = sentByUs();
        box17 = v->variableBox(17)->text();
        auto* command = v->findChild<QLineEdit*>("CommandText");
        command->setText("V7=12");
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(command, &enter);
        EXPECT_EQ(command->text(), "");
        v->findChild<QPushButton*>("Close")->click();
    });
    click("Command4");
    EXPECT_TRUE(pollOff);
    EXPECT_EQ(variableReads(firstOpening).back(), "V17");
    EXPECT_EQ(variableReads(firstOpening).size(), firstOpening.size()) << "the main poll ran";
    EXPECT_EQ(box17, "-17");
    EXPECT_EQ(device_->withState([](SimState& s) { return s.values["v.7"]; }), "12");
    EXPECT_TRUE(messages_.shown.isEmpty()) << shown();
    // Closed, the main poll runs again.
    EXPECT_TRUE(mainTimer()->isActive());

    mainTimer()->stop();
    restart();
    Commands secondOpening;
    whenModal([&](QWidget* win) {
        auto* v = qobject_cast<VariableForm*>(win);
        ASSERT_NE(v, nullptr);
        box0 = v->variableBox(0)->text();
        box17 = v->variableBox(17)->text();
        v->Timer1_Timer();
        v->timer()->stop();
        secondOpening = variableReads(sentByUs());
        v->reject();
    });
    click("Command4");
    EXPECT_EQ(box0, "0");
    EXPECT_EQ(box17, "0");
    ASSERT_FALSE(secondOpening.empty());
    EXPECT_EQ(secondOpening.front(), "V18");
    EXPECT_TRUE(mainTimer()->isActive());
}

// The two threads: the poll reads both counters, then both states, a state
// outside 0, 1, 2 and 4 (3, or no number at all) leaves its box as it was;
// each button sends for the chosen thread, Stop and Pause then abort that
// thread's axis; nothing is shown, not even a refusal. The main poll runs
// beside the window.
TEST_P(AuxWindows, TwoThreadsCommandsAndStates)
{
    plug(121);
    open();
    mainTimer()->start();
    struct Press {
        int thread;
        const char* button;
        Commands sent;
    };
    const Press presses[] = {
        {0, "RunProg", {"SR0=1"}},          {1, "RunProg", {"SR1=1"}},
        {0, "StopProg", {"SR0=0", "ABORTX"}}, {1, "StopProg", {"SR1=0", "ABORTY"}},
        {0, "PauseProg", {"SR0=2", "ABORTX"}}, {1, "PauseProg", {"SR1=2", "ABORTY"}},
        {0, "ContProg", {"SR0=3"}},         {1, "ContProg", {"SR1=3"}},
    };
    struct States {
        int thread0, thread1;
        bool notANumber1;  // "SASTAT1" answered "?"
        const char *status0, *status1;
    };
    const States states[] = {
        {0, 1, false, "Idle", "Running"},
        {2, 4, false, "Paused", "Errored"},
        {1, 3, false, "Running", "Errored"},  // 3 keeps thread 1's box
        {0, 0, true, "Idle", "Errored"},      // so does a reply that is no number
    };
    bool pollRuns = false;
    int firstSelected = -1;
    Commands poll;
    std::vector<std::pair<QString, QString>> shownStates;
    std::vector<Commands> sentPerPress;
    QStringList indexes;
    whenModal([&](QWidget* win) {
        auto* t = qobject_cast<MultiThread*>(win);
        ASSERT_NE(t, nullptr);
        t->timer()->stop();
        firstSelected = t->selectedThread();
        restart();
        pollRuns = mainTimer()->isActive() && processUntil([&] { return mainPollsNow() >= 1; });
        mainTimer()->stop();
        auto box = [&](const char* name, int n) {
            return t->findChild<QLineEdit*>(QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(n))->text();
        };
        device_->withState([](SimState& s) {
            s.values["spc.0"] = "7";
            s.values["spc.1"] = "12";
        });
        for (const States& st : states) {
            device_->withState([&](SimState& s) { s.threads = {st.thread0, st.thread1, 0, 0}; });
            if (st.notANumber1)
                device_->addFault(SimFault::refusal("SASTAT1", "?"));
            sim_.transcript().clear();
            t->Timer1_Timer();
            if (poll.empty())
                poll = sentByUs();
            shownStates.emplace_back(box("ProgStatus", 0), box("ProgStatus", 1));
        }
        device_->clearFaults();
        indexes << box("ProgIndex", 0) << box("ProgIndex", 1);
        for (const Press& p : presses) {
            t->findChild<QRadioButton*>(QStringLiteral("ProgSel%1").arg(p.thread))->setChecked(true);
            sim_.transcript().clear();
            t->findChild<QPushButton*>(QString::fromLatin1(p.button))->click();
            sentPerPress.push_back(sentByUs());
        }
        device_->addFault(SimFault::refusal("SR0=1", "?SR"));
        t->findChild<QRadioButton*>("ProgSel0")->setChecked(true);
        t->findChild<QPushButton*>("RunProg")->click();
        t->findChild<QPushButton*>("Command1")->click();
    });
    click("Command18");
    EXPECT_EQ(firstSelected, 0);
    EXPECT_TRUE(pollRuns) << "the main poll stopped beside the thread window";
    EXPECT_EQ(poll, (Commands{"SPC0", "SPC1", "SASTAT0", "SASTAT1"}));
    ASSERT_EQ(shownStates.size(), std::size(states));
    for (size_t i = 0; i < std::size(states); ++i) {
        EXPECT_EQ(shownStates[i].first, states[i].status0) << "row " << i;
        EXPECT_EQ(shownStates[i].second, states[i].status1) << "row " << i;
    }
    EXPECT_EQ(indexes, (QStringList{"7", "12"}));
    ASSERT_EQ(sentPerPress.size(), std::size(presses));
    for (size_t i = 0; i < std::size(presses); ++i)
        EXPECT_EQ(sentPerPress[i], presses[i].sent) << presses[i].button << " on thread " << presses[i].thread;
    EXPECT_TRUE(messages_.shown.isEmpty()) << shown();
}

// The editor opens empty with the main poll off; compiles (a failure shows
// the compiler's text and selects the line; a success only "Done!"),
// downloads and uploads through the real tools with the setup files of the
// edition, hands the link to the tools and takes it back; closed, its text
// is gone and the main poll runs again.
TEST_P(AuxWindows, ProgramEditorThroughTheTools)
{
    plug();
    open();
    setProgramBoxText(*screen_->findChild<QPlainTextEdit*>("OrgProgram"), "' main\r\nEND\r\n");
    mainTimer()->start();
    bool pollOff = false, pollOffAfterTools = false;
    std::string opened, selected, failedCompile, uploaded;
    QStringList compileShown, transferShown;
    std::string compileSetup, downloadSetup, uploadSetup, decompileSetup, programPrg;
    Commands compiling, downloading, uploading;
    whenModal([&](QWidget* win) {
        auto* e = qobject_cast<ProgramEdit2*>(win);
        ASSERT_NE(e, nullptr);
        pollOff = !mainTimer()->isActive();
        opened = programBoxText(*e->programBox());
        restart();
        setProgramBoxText(*e->programBox(), "V1 = 1\r\nFOO\r\nEND\r\n");
        e->Command1_Click();
        failedCompile = file("CompileOut.txt");
        selected = e->programBox()->textCursor().selectedText().toStdString();
        setProgramBoxText(*e->programBox(), "V1 = 5\r\nDO1 = 1\r\nEND");
        e->Command1_Click();
        compileShown = messages_.shown;
        compiling = sentByUs();
        programPrg = file("Program.prg");
        compileSetup = file("progtranslator_setup.txt");

        restart();
        e->DownloadSAP_Click();
        downloading = sentByUs();
        downloadSetup = file("progtransfer_setup.txt");
        e->programBox()->clear();
        uploading.clear();
        sim_.transcript().clear();
        e->UploadSAP_Click();
        uploading = sentByUs();
        uploadSetup = file("progtransfer_setup.txt");
        decompileSetup = file("progtranslator_setup.txt");
        uploaded = programBoxText(*e->programBox());
        transferShown = messages_.shown;
        pollOffAfterTools = !mainTimer()->isActive() && !session().PollingSuspended;
        e->findChild<QPushButton*>("Close")->click();
    });
    click("Command7");
    EXPECT_TRUE(pollOff);
    EXPECT_EQ(opened, "");
    ASSERT_NE(failedCompile.find("Failed"), std::string::npos) << failedCompile;
    EXPECT_EQ(compileShown.value(0).toStdString(), loadedProgramText(failedCompile));
    EXPECT_EQ(selected, "FOO");
    EXPECT_EQ(compileShown.mid(1), QStringList{"Done!"});
    EXPECT_TRUE(compiling.empty()) << "a compile does not talk to the controller";
    EXPECT_EQ(programPrg, "V1 = 5\r\nDO1 = 1\r\nEND\r\n");
    EXPECT_EQ(compileSetup, "MOD:" + model() + "\r\nOPE:COMPILE\r\nFIL:Program.prg\r\n");

    Commands stops = edition().family.stopList;
    stops.push_back("DN");
    EXPECT_EQ(downloading, stops);
    EXPECT_EQ(downloadSetup, transferSetup("DOWNLOAD"));
    EXPECT_EQ(uploading, Commands{"DN"});
    EXPECT_EQ(uploadSetup, transferSetup("UPLOAD"));
    EXPECT_EQ(decompileSetup, "MOD:" + model() + "\r\nOPE:DECOMPILE\r\nFIL:UploadOut.txt\r\n");
    EXPECT_EQ(transferShown, (QStringList{"Done!", "Done!"}));
    EXPECT_NE(uploaded.find("DO1"), std::string::npos) << uploaded;
    EXPECT_EQ(uploaded, loadedProgramText(file("DecompileOut.prg")));
    EXPECT_TRUE(pollOffAfterTools) << "the tools' hand-back switched the main poll on";
    EXPECT_TRUE(sim_.transcript().waitFor(
        [](const std::vector<SimEvent>& events) { return linkHandedToToolAndBack(events, getpid()); },
        std::chrono::seconds(5)))
        << sim_.transcript().dump();

    // Closed: the main screen keeps its own text and polls again.
    EXPECT_EQ(programBoxText(*screen_->findChild<QPlainTextEdit*>("OrgProgram")), "' main\r\nEND\r\n");
    EXPECT_TRUE(mainTimer()->isActive());
    mainTimer()->stop();
    restart();
    screen_->Timer1_Timer();
    EXPECT_EQ(mainPollsNow(), 1u);
    EXPECT_TRUE(screen_->PanelLinkUp());

    // Opened again: empty.
    whenModal([&](QWidget* win) {
        opened = programBoxText(*qobject_cast<ProgramEdit2*>(win)->programBox());
        qobject_cast<QDialog*>(win)->reject();
    });
    click("Command7");
    EXPECT_EQ(opened, "");
}

// A screen that found no controller of its edition: the editor's Download
// says "Communication not open!", its Upload does nothing, Compile works
// (on a text of any length), and the dead screen's poll stays off after it.
TEST_P(DeadScreenEditor, RefusesTheDeviceButCompiles)
{
    plug();
    device_->withState([](SimState& s) { s.model.modelWord = "KQ7"; });
    open();
    ASSERT_FALSE(screen_->PanelLinkUp());
    QStringList downloadShown, uploadShown, compileShown;
    Commands sent;
    whenModal([&](QWidget* win) {
        auto* e = qobject_cast<ProgramEdit2*>(win);
        ASSERT_NE(e, nullptr);
        EXPECT_FALSE(e->comStatus);
        e->DownloadSAP_Click();
        downloadShown = messages_.shown;
        messages_.shown.clear();
        e->UploadSAP_Click();
        uploadShown = messages_.shown;
        // Longer than a 16-bit character count: compiled all the same.
        std::string text;
        while (text.size() <= 32767)
            text += "' " + std::string(78, 'c') + "\r\n";
        setProgramBoxText(*e->programBox(), text + "V1 = 5\r\nEND\r\n");
        e->Command1_Click();
        compileShown = messages_.shown;
        sent = sentByUs();
        e->reject();
    });
    click("Command7");
    EXPECT_EQ(downloadShown, QStringList{"Communication not open!"});
    EXPECT_TRUE(uploadShown.isEmpty());
    EXPECT_EQ(compileShown, QStringList{"Done!"});
    EXPECT_GT(file("Program.prg").size(), 32767u);
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(mainTimer()->isActive());
}

// The Stop and the Pause (which aborts the thread's axis too) of the
// two-thread window and the Stop of the program area, each clicked in a
// state of the link, on a screen started afresh for each row: a stop goes
// out wherever the link can carry it, and what failed is told once,
// after the last stop, one line a stop. A refusal leaves the link up. A
// link that is down carries nothing (over USB, every failure of this
// program closes the device as it lowers the flag), and each stop says it
// was not sent, whichever window lowered which flag.
TEST_P(AuxWindows, StopsToldInEachStateOfTheLink)
{
    const auto notSent = [](const char* command) {
        return QStringLiteral("%1 could not be sent: the link is down.").arg(QLatin1String(command));
    };
    // The button `button` for thread `thread` in the two-thread window,
    // opened and closed as the operator does; what went out and what was
    // told.
    Commands sent;
    QStringList told;
    const auto pressForThread = [&](const char* button, int thread) {
        whenModal([&, button, thread](QWidget* win) {
            auto* t = qobject_cast<MultiThread*>(win);
            ASSERT_NE(t, nullptr);
            t->timer()->stop();
            t->findChild<QRadioButton*>(QStringLiteral("ProgSel%1").arg(thread))->setChecked(true);
            restart();
            t->findChild<QPushButton*>(button)->click();
            sent = sentByUs();
            told = messages_.shown;
            t->findChild<QPushButton*>("Command1")->click();
        });
        click("Command18");
    };
    const auto stopThread = [&](int thread) { pressForThread("StopProg", thread); };
    const auto pauseThread = [&](int thread) { pressForThread("PauseProg", thread); };
    const auto stopProgram = [&] {
        restart();
        click("StopSAP");
        sent = sentByUs();
        told = messages_.shown;
    };
    // A jog whose speed brings no reply: the screen's flag and the link go
    // down (over USB the device is closed).
    const auto loseJogReply = [&] {
        screen_->findChild<QCheckBox*>("SelectX")->setChecked(true);
        device_->addFault(SimFault::silence("HSPD="));
        click("JOGP");
        ASSERT_FALSE(screen_->PanelLinkUp());
        ASSERT_FALSE(session().LinkUp());
    };
    // The two-thread window loses the reply to a stop: the link goes down
    // (over USB the device is closed), the screen's own flag stays up.
    const auto loseThreadStop = [&] {
        device_->addFault(SimFault::silence("SR0=0"));
        stopThread(0);
        ASSERT_TRUE(screen_->PanelLinkUp());
        ASSERT_FALSE(session().LinkUp());
    };
    struct Row {
        const char* name;
        bool usbOnly;  // over RS-485 the row is ProgramRefusals' last step
        std::function<void()> before;  // brings the link to the row's state
        std::function<void()> stop;
        SimFault fault;  // on the stop itself
        Commands sent;
        QString told;       // the one message, if any
        QString usbNotice;  // what USB adds after the lines of the stops
        bool linkUp;        // after the click
    };
    const QString usbClosed = "\r\nError Communication. The USB link is closed.";
    const Row rows[] = {
        {"thread stop refused", false, [] {}, [&] { stopThread(1); }, SimFault::refusal("ABORTY"),
         {"SR1=0", "ABORTY"}, "The controller refused ABORTY (\"?\").", "", true},
        {"thread stop without a reply", false, [] {}, [&] { stopThread(0); }, SimFault::silence("SR0=0"),
         {"SR0=0", "ABORTX"}, "No Reply to Command: SR0=0", usbClosed, false},
        {"thread stop with the link down", false, loseJogReply, [&] { stopThread(0); }, SimFault{},
         {}, notSent("SR0=0") + "\r\n" + notSent("ABORTX"), "", false},
        {"thread pause confirmed", false, [] {}, [&] { pauseThread(0); }, SimFault{},
         {"SR0=2", "ABORTX"}, "", "", true},
        {"thread pause's abort refused", false, [] {}, [&] { pauseThread(0); }, SimFault::refusal("ABORTX"),
         {"SR0=2", "ABORTX"}, "The controller refused ABORTX (\"?\").", "", true},
        {"thread pause refused", false, [] {}, [&] { pauseThread(1); }, SimFault::refusal("SR1=2"),
         {"SR1=2", "ABORTY"}, "The controller refused SR1=2 (\"?\").", "", true},
        {"thread pause without a reply", false, [] {}, [&] { pauseThread(0); }, SimFault::silence("SR0=2"),
         {"SR0=2", "ABORTX"}, "No Reply to Command: SR0=2", usbClosed, false},
        {"thread pause with the link down", false, loseJogReply, [&] { pauseThread(1); }, SimFault{},
         {}, notSent("SR1=2") + "\r\n" + notSent("ABORTY"), "", false},
        {"program stop refused", false, [] {}, stopProgram, SimFault::refusal("SR=0"),
         {"SR=0", "ABORT"}, "The controller refused SR=0 (\"?\").", "", true},
        {"program stop after another window took the link down", false, loseThreadStop, stopProgram, SimFault{},
         {}, notSent("SR=0") + "\r\n" + notSent("ABORT"), "", false},
        {"program stop with the screen's flag down", true, loseJogReply, stopProgram, SimFault{},
         {}, notSent("SR=0") + "\r\n" + notSent("ABORT"), "", false},
    };
    for (const Row& r : rows) {
        if (r.usbOnly && !usb())
            continue;
        SCOPED_TRACE(r.name);
        plug(121);
        if (usb())
            KinovarComApi::instance().setTimeouts(1000, 1000);
        open();
        r.before();
        if (r.fault.kind != FaultKind::None)
            device_->addFault(r.fault);
        sent.clear();
        told.clear();
        r.stop();
        EXPECT_EQ(sent, r.sent);
        const QString message = r.told + (usb() ? r.usbNotice : QString());
        EXPECT_EQ(told, message.isEmpty() ? QStringList{} : QStringList{message}) << told.join('|').toStdString();
        EXPECT_EQ(session().LinkUp(), r.linkUp);
        if (r.linkUp) {
            EXPECT_TRUE(screen_->PanelLinkUp());
        }
        // Closed, the screen ends the program: a case of its own each row.
        screen_.reset();
        endWindowCase();
        beginWindowCase(messages_);
        if (usb())
            sim_.usb().unplug(usbSlot_);
    }
}
