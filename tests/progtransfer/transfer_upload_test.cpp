// ProgTransfer's upload and its USB device choice, run as the real program
// against the simulated controller.
#include "transfer_fixture.h"

using namespace kinovar::sim;
using namespace transfertest;

namespace {
using Lines = std::vector<std::string>;
// What an unwritten line of a record model reads as: six blanks, not an empty text.
const std::string kBlank = "      ";
}  // namespace

using TransferUpload = ProgTransferRun;

TEST_F(TransferUpload, TextModelStopsAfterTheFirstEmptyLine)
{
    auto dev = serialDevice(kq7Model(1275));
    dev->withState([](SimState& s) {
        for (long i = 0; i < 57; ++i)
            s.program[i] = "L" + std::to_string(i);
        s.program[60] = "BEYOND";
        s.replyPrefix = true;  // "#01" before every reply
    });
    writeSetup(serialSetup("UPLOAD", "KVR-KQ7-SA", 1275));
    EXPECT_EQ(runTool(), 0);
    auto lines = resultLines("UploadOut.txt");
    ASSERT_TRUE(lines);
    // 57 lines of text and the empty line that ends them.
    ASSERT_EQ(lines->size(), 58u);
    EXPECT_EQ(lines->front(), "L0");
    EXPECT_EQ((*lines)[56], "L56");
    EXPECT_EQ(lines->back(), "");
}

TEST_F(TransferUpload, FullMemoryReadsUpToItsLastLineOnly)
{
    auto dev = sim_.device(kq7Model(1275));
    sim_.plugUsb(dev);
    dev->withState([](SimState& s) {
        for (long i = 0; i < 1275; ++i)
            s.program[i] = "F" + std::to_string(i);
    });
    writeSetup({"LIN:1275", "COM:USB", "DEV:01", "OPE:UPLOAD", "FIL:CompileOut.txt", "MOD:KVR-KQ7-SA"});
    EXPECT_EQ(runTool(true), 0);
    auto lines = resultLines("UploadOut.txt");
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 1275u);
    EXPECT_EQ(lines->back(), "F1274");
    EXPECT_EQ(saCommands().back(), "SA1274");
}

TEST_F(TransferUpload, BoardRecordsComeBackWholeUpToTheEndRecord)
{
    // Serial: records holding CR and NUL bytes keep them.
    auto dev = serialDevice(kq7BoardFModel());
    const std::string odd("A\rB\0CD", 6);
    dev->withState([&](SimState& s) {
        for (long i = 0; i < 120; ++i)
            s.program[i] = i == 7 ? odd : "R" + std::to_string(100000 + i).substr(1);
        s.program[120] = "$$$$$$";
        s.program[121] = "AFTER1";
    });
    writeSetup(serialSetup("UPLOAD", "KVR-KQ7-QZV-F", 1275));
    EXPECT_EQ(runTool(), 0);
    auto bytes = readFile("UploadOut.txt");
    ASSERT_TRUE(bytes);
    // Records 0 to 120, each of six bytes and CR LF. Sizes and offsets are checked on the raw
    // bytes, since a record may itself hold a CR.
    ASSERT_EQ(bytes->size(), 121u * 8);
    EXPECT_EQ(bytes->substr(7 * 8, 8), odd + "\r\n");
    EXPECT_EQ(bytes->substr(120 * 8), "$$$$$$\r\n");

    // USB, "KVR-KQ7-QZV-S": a record of six blanks ends it too.
    auto usbDev = sim_.device(kq7BoardSModel());
    sim_.plugUsb(usbDev);
    usbDev->withState([&](SimState& s) {
        s.program[0] = std::string("\0\x01\x02\x03\x04\x05", 6);
        s.program[1] = "ABCDEF";
    });
    writeSetup({"LIN:1275", "COM:USB", "DEV:01", "OPE:UPLOAD", "MOD:KVR-KQ7-QZV-S"});
    EXPECT_EQ(runTool(true), 0);
    EXPECT_EQ(readFile("UploadOut.txt"),
              std::string("\0\x01\x02\x03\x04\x05\r\nABCDEF\r\n      \r\n", 24));
}

TEST_F(TransferUpload, BlockModelReadsFourBlocksAfterItsHead)
{
    auto dev = sim_.device(kq7BoardTModel());
    sim_.plugUsb(dev);
    dev->withState([](SimState& s) {
        for (long i = 0; i < 40; ++i)
            s.program[i] = "H" + std::to_string(10000 + i).substr(1);
        s.program[20] = "$$$$$$";  // inside the head: no end
        s.program[40] = "XXEND1";  // ends block 1
        s.program[0x200000] = "B2REC0";
        // block 2 ends at its first unwritten line (six blanks)
        s.program[0x400000] = "XX0000";
        s.program[0x600000] = "B4REC0";
        s.program[0x600001] = "$$$$$$";
    });
    writeSetup({"LIN:8388607", "COM:USB", "DEV:01", "OPE:UPLOAD", "MOD:KVR-KQ7-QZV-T"});
    EXPECT_EQ(runTool(true), 0);
    auto lines = resultLines("UploadOut.txt");
    ASSERT_TRUE(lines);
    EXPECT_EQ(*lines, (Lines{"H0036", "H0037", "H0038", "H0039", "XXEND1", "B2REC0", kBlank, "XX0000",
                             "B4REC0", "$$$$$$"}));
    EXPECT_EQ(saCommands().size(), 41u + 2 + 1 + 2);
}

