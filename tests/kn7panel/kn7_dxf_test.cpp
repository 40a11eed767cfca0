// KN7Panel's DXF screen against the simulated KN7 over TCP, with the real
// tools in a private application folder: the ten-step poll on the screen's
// own socket and what it paints, the device commands on the wire, the
// download and upload over Ethernet through ProgTransfer (the socket handed
// over and taken back), and the drawing side with DrawingImporter.
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <optional>

#include "common/files/screensetup.h"
#include "commonui/dxfdrawingside.h"
#include "commonui/lamp.h"
#include "commonui/programtextbox.h"
#include "commonui/vectorpreview.h"
#include "kn7_fixture.h"
#include "kn7panel/dxfconverter.h"
#include "kn7panel/maincontrol.h"

using namespace kinovar;
using namespace kinovar::kn7;
using namespace kinovar::sim;
using Commands = std::vector<std::string>;

namespace {

const Commands kCycle = {"SASTAT", "SLX", "PP", "V1", "MST", "EO", "DI", "DO", "PS", "SPC"};

QString fixture(const char* name) { return QStringLiteral(KN7_DXF_FIXTURES "/") + name; }

class Kn7Dxf : public test::Kn7Case {
protected:
    void SetUp() override
    {
        Kn7Case::SetUp();
        ASSERT_TRUE(exe_.isValid());
        app_.session().setExeFolder(exe_.path());
        for (auto [from, name] : {std::pair{KN7_PROGTRANSLATOR_EXE, "ProgTranslator"},
                                  std::pair{KN7_PROGTRANSFER_EXE, "ProgTransfer"},
                                  std::pair{KN7_DRAWINGIMPORTER_EXE, "DrawingImporter"}})
            ASSERT_TRUE(QFile::copy(QString::fromUtf8(from), exe_.filePath(QString::fromLatin1(name))));
    }
    void TearDown() override
    {
        screen_.reset();
        Kn7Case::TearDown();
    }

