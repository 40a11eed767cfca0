// ProgTransfer's download and clear, run as the real program against the
// simulated controller over RS-485, USB and TCP.
#include "transfer_fixture.h"

#include <filesystem>

using namespace kinovar::sim;
using namespace transfertest;

namespace {

// Six blanks stand for an empty line in memory. The simulator keeps them as a real entry, so a
// padded line differs from an erased one, which has no entry in the map.
const std::string kBlank = "      ";
using Lines = std::vector<std::string>;

// Memory after a download of `n` lines "L<i>,1,2" padded to `end`.
void expectProgram(const std::map<long, std::string>& mem, int n, int end)
{
    // The exact size is checked first. With `end` entries and the keys 0 to end-1 found below, no
    // stray line can hide elsewhere in memory. The fatal ASSERT also stops before at() could throw
    // on a map that is too short.
    ASSERT_EQ(mem.size(), static_cast<size_t>(end));
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(mem.at(i), "L" + std::to_string(i) + ",1,2") << i;
    for (int i = n; i < end; ++i)
        ASSERT_EQ(mem.at(i), kBlank) << i;
}

}  // namespace

using TransferSetupRun = ProgTransferRun;

// No job: nothing is written, and the exit status (2) tells a script so.
TEST_F(TransferSetupRun, NoSetupFileOrNoOperationWritesNoResult)
{
    // Old text in both result files makes a write by any of the four runs show up in the
    // comparison at the end.
    writeFile("DownloadOut.txt", "OLD\r\n");
    writeFile("UploadOut.txt", "OLD\r\n");
    EXPECT_EQ(runTool(), 2);  // no setup file at all
    // One setup has no OPE line, one gives the operation in lower case and one names an unknown
    // operation. Operation names therefore match by case, and a near miss counts as no job rather
    // than as a failed one.
    for (const Lines& setup : {Lines{"LIN:1275", "COM:USB", "MOD:KVR-KQ7-SA"},
                               Lines{"OPE:download", "LIN:1275", "COM:USB"},
                               Lines{"OPE:ERASE", "LIN:1275", "COM:USB"}}) {
        writeSetup(setup);
        EXPECT_EQ(runTool(), 2);
    }
    EXPECT_EQ(readFile("DownloadOut.txt"), "OLD\r\n");
    EXPECT_EQ(readFile("UploadOut.txt"), "OLD\r\n");
}

// Covers a COM value the tool does not know and a setup without a COM line. The reason is the
// same, but it goes to the result file of the requested operation, so the second run must report
// in UploadOut.txt.
TEST_F(TransferSetupRun, UnknownLinkFails)
{
    writeFile("CompileOut.txt", textProgram(3));
    writeSetup({"LIN:1275", "COM:RS232", "OPE:DOWNLOAD", "FIL:CompileOut.txt", "MOD:KVR-KQ7-SA"});
    EXPECT_EQ(runTool(), 1);
    EXPECT_EQ(resultLines("DownloadOut.txt"), (Lines{"DOWNLOAD FAILED!", "Unknown communication method!"}));
    writeSetup({"LIN:1275", "OPE:UPLOAD", "MOD:KVR-KQ7-SA"});
    EXPECT_EQ(runTool(), 1);
    EXPECT_EQ(resultLines("UploadOut.txt"), (Lines{"UPLOAD FAILED!", "Unknown communication method!"}));
}

