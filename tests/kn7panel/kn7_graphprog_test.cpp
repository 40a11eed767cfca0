// KN7Panel's graphical programmer against the simulated KN7 over TCP, with
// the real ProgTranslator and ProgTransfer in a private application folder:
// the compile's files and count, the start-up and two-step poll on the
// window's own socket, the run buttons on the wire, and the download.
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <map>

#include "common/engines/session/devicesession.h"
#include "common/files/textfile.h"
#include "common/graphprog/gprfile.h"
#include "commonui/graphicalprogrammer.h"
#include "kn7_fixture.h"
#include "kn7panel/graphprog.h"
#include "kn7panel/maincontrol.h"

#ifndef KN7_PROGTRANSLATOR_EXE
#error "KN7_PROGTRANSLATOR_EXE must name the ProgTranslator executable"
#endif

using namespace kinovar;
using namespace kinovar::kn7;
using namespace kinovar::sim;
using Commands = std::vector<std::string>;

namespace {

// Drives the graphical programmer window through its buttons and checks the result in three
// places: the texts it shows, the files in the tool folder and the simulator's transcript. load()
// builds a GraphProgSocketLink and then the window on top of it; connectWindow() also opens the
// socket and waits until polling can start. Tests call restart() before the action they judge, so
// that messages and commands from the preparation do not count. Because ProgTransfer talks to the
// same simulator, exchanges are told apart by process id.
class Kn7GraphProg : public test::Kn7Case {
protected:
    void SetUp() override
    {
        Kn7Case::SetUp();
        ASSERT_TRUE(exe_.isValid());
        // Set before any window is loaded, so that setup files, Program.prg and the tools' output
        // land in this case's temporary folder, next to the copied executables.
        app_.session().setExeFolder(exe_.path());
        for (auto [from, name] : {std::pair{KN7_PROGTRANSLATOR_EXE, "ProgTranslator"},
                                  std::pair{KN7_PROGTRANSFER_EXE, "ProgTransfer"}})
            ASSERT_TRUE(QFile::copy(QString::fromUtf8(from), exe_.filePath(QString::fromLatin1(name))));
    }
    void TearDown() override
    {
        // The window was built on a reference to the link, so it goes first; both go before the
        // base class ends the window case.
        window_.reset();
        link_.reset();
        Kn7Case::TearDown();
    }

    // Loads the window (its Load event runs); it is not shown.
    GraphicalProgrammer& load()
    {
        // Assigning link_ destroys the previous link at once. A test that loads a second window
        // must therefore reset window_ and then link_ beforehand, or the old window would still
        // refer to a destroyed link.
        link_ = std::make_unique<GraphProgSocketLink>(app_);
        window_ = std::make_unique<GraphicalProgrammer>(*link_, QString::fromLatin1(kGraphicalProgrammerCaption));
        return *window_;
    }
    void restart()
    {
        // Clears the whole transcript, the tool's exchanges and socket events included, so
        // commandsOf(false) also starts again from nothing.
        clearSent();
        messages_.shown.clear();
    }
    void click(const char* name)
    {
        // A failed ASSERT leaves this helper but not the calling test, which then goes on to its
        // own checks.
        auto* b = window_->findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_TRUE(b) << name;
        b->click();
    }
    QString text(const char* name) const
    {
        // Line edits are tried first, then labels. The name must belong to one of the two, since
        // the label is used without a null check.
        if (auto* box = window_->findChild<QLineEdit*>(QString::fromLatin1(name)))
            return box->text();
        return window_->findChild<QLabel*>(QString::fromLatin1(name))->text();
    }
    void openSteps(const std::vector<std::string>& steps)
    {
        // The path is queued before the click because the file dialog is answered from
        // messages_.files; with an empty queue the dialog would count as cancelled. A "\r" inside
        // a step separates its name from its parameters or code.
        const QString path = exe_.filePath(QStringLiteral("prog.gpr"));
        ASSERT_TRUE(writeFileBytes(path.toStdString(), graphprog::gprFileBytes(steps)));
        messages_.files.push_back(path);
        click("OpenProg");
    }
    std::string file(const char* name) const
    {
        // The marker text keeps a file that was not written apart from one that is empty.
        QFile f(exe_.filePath(QString::fromLatin1(name)));
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<missing>");
    }
    std::string shown() const { return messages_.shown.join("|").toStdString(); }
    Commands commandsOf(bool ours)
    {
        Commands out;
        // Only completed exchanges count, not opens or closes. With `ours` true the process id
        // must be this test's; with false it must be another's, which here means ProgTransfer.
        for (const auto& e : sim_.transcript().events())
            if (e.kind == EventKind::Exchange && (e.pid == getpid()) == ours)
                out.push_back(e.command);
        return out;
    }