    // The launcher's way: the screen loads, its socket starts connecting,
    // it is shown (Activate) and the watchdog finds the connection.
    DXFConverter& open(int firmware = 224)
    {
        if (!device_)
            plug(firmware);
        app_.session().FirmwareVersion = 0;
        screen_ = std::make_unique<DXFConverter>(app_);
        EXPECT_EQ(screen_->OpenEthernet(), 1);
        screen_->show();
        EXPECT_TRUE(test::processUntil([&] { return app_.session().LinkUp() && screen_->link().senderOn(); }, 5000));
        // The "VER" queued at activation has been answered.
        EXPECT_TRUE(test::processUntil([&] { return app_.session().FirmwareVersion == firmware; }, 5000));
        return *screen_;
    }
    // Waits until `n` poll commands of ours have gone out since the last clearSent.
    bool polled(size_t n)
    {
        return test::processUntil([&] { return pollSent().size() >= n; }, 10000);
    }
    Commands pollSent()
    {
        Commands out;
        for (const auto& c : sent())
            if (c == "PE" || std::find(kCycle.begin(), kCycle.end(), c) != kCycle.end())
                out.push_back(c);
        return out;
    }
    template <typename T>
    T* child(const char* name) const
    {
        T* c = screen_->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    void click(const char* name) { child<QPushButton>(name)->click(); }
    QString text(const char* name) const { return child<QLineEdit>(name)->text(); }
    QColor colour(const char* name) const { return child<Lamp>(name)->color(); }
    std::string shown() const { return messages_.shown.join("|").toStdString(); }
    std::string editor() const { return programBoxText(*screen_->programBox()); }
    void setEditor(const std::string& t) { setProgramBoxText(*screen_->programBox(), t); }
    std::string file(const char* name) const
    {
        QFile f(exe_.filePath(QString::fromLatin1(name)));
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<missing>");
    }
    void writeFile(const char* name, const std::string& bytes)
    {
        QFile f(exe_.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    // The socket's life and exchanges, ours and the tool's told apart.
    Commands transcript()
    {
        Commands out;
        for (const auto& e : sim_.transcript().events()) {
            const std::string who = e.pid == getpid() ? "us:" : "tool:";
            if (e.kind == EventKind::Open)
                out.push_back(who + "open");
            else if (e.kind == EventKind::Close || e.kind == EventKind::Drop)
                out.push_back(who + "close");
            else if (e.kind == EventKind::Exchange && (who == "us:" || out.empty() || out.back() != "tool:..."))
                out.push_back(who == "us:" ? who + e.command : "tool:...");
        }
        return out;
    }
    void loadDxf(const QString& path)
    {
        messages_.files.push_back(path);
        click("LoadDXF");
    }
    void compile()
    {
        click("CompileAll");
        ASSERT_EQ(shown(), "Done!");
        messages_.shown.clear();
    }

    QTemporaryDir exe_;
    std::unique_ptr<DXFConverter> screen_;
};

// ---------------------------------------------------------------- link and poll

TEST_F(Kn7Dxf, TenStepPollInOrderPaintsEveryReply)
{
    writeFile("screensetup.txt", "A10\r\nB10\r\nC100\r\nD1\r\nE1\r\nH1000\r\nL100\r\nG300\r\n");
    plug(224);
    device_->withState([](SimState& s) {
        s.threads[0] = 1;
        s.values["spc"] = "17";
        s.position = {500, 250, 0, 0};
        s.encoder = {800, 400, 0, 0};
        s.speed = {12, 34, 0, 0};
        s.motorStatus = {1 | 128 | 16, 64, 0, 0};
        s.enableOutputs = 2;
        s.digitalInputs = 5;
        s.digitalOutputs = 4;
        s.values["v.1"] = "1";
    });
    clearSent();
    DXFConverter& w = open();
    ASSERT_TRUE(polled(11));  // ten replies in
    EXPECT_EQ(app_.session().FirmwareVersion, 224);  // "VER" went first
    EXPECT_EQ(sent().front(), "VER");
    const Commands first = pollSent();
    EXPECT_EQ(Commands(first.begin(), first.begin() + 10), kCycle);
    // The reply's terminator is framed off: "0" reads as "0" (so "PP").
    EXPECT_FALSE(w.poll().UseEncoderPosition);

    EXPECT_EQ(text("PCStatus"), "Running");
    EXPECT_EQ(text("ProgIndex"), "17");
    EXPECT_EQ(text("PX"), "5");
    EXPECT_EQ(text("PY"), "2.5");
    EXPECT_EQ(text("SX"), "12");
    EXPECT_EQ(text("SY"), "34");
    EXPECT_EQ(text("StatX"), "Accelerating");
    EXPECT_EQ(text("StatY"), "Idle");
    EXPECT_FALSE(child<Lamp>("PLimX")->isHidden());
    EXPECT_TRUE(child<Lamp>("NLimX")->isHidden());
    EXPECT_TRUE(child<Lamp>("HomeX")->isHidden());
    EXPECT_FALSE(child<Lamp>("HomeY")->isHidden());
    EXPECT_EQ(colour("EO1"), QColor(255, 255, 255));
    EXPECT_EQ(colour("EO2"), QColor(0, 0, 255));
    EXPECT_EQ(colour("DI1"), QColor(0, 255, 0));
    EXPECT_EQ(colour("DI2"), QColor(255, 255, 255));
    EXPECT_EQ(colour("DI3"), QColor(0, 255, 0));
    EXPECT_EQ(colour("DO3"), QColor(255, 0, 0));
    EXPECT_EQ(colour("DO1"), QColor(255, 255, 255));
    // The marker: 5 of 10 units across, 2.5 up; shown while V1 is 1.
    ASSERT_TRUE(w.preview().markerCorner());
    EXPECT_EQ(*w.preview().markerCorner(), QPointF(2450, 3700));
    EXPECT_TRUE(w.preview().markerVisible());

    // Holdtrue on: step 2 reads the encoder; the cycle wraps to "SASTAT".
    device_->withState([](SimState& s) {
        s.params["SLX"] = "1";
        s.values["v.1"] = "0";
    });
    clearSent();
    ASSERT_TRUE(polled(21));
    const Commands p = pollSent();
    const auto slx = std::find(p.begin(), p.end(), "SLX") - p.begin();
    const auto pe = std::find(p.begin() + slx + 1, p.end(), "PE") - p.begin();
    EXPECT_LT(pe, long(p.size()));
    EXPECT_EQ(p[static_cast<size_t>(pe) + 7], "SPC");
    EXPECT_EQ(p[static_cast<size_t>(pe) + 8], "SASTAT");
    ASSERT_TRUE(test::processUntil([&] { return text("PX") == "8"; }, 5000));
    EXPECT_FALSE(w.preview().markerVisible());

    // Activating again starts the cycle at "SASTAT" after "VER".
    messages_.shown.clear();
    clearSent();
    w.Form_Activate();
    // A poll request already on its way when the list was cleared may be
    // logged first (one at the most: one request is outstanding at a time);
    // the cycle is judged from "VER" on.
    const auto afterVer = [&] {
        const Commands s = sent();
        const auto ver = std::find(s.begin(), s.end(), "VER");
        Commands polls;
        if (ver != s.end())
            std::copy_if(ver + 1, s.end(), std::back_inserter(polls), [&](const std::string& c) {
                return c == "PE" || std::find(kCycle.begin(), kCycle.end(), c) != kCycle.end();
            });
        return std::make_pair(ver == s.end() ? -1L : long(ver - s.begin()), polls);
    };
    ASSERT_TRUE(test::processUntil([&] { return afterVer().second.size() >= 2; }, 10000));
    const auto [verAt, polls] = afterVer();
    EXPECT_GE(verAt, 0);
    EXPECT_LE(verAt, 1);
    EXPECT_EQ(polls.front(), "SASTAT");
    EXPECT_EQ(shown(), "");
}

TEST_F(Kn7Dxf, WatchdogAndLinkCheckReportAndKeepTheDrawingSide)
{
    DXFConverter& w = open();
    server_->dropConnections();
    ASSERT_TRUE(test::processUntil([&] { return !messages_.shown.empty(); }, 5000));
    EXPECT_EQ(shown(), "Connection Error! Socket State:0");
    EXPECT_FALSE(app_.session().LinkUp());
    EXPECT_FALSE(w.link().senderOn());
    // Commands guarded by the link do nothing; Activate runs the watchdog
    // on the closed socket, which ends in its time-out.
    clearSent();
    click("DOHOMEX");
    EXPECT_FALSE(app_.queue().RequestPending());
    messages_.shown.clear();
    w.Form_Activate();
    ASSERT_TRUE(test::processUntil([&] { return !messages_.shown.empty(); }, 10000));
    EXPECT_EQ(shown(), "Connection timeout: 0");
    EXPECT_TRUE(sent().empty());
    loadDxf(fixture("shapes_r12.dxf"));
    EXPECT_EQ(w.drawingSide().drawing().VectorList().size(), 9u);
}

TEST_F(Kn7Dxf, LauncherOpensTheScreenOnItsOwnSocketAndCloseEndsIt)
{
    plug(224);
    MainControl launcher(app_);
    QStringList seen;
    QPointer<QWidget> window;
    test::whenModal([&](QWidget* screen) {
        seen << screen->objectName();
        // Connected, and the "VER" of its activation answered.
        seen << (test::processUntil([&] { return app_.session().LinkUp() && app_.session().FirmwareVersion == 224; },
                                    5000)
                     ? "up"
                     : "down");
        window = screen;
        screen->findChild<QPushButton*>("Close")->click();
    });
    launcher.findChild<QPushButton*>("Command1")->click();
    EXPECT_EQ(seen, (QStringList{"DXFConverter", "up"}));
    // Close unloads the screen and closes its socket.
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(test::processUntil([&] { const Commands t = transcript();
        return !t.empty() && t.back() == "us:close";
    }, 5000));
    EXPECT_TRUE(app_.session().LinkUp());  // Close leaves it as it is
    ASSERT_FALSE(sent().empty());
    EXPECT_EQ(sent().front(), "VER");
}

// ---------------------------------------------------------------- device commands

TEST_F(Kn7Dxf, DeviceCommandsGoOutOnTheSocketBetweenPollSteps)
{
    open();
    ASSERT_TRUE(polled(11));  // the lamps are painted: all outputs off
    device_->addFault(SimFault::refusal("SR=2", "?BufferError"));
    device_->addFault(SimFault::refusal("HY-", "?HOMING"));
    clearSent();
    for (const char* b : {"RunSAP", "StopSAP", "PauseSAP", "ContinueSAP", "DOHOMEX", "DOHOMEY"})
        click(b);
    test::leftClick(child<ClickLabel>("DO3Text"));
    test::leftClick(child<ClickLabel>("EOY"));
    ASSERT_TRUE(test::processUntil([&] { return app_.queue().IsSocketIdle() && !app_.queue().InFlight(); }, 5000));
    Commands ours;
    for (const auto& c : sent())
        if (!(c == "PE" || std::find(kCycle.begin(), kCycle.end(), c) != kCycle.end()))
            ours.push_back(c);
    EXPECT_EQ(ours, Commands({"SR=1", "SR=0", "SR=2", "SR=3", "HX-", "HY-", "DO3=1", "EO2=1"}));
    EXPECT_EQ(shown(), "Error Enabling Buffer! Confirm Holdtrue is disabled for all axes.|?HOMING");

    // The lamps change with the next poll; then the toggles switch off.
    ASSERT_TRUE(test::processUntil([&] { return colour("DO3") == QColor(255, 0, 0) && colour("EO2") == QColor(0, 0, 255); }, 5000));
    clearSent();
    test::leftClick(child<ClickLabel>("DO3Text"));
    test::leftClick(child<ClickLabel>("EOY"));
    // ABORT: its two stops go after the toggles clicked before it, so that
    // nothing clicked before a stop goes out after it.
    click("ABORT");
    ASSERT_TRUE(test::processUntil([&] { return app_.queue().IsSocketIdle() && !app_.queue().InFlight(); }, 5000));
    ours.clear();
    for (const auto& c : sent())
        if (!(c == "PE" || std::find(kCycle.begin(), kCycle.end(), c) != kCycle.end()))
            ours.push_back(c);
    EXPECT_EQ(ours, Commands({"DO3=0", "EO2=0", "SR=0", "ABORT"}));
}

TEST_F(Kn7Dxf, LostReplyFreesTheQueueSoAbortStillGoes)
{
    // The queue's own reply time-out: "HX-" goes unanswered, but the stops'
    // replies must not come too late on a busy machine.
    open();
    device_->addFault(SimFault::silence("HX-"));
    clearSent();
    click("DOHOMEX");
    click("ABORT");
    ASSERT_TRUE(test::processUntil([&] {
        const Commands s = sent();
        return std::find(s.begin(), s.end(), "ABORT") != s.end();
    }, 5000));
    ASSERT_TRUE(test::processUntil([&] { return !messages_.shown.empty(); }, 5000));
    EXPECT_EQ(shown(), "No reply to HX-.");
}

TEST_F(Kn7Dxf, AbortSendsBothStopsAndTellsWhatFailedOnceAfterThem)
{
    struct Case {
        std::optional<SimFault> fault;
        std::string told;
    } cases[] = {
        {std::nullopt, ""},
        {SimFault::refusal("SR=0", "?SR=0"), "The controller refused SR=0 (\"?SR=0\")."},
        {SimFault::silence("SR=0"), "No Reply to Command: SR=0"},
        {SimFault::refusal("ABORT", "?"), "The controller refused ABORT (\"?\")."},
    };
    // The queue's own reply time-out, so that an answered stop is never
    // taken for a lost one on a busy machine.
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.told);
        if (c.fault)
            device_->addFault(*c.fault);
        clearSent();
        messages_.shown.clear();
        click("ABORT");
        ASSERT_TRUE(test::processUntil([&] {
            const Commands s = sent();
            return std::find(s.begin(), s.end(), "ABORT") != s.end() && app_.queue().IsSocketIdle() &&
                   !app_.queue().InFlight();
        }, 5000));
        Commands ours;
        for (const auto& cmd : sent())
            if (!(cmd == "PE" || std::find(kCycle.begin(), kCycle.end(), cmd) != kCycle.end()))
                ours.push_back(cmd);
        EXPECT_EQ(ours, Commands({"SR=0", "ABORT"}));
        EXPECT_EQ(shown(), c.told);
        // The poll goes on.
        clearSent();
        EXPECT_TRUE(polled(2));
    }
}

// ---------------------------------------------------------------- transfers

TEST_F(Kn7Dxf, DownloadHandsTheSocketToTheToolAndTakesItBack)
{
    DXFConverter& w = open(219);
    server_->setNoTerminator(true);  // firmware 219 ends no reply with a NUL
    // A failed compile is refused.
    setEditor("NOSUCH 1\r\n");
    click("CompileAll");
    messages_.shown.clear();
    click("DownloadSAP");
    EXPECT_NE(shown().find("The last compile failed"), std::string::npos) << shown();
    EXPECT_FALSE(w.transfer().running());
    messages_.shown.clear();

    setEditor("V1 = 5\r\nDO1 = 1\r\nEND\r\n");
    compile();
    sim_.transcript().clear();
    click("DownloadSAP");
    click("DownloadSAP");  // ignored while the first runs
    EXPECT_EQ(file("progtransfer_setup.txt"), "LIN:7650\r\nIPA:" + app_.shared().DeviceIP.toStdString() +
                                                  "\r\nCOM:ETHERNET\r\nPOR:5001\r\nOPE:DOWNLOAD\r\nFIL:CompileOut.txt"
                                                  "\r\nMOD:KVR-KN7-SA\r\n");
    ASSERT_TRUE(test::processUntil([&] { return !w.transfer().running(); }, 30000)) << shown();
    EXPECT_EQ(shown(), "Done!");
    ASSERT_TRUE(test::processUntil([&] { return app_.session().LinkUp() && w.link().senderOn(); }, 5000));
    ASSERT_TRUE(test::processUntil([&] {
        const Commands t = transcript();
        return std::find(t.begin(), t.end(), "us:SASTAT") != t.end();
    }, 5000));

    Commands t = transcript();
    // From the stops on: the stops, our socket closed, the tool's session,
    // ours again, and the poll from its first step.
    const auto first = std::find(t.begin(), t.end(), "us:SR0=0");
    ASSERT_NE(first, t.end());
    const Commands tail(first, std::find(first, t.end(), "us:SASTAT") + 1);
    EXPECT_EQ(tail, Commands({"us:SR0=0", "us:SR1=0", "us:SR2=0", "us:SR3=0", "us:ABORT", "us:close", "tool:open",
                              "tool:...", "tool:close", "us:open", "us:SASTAT"}));
    EXPECT_FALSE(device_->withState([](SimState& s) { return s.program.empty(); }));
}

TEST_F(Kn7Dxf, ALostOrRefusedStopCancelsTheDownload)
{
    struct Case {
        SimFault fault;
        std::string told;
    } cases[] = {
        {SimFault::silence("SR0=0"), "No Reply to Command: SR0=0\r\nDownload cancelled."},
        {SimFault::refusal("SR0=0", "?SR0=0"), "The controller refused SR0=0 (\"?SR0=0\").\r\nDownload cancelled."},
    };
    // The queue's own reply time-out: the stops after the silent one are
    // answered, never too late on a busy machine.
    DXFConverter& w = open(224);
    setEditor("V1 = 5\r\nDO1 = 1\r\nEND\r\n");
    compile();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.told);
        device_->addFault(c.fault);
        sim_.transcript().clear();
        messages_.shown.clear();
        click("DownloadSAP");
        ASSERT_TRUE(test::processUntil([&] { return !w.transfer().running(); }, 10000));
        EXPECT_TRUE(w.transfer().cancelled());
        EXPECT_EQ(shown(), c.told);
        // Every stop went out, and the poll goes on on the same socket.
        ASSERT_TRUE(test::processUntil([&] { return pollSent().size() >= 2; }, 5000));
        Commands t = transcript();
        const auto first = std::find(t.begin(), t.end(), "us:SR0=0");
        ASSERT_LE(first + 6, t.end());
        EXPECT_EQ(Commands(first, first + 5), Commands({"us:SR0=0", "us:SR1=0", "us:SR2=0", "us:SR3=0", "us:ABORT"}));
        const std::string next = first[5].substr(3);
        EXPECT_TRUE(next == "PE" || std::find(kCycle.begin(), kCycle.end(), next) != kCycle.end()) << next;
        // No ProgTransfer: no connection but ours, no result file.
        EXPECT_EQ(std::count_if(t.begin(), t.end(), [](const std::string& e) { return e.rfind("tool:", 0) == 0; }), 0);
        EXPECT_EQ(std::count(t.begin(), t.end(), "us:close"), 0);
        EXPECT_EQ(file("DownloadOut.txt"), "<missing>");
        EXPECT_TRUE(w.link().senderOn());
        EXPECT_FALSE(w.link().pollingSuspended());
    }
}