// Each case adds one bad line to a setup that is otherwise good, so the failure can come from that
// value alone. The device is present and working, which gives the zero counts at the end their
// meaning.
TEST_F(TransferSetupRun, BadSetupValuesFailBeforeTheLinkIsOpened)
{
    auto dev = serialDevice(kq7Model(1275));
    writeFile("CompileOut.txt", textProgram(5));
    struct Case {
        const char* key;
        const char* value;
        // Only the start of the reason is compared, so a message may go on after it, as the one
        // for the missing file does after "File ".
        const char* reasonStart;
    };
    const Case cases[] = {
        {"LIN", "abc", "Invalid program memory size LIN:abc"},
        {"LIN", "-5", "Invalid program memory size LIN:-5"},
        {"POR", "99", "Invalid serial port number POR:99"},
        {"FIL", "Missing.txt", "File "},
        {"FIL", "*.txt", "Invalid file name FIL:*.txt"},
        {"FIL", "../EXE/CompileOut.txt", "Invalid file name FIL:../EXE/CompileOut.txt"},
        {"FIL", "", "No file name!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + ":" + c.value);
        auto setup = serialSetup("DOWNLOAD", "KVR-KQ7-SA", 1275);
        // The bad value goes in after the lines from serialSetup, so the test relies on the tool
        // acting on the line that comes last.
        setup.push_back(std::string(c.key) + ":" + c.value);
        writeSetup(setup);
        EXPECT_NE(runTool(), 0);
        auto result = resultLines("DownloadOut.txt");
        // Fatal checks, because the lines below dereference the result and index its two entries.
        ASSERT_TRUE(result);
        ASSERT_EQ(result->size(), 2u);
        EXPECT_EQ((*result)[0], "DOWNLOAD FAILED!");
        EXPECT_TRUE((*result)[1].starts_with(c.reasonStart)) << (*result)[1];
    }
    // Checked once after the loop, so a single case that opened the port would fail the test. Bad
    // values must be caught before any traffic.
    EXPECT_EQ(opens(), 0u);
    EXPECT_TRUE(saCommands().empty());
    EXPECT_TRUE(memory(*dev).empty());
}

using TransferDownload = ProgTransferRun;

TEST_F(TransferDownload, HundredLinesOverSerialPadTheLastPage)
{
    auto dev = serialDevice(kq7Model(1275));
    // A marker well beyond the padded end at 170. It shows that a download leaves the rest of the
    // memory as it was.
    dev->withState([](SimState& s) { s.program[300] = "KEEP"; });
    writeFile("CompileOut.txt", textProgram(100));
    writeSetup(serialSetup("DOWNLOAD", "KVR-KQ7-SA", 1275));
    EXPECT_EQ(runTool(), 0);
    EXPECT_EQ(resultLines("DownloadOut.txt"), Lines{"DOWNLOAD SUCCESS!"});
    auto mem = memory(*dev);
    EXPECT_EQ(mem[300], "KEEP");
    // The marker has to go before expectProgram, which demands exactly 170 entries.
    mem.erase(300);
    expectProgram(mem, 100, 170);
    // 100 program lines and 70 blanks make 170 writes, one command for each line with no repeats.
    EXPECT_EQ(saCommands().size(), 170u);
}

// A download whose result file cannot be written (a folder is in its way)
// must not exit as a success: the caller would read nothing or a stale file.
TEST_F(TransferDownload, UnwritableResultExitsAsFailure)
{
    auto dev = serialDevice(kq7Model(1275));
    writeFile("CompileOut.txt", textProgram(3));
    ASSERT_TRUE(std::filesystem::create_directory(exeFolder() + "/DownloadOut.txt"));
    writeSetup(serialSetup("DOWNLOAD", "KVR-KQ7-SA", 1275));
    EXPECT_EQ(runTool(), 1);
    EXPECT_EQ(memory(*dev).at(2), "L2,1,2");  // the program itself went down
}

TEST_F(TransferDownload, HundredLinesOverUsb)
{
    auto dev = sim_.device(kq7Model(1275));
    sim_.plugUsb(dev);
    std::string program = textProgram(100);
    // The inserted line moves the rest down by one: L0 to L6 stay at 0 to 6, the blank lands at 7,
    // L7 moves to 8 and L99 to 100. That makes 101 lines, with padding from 101 to 169.
    program.insert(program.find("L7,"), "\r\n");  // an empty line inside goes as six blanks
    writeFile("CompileOut.txt", program);
    // Also covers loose setup text: a space after "LIN:", an empty BAU and a POR of 0 must not
    // stop a USB job.
    writeSetup({"LIN: 1275", "COM:USB", "POR:0", "BAU:", "DEV:01", "OPE:DOWNLOAD", "FIL:CompileOut.txt",
                "MOD:KVR-KQ7-SA"});
    EXPECT_EQ(runTool(true), 0);
    EXPECT_EQ(resultLines("DownloadOut.txt"), Lines{"DOWNLOAD SUCCESS!"});
    auto mem = memory(*dev);
    ASSERT_EQ(mem.size(), 170u);
    EXPECT_EQ(mem[7], kBlank);
    EXPECT_EQ(mem[8], "L7,1,2");
    EXPECT_EQ(mem[100], "L99,1,2");
    EXPECT_EQ(mem[101], kBlank);
}

// The same 100 lines over TCP to the other model must also end at 170, leaving 70 blank lines
// after the program.
TEST_F(TransferDownload, Kn7OverEthernetPadsItsLongerPage)
{
    auto dev = sim_.device(kn7Model());
    auto& server = sim_.tcp(dev);
    writeFile("CompileOut.txt", textProgram(100));
    writeSetup({"COM:ETHERNET", "IPA:" + server.address(), "POR:5001", "LIN:7650", "OPE:DOWNLOAD",
                "FIL:CompileOut.txt", "MOD:KVR-KN7-SA"});
    EXPECT_EQ(runTool(), 0);
    EXPECT_EQ(resultLines("DownloadOut.txt"), Lines{"DOWNLOAD SUCCESS!"});
    expectProgram(memory(*dev), 100, 170);
}

// The limit comes from LIN in the setup, not from the device: the simulated memory has 1275 lines,
// but 86 lines against LIN:85 is one too many. The count is checked before the first write, so the
// old program stays complete.
TEST_F(TransferDownload, ProgramLargerThanTheMemoryWritesNothing)
{
    auto dev = serialDevice(kq7Model(1275));
    writeFile("CompileOut.txt", textProgram(86));
    writeSetup(serialSetup("DOWNLOAD", "KVR-KQ7-SA", 85));
    EXPECT_NE(runTool(), 0);
    EXPECT_EQ(resultLines("DownloadOut.txt"),
              (Lines{"DOWNLOAD FAILED!", "Controller can only support up to 85 lines of compiled code."}));
    EXPECT_TRUE(saCommands().empty());
}

TEST_F(TransferDownload, OverlongLineOnUsbWritesNothing)
{
    auto dev = sim_.device(kq7Model(1275));
    sim_.plugUsb(dev);
    std::string program = textProgram(60);
    // The long line takes address 50, after L0 to L49. Those fifty lines are valid, yet none may
    // be sent, so the lengths have to be checked for the whole program before the first exchange.
    program.insert(program.find("L50,"), std::string(70, 'A') + "\r\n");
    writeFile("CompileOut.txt", program);
    writeSetup({"LIN:1275", "COM:USB", "DEV:01", "OPE:DOWNLOAD", "FIL:CompileOut.txt", "MOD:KVR-KQ7-SA"});
    EXPECT_NE(runTool(true), 0);
    auto result = resultLines("DownloadOut.txt");
    ASSERT_TRUE(result && result->size() == 2);
    // The reason quotes the full command: "SA50=" and 70 characters, 75 in all.
    EXPECT_EQ((*result)[1], "Command string overflow! Command: SA50=" + std::string(70, 'A'));
    EXPECT_TRUE(saCommands().empty());
}

TEST_F(TransferDownload, BoardRecordsGoAsTheyStand)
{
    // "KVR-KQ7-QZV" over serial: records (one holding a CR) and the end
    // record, no page padding.
    auto dev = serialDevice(kq7BoardModel());
    // The lengths are given explicitly, six bytes for each record. The CR inside rec1 has no LF
    // after it, so it is data: only CR LF may end a record.
    const std::string rec0("^P\x01\x02\x03\x04", 6), rec1("AB\rCDE", 6);
    writeFile("CompileOut.txt", rec0 + "\r\n" + rec1 + "\r\n" + "$$$$$$\r\n");
    writeSetup(serialSetup("DOWNLOAD", "KVR-KQ7-QZV", 8388607));
    EXPECT_EQ(runTool(), 0);
    EXPECT_EQ(resultLines("DownloadOut.txt"), Lines{"DOWNLOAD SUCCESS!"});
    auto mem = memory(*dev);
    // Comparing the whole map proves three things at once: the bytes are unchanged, the end record
    // is stored as a line of its own, and no padding follows it.
    EXPECT_EQ(mem, (std::map<long, std::string>{{0, rec0}, {1, rec1}, {2, "$$$$$$"}}));
}

// 85 records would just fit LIN:85. The "$$$$$$" record makes 86, so the job must be refused
// before anything is written.
TEST_F(TransferDownload, BoardRecordCountIncludesTheEndRecord)
{
    auto dev = sim_.device(kq7BoardFModel());
    sim_.plugUsb(dev);
    std::string image;
    // Counting from 100 keeps the number at three digits, so each record is six characters long,
    // REC100 to REC184.
    for (int i = 0; i < 85; ++i)
        image += "REC" + std::to_string(100 + i) + "\r\n";
    writeFile("CompileOut.txt", image + "$$$$$$\r\n");
    writeSetup({"LIN:85", "COM:USB", "DEV:01", "OPE:DOWNLOAD", "FIL:CompileOut.txt", "MOD:KVR-KQ7-QZV-F"});
    EXPECT_NE(runTool(true), 0);
    EXPECT_EQ(resultLines("DownloadOut.txt"),
              (Lines{"DOWNLOAD FAILED!", "Controller can only support up to 85 lines of compiled code."}));
    EXPECT_TRUE(saCommands().empty());
}

using TransferClear = ProgTransferRun;

TEST_F(TransferClear, ErasesTheWholeMemory)
{
    auto dev = serialDevice(kq7Model(1275));
    dev->withState([](SimState& s) {
        // Steps of seven fill both ends of the memory, since 7 * 182 = 1274 is the last line. A
        // clear that stops one line short would leave an entry behind.
        for (long i = 0; i < 1275; i += 7)
            s.program[i] = "X";
    });
    writeSetup(serialSetup("CLEAR", "KVR-KQ7-SA", 1275));
    EXPECT_EQ(runTool(), 0);
    // A clear reports through the download's result file and with the download's wording.
    EXPECT_EQ(resultLines("DownloadOut.txt"), Lines{"DOWNLOAD SUCCESS!"});
    EXPECT_TRUE(memory(*dev).empty());
    auto sent = saCommands();
    // One command goes out for each of the 1275 lines, whether or not it held anything. The text
    // after "=" is empty, which removes the entry instead of storing blanks.
    ASSERT_EQ(sent.size(), 1275u);
    EXPECT_EQ(sent.front(), "SA0=");
    EXPECT_EQ(sent.back(), "SA1274=");
}

TEST_F(TransferClear, BoardModelsGetSixBlanks)
{
    auto dev = sim_.device(kq7BoardFModel());
    sim_.plugUsb(dev);
    dev->withState([](SimState& s) { s.program[5] = "ABCDEF"; });
    writeSetup({"LIN:1275", "COM:USB", "DEV:", "OPE:CLEAR", "MOD:KVR-KQ7-QZV-F"});
    EXPECT_EQ(runTool(true), 0);
    EXPECT_EQ(resultLines("DownloadOut.txt"), Lines{"DOWNLOAD SUCCESS!"});
    auto mem = memory(*dev);
    ASSERT_EQ(mem.size(), 1275u);
    for (auto& [n, text] : mem)
        ASSERT_EQ(text, kBlank) << n;
}

using TransferFailure = ProgTransferRun;

TEST_F(TransferFailure, FailedExchangesFailTheDownloadAndNameTheCommand)
{
    struct Case {
        const char* name;
        FaultKind fault;
        const char* expected;
    };
    const Case cases[] = {
        {"silence", FaultKind::Silence, "No Reply to Command: SA5=L5,1,2"},
        {"refusal", FaultKind::Refusal, "Command refused: SA5=L5,1,2 Reply: ?FULL"},
    };
    auto dev = serialDevice(kq7Model(1275));
    writeFile("CompileOut.txt", textProgram(20));
    writeSetup(serialSetup("DOWNLOAD", "KVR-KQ7-SA", 1275));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one device, so the fault of the case before must go first, or the
        // silence could answer in place of the refusal.
        dev->clearFaults();
        SimFault f;
        f.kind = c.fault;
        f.onCommand = "SA5=";
        // Matters to the refusal, whose reply is expected back as "?FULL".
        f.text = "FULL";
        dev->addFault(f);
        EXPECT_NE(runTool(), 0);
        EXPECT_EQ(resultLines("DownloadOut.txt"), (Lines{"DOWNLOAD FAILED!", c.expected}));
    }
    // Nothing after the failed line was sent.
    for (auto& c : saCommands())
        EXPECT_LE(std::stoi(c.substr(2)), 5) << c;

    // A port that fails under the tool (the line is gone) is a failure too.
    dev->clearFaults();
    SimFault drop;
    drop.kind = FaultKind::DropLink;
    drop.onCommand = "SA5=";
    dev->addFault(drop);
    EXPECT_NE(runTool(), 0);
    auto result = resultLines("DownloadOut.txt");
    ASSERT_TRUE(result && result->size() == 2);
    EXPECT_EQ((*result)[0], "DOWNLOAD FAILED!");
    // Only the end is compared: the command must be named, while the wording before it is left
    // open.
    EXPECT_TRUE((*result)[1].ends_with("SA5=L5,1,2")) << (*result)[1];
}

