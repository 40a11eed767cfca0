// The program panel of the main screen end to end: compile with the real
// ProgTranslator, download, upload and clear with the real ProgTransfer,
// against the simulated controller over RS-485 and over USB.
#include "prog_fixture.h"

#include "common/files/textfile.h"
#include "commonui/programend.h"
#include "commonui/programfile.h"

using namespace kinovar;
using namespace kinovar::sim;
using namespace kinovar::test;

namespace {

using Commands = std::vector<std::string>;

const Commands kStopsAndDn = {"SR0=0", "SR1=0", "SR2=0", "SR3=0", "DN"};

class ProgramTools : public ProgramScreenTest, public ::testing::WithParamInterface<Via> {
protected:
    bool serial() const { return GetParam() == Via::Serial; }

    // The ProgTransfer setup file the screen writes for `operation`.
    std::string transferSetup(const std::string& operation, const std::string& model = "KVR-KQ7-SA",
                              long lines = 1275) const
    {
        const std::string link = serial() ? "COM:SERIAL\r\nPOR:4\r\nBAU:38400\r\n" : "COM:USB\r\nPOR:0\r\nBAU:\r\n";
        return "LIN:" + std::to_string(lines) + "\r\n" + link + "DEV:05\r\nOPE:" + operation +
               "\r\nFIL:CompileOut.txt\r\nMOD:" + model + "\r\n";
    }

    // The link went to the tool and came back: a close before the tool's
    // first exchange, an open after its last one; then polling runs again.
    void expectLinkHandedOverAndBack()
    {
        EXPECT_TRUE(sim_.transcript().waitFor(
            [](const std::vector<SimEvent>& events) { return linkHandedToToolAndBack(events, getpid()); },
            std::chrono::seconds(5)))
            << sim_.transcript().dump();

        EXPECT_FALSE(session_.PollingSuspended);
        ASSERT_TRUE(session_.LinkUp());
        const size_t before = sentByUs().size();
        screen_->Timer1_Timer();
        EXPECT_GT(sentByUs().size(), before) << "polling did not resume";
        EXPECT_TRUE(session_.LinkUp());
    }

    void restart()
    {
        sim_.transcript().clear();
        dialogs_.shown.clear();
    }
};

INSTANTIATE_TEST_SUITE_P(Links, ProgramTools, ::testing::Values(Via::Serial, Via::Usb),
                         [](const auto& info) { return info.param == Via::Serial ? "Rs485" : "Usb"; });

}  // namespace

TEST_P(ProgramTools, CompileDownloadUploadAndClearThroughTheTools)
{
    plug(kq7Model(1275), GetParam());
    open();

    // Compile: the box gets its final line end, the tool gets the text and
    // its setup file, the screen shows the tool's line count.
    setBox("V1 = 5\r\nDO1 = 1\r\nEND");
    click("CompileAll");
    EXPECT_EQ(shown(), "Done!");
    EXPECT_EQ(boxText(), "V1 = 5\r\nDO1 = 1\r\nEND\r\n");
    EXPECT_EQ(file("Program.prg"), "V1 = 5\r\nDO1 = 1\r\nEND\r\n");
    EXPECT_EQ(file("progtranslator_setup.txt"), "MOD:KVR-KQ7-SA\r\nOPE:COMPILE\r\nFIL:Program.prg\r\nVER:161\r\n");
    const std::vector<std::string> compiled = splitLines(file("CompileOut.txt"));
    ASSERT_FALSE(compiled.empty());
    ASSERT_EQ(compiled[0].find("Failed"), std::string::npos) << file("CompileOut.txt");
    const std::string count = splitLines(file("CompileOut_LineCount.txt")).at(0);
    EXPECT_EQ(label("Lines").toStdString(), "Lines: " + count);
    EXPECT_TRUE(sentByUs().empty()) << "a compile does not talk to the controller";

    // Download: programs stopped, device number read, link released, the
    // tool writes the program memory, link taken back, polling resumed.
    restart();
    click("DownloadSAP");
    EXPECT_EQ(shown(), "Done!");
    EXPECT_EQ(file("DownloadOut.txt"), "DOWNLOAD SUCCESS!\r\n");
    EXPECT_EQ(file("progtransfer_setup.txt"), transferSetup("DOWNLOAD"));
    EXPECT_EQ(sentByUs(), kStopsAndDn);
    const Commands writes = sentByTools();
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.front(), "SA0=" + compiled[0]);
    const auto mem = memory();
    for (size_t i = 0; i < compiled.size(); ++i) {
        if (!compiled[i].empty()) {
            EXPECT_EQ(mem.at(long(i)), compiled[i]) << i;
        }
    }
    expectLinkHandedOverAndBack();

    // Upload into an emptied box: the tool reads the memory back and the
    // translator decompiles it into the box.
    click("NewProg");
    EXPECT_EQ(boxText(), "");
    restart();
    click("UploadSAP");
    EXPECT_EQ(shown(), "Done!");
    EXPECT_EQ(file("progtransfer_setup.txt"), transferSetup("UPLOAD"));
    EXPECT_EQ(file("progtranslator_setup.txt"), "MOD:KVR-KQ7-SA\r\nOPE:DECOMPILE\r\nFIL:UploadOut.txt\r\nVER:161\r\n");
    EXPECT_EQ(sentByUs().front(), "DN");
    const std::string decompiled = file("DecompileOut.prg");
    EXPECT_NE(decompiled.find("END"), std::string::npos) << decompiled;
    EXPECT_EQ(boxText(), loadedProgramText(decompiled));
    expectLinkHandedOverAndBack();

    // Clear: no question; the memory ends empty.
    restart();
    click("clearSpace");
    EXPECT_EQ(shown(), "Done!");
    EXPECT_EQ(file("progtransfer_setup.txt"), transferSetup("CLEAR"));
    const Commands clearing = sentByUs();
    ASSERT_GE(clearing.size(), 5u);
    EXPECT_EQ(Commands(clearing.begin(), clearing.begin() + 5), kStopsAndDn);
    EXPECT_TRUE(memory().empty());
    expectLinkHandedOverAndBack();
}