TEST_F(Kn7Dxf, ASetupFileThatCannotBeWrittenLeavesThePollRunning)
{
    DXFConverter& w = open(224);
    ASSERT_TRUE(QDir(exe_.path()).mkdir(QStringLiteral("progtransfer_setup.txt")));
    clearSent();
    click("UploadSAP");
    EXPECT_EQ(shown(), "Cannot write file: " + exe_.filePath("progtransfer_setup.txt").toStdString());
    EXPECT_FALSE(w.transfer().running());
    EXPECT_FALSE(w.link().pollingSuspended());
    EXPECT_TRUE(polled(2));
}

TEST_F(Kn7Dxf, UploadIsDecompiledIntoTheEditor)
{
    DXFConverter& w = open(224);
    setEditor("V1 = 5\r\nDO1 = 1\r\nEND\r\n");
    compile();
    click("DownloadSAP");
    ASSERT_TRUE(test::processUntil([&] { return !w.transfer().running(); }, 30000));
    messages_.shown.clear();
    ASSERT_TRUE(test::processUntil([&] { return app_.session().LinkUp() && w.link().senderOn(); }, 5000));

    setEditor("KEEP\r\n");
    click("UploadSAP");
    ASSERT_TRUE(test::processUntil([&] { return !w.transfer().running(); }, 30000));
    EXPECT_EQ(shown(), "Done!");
    EXPECT_NE(editor().find("DO1"), std::string::npos) << editor();
    EXPECT_EQ(editor(), file("DecompileOut.prg"));
    EXPECT_EQ(file("progtransfer_setup.txt").find("OPE:UPLOAD\r\nFIL:CompileOut.txt\r\n") == std::string::npos, false);
    EXPECT_EQ(file("progtranslator_setup.txt"), "MOD:KVR-KN7-SA\r\nOPE:DECOMPILE\r\nFIL:UploadOut.txt\r\nVER:224\r\n");
    ASSERT_TRUE(test::processUntil([&] { return app_.session().LinkUp() && w.link().senderOn(); }, 5000));

    // A missing tool is told, and the link comes back all the same; the
    // editor keeps its text.
    QFile::remove(exe_.filePath("ProgTransfer"));
    setEditor("KEEP\r\n");
    messages_.shown.clear();
    click("UploadSAP");
    ASSERT_TRUE(test::processUntil([&] { return !w.transfer().running(); }, 30000));
    EXPECT_FALSE(messages_.shown.isEmpty());
    EXPECT_EQ(editor(), "KEEP\r\n");
    EXPECT_TRUE(test::processUntil([&] { return app_.session().LinkUp() && w.link().senderOn(); }, 5000));
}

