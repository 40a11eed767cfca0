// KN7Panel's program area end to end: the real ProgTranslator and
// ProgTransfer in a private application folder, against the simulated KN7
// over TCP. Compile, Download with its stops and its seven-line setup file,
// Upload decompiled into the editor, Clear, the start-up run again after
// every transfer, the refusals, the run buttons and the compiled listing.
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "common/engines/session/devicesession.h"
#include "common/engines/program/programops.h"
#include "common/engines/ethernet/buildersocket.h"
#include "common/engines/ethernet/buildertransfer.h"
#include "common/engines/ethernet/socketdispatch.h"
#include "common/engines/program/toolrunner.h"
#include "common/files/textfile.h"
#include "commonui/programtextbox.h"
#include "commonui/viewcompiledform.h"
#include "kn7_fixture.h"
#include "kn7panel/form1.h"

#ifndef KN7_PROGTRANSLATOR_EXE
#error "KN7_PROGTRANSLATOR_EXE must name the ProgTranslator executable"
#endif

using namespace kinovar;
using namespace kinovar::kn7;
using namespace kinovar::sim;
using Commands = std::vector<std::string>;

namespace {

const Commands kStops = {"SR0=0", "SR1=0", "SR2=0", "SR3=0", "ABORT"};
const Commands kStartUp = {"VER", "ID", "IP", "HS", "LS", "ACC"};
const char* const kProgram = "V1 = 5\r\nDO1 = 1\r\nEND";

class Kn7Program : public test::Kn7Case {
protected:
    void SetUp() override
    {
        Kn7Case::SetUp();
        ASSERT_TRUE(exe_.isValid());
        app_.session().setExeFolder(exe_.path());
        for (auto [from, name] : {std::pair{KN7_PROGTRANSLATOR_EXE, "ProgTranslator"},
                                  std::pair{KN7_PROGTRANSFER_EXE, "ProgTransfer"}})
            ASSERT_TRUE(QFile::copy(QString::fromUtf8(from), exe_.filePath(QString::fromLatin1(name))));
        plug(219);
        screen_ = std::make_unique<Form1>(app_);
        screen_->StopPolling();
        restart();
    }
    void TearDown() override
    {
        screen_.reset();
        Kn7Case::TearDown();
    }

    void restart()
    {
        clearSent();
        messages_.shown.clear();
    }
    void click(const char* name)
    {
        auto* b = screen_->findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_TRUE(b) << name;
        ASSERT_TRUE(b->isEnabled()) << name;
        b->click();
    }
    QPlainTextEdit& box() const { return *screen_->findChild<QPlainTextEdit*>("OrgProgram"); }
    std::string boxText() const { return programBoxText(box()); }
    void setBox(const std::string& text) { setProgramBoxText(box(), text); }
    QString lines() const { return screen_->findChild<QLabel*>("Lines")->text(); }
    std::string file(const char* name) const
    {
        QFile f(exe_.filePath(QString::fromLatin1(name)));
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<missing>");
    }
    std::string shown() const { return messages_.shown.join("|").toStdString(); }

    // The screen's own commands and the tool's, told apart by the process.
    Commands commandsOf(bool ours)
    {
        Commands out;
        for (const auto& e : sim_.transcript().events())
            if (e.kind == EventKind::Exchange && (e.pid == getpid()) == ours)
                out.push_back(e.command);
        return out;
    }
    std::map<long, std::string> memory()
    {
        return device_->withState([](SimState& s) { return s.program; });
    }

    static std::string transferSetup(const std::string& ip, const std::string& operation)
    {
        return "LIN:7650\r\nIPA:" + ip + "\r\nCOM:ETHERNET\r\nPOR:5001\r\nOPE:" + operation +
               "\r\nFIL:CompileOut.txt\r\nMOD:KVR-KN7-SA\r\n";
    }
    std::string setupFor(const std::string& operation)
    {
        return transferSetup(app_.shared().DeviceIP.toStdString(), operation);
    }

    // The screen ran its start-up again: the link is back, the start-up
    // queries went out after the tool, and the poll runs.
    void expectStartUpAgain()
    {
        const Commands ours = commandsOf(true);
        ASSERT_GE(ours.size(), kStartUp.size());
        EXPECT_EQ(Commands(ours.end() - long(kStartUp.size()), ours.end()), kStartUp);
        EXPECT_TRUE(app_.session().LinkUp());
        EXPECT_FALSE(app_.session().PollingSuspended);
        EXPECT_TRUE(screen_->findChild<QTimer*>("Timer1")->isActive());
        screen_->StopPolling();
        clearSent();
        screen_->Timer1_Timer();
        EXPECT_FALSE(sent().empty()) << "polling did not resume";
    }