TEST_P(ProgramTools, BoardModelBracketsTheMemoryWithSdModes)
{
    plug(kq7BoardModel(), GetParam());
    open();
    ASSERT_EQ(session_.ModelName, "KVR-KQ7-QZV");
    EXPECT_FALSE(screen_->findChild<QPushButton*>("clearSpace")->isEnabled());
    EXPECT_FALSE(screen_->findChild<QPushButton*>("ViewCompiled")->isEnabled());

    setBox("V1 = 5\r\nEND\r\n");
    click("CompileAll");
    ASSERT_EQ(shown(), "Done!");

    // "SDM=2" before the link is released, "SDM=1" after it is taken back.
    restart();
    click("DownloadSAP");
    EXPECT_EQ(shown(), "Done!");
    EXPECT_EQ(file("progtransfer_setup.txt"), transferSetup("DOWNLOAD", "KVR-KQ7-QZV", 8388607));
    Commands expected = kStopsAndDn;
    expected.push_back("SDM=2");
    expected.push_back("SDM=1");
    EXPECT_EQ(sentByUs(), expected);
    EXPECT_FALSE(sentByTools().empty());
    EXPECT_FALSE(memory().empty());

    // A refusal after the tool is shown; the link is back all the same.
    restart();
    device_->addFault(SimFault::refusal("SDM=1", "?SDM1"));
    click("DownloadSAP");
    EXPECT_EQ(shown(), "Done!|?SDM1");
    EXPECT_EQ(sentByUs(), expected);
    EXPECT_FALSE(session_.PollingSuspended);
    EXPECT_TRUE(session_.LinkUp());

    // Refusals before the tool stop the operation before the link is
    // released: the upload's "SDM=1", the clear's "SDM=2".
    const std::string setupBefore = file("progtransfer_setup.txt");
    restart();
    device_->addFault(SimFault::refusal("SDM=1", "?SDM1"));
    click("UploadSAP");
    EXPECT_EQ(shown(), "?SDM1");
    EXPECT_EQ(sentByUs(), (Commands{"DN", "SDM=1"}));
    restart();
    device_->addFault(SimFault::refusal("SDM=2", "?SDM2"));
    EXPECT_EQ(ops().ClearProgramSpace(8388607), 0);  // the button is off on this model
    EXPECT_EQ(shown(), "?SDM2");
    EXPECT_EQ(sentByUs().back(), "SDM=2");
    EXPECT_TRUE(sentByTools().empty());
    EXPECT_EQ(file("progtransfer_setup.txt"), setupBefore);
    EXPECT_EQ(sim_.transcript().count(EventKind::Close), 0u);
    EXPECT_FALSE(session_.PollingSuspended);
}