    // Loads the window and connects its socket as the launcher does; the
    // poll runs once the watchdog has found the connection.
    GraphicalProgrammer& connectWindow()
    {
        GraphicalProgrammer& w = load();
        EXPECT_EQ(link_->openEthernet(), 1);
        // Both conditions are needed: LinkUp stays true after an earlier window closes, so by
        // itself it would not show that this window's socket is ready.
        EXPECT_TRUE(
            test::processUntil([&] { return app_.session().LinkUp() && link_->socketLink().senderOn(); }, 5000));
        return w;
    }
    bool waitFor(const char* box, const char* value)
    {
        return test::processUntil([&] { return text(box) == QLatin1String(value); }, 5000);
    }
    void threadState(int code)
    {
        // Thread 0 is the one behind the status box: the new code appears there after the next
        // "SASTAT" reply, so callers wait for the text.
        device_->withState([code](SimState& s) { s.threads[0] = code; });
    }
    static bool isPoll(const std::string& c) { return c == "SASTAT" || c == "SPC"; }
    static Commands withoutPoll(const Commands& in)
    {
        // "VER" is not a poll command and stays in the result, so an unexpected firmware query
        // would show up in the comparisons.
        Commands out;
        for (const auto& c : in)
            if (!isPoll(c))
                out.push_back(c);
        return out;
    }
    std::map<long, std::string> memory()
    {
        return device_->withState([](SimState& s) { return s.program; });
    }