// ---------------------------------------------------------------- the drawing side

TEST_F(Kn7Dxf, ConvertedDrawingCompilesForTheKn7)
{
    DXFConverter& w = open();
    click("ConvertVectorToMotion");
    EXPECT_EQ(shown(), "No DXF File loaded.");
    messages_.shown.clear();

    writeFile("screensetup.txt", "A100\r\nB100\r\nC1000\r\nD1\r\nE1\r\nH1000\r\nL100\r\nG300\r\n");
    loadDxf(fixture("shapes_r12.dxf"));
    EXPECT_EQ(w.drawingSide().setup().C, 1000);  // read anew on load
    click("ConvertVectorToMotion");
    EXPECT_EQ(file("drawhelper_setup.txt"), "FIL:" + fixture("shapes_r12.dxf").toStdString() + "\r\n");
    // No model given: the tool's general circle and arc forms, which the
    // KN7's compile takes.
    const std::string program = editor();
    EXPECT_EQ(program.find("Fail"), std::string::npos) << program;
    EXPECT_NE(program.find("CIRXYP"), std::string::npos) << program;
    EXPECT_NE(program.find("ARCXYN"), std::string::npos) << program;
    compile();
    EXPECT_GT(child<QLabel>("Lines")->text().toInt(), 0);
    EXPECT_NE(file("progtranslator_setup.txt").find("MOD:KVR-KN7-SA\r\n"), std::string::npos);
}