TEST_F(TransferUpload, Kn7OverEthernetStopsAtAnEmptyReply)
{
    auto dev = sim_.device(kn7Model());
    auto& server = sim_.tcp(dev);
    dev->withState([](SimState& s) {
        for (long i = 0; i < 300; ++i)
            s.program[i] = "E" + std::to_string(i);
    });
    writeSetup({"COM:ETHERNET", "IPA:" + server.address(), "POR:5001", "LIN:7650", "OPE:UPLOAD",
                "FIL:CompileOut.txt", "MOD:KVR-KN7-SA"});
    EXPECT_EQ(runTool(), 0);
    auto lines = resultLines("UploadOut.txt");
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 300u);
    EXPECT_EQ(lines->back(), "E299");
}

TEST_F(TransferUpload, OldFirmwareRepliesEndWithoutNul)
{
    auto dev = sim_.device(kn7Model());
    auto& server = sim_.tcp(dev);
    server.setNoTerminator(true);
    dev->withState([](SimState& s) {
        for (long i = 0; i < 5; ++i)
            s.program[i] = "OLD" + std::to_string(i);
    });
    // LIN:5 is the number of lines written, so the upload ends with the memory and needs no empty
    // reply, which could not be told apart here by its NUL.
    writeSetup({"COM:ETHERNET", "IPA:" + server.address(), "POR:5001", "LIN:5", "OPE:UPLOAD",
                "MOD:KVR-KN7-SA"});
    EXPECT_EQ(runTool(), 0);
    EXPECT_EQ(resultLines("UploadOut.txt"), (Lines{"OLD0", "OLD1", "OLD2", "OLD3", "OLD4"}));
}

TEST_F(TransferUpload, FailedReadReplacesTheLinesWithTheFailure)
{
    auto dev = serialDevice(kq7Model(1275));
    dev->withState([](SimState& s) {
        for (long i = 0; i < 50; ++i)
            s.program[i] = "L" + std::to_string(i);
    });
    SimFault f;
    f.kind = FaultKind::Silence;
    f.onCommand = "SA10";
    dev->addFault(f);
    writeSetup(serialSetup("UPLOAD", "KVR-KQ7-SA", 1275));
    EXPECT_NE(runTool(), 0);
    EXPECT_EQ(resultLines("UploadOut.txt"), (Lines{"UPLOAD FAILED!", "No Reply to Command: SA10"}));
}

TEST_F(TransferUpload, BoardModelWithoutUploadDeviceIsNotFound)
{
    auto dev = sim_.device(kq7BoardModel());
    sim_.plugUsb(dev);
    writeSetup({"LIN:1275", "COM:USB", "DEV:01", "OPE:UPLOAD", "MOD:KVR-KQ7-QZV"});
    runTool(true);
    // The device is plugged in, but this model has no USB search code for upload. It must not even
    // be opened, which the count below confirms.
    EXPECT_EQ(resultLines("UploadOut.txt"), (Lines{"UPLOAD FAILED!", "Could not find USB device!"}));
    EXPECT_EQ(opens(), 0u);
}

using TransferUsbChoice = ProgTransferRun;

TEST_F(TransferUsbChoice, FirstDeviceWithModelWordAndIdIsOpened)
{
    auto d02 = sim_.device(kq7Model(1275), "02");
    auto first01 = sim_.device(kq7Model(1275), "01");
    auto second01 = sim_.device(kq7Model(1275), "01");
    // The names differ in the case of the model word, and all three are to match it. The first
    // device fails on its ID 02; the third would fit as well but comes later.
    sim_.plugUsb(d02, "Kinovar Kq702 Motion Controller");
    sim_.plugUsb(first01, "Kinovar kq701 Motion Controller");
    sim_.plugUsb(second01, "Kinovar KQ701 Motion Controller");
    writeFile("CompileOut.txt", textProgram(2));
    writeSetup({"LIN:1275", "COM:USB", "DEV:01", "OPE:DOWNLOAD", "FIL:CompileOut.txt", "MOD:KVR-KQ7-SA"});
    EXPECT_EQ(runTool(true), 0);
    // The two lines are padded with blanks to a full page of 85. The other two devices must stay
    // untouched.
    EXPECT_EQ(memory(*first01).size(), 85u);
    EXPECT_TRUE(memory(*d02).empty());
    EXPECT_TRUE(memory(*second01).empty());

    // An empty "DEV:" takes the first device holding the bare model word.
    writeSetup({"LIN:1275", "COM:USB", "DEV:", "OPE:DOWNLOAD", "FIL:CompileOut.txt", "MOD:KVR-KQ7-SA"});
    EXPECT_EQ(runTool(true), 0);
    // With no ID to compare, the device plugged in first is taken, the one passed over in the
    // first run.
    EXPECT_EQ(memory(*d02).size(), 85u);
}