    QTemporaryDir exe_;
    // Declared before window_ so that automatic destruction, which runs in reverse order, also
    // removes the window first.
    std::unique_ptr<GraphProgSocketLink> link_;
    std::unique_ptr<GraphicalProgrammer> window_;
};

// ---------------------------------------------------------------- compile

TEST_F(Kn7GraphProg, CompileWritesTheKn7SetupAndCountsTheLinesLessOne)
{
    plug(219);
    GraphicalProgrammer& w = load();
    EXPECT_EQ(w.windowTitle(), "Graphical Programmer v122");
    EXPECT_EQ(text("Lines"), "0");
    // Noted beforehand so that a Program.prg already lying in the working directory does not fail
    // the check at the end; what matters is that the compile does not change whether it exists.
    const bool cwdHadProgram = QFile::exists(QDir::current().filePath("Program.prg"));

    // With no steps the program is just the endless loop and END. In the second case HSPD, LSPD
    // and ACC become V31, V32 and V33, and each step is preceded by a comment line with its text.
    struct Case {
        std::vector<std::string> steps;
        int32_t firmware;
        std::string program;
    } cases[] = {
        {{}, 0, "WHILE 1=1\r\nENDWHILE\r\nEND\r\n"},
        {{"SET SPEED\rHSPD:2000 LSPD:200 ACC:250", "DELAY 5 MSEC"},
         224,
         "WHILE 1=1\r\n'**** SET SPEED HSPD:2000 LSPD:200 ACC:250\r\nV31=2000 \r\nV32=200 \r\nV33=250\r\n"
         "'**** DELAY 5 MSEC\r\nDELAY= 5 \r\nENDWHILE\r\nEND\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        // Set by hand because nothing is connected here; the compile copies it into the VER line,
        // even when it is 0.
        app_.session().FirmwareVersion = c.firmware;
        // Starts each case from an empty program, so the steps of one case cannot leak into the
        // next.
        w.NewProg_Click();
        if (!c.steps.empty())
            openSteps(c.steps);
        restart();
        click("Compile");
        ASSERT_EQ(shown(), "Done!") << file("CompileOut.txt");
        EXPECT_EQ(w.ProgText(), c.program);
        EXPECT_EQ(file("Program.prg"), c.program);
        EXPECT_EQ(file("progtranslator_setup.txt"),
                  "MOD:KVR-KN7-SA\r\nOPE:COMPILE\r\nFIL:Program.prg\r\nVER:" + std::to_string(c.firmware) + "\r\n");
        const std::string compiled = file("CompileOut.txt");
        // The window shows one less than the number of line ends: a CompileOut.txt with 12 of them
        // gives "11".
        const auto lines = std::count(compiled.begin(), compiled.end(), '\n');
        EXPECT_EQ(text("Lines"), QString::number(lines - 1));
        EXPECT_EQ(w.CurrentMajor(), -1);
        EXPECT_EQ(w.CurrentMinor(), -1);
    }
    EXPECT_TRUE(sent().empty()) << "a compile does not talk to the controller";

    // View lists CompileOut.txt line by line; Download with the link down
    // does nothing.
    int rows = -1;
    // Registered before the click, because the viewer is modal and the click does not return until
    // it is closed. If it did not open, rows would stay -1 and the comparison below would fail.
    test::whenModal([&](QWidget* viewer) {
        rows = viewer->findChild<QListWidget*>("viewList")->count();
        viewer->findChild<QPushButton*>("Close")->click();
    });
    click("ViewCompiled");
    const std::string compiled = file("CompileOut.txt");
    EXPECT_EQ(rows, std::count(compiled.begin(), compiled.end(), '\n'));
    restart();
    click("Download");
    EXPECT_FALSE(link_->transfer().running());
    EXPECT_TRUE(messages_.shown.isEmpty()) << shown();
    EXPECT_EQ(QFile::exists(QDir::current().filePath("Program.prg")), cwdHadProgram)
        << "only the tool folder's Program.prg is written";

    // A failed compile shows the translator's text and keeps the count.
    const QString before = text("Lines");
    // The text after "\r" goes into the program as code, and the translator does not know the
    // statement.
    openSteps({"CUSTOM CODE:bad\rNOSUCHSTATEMENT 12"});
    restart();
    click("Compile");
    // Leaves out the first letter so that both "Failed" and "failed" match.
    EXPECT_NE(shown().find("ailed"), std::string::npos) << shown();
    EXPECT_EQ(text("Lines"), before);
}

// ---------------------------------------------------------------- link and poll

TEST_F(Kn7GraphProg, TwoStepPollPaintsStatusAndLineAsReceived)
{
    auto device = plug(224);  // replies end in a NUL, cut by the framing on the poll path too
    // Set before the window connects, so the first replies already carry 2 (shown as "Paused") and
    // "17".
    device->withState([](SimState& s) {
        s.threads[0] = 2;
        s.values["spc"] = "17";
    });
    load();
    EXPECT_EQ(text("PCStatus"), "???");
    EXPECT_EQ(text("ProgIndex"), "???");
    ASSERT_EQ(link_->openEthernet(), 1);
    ASSERT_TRUE(waitFor("PCStatus", "Paused"));
    ASSERT_TRUE(waitFor("ProgIndex", "17"));
    EXPECT_TRUE(app_.session().LinkUp());
    ASSERT_TRUE(test::processUntil([&] { return sent().size() >= 4; }, 5000));
    const Commands s = sent();
    EXPECT_EQ(Commands(s.begin(), s.begin() + 4), Commands({"SASTAT", "SPC", "SASTAT", "SPC"}))
        << "the link was down at load: no VER";

    // Codes the status names, one it does not (empty), and the line as it comes.
    struct Case {
        int code;
        const char* shown;
    } cases[] = {{0, "Idle"}, {1, "Running"}, {4, "Errored"}, {3, ""}};
    // Each expected text differs from the one before it, beginning with "Paused" from above, so
    // waitFor cannot succeed on a text left over from the previous code. Code 3 must empty the
    // box, not leave "Errored" standing.
    for (const Case& c : cases) {
        threadState(c.code);
        EXPECT_TRUE(waitFor("PCStatus", c.shown)) << c.code;
    }
    // The leading zeros and the trailing blank must survive: the reply is shown as text, neither
    // converted to a number nor trimmed.
    device->withState([](SimState& s) { s.values["spc"] = "0042 "; });
    EXPECT_TRUE(waitFor("ProgIndex", "0042 "));
    EXPECT_TRUE(messages_.shown.isEmpty()) << shown();
}

// Loading a window while LinkUp is already true puts "VER" ahead of the poll. The answer must
// reach the session, and from there the compile's setup file.
TEST_F(Kn7GraphProg, ReloadStartsAtStatusAndReadsTheFirmwareForTheCompile)
{
    plug(226);
    connectWindow();
    ASSERT_TRUE(waitFor("ProgIndex", "0"));
    // Closing leaves LinkUp as it was; the next load queues "VER".
    window_->findChild<QPushButton*>("Close")->click();
    window_.reset();
    link_.reset();
    ASSERT_TRUE(app_.session().LinkUp());
    // Reset so that 226 can only come from the second window's own query.
    app_.session().FirmwareVersion = 0;
    restart();
    GraphicalProgrammer& w = connectWindow();
    ASSERT_TRUE(test::processUntil([&] { return app_.session().FirmwareVersion == 226; }, 5000));
    ASSERT_TRUE(waitFor("ProgIndex", "0"));
    // A poll request of the closed window still on its way when the list
    // was cleared may be logged first (one at the most); the new window's
    // start is judged from "VER" on.
    const Commands s = sent();
    const auto ver = std::find(s.begin(), s.end(), "VER");
    ASSERT_NE(ver, s.end());
    EXPECT_LE(ver - s.begin(), 1);
    ASSERT_GE(s.end() - ver, 3);
    EXPECT_EQ(Commands(ver, ver + 3), Commands({"VER", "SASTAT", "SPC"}));

    w.NewProg_Click();
    click("Compile");
    EXPECT_EQ(file("progtranslator_setup.txt"), "MOD:KVR-KN7-SA\r\nOPE:COMPILE\r\nFIL:Program.prg\r\nVER:226\r\n");
}

// Each click is confirmed through the polled status before the next one, which shows that run
// commands and poll share the socket without holding each other up.
TEST_F(Kn7GraphProg, RunStopPauseContGoOutBetweenPollSteps)
{
    plug(219);
    connectWindow();
    ASSERT_TRUE(waitFor("PCStatus", "Idle"));
    restart();
    struct Case {
        const char* button;
        const char* status;
    } cases[] = {{"RunSAP", "Running"}, {"PauseSAP", "Paused"}, {"ContinueSAP", "Running"}, {"StopSAP", "Idle"}};
    for (const Case& c : cases) {
        click(c.button);
        EXPECT_TRUE(waitFor("PCStatus", c.status)) << c.button;
    }
    EXPECT_EQ(withoutPoll(sent()), Commands({"SR=1", "SR=2", "SR=3", "SR=0"}));
    // The poll goes on in its order around them.
    Commands poll;
    for (const auto& c : sent())
        if (isPoll(c))
            poll.push_back(c);
    // With a cycle of two commands, equal neighbours would mean that a step was repeated or left
    // out around a run command. The list may begin with either of them.
    for (size_t i = 1; i < poll.size(); ++i)
        EXPECT_NE(poll[i], poll[i - 1]) << "at " << i;
    EXPECT_TRUE(messages_.shown.isEmpty()) << shown();
}

// ---------------------------------------------------------------- download

TEST_F(Kn7GraphProg, DownloadStopsThroughTheSocketRunsTheToolAndPollsAgain)
{
    plug(219);
    server_->setNoTerminator(true);  // firmware 219 ends no reply with a NUL
    connectWindow();
    openSteps({"DELAY 5 MSEC"});
    restart();
    click("Compile");
    ASSERT_EQ(shown(), "Done!") << file("CompileOut.txt");
    ASSERT_TRUE(waitFor("PCStatus", "Idle"));

    restart();
    click("Download");
    click("Download");  // a second click while one runs is ignored
    // The click only starts the transfer; it proceeds while events are processed, so it must still
    // be running here.
    ASSERT_TRUE(link_->transfer().running());
    ASSERT_TRUE(test::processUntil([&] { return !link_->transfer().running(); }, 30000)) << shown();
    EXPECT_EQ(shown(), "Done!");
    EXPECT_EQ(file("progtransfer_setup.txt"),
              "LIN:7650\r\nIPA:" + app_.shared().DeviceIP.toStdString() +
                  "\r\nCOM:ETHERNET\r\nPOR:5001\r\nOPE:DOWNLOAD\r\nFIL:CompileOut.txt\r\nMOD:KVR-KN7-SA\r\n");
    EXPECT_FALSE(commandsOf(false).empty());
    EXPECT_FALSE(memory().empty());
    // The link comes back and the poll starts again from its first step.
    ASSERT_TRUE(test::processUntil([&] { return link_->socketLink().senderOn(); }, 5000));
    // Seven covers both starts: one poll step in flight, five stops and "SASTAT", or five stops,
    // "SASTAT" and "SPC". With the stops beginning at index 0 or 1, first + 5 is at most index 6
    // and so inside the list.
    ASSERT_TRUE(test::processUntil([&] { return commandsOf(true).size() >= 7; }, 5000))
        << sim_.transcript().dump() << " (this process: " << getpid() << ")";
    const Commands ours = commandsOf(true);
    const auto first = std::find(ours.begin(), ours.end(), "SR0=0");
    ASSERT_NE(first, ours.end());
    EXPECT_LE(first - ours.begin(), 1) << "at most the poll step in flight goes before the stops";
    EXPECT_EQ(Commands(first, first + 5), Commands({"SR0=0", "SR1=0", "SR2=0", "SR3=0", "ABORT"}));
    EXPECT_EQ(*(first + 5), "SASTAT");
    // The five stops are all there is besides the poll: reconnecting after the transfer sends no
    // "VER".
    EXPECT_EQ(withoutPoll(ours).size(), 5u);

    // A tool that cannot start is told, and the link is taken back.
    ASSERT_TRUE(QFile::remove(exe_.filePath(QStringLiteral("ProgTransfer"))));
    restart();
    click("Download");
    ASSERT_TRUE(test::processUntil([&] { return !link_->transfer().running(); }, 10000));
    EXPECT_EQ(messages_.shown.size(), 1);
    EXPECT_NE(shown().find("ProgTransfer"), std::string::npos) << shown();
    EXPECT_TRUE(test::processUntil([&] { return link_->socketLink().senderOn() && app_.session().LinkUp(); }, 5000));
    EXPECT_TRUE(waitFor("PCStatus", "Idle"));

    // A refused stop cancels the download: the tool does not run.
    device_->addFault(SimFault::refusal("SR0=0", "?SR0=0"));
    // This is 0, as the list was cleared before the attempt without a tool. restart() clears it
    // again, so the comparison below means that no other process exchanged a command.
    const size_t toolCommands = commandsOf(false).size();
    restart();
    click("Download");
    ASSERT_TRUE(test::processUntil([&] { return !link_->transfer().running(); }, 10000));
    EXPECT_EQ(shown(), "The controller refused SR0=0 (\"?SR0=0\").\r\nDownload cancelled.");
    // The refusal of the first stop does not hold back the other four.
    EXPECT_EQ(withoutPoll(sent()), Commands({"SR0=0", "SR1=0", "SR2=0", "SR3=0", "ABORT"}));
    EXPECT_EQ(commandsOf(false).size(), toolCommands);
    // Checked without waiting, unlike after a real transfer: a cancelled download does not hand
    // the socket over, so there is no reconnection to wait for.
    EXPECT_TRUE(link_->socketLink().senderOn());

    // A failed compile is not downloaded.
    openSteps({"CUSTOM CODE:bad\rNOSUCHSTATEMENT 12"});
    click("Compile");
    // Drops the compile's own failure message, so the text found below comes from the download.
    restart();
    click("Download");
    EXPECT_FALSE(link_->transfer().running());
    EXPECT_NE(shown().find("The last compile failed"), std::string::npos) << shown();
    // Lets events run for 50 ms, so that a stop sent by mistake would have time to reach the
    // transcript before its absence is checked.
    test::processUntil([] { return false; }, 50);
    EXPECT_TRUE(withoutPoll(sent()).empty());
}

TEST_F(Kn7GraphProg, LauncherOpensTheWindowOnItsOwnSocket)
{
    plug(219);
    const QString address = QString::fromStdString(server_->address());
    MainControl launcher(app_);
    auto* button = launcher.findChild<QPushButton*>("MainGraphicalProgram");
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->isEnabled());
    QString caption, status;
    QPointer<QWidget> window;
    // Runs inside the modal window that button->click() opens, and must press Close itself, or the
    // click would not return. The QPointer turns null once the window is destroyed, which is how
    // the unloading is checked afterwards.
    test::whenModal([&](QWidget* w) {
        window = w;
        caption = w->windowTitle();
        test::processUntil([&] { return w->findChild<QLineEdit*>("PCStatus")->text() == "Idle"; }, 5000);
        status = w->findChild<QLineEdit*>("PCStatus")->text();
        w->findChild<QPushButton*>("Close")->click();
    });
    button->click();
    EXPECT_EQ(caption, "Graphical Programmer v122");
    EXPECT_EQ(status, "Idle");
    // Close unloads the window and closes its socket.
    EXPECT_TRUE(window.isNull());
    // The simulator may log the close a little after the click returns, hence the wait. It must be
    // the last event and come from this process, so nothing is sent or reopened behind it.
    EXPECT_TRUE(test::processUntil([&] {
        const auto events = sim_.transcript().events();
        return !events.empty() && events.back().kind == EventKind::Close && events.back().pid == getpid();
    }, 5000)) << sim_.transcript().dump() << " (this process: " << getpid() << ")";
    EXPECT_TRUE(app_.session().LinkUp());
}

}  // namespace