TEST_F(Kn7Dxf, SetupDialogSavesNumbersAndBadSetupLinesAreSkipped)
{
    // A bad line and a length factor of 0 neither stop the screen nor divide.
    writeFile("screensetup.txt", "A50\r\n\r\nCxyz\r\nD0\r\nE2\r\n");
    DXFConverter& w = open();
    const DrawSetup s = w.drawingSide().setup();
    EXPECT_EQ(s.A, 50);
    EXPECT_EQ(s.B, 50);
    EXPECT_EQ(s.C, 1);
    EXPECT_EQ(s.D, 0);
    EXPECT_EQ(s.E, 2);
    EXPECT_EQ(file("penup.txt"), "<missing>");
    loadDxf(fixture("shapes_r12.dxf"));
    EXPECT_TRUE(w.drawingSide().drawing().VectorList().empty());

    messages_.shown.clear();
    test::whenModal([&](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Setup");
        EXPECT_EQ(dialog->findChild<QLineEdit*>("XStroke")->text(), "50");
        EXPECT_EQ(dialog->findChild<QLabel*>("UnitText1")->text(), "inch");
        EXPECT_TRUE(dialog->findChild<QPlainTextEdit*>("PenUp")->toPlainText().isEmpty());
        dialog->findChild<QLineEdit*>("LengthFactor")->setText("abc");
        dialog->findChild<QPushButton*>("Close")->click();
        EXPECT_TRUE(dialog->isVisible());
        dialog->findChild<QLineEdit*>("LengthFactor")->setText("1");
        dialog->findChild<QLineEdit*>("XStroke")->setText("100");
        dialog->findChild<QLineEdit*>("PulseFactor")->setText("10");
        dialog->findChild<QPushButton*>("Close")->click();
    });
    click("SetupDraw");
    EXPECT_EQ(shown(), "Length is not a number.");
    EXPECT_EQ(file("screensetup.txt"), "A100\r\nB100\r\nC10\r\nD1\r\nE2\r\nH1000\r\nL100\r\nG300\r\n");
    EXPECT_EQ(w.drawingSide().drawing().VectorList()[0], "L0:0;100/0");
    // The radius limits: 46339 pulses whatever the firmware, circles too.
    messages_.shown.clear();
    writeFile("screensetup.txt", "A100\r\nC10000\r\nD1\r\n");
    loadDxf(fixture("shapes_r12.dxf"));
    EXPECT_EQ(shown(),
              "Radius of circle can be no larger than 46339 pulses. Reduce the pulse/inch or pulse/mm paramter.");
}

}  // namespace