TEST_F(TransferFailure, FailedUsbExchangeFails)
{
    auto dev = sim_.device(kq7Model(1275));
    sim_.plugUsb(dev);
    // Caps the simulated wait at 50 ms, so the silent exchange fails quickly and does not hold up
    // the test.
    sim_.usb().setMaxSilenceWaitMs(50);
    SimFault f;
    f.kind = FaultKind::Silence;
    f.onCommand = "SA2=";
    dev->addFault(f);
    writeFile("CompileOut.txt", textProgram(10));
    writeSetup({"LIN:1275", "COM:USB", "DEV:01", "OPE:DOWNLOAD", "FIL:CompileOut.txt", "MOD:KVR-KQ7-SA"});
    EXPECT_NE(runTool(true), 0);
    EXPECT_EQ(resultLines("DownloadOut.txt"), (Lines{"DOWNLOAD FAILED!", "USB exchange failed! Command: SA2=L2,1,2"}));
}

TEST_F(TransferFailure, TcpRequestWithoutReplyTimesOut)
{
    auto dev = sim_.device(kn7Model());
    auto& server = sim_.tcp(dev);
    SimFault f;
    f.kind = FaultKind::Silence;
    f.onCommand = "SA3=";
    dev->addFault(f);
    writeFile("CompileOut.txt", textProgram(10));
    writeSetup({"COM:ETHERNET", "IPA:" + server.address(), "POR:5001", "LIN:7650", "OPE:DOWNLOAD",
                "FIL:CompileOut.txt", "MOD:KVR-KN7-SA"});
    EXPECT_NE(runTool(), 0);
    EXPECT_EQ(resultLines("DownloadOut.txt"), (Lines{"DOWNLOAD FAILED!", "No Reply to Command: SA3=L3,1,2"}));

    // The SA3 fault is not cleared, yet this run is expected to get as far as SA4, so the test
    // relies on that fault being used up by the first run.
    SimFault drop;
    drop.kind = FaultKind::DropLink;
    drop.onCommand = "SA4=";
    dev->addFault(drop);
    EXPECT_NE(runTool(), 0);
    // A connection lost during the job gives the socket message with the command added. A
    // connection that never opened gives it without one, as NoDeviceNoPortNoSocket expects.
    EXPECT_EQ(resultLines("DownloadOut.txt"),
              (Lines{"DOWNLOAD FAILED!", "Could not open TCP/IP socket! Command: SA4=L4,1,2"}));
}

