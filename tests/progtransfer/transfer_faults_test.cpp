// ProgTransfer against faults in the middle of a job over RS-485: a reply
// that trickles without end, a slow reply, and a lost reply or a refusal in
// an upload.
#include "transfer_fixture.h"

using namespace kinovar::sim;
using namespace transfertest;

namespace {

using Lines = std::vector<std::string>;
using TransferFaults = ProgTransferRun;

// How long a run may last before it counts as hung. A trickle holds the
// tool for its 25 s bound, timed by the tool's own clock, so load adds only
// start-up and the exchanges before it; this is nearly five times that. It
// also lies well past the minute after which a simulated trickle stops by
// itself, so a tool that waits for the line to fall silent ends on its own
// and the line's count of trickles that ran out tells.
constexpr int kHangSeconds = 120;

void storeProgram(SimDevice& dev, int lines)
{
    dev.withState([lines](SimState& s) {
        for (long i = 0; i < lines; ++i)
            s.program[i] = "L" + std::to_string(i);
    });
}

}  // namespace

// Characters every 50 ms and never a CR: before, each one restarted the
// wait for silence and a command could hold the tool for minutes. The tool
// gives up on the reply after its own bound (25 s, which lets a slow
// 80-character reply through), so the job fails while the line is still
// trickling: the simulated trickle, which stops by itself after a minute,
// must not run out.
TEST_F(TransferFaults, TricklingReplyFailsTheJobWithinSeconds)
{
    struct Case {
        const char* op;
        const char* on;
        const char* resultFile;
        Lines result;
    };
    const Case cases[] = {
        {"DOWNLOAD", "SA5=", "DownloadOut.txt", {"DOWNLOAD FAILED!", "No Reply to Command: SA5=L5,1,2"}},
        {"UPLOAD", "SA7", "UploadOut.txt", {"UPLOAD FAILED!", "No Reply to Command: SA7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        auto dev = serialDevice(kq7Model(1275));
        storeProgram(*dev, 20);
        dev->addFault(SimFault::trickle(c.on, 50));
        writeFile("CompileOut.txt", textProgram(20));
        writeSetup(serialSetup(c.op, "KVR-KQ7-SA", 1275));
        EXPECT_NE(runTool(false, kHangSeconds), 0);
        EXPECT_EQ(line().tricklesRanOut(), 0) << "the tool waited for the controller to stop sending";
        EXPECT_EQ(resultLines(c.resultFile), c.result);
    }
}

// A 40-character reply whose characters come 60 ms apart (2.6 s in all,
// every gap well inside the silence allowance) is taken whole at the
// slowest and the fastest baud rate: the gaps come from the controller, so
// the bound on a whole reply must not shrink as the rate rises. A line that
// sends characters without end still fails the job.
TEST_F(TransferFaults, SlowReplyIsTakenWholeAtEveryBaudRateWhileATrickleStillFails)
{
    const std::string longLine = "&84$" + std::string(36, '7');
    ASSERT_EQ(longLine.size(), 40u);
    Lines whole;
    for (int i = 0; i < 8; ++i)
        whole.push_back(i == 5 ? longLine : "L" + std::to_string(i));
    whole.push_back("");
    struct Case {
        const char* name;
        int baud;
        SimFault fault;
        Lines result;
    };
    const Case cases[] = {
        {"a slow reply at 9600 baud", 9600, SimFault::slowReply("SA5", 60), whole},
        {"a slow reply at 115200 baud", 115200, SimFault::slowReply("SA5", 60), whole},
        {"a trickle", 115200, SimFault::trickle("SA5", 60), {"UPLOAD FAILED!", "No Reply to Command: SA5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto dev = serialDevice(kq7Model(1275), "01", c.baud);
        storeProgram(*dev, 8);
        dev->withState([&](SimState& s) { s.program[5] = longLine; });
        dev->addFault(c.fault);
        writeSetup(serialSetup("UPLOAD", "KVR-KQ7-SA", 1275, "01", c.baud));
        const int status = runTool(false, kHangSeconds);
        EXPECT_EQ(line().tricklesRanOut(), 0) << "the tool waited for the controller to stop sending";
        EXPECT_EQ(resultLines("UploadOut.txt"), c.result);
        EXPECT_EQ(status == 0, c.result == whole);
    }
}

TEST_F(TransferFaults, UploadGivesTheWholeProgramOrNamesTheLine)
{
    struct Case {
        const char* name;
        SimFault fault;
        Lines result;       // empty: the whole program
        size_t extraReads;  // reads beyond the program and its empty line
    };
    Lines whole;
    for (int i = 0; i < 50; ++i)
        whole.push_back("L" + std::to_string(i));
    whole.push_back("");
    const Case cases[] = {
        {"no fault", SimFault{}, whole, 1},
        {"a lost reply", SimFault::emptyReply("SA10"), whole, 3},
        {"a refusal", SimFault::refusal("SA10", "?BUSY"), {"UPLOAD FAILED!", "Command refused: SA10 Reply: ?BUSY"},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto dev = serialDevice(kq7Model(1275));
        storeProgram(*dev, 50);
        dev->withState([](SimState& s) { s.program[60] = "BEYOND"; });
        if (c.fault.kind != FaultKind::None)
            dev->addFault(c.fault);
        writeSetup(serialSetup("UPLOAD", "KVR-KQ7-SA", 1275));
        sim_.transcript().clear();
        const int status = runTool();
        EXPECT_EQ(resultLines("UploadOut.txt"), c.result);
        EXPECT_EQ(status == 0, c.result == whole);
        if (c.result == whole) {
            EXPECT_EQ(saCommands().size(), whole.size() + c.extraReads);
        }
    }
}
