// The program builders' device link: binding and identification with the
// size probes, the window's own send rules, run control and the program
// state poll, against the simulated controller on RS-485.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <vector>

#include "common/engines/builders/builderlink.h"
#include "common/engines/builders/graphproglink.h"
#include "common/engines/session/linkreporter.h"
#include "common/engines/program/programrun.h"
#include "kq7panel/kq7models.h"
#include "sim/core/sim.h"

using namespace kinovar;
using namespace kinovar::sim;

namespace {

using Commands = std::vector<std::string>;

// The tests of one program share a single QCoreApplication: the first call creates it, and later
// calls find it there and do nothing.
void ensureApp()
{
    // Static because QCoreApplication refers to argc and argv for as long as it lives, and the
    // application made here is never deleted.
    static int argc = 1;
    static char name[] = "engines_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

// Keeps the told texts in order so that a test can compare them. endProgram() only sets the flag
// that programEnding() gives back, so a session that ends the program does not end the test run.
class ToldTexts : public LinkReporter {
public:
    QStringList told;
    void tell(const QString& text) override { told << text; }
    void endProgram() override { ending_ = true; }
    bool programEnding() const override { return ending_; }

private:
    bool ending_ = false;
};

class BuilderLinkTest : public ::testing::Test {
protected:
    void SetUp() override { ensureApp(); }

    // A controller of `model` on COM4 at 38400, device "05"; the session as
    // the start-up windows leave it for an RS-485 link.
    void plug(sim::ModelProfile model)
    {
        // Held by the fixture so that a test can add faults or change the controller's state after
        // it is plugged in.
        device_ = sim_.device(std::move(model), "05");
        sim_.serialOnComPort(sim_.tempDir(), 4, 38400, device_);
        session_.setExeFolder(QString::fromStdString(sim_.tempDir()) + "/EXE");
        session_.LinkType = DeviceSession::LinkRs485;
        session_.ComPort = 4;
        session_.BaudText = "38400";
        session_.DeviceAddress = "05";
    }
    Commands sent() const
    {
        // The list runs from the harness's first exchange, since nothing here clears the
        // transcript. A test that cares about later commands notes the size beforehand or looks at
        // the last entry.
        Commands out;
        for (const auto& e : sim_.transcript().events())
            if (e.kind == EventKind::Exchange)
                out.push_back(e.command);
        return out;
    }

    // The session's own rules, with the pauses its sends ask for taken
    // down instead of slept (the simulated controller answers at once).
    static SessionPolicies pausesTakenDown(std::vector<int>& pauses)
    {
        // Only the serial wait is replaced, so a pause made elsewhere still takes real time. The
        // vector is captured by reference and must outlive the session that gets these policies.
        SessionPolicies p = kq7LinkPolicies();
        p.serial.waitPause = [&pauses](int ms) { pauses.push_back(ms); };
        return p;
    }

    // The order of these members matters: session_ is built with references to reporter_ and
    // sessionPauses_, so both have to be declared above it.
    ToldTexts reporter_;
    std::vector<int> sessionPauses_;
    DeviceSession session_{reporter_, pausesTakenDown(sessionPauses_)};
    mutable SimHarness sim_;
    std::shared_ptr<SimDevice> device_;
};

// The reply to SA1784 picks the second probe: SA1529 after a refusal, SA3229 otherwise. Each probe
// asks for the last line of a size, counted from 0, so 1530 lines refuse SA1784 but answer SA1529,
// while 1275 lines refuse both.
TEST_F(BuilderLinkTest, SizeProbesFourOutcomes)
{
    struct Case {
        long lines;
        const char* second;
    };
    for (const Case c : {Case{1275, "SA1529"}, Case{1530, "SA1529"}, Case{1785, "SA3229"}, Case{3230, "SA3229"}}) {
        SCOPED_TRACE(c.lines);
        // A harness of its own gives each size an empty transcript, so the whole command list can
        // be compared.
        SimHarness sim;
        auto device = sim.device(kq7Model(c.lines), "05");
        sim.serialOnComPort(sim.tempDir(), 4, 38400, device);
        ToldTexts reporter;
        DeviceSession session(reporter, kq7LinkPolicies());
        session.setExeFolder(QString::fromStdString(sim.tempDir()) + "/EXE");
        session.LinkType = DeviceSession::LinkRs485;
        session.ComPort = 4;
        session.BaudText = "38400";
        session.DeviceAddress = "05";
        BuilderLink link(session, kq7Family(), kq7GraphicalProgrammerLink());
        link.Startup();
        EXPECT_TRUE(session.LinkUp());
        EXPECT_EQ(link.ProgramLines, c.lines);
        EXPECT_EQ(session.ModelName, "KVR-KQ7-SA");
        EXPECT_EQ(session.FirmwareVersion, 161);
        EXPECT_TRUE(link.viewAllowed());
        Commands sent;
        for (const auto& e : sim.transcript().events())
            if (e.kind == EventKind::Exchange)
                sent.push_back(e.command);
        EXPECT_EQ(sent, (Commands{"DN", "VER", "ID", "SA1784", c.second, "VER"}));
        EXPECT_TRUE(reporter.told.isEmpty());
    }
}

TEST_F(BuilderLinkTest, DxfRulesTakeTheSmallestSizeAfterARefusedProbe)
{
    plug(kq7Model(1530));
    BuilderLinkRules dxf = kq7GraphicalProgrammerLink();
    // Drops the VER between DN and ID; the one that closes the start-up still goes out.
    dxf.versionBeforeId = false;
    // A refused SA1784 now settles the size at 1275 without asking further, although this
    // controller has 1530 lines and would have answered SA1529.
    dxf.secondProbeWhenRefused = false;
    BuilderLink link(session_, kq7Family(), dxf);
    link.Startup();
    EXPECT_EQ(link.ProgramLines, 1275);
    EXPECT_EQ(sent(), (Commands{"DN", "ID", "SA1784", "VER"}));
}

TEST_F(BuilderLinkTest, OlderIdReplyIsProbedAsTheMainScreenDoes)
{
    plug(kq7Zq8Model(1785));
    BuilderLink link(session_, kq7Family(), kq7GraphicalProgrammerLink());
    link.Startup();
    EXPECT_EQ(link.ProgramLines, 1785);
    EXPECT_EQ(session_.ModelName, "KVR-KQ7-SA");
}

// The size comes without any SA probe: ID is followed directly by the closing VER.
TEST_F(BuilderLinkTest, BoardModelsHaveFixedSizesAndNoView)
{
    plug(kq7BoardModel());
    BuilderLink link(session_, kq7Family(), kq7GraphicalProgrammerLink());
    link.Startup();
    EXPECT_EQ(link.ProgramLines, 8388607);
    EXPECT_EQ(session_.ModelName, "KVR-KQ7-QZV");
    EXPECT_FALSE(link.viewAllowed());
    EXPECT_EQ(sent(), (Commands{"DN", "VER", "ID", "VER"}));
}

// The reply to DN is enough to turn the device away, so nothing is sent after it and the program
// size stays 0.
TEST_F(BuilderLinkTest, ForeignDeviceIsNotLinked)
{
    plug(kn7Model());
    BuilderLink link(session_, kq7Family(), kq7GraphicalProgrammerLink());
    link.Startup();
    EXPECT_FALSE(session_.LinkUp());
    EXPECT_EQ(sent(), (Commands{"DN"}));
    EXPECT_EQ(link.ProgramLines, 0);
}

TEST_F(BuilderLinkTest, SilentFirstProbeEndsTheStartUp)
{
    plug(kq7Model(1785));
    SimFault silence;
    silence.kind = FaultKind::Silence;
    silence.onCommand = "SA1784";
    device_->addFault(silence);
    BuilderLink link(session_, kq7Family(), kq7GraphicalProgrammerLink());
    link.Startup();
    EXPECT_FALSE(session_.LinkUp());
    EXPECT_EQ(reporter_.told, (QStringList{"No Reply to Command: SA1784", "Communication Error!"}));
    // The single VER is the one sent before ID. A second would mean that the start-up went on
    // after the lost probe.
    const Commands all = sent();
    EXPECT_EQ(std::count(all.begin(), all.end(), "VER"), 1) << "no firmware query after a failed probe";
}

TEST_F(BuilderLinkTest, RunControlAndProgramStatePoll)
{
    plug(kq7Model(1275));
    BuilderLink link(session_, kq7Family(), kq7GraphicalProgrammerLink());
    link.Startup();
    ASSERT_TRUE(session_.LinkUp());
    // Sending through FormSendCommand gives these commands the builder window's pauses instead of
    // the session's. No tell function is passed, so this object has nowhere to report a refusal.
    ProgramRunControl run([&](const std::string& c, std::string& r) { return link.FormSendCommand(c, r); },
                          [&] { return session_.LinkUp(); });
    auto thread0 = [&] { return device_->withState([](SimState& s) { return s.threads[0]; }); };

    // Real time is measured because the builder's own wait does not go through the waitPause
    // replaced in the fixture.
    QElapsedTimer clock;
    clock.start();
    run.RunSAP();
    EXPECT_GE(clock.elapsed(), 1000) << "the programmer's own send waits a second after \"SR\"";
    EXPECT_EQ(thread0(), 1);
    EXPECT_EQ(run.pollProgramState().status, "Running");
    run.PauseSAP();
    EXPECT_EQ(run.pollProgramState().status, "Paused");
    run.ContinueSAP();
    EXPECT_EQ(thread0(), 1);
    run.StopSAP();
    const ProgramState idle = run.pollProgramState();
    EXPECT_EQ(idle.status, "Idle");
    EXPECT_EQ(idle.index, "0");
    // Codes 4 and 3 are set directly in the controller, as the run commands above lead only to
    // running, paused and idle.
    device_->withState([](SimState& s) { s.threads[0] = 4; });
    EXPECT_EQ(run.pollProgramState().status, "Errored");
    device_->withState([](SimState& s) { s.threads[0] = 3; });
    const ProgramState other = run.pollProgramState();
    EXPECT_FALSE(other.failed);
    EXPECT_FALSE(other.status) << "a code of no state leaves the box as it is";

    // Stop is a stop batch: its refusal is told. A refused Run stays
    // unexamined.
    std::vector<std::string> told;
    ProgramRunControl telling([&](const std::string& c, std::string& r) { return link.FormSendCommand(c, r); },
                              [&] { return session_.LinkUp(); }, [&](const std::string& t) { told.push_back(t); });
    // Both commands will be refused, yet only the text about SR=0 is expected, which shows that
    // Run ignores the refusal and Stop reports it.
    device_->addFault(SimFault::refusal("SR=1"));
    device_->addFault(SimFault::refusal("SR=0"));
    telling.RunSAP();
    telling.StopSAP();
    EXPECT_EQ(told, std::vector<std::string>{"The controller refused SR=0 (\"?\")."});

    // The session's own send keeps its shorter pause.
    sessionPauses_.clear();
    // Sent through the session itself, the stop asks for 300 ms, and the fixture records that
    // pause instead of sleeping.
    std::string reply;
    session_.SendCommand("SR=0", reply);
    EXPECT_EQ(sessionPauses_, std::vector<int>{300});

    // A lost reply to SPC fails the poll and takes the link down. After that both Run and the poll
    // must see that the link is down and send nothing, so the transcript stops growing.
    SimFault silence;
    silence.kind = FaultKind::Silence;
    silence.onCommand = "SPC";
    device_->addFault(silence);
    EXPECT_TRUE(run.pollProgramState().failed);
    EXPECT_FALSE(session_.LinkUp());
    const size_t count = sent().size();
    run.RunSAP();
    EXPECT_TRUE(run.pollProgramState().status == std::nullopt);
    EXPECT_EQ(sent().size(), count) << "nothing is sent once the link is down";
}

// The graphical programmer's Stop is a stop batch of one: a refusal or a
// lost reply is told once, by the window, after the stop.
TEST_F(BuilderLinkTest, GraphicalProgrammerStopTellsARefusalOrALostReply)
{
    struct Case {
        std::optional<SimFault> fault;
        QStringList told;
        bool linkUpAfter;
        // The link already down at the click: nothing goes out, and the stop
        // is told as not sent (the program was not stopped).
        bool downBefore = false;
    } cases[] = {
        {std::nullopt, {}, true},
        {SimFault::refusal("SR=0", "?"), {"The controller refused SR=0 (\"?\")."}, true},
        {SimFault::silence("SR=0"), {"No Reply to Command: SR=0"}, false},
        {std::nullopt, {"SR=0 could not be sent: the link is down."}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.told.join("|").toStdString());
        // Every round plugs a new controller into the same port of the same harness, so the
        // transcript keeps growing from case to case.
        plug(kq7Model(1275));
        BuilderLink link(session_, kq7Family(), kq7GraphicalProgrammerLink());
        BuilderGraphProgLink programmer(link);
        QStringList told;
        // Only the tell hook is given. load() must also bring the link up, which the next line
        // requires before the case can start.
        programmer.load({{}, {}, [&](const QString& t) { told << t; }});
        ASSERT_TRUE(session_.LinkUp());
        device_->withState([](SimState& s) { s.threads[0] = 1; });
        if (c.fault)
            device_->addFault(*c.fault);
        // Taken down after load(), so the programmer is already open when Stop meets a dead link.
        if (c.downBefore)
            session_.setLinkUp(false);
        // Counted just before the click, so that the commands of the start-up and of earlier
        // rounds do not matter.
        const size_t before = sent().size();
        programmer.command(ProgramCommand::Stop);
        if (c.downBefore) {
            EXPECT_EQ(sent().size(), before);
        } else {
            EXPECT_EQ(sent().back(), "SR=0");
        }
        EXPECT_EQ(told, c.told);
        EXPECT_EQ(session_.LinkUp(), c.linkUpAfter);
        // The session's reporter must stay silent, or the user would be told of the same lost
        // reply twice.
        EXPECT_TRUE(reporter_.told.isEmpty()) << reporter_.told.join("|").toStdString();
        programmer.unload();
        // The port is closed and the link marked down so that the next round's load() starts from
        // an unlinked session.
        session_.closeLink();
        session_.setLinkUp(false);
    }
}

}  // namespace