TEST_F(TransferClear, EthernetHasNoBatchLimit)
{
    ModelProfile big = kn7Model();
    // The profile and LIN are raised together to 10005 lines. The marker at 10004 sits on the last
    // line, so the clear must run to the very end to remove it.
    big.memoryLines = 10005;
    auto dev = sim_.device(big);
    auto& server = sim_.tcp(dev);
    dev->withState([](SimState& s) { s.program[10004] = "LAST"; });
    writeSetup({"COM:ETHERNET", "IPA:" + server.address(), "POR:5001", "LIN:10005", "OPE:CLEAR",
                "MOD:KVR-KN7-SA"});
    EXPECT_EQ(runTool(), 0);
    EXPECT_EQ(resultLines("DownloadOut.txt"), Lines{"DOWNLOAD SUCCESS!"});
    EXPECT_TRUE(memory(*dev).empty());
    EXPECT_EQ(saCommands().size(), 10005u);
}

TEST_F(TransferFailure, NoDeviceNoPortNoSocket)
{
    writeFile("CompileOut.txt", textProgram(3));
    writeSetup(serialSetup("DOWNLOAD", "KVR-KQ7-SA", 1275));  // COM3 not mapped
    // COM4 is mapped to a path that does not exist, while the setup asks for COM3, so there is no
    // port to open.
    SimHarness::mapComPort(app_, 4, "/nonexistent");
    runTool();
    EXPECT_EQ(resultLines("DownloadOut.txt"), (Lines{"DOWNLOAD FAILED!", "Could not open serial port!"}));

    // The device on the bus has number 02 and the setup asks for 01. A device that is plugged in
    // but has another number must count as not found.
    auto dev = sim_.device(kq7Model(1275), "02");
    sim_.plugUsb(dev);
    writeSetup({"LIN:1275", "COM:USB", "DEV:01", "OPE:DOWNLOAD", "FIL:CompileOut.txt", "MOD:KVR-KQ7-SA"});
    runTool(true);
    EXPECT_EQ(resultLines("DownloadOut.txt"), (Lines{"DOWNLOAD FAILED!", "Could not find USB device!"}));
    runTool(false);  // no USB library on the search path
    auto noLibrary = resultLines("DownloadOut.txt");
    ASSERT_TRUE(noLibrary && noLibrary->size() == 2);
    // Without the library the message starts the same but goes on to mention it, so a user can
    // tell this from an absent device. Only the start is compared.
    EXPECT_TRUE((*noLibrary)[1].starts_with("Could not find USB device! The USB library")) << (*noLibrary)[1];

    // Uses a loopback port where no listener is expected, so the connection itself fails.
    writeSetup({"COM:ETHERNET", "IPA:127.0.0.1", "POR:1", "LIN:7650", "OPE:DOWNLOAD", "FIL:CompileOut.txt",
                "MOD:KVR-KN7-SA"});
    runTool();
    EXPECT_EQ(resultLines("DownloadOut.txt"), (Lines{"DOWNLOAD FAILED!", "Could not open TCP/IP socket!"}));
    // Device 02 was plugged in for the USB runs, so this also shows that no write reached the
    // wrong device.
    EXPECT_TRUE(saCommands().empty());
}