    void compile()
    {
        restart();
        setBox(kProgram);
        click("CompileAll");
        ASSERT_EQ(shown(), "Done!") << file("CompileOut.txt");
        restart();
    }

    QTemporaryDir exe_;
    std::unique_ptr<Form1> screen_;
};

TEST_F(Kn7Program, CompileWritesTheTextAsItStandsAndCountsCompileOutLessOne)
{
    setBox(kProgram);
    click("CompileAll");
    EXPECT_EQ(shown(), "Done!");
    EXPECT_EQ(boxText(), kProgram) << "the editor keeps its text";
    EXPECT_EQ(file("Program.prg"), std::string(kProgram) + "\r\n");
    EXPECT_EQ(file("progtranslator_setup.txt"), "MOD:KVR-KN7-SA\r\nOPE:COMPILE\r\nFIL:Program.prg\r\nVER:219\r\n");
    const auto compiled = splitLines(file("CompileOut.txt"));
    EXPECT_EQ(lines().toStdString(), std::to_string(compiled.size() - 1));
    EXPECT_EQ(CountCompiledLines(exe_.path()), int32_t(compiled.size()) - 1);
    EXPECT_TRUE(sent().empty()) << "a compile does not talk to the controller";

    // A failed compile: the failure text, the error line selected, the
    // count left as it was.
    const QString before = lines();
    restart();
    setBox("V1 = 5\r\nNOSUCH 1\r\nEND\r\n");
    click("CompileAll");
    EXPECT_NE(shown().find("Failed"), std::string::npos) << shown();
    EXPECT_EQ(lines(), before);
    EXPECT_EQ(box().textCursor().selectedText(), QStringLiteral("NOSUCH 1"));

    // An empty editor: nothing written, nothing run.
    QFile::remove(exe_.filePath("Program.prg"));
    restart();
    setBox("");
    click("CompileAll");
    EXPECT_EQ(shown(), "Nothing to compile!");
    EXPECT_EQ(file("Program.prg"), "<missing>");
}

TEST_F(Kn7Program, CompileHasNoLimitOnTheTextLength)
{
    std::string text;
    while (text.size() < 40000)
        text += "V1 = 5\r\n";
    text += "END\r\n";
    setBox(text);
    click("CompileAll");
    EXPECT_EQ(shown(), "Done!") << file("CompileOut.txt").substr(0, 200);
    EXPECT_EQ(file("Program.prg"), text);
}

TEST_F(Kn7Program, DownloadUploadAndClearHandTheLinkToTheToolAndStartUpAgain)
{
    compile();
    const auto compiled = splitLines(file("CompileOut.txt"));

    click("DownloadSAP");
    EXPECT_EQ(shown(), "Done!");
    EXPECT_EQ(file("DownloadOut.txt"), "DOWNLOAD SUCCESS!\r\n");
    EXPECT_EQ(file("progtransfer_setup.txt"), setupFor("DOWNLOAD"));
    Commands ours = commandsOf(true);
    ASSERT_GE(ours.size(), kStops.size());
    EXPECT_EQ(Commands(ours.begin(), ours.begin() + long(kStops.size())), kStops);
    const Commands tool = commandsOf(false);
    ASSERT_FALSE(tool.empty());
    EXPECT_EQ(tool.front(), "SA0=" + compiled[0]);
    const auto mem = memory();
    for (size_t i = 0; i < compiled.size(); ++i) {
        if (!compiled[i].empty()) {
            EXPECT_EQ(mem.at(long(i)), compiled[i]) << i;
        }
    }
    expectStartUpAgain();

    // Upload into an emptied editor: stops first, the tool reads the memory,
    // the translator decompiles it into the editor.
    click("NewProg");
    restart();
    click("UploadSAP");
    EXPECT_EQ(shown(), "Done!");
    EXPECT_EQ(file("progtransfer_setup.txt"), setupFor("UPLOAD"));
    EXPECT_EQ(file("progtranslator_setup.txt"), "MOD:KVR-KN7-SA\r\nOPE:DECOMPILE\r\nFIL:UploadOut.txt\r\nVER:219\r\n");
    ours = commandsOf(true);
    EXPECT_EQ(Commands(ours.begin(), ours.begin() + long(kStops.size())), kStops);
    const std::string decompiled = file("DecompileOut.prg");
    EXPECT_NE(decompiled.find("END"), std::string::npos) << decompiled;
    EXPECT_NE(boxText().find("END"), std::string::npos);
    expectStartUpAgain();

    // Clear: no question, the memory ends empty.
    restart();
    click("clearSpace");
    EXPECT_EQ(shown(), "Done!");
    EXPECT_EQ(file("progtransfer_setup.txt"), setupFor("CLEAR"));
    EXPECT_TRUE(memory().empty());
    expectStartUpAgain();
}

TEST_F(Kn7Program, RefusalsStopBeforeTheLinkIsReleased)
{
    // A failed compile is never downloaded.
    setBox("NOSUCH 1\r\n");
    click("CompileAll");
    restart();
    click("DownloadSAP");
    EXPECT_NE(shown().find("The last compile failed"), std::string::npos) << shown();
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(file("progtransfer_setup.txt"), "<missing>");

    // A stop the controller refuses cancels the transfer, and says so; the
    // stops after it still go out.
    compile();
    device_->addFault(SimFault::refusal("SR2=0", "?SR2"));
    click("clearSpace");
    EXPECT_EQ(shown(), "The controller refused SR2=0 (\"?SR2\").\r\nClear Code Space was cancelled.");
    EXPECT_EQ(sent(), (Commands{"SR0=0", "SR1=0", "SR2=0", "SR3=0", "ABORT"}));
    EXPECT_EQ(file("progtransfer_setup.txt"), "<missing>");
    EXPECT_FALSE(app_.session().PollingSuspended);
    EXPECT_TRUE(app_.session().LinkUp());

    // With the link down a transfer does nothing at all; the run buttons
    // still send (and the link sends nothing).
    app_.session().setLinkUp(false);
    restart();
    click("DownloadSAP");
    click("UploadSAP");
    EXPECT_TRUE(messages_.shown.isEmpty());
    EXPECT_TRUE(sent().empty());
}

TEST_F(Kn7Program, AToolThatCannotRunStillEndsWithTheStartUp)
{
    compile();
    ASSERT_TRUE(QFile::remove(exe_.filePath("ProgTransfer")));
    click("DownloadSAP");
    EXPECT_FALSE(messages_.shown.isEmpty());
    EXPECT_NE(shown(), "Done!");
    expectStartUpAgain();
}

TEST_F(Kn7Program, AFailedUploadKeepsTheEditorText)
{
    // The controller refuses the tool's first read: the tool's failure is
    // shown, the editor keeps the program, the start-up runs again.
    setBox(kProgram);
    device_->addFault(SimFault::refusal("SA0", "?SA0", 10));
    click("UploadSAP");
    EXPECT_NE(shown().find("FAILED"), std::string::npos) << shown();
    EXPECT_EQ(boxText(), kProgram);
    expectStartUpAgain();
}

TEST_F(Kn7Program, RunButtonsSendOneCommandEach)
{
    for (auto [button, command] : {std::pair{"RunSAP", "SR=1"}, {"StopSAP", "SR=0"}, {"PauseSAP", "SR=2"},
                                   {"ContinueSAP", "SR=3"}}) {
        clearSent();
        click(button);
        EXPECT_EQ(sent(), Commands{command}) << button;
    }
}

TEST_F(Kn7Program, ViewListsCompileOutAndSavesItAsAListing)
{
    compile();
    const auto compiled = splitLines(file("CompileOut.txt"));
    messages_.files = {exe_.filePath("listing.cpg"), exe_.filePath("star*.cpg")};
    bool seen = false;
    test::whenModal([&](QWidget* w) {
        auto* viewer = qobject_cast<ViewCompiledForm*>(w);
        ASSERT_TRUE(viewer);
        EXPECT_EQ(viewer->windowTitle(), "View Compiled Program");
        auto* list = viewer->findChild<QListWidget*>("viewList");
        ASSERT_TRUE(list);
        EXPECT_EQ(size_t(list->count()), compiled.size());
        viewer->findChild<QPushButton*>("Save")->click();  // listing.cpg
        viewer->findChild<QPushButton*>("Save")->click();  // a name with "*": nothing
        viewer->findChild<QPushButton*>("Save")->click();  // Cancel: nothing
        seen = true;
        viewer->findChild<QPushButton*>("Close")->click();
    });
    click("ViewCompiled");
    ASSERT_TRUE(seen);
    EXPECT_EQ(shown(), "Save Done!");
    EXPECT_EQ(messages_.titles.front(), "Save Compiled Program As");
    std::string expected;
    for (const auto& l : compiled)
        expected += l + "\r\n";
    EXPECT_EQ(file("listing.cpg"), expected);
    EXPECT_FALSE(QFile::exists(exe_.filePath("star*.cpg")));
    EXPECT_TRUE(sent().empty()) << "the viewer talks to no device";

    EXPECT_EQ(compiledListingBytes({"A", "B", "C"}), "A\r\nB\r\nC\r\n");
    EXPECT_EQ(compiledListingBytes({}), "");
}

}  // namespace