// Program Stop is a stop batch: "ABORT" goes out whatever became of "SR=0",
// and what failed is told once, naming the command. Over USB a lost reply
// closes the device and ends the program only after the last stop.
TEST_P(ProgramTools, StopSendsBothStopsAndTellsWhatFailedOnce)
{
    plug(kq7Model(1275), GetParam());
    open();
    const SimFault lostStop = serial() ? SimFault::silence("SR=0") : SimFault::emptyReply("SR=0");
    struct Case {
        const char* what;
        SimFault fault;
        std::string message;
    };
    const Case cases[] = {
        {"refused SR=0", SimFault::refusal("SR=0"), "The controller refused SR=0 (\"?\")."},
        {"refused ABORT", SimFault::refusal("ABORT"), "The controller refused ABORT (\"?\")."},
        {"lost SR=0", lostStop,
         serial() ? "No Reply to Command: SR=0" : "No Reply to Command: SR=0\r\nError communication.  Closing application..."},
    };
    for (const Case& c : cases) {
        restart();
        device_->addFault(c.fault);
        click("StopSAP");
        EXPECT_EQ(sentByUs(), (Commands{"SR=0", "ABORT"})) << c.what;
        EXPECT_EQ(shown(), c.message) << c.what;
    }
    EXPECT_FALSE(session_.LinkUp());
    if (!serial()) {
        EXPECT_TRUE(programEnding());
        // The device was closed after "ABORT", not before it.
        const auto& events = sim_.transcript().events();
        size_t abortAt = events.size(), closeAt = events.size();
        for (size_t i = 0; i < events.size(); ++i) {
            if (events[i].kind == EventKind::Exchange && events[i].command == "ABORT")
                abortAt = i;
            if (events[i].kind == EventKind::Close && closeAt == events.size())
                closeAt = i;
        }
        EXPECT_LT(abortAt, closeAt) << sim_.transcript().dump();
        EXPECT_LT(closeAt, events.size()) << sim_.transcript().dump();
    }
}

// The stops before a download, clear or upload all go out whatever became
// of the one before; a lost or refused stop cancels the operation before
// the device number is read or the link released, and says so once.
TEST_P(ProgramTools, AFailedStopCancelsTheDownloadAndTheClear)
{
    plug(kq7Model(1275), GetParam());
    open();
    setBox("V1 = 5\r\nEND\r\n");
    click("CompileAll");
    ASSERT_EQ(shown(), "Done!");
    struct Case {
        const char* button;
        SimFault fault;
        std::string message;
    };
    const Case cases[] = {
        {"DownloadSAP", SimFault::refusal("SR1=0"), "The controller refused SR1=0 (\"?\").\r\nThe download was cancelled."},
        {"clearSpace", SimFault::refusal("SR2=0", "?SR2"),
         "The controller refused SR2=0 (\"?SR2\").\r\nClear Code Space was cancelled."},
    };
    for (const Case& c : cases) {
        restart();
        device_->addFault(c.fault);
        click(c.button);
        EXPECT_EQ(sentByUs(), (Commands{"SR0=0", "SR1=0", "SR2=0", "SR3=0"})) << c.button;
        EXPECT_EQ(shown(), c.message) << c.button;
        EXPECT_TRUE(sentByTools().empty()) << c.button;
        EXPECT_TRUE(session_.LinkUp()) << c.button;
        EXPECT_FALSE(session_.PollingSuspended) << c.button;
    }
    // A lost stop: the rest still go out; the link goes down after the last.
    restart();
    device_->addFault(serial() ? SimFault::silence("SR0=0") : SimFault::emptyReply("SR0=0"));
    click("DownloadSAP");
    EXPECT_EQ(sentByUs(), (Commands{"SR0=0", "SR1=0", "SR2=0", "SR3=0"}));
    EXPECT_EQ(shown(), serial() ? "No Reply to Command: SR0=0\r\nThe download was cancelled."
                                : "No Reply to Command: SR0=0\r\nError communication.  Closing application...\r\n"
                                  "The download was cancelled.");
    EXPECT_TRUE(sentByTools().empty());
    EXPECT_FALSE(session_.LinkUp());
}