// The download of a window that holds a socket of the queue: the stops go
// out through the queue on that socket, the socket is freed, the tool
// writes the program on its own connection, the result is shown and the
// socket connects again.
TEST_F(Kn7Program, SocketDownloadStopsThroughTheQueueThenRunsTheTool)
{
    compile();
    screen_.reset();  // the screen's own link is not in the way
    server_->setNoTerminator(true);  // firmware 219 ends no reply with a NUL
    const std::string ip = app_.shared().DeviceIP.toStdString();
    SocketRequestQueue queue;
    bool linkUp = false;
    std::unique_ptr<BuilderTransfer> transfer;
    SocketReplySinks sinks;
    BuilderSocketLink::Hooks hooks;
    hooks.dispatch = [&](const QueuedRequest& r, std::string reply) { DispatchSocketReply(r, reply, sinks); };
    hooks.failed = [&](const QueuedRequest& r, int status) { FailSocketRequest(r, sinks, status); };
    hooks.linkUp = [&] { return linkUp; };
    hooks.setLinkUp = [&](bool up) { linkUp = up; };
    BuilderSocketLink link(queue, BuilderPoll{}, hooks);  // no status poll
    QTimer downloadTimer;
    int resets = 0;
    BuilderTransfer::Hooks h;
    h.exePath = [&](const char* name) { return exe_.filePath(QString::fromLatin1(name)); };
    h.linkUp = [&] { return linkUp; };
    h.setPollingSuspended = [&](bool on) { link.setPollingSuspended(on); };
    h.closeSocket = [&] { link.closeSocket(); };
    h.socketClosed = [&] { return link.socketState() == BuilderSocketLink::kStateClosed; };
    h.stopPolling = [&] { link.StopPolling(); };
    h.reconnect = [&] { link.OpenEthernet(ip, "5001"); };
    h.resetLinkState = [&] {
        ++resets;
        downloadTimer.stop();
        link.ResetLinkState();
    };
    h.tell = [&](const QString& t) { showMessage(nullptr, t); };
    transfer = std::make_unique<BuilderTransfer>(h);
    QObject::connect(&downloadTimer, &QTimer::timeout, [&] { transfer->tick(queue); });
    ASSERT_EQ(link.OpenEthernet(ip, "5001"), 1);
    link.ResetLinkState();
    ASSERT_TRUE(test::processUntil([&] { return linkUp && link.senderOn(); }, 5000));

    // The Download button's share: the stops posted, the setup written.
    ASSERT_TRUE(transfer->begin(BuilderTransfer::Kind::Download, queue, ip));
    EXPECT_EQ(file("progtransfer_setup.txt"), setupFor("DOWNLOAD"));
    downloadTimer.start(1);
    ASSERT_TRUE(test::processUntil([&] { return resets == 1; }, 30000)) << shown();
    EXPECT_EQ(shown(), "Done!");
    EXPECT_EQ(transfer->step(), 2);
    EXPECT_FALSE(transfer->running());
    EXPECT_TRUE(test::processUntil([&] { return linkUp && link.senderOn(); }, 5000));

    const Commands ours = commandsOf(true);
    EXPECT_EQ(ours, kStops) << "nothing of ours after the stops";
    EXPECT_FALSE(commandsOf(false).empty());
    EXPECT_FALSE(memory().empty());
}
