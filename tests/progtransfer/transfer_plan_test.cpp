// The pure parts of ProgTransfer: setup parsing and checks, the model
// table, compiled-file reading, the write plan and the upload sequence.
#include "common/files/toolsetup.h"
#include "common/link/tcp_link.h"
#include "common/link/usb_packet.h"
#include "progtransfer/downloadplan.h"
#include "progtransfer/transferlink.h"
#include "progtransfer/transferlinks.h"
#include "progtransfer/transfermodels.h"
#include "progtransfer/transfersetup.h"
#include "progtransfer/uploadplan.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

using namespace kinovar;
using namespace kinovar::transfer;

namespace {

TransferSetup parse(std::string_view text) { return parseTransferSetup(ToolSetupFile::parse(text)); }

}  // namespace

TEST(TransferSetup, KeysAndValuesAreExactAndLaterLinesWin)
{
    // OPE: and COM: come twice and an empty line stands between them. FIL: has no value, and one
    // MOD key is in lower case.
    auto s = parse("LIN: 1275\r\nOPE:CLEAR\r\n\r\nCOM:SERIAL\r\nOPE:DOWNLOAD\r\nFIL:\r\nmod:X\r\n"
                   "MOD:KVR-KQ7-SA\r\nCOM:serial\r\nDEV:01\r\n");
    EXPECT_EQ(s.operation, Operation::Download);  // CLEAR then DOWNLOAD
    EXPECT_EQ(s.link, LinkKind::Serial);          // lower-case value ignored
    // The blank after the colon belongs to the value here; turning it into a number is left to
    // checkTransferSetup().
    EXPECT_EQ(s.lines, " 1275");
    EXPECT_EQ(s.toolFile, "");
    EXPECT_EQ(s.modelName, "KVR-KQ7-SA");  // lower-case key ignored
    EXPECT_EQ(s.deviceAddress, "01");

    EXPECT_EQ(parse("OPE:download\r\n").operation, Operation::None);
    // An unknown value does not reset the operation: the earlier UPLOAD stays.
    EXPECT_EQ(parse("OPE:UPLOAD\r\nOPE:nothing\r\n").operation, Operation::Upload);
    EXPECT_EQ(parse("OPE-CLEAR\r\n").operation, Operation::Clear);  // separator not examined
}

TEST(TransferSetup, ChecksWhatTheOperationAndLinkNeed)
{
    struct Case {
        const char* text;
        const char* errorStart;  // "" = accepted
    };
    // The size cases cover text, a negative number, zero, a missing line, trailing letters and a
    // number too large for 32 bits. For the serial port, 0 and 99 are refused and 15 is accepted;
    // as a TCP port 5001 is accepted and 70000 is not.
    const Case cases[] = {
        {"OPE:CLEAR\nCOM:USB\nLIN: 1275\n", ""},
        {"OPE:CLEAR\nCOM:USB\nLIN:abc\n", "Invalid program memory size LIN:abc"},
        {"OPE:CLEAR\nCOM:USB\nLIN:-5\n", "Invalid program memory size LIN:-5"},
        {"OPE:CLEAR\nCOM:USB\nLIN:0\n", "Invalid program memory size"},
        {"OPE:CLEAR\nCOM:USB\n", "Invalid program memory size"},
        {"OPE:CLEAR\nCOM:USB\nLIN:12x\n", "Invalid program memory size"},
        {"OPE:CLEAR\nCOM:USB\nLIN:99999999999\n", "Invalid program memory size"},
        // POR and BAU matter only where the link uses them.
        {"OPE:CLEAR\nCOM:USB\nLIN:85\nPOR:99\nBAU:\n", ""},
        {"OPE:CLEAR\nCOM:SERIAL\nLIN:85\nPOR:99\nBAU:9600\nDEV:01\n", "Invalid serial port number POR:99"},
        {"OPE:CLEAR\nCOM:SERIAL\nLIN:85\nPOR:0\nBAU:9600\nDEV:01\n", "Invalid serial port number"},
        {"OPE:CLEAR\nCOM:SERIAL\nLIN:85\nPOR:15\nBAU:9600\nDEV:01\n", ""},
        {"OPE:CLEAR\nCOM:SERIAL\nLIN:85\nPOR:3\nBAU:fast\nDEV:01\n", "Invalid baud rate"},
        {"OPE:CLEAR\nCOM:SERIAL\nLIN:85\nPOR:3\nBAU:9600\nDEV:1\n", "Invalid device ID"},
        {"OPE:CLEAR\nCOM:ETHERNET\nLIN:85\nPOR:5001\nIPA:127.0.0.2\n", ""},
        {"OPE:CLEAR\nCOM:ETHERNET\nLIN:85\nPOR:70000\nIPA:127.0.0.2\n", "Invalid TCP port"},
        {"OPE:CLEAR\nCOM:ETHERNET\nLIN:85\nPOR:5001\n", "No IP address"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto check = checkTransferSetup(parse(c.text));
        if (*c.errorStart == 0) {
            EXPECT_TRUE(check.settings.has_value()) << check.error;
        } else {
            EXPECT_FALSE(check.settings.has_value());
            // Only the start of the message is compared, so a case may leave out the offending
            // value at its end.
            EXPECT_TRUE(check.error.starts_with(c.errorStart)) << check.error;
        }
    }
    // The leading blank that the parser kept is accepted here and gives 1275. The text has no COM:
    // line, and the settings are still expected.
    EXPECT_EQ(checkTransferSetup(parse("OPE:CLEAR\nLIN: 1275\n")).settings->programLines, 1275);
}

TEST(TransferSetup, DownloadFileMustBeAPlainFileInTheToolFolder)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    // Opening for writing creates the empty file, and the temporary QFile closes it at the end of
    // the statement.
    QFile(dir.filePath("CompileOut.txt")).open(QIODevice::WriteOnly);
    QDir(dir.path()).mkdir("sub");
    QFile(dir.filePath("sub/x.txt")).open(QIODevice::WriteOnly);
    QTemporaryDir outside;
    QFile(outside.filePath("y.txt")).open(QIODevice::WriteOnly);
    // The link has a plain name inside the folder, but its target lies outside, so a check of the
    // name alone would let it through.
    QFile::link(outside.filePath("y.txt"), dir.filePath("link.txt"));

    EXPECT_EQ(checkDownloadFileName("CompileOut.txt", folder), "");
    EXPECT_EQ(checkDownloadFileName("", folder), "No file name!");
    EXPECT_EQ(checkDownloadFileName("Missing.txt", folder),
              "File " + folder + "/Missing.txt does not exist!");
    for (const char* bad : {"*.txt", "Compile?ut.txt", "sub/x.txt", "../CompileOut.txt", "..",
                            "/etc/passwd", "sub\\x.txt", "link.txt"}) {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(checkDownloadFileName(bad, folder).starts_with("Invalid file name FIL:"));
    }
}

TEST(TransferModels, UsbSearchCodesDifferBetweenDownloadAndUpload)
{
    EXPECT_EQ(usbSearchCode("KVR-KQ7-SA", Operation::Download), "KQ7");
    EXPECT_EQ(usbSearchCode("KVR-KQ7-QZV", Operation::Download), "KQ7");
    // The same model has a code for download but none for upload, so an upload over USB finds no
    // device for it. For the name ending in -S the download has none.
    EXPECT_EQ(usbSearchCode("KVR-KQ7-QZV", Operation::Upload), std::nullopt);
    EXPECT_EQ(usbSearchCode("KVR-KQ7-QZV-S", Operation::Download), std::nullopt);
    EXPECT_EQ(usbSearchCode("KVR-KQ7-QZV-T", Operation::Upload), "KQ7");
    EXPECT_EQ(usbSearchCode("QDL-W-SA", Operation::Upload), "WSA");
    EXPECT_EQ(usbSearchCode("KVR-KN7-SA", Operation::Download), std::nullopt);
    EXPECT_EQ(usbSearchCode("", Operation::Download), std::nullopt);
    EXPECT_EQ(modelRules("KVR-KN7-SA").pageSize, 170);
    EXPECT_EQ(modelRules("QDL-ETH").pageSize, 170);
    EXPECT_EQ(modelRules("KVR-KQ7-SA").pageSize, 85);
    // Without page padding a download of 100 lines stays at 100 commands, as the write plan cases
    // below expect.
    EXPECT_FALSE(modelRules("KVR-KQ7-QZV").pagePadding);
}

TEST(CompiledFile, TextLinesDropTheClosingEmptyLineOnly)
{
    // The empty line between A1 and B2 is part of the program and keeps its place, since a line's
    // position is its number in the controller. Only the one at the very end is dropped.
    auto f = readCompiledFile("A1\r\n\r\nB2\r\n\r\n", false);
    ASSERT_TRUE(f.ok());
    EXPECT_EQ(f.lines, (std::vector<std::string>{"A1", "", "B2"}));
    // A file without the closing empty line loses no program line.
    EXPECT_EQ(readCompiledFile("A1\r\nB2\r\n", false).lines, (std::vector<std::string>{"A1", "B2"}));
    EXPECT_EQ(readCompiledFile("A1\r\nB2", false).lines, (std::vector<std::string>{"A1", "B2"}));
    // A lone LF does not end a line; it is dropped, so both parts join into one line.
    EXPECT_EQ(readCompiledFile("A1\nB2\r\n\r\n", false).lines, (std::vector<std::string>{"A1B2"}));
    EXPECT_TRUE(readCompiledFile("\r\n", false).lines.empty());
}

TEST(CompiledFile, RecordsAreSixBytesAndCrLf)
{
    // The literal is split after \x0d because A, B and C are hex digits too and would be read as
    // part of the escape. The length 6 is given because the record holds a NUL, which would
    // otherwise end the string early.
    std::string image = std::string("\x01\x00\x0d" "ABC", 6) + "\r\n" + "$$$$$$\r\n";
    auto f = readCompiledFile(image, true);
    ASSERT_TRUE(f.ok());
    ASSERT_EQ(f.lines.size(), 2u);
    EXPECT_EQ(f.lines[0], std::string("\x01\x00\x0d" "ABC", 6));
    // The image is two records of 8 bytes each, so the two extra bytes begin a third one, numbered
    // 2 when counting from zero.
    EXPECT_EQ(readCompiledFile(image + "AB", true).error.substr(0, 12), "Bad record 2");
    // The length of 8 is right for one record, but the record ends in two LF instead of CR LF.
    EXPECT_FALSE(readCompiledFile("ABCDEF\n\n", true).ok());
}

TEST(WritePlan, PadsTheLastTouchedPageWithBlanks)
{
    struct Case {
        int lines;
        const char* model;
        int memory;
        int64_t total;
    };
    // The total is the line count rounded up to whole pages and then held to the memory size. With
    // pages of 85, 100 lines touch two pages and give 170; with pages of 170, 171 lines give 340.
    // For 90 lines the two pages would make 170, but the memory of 100 cuts that down.
    const Case cases[] = {
        {100, "KVR-KQ7-SA", 1275, 170},  {85, "KVR-KQ7-SA", 1275, 85},
        {100, "KVR-KN7-SA", 7650, 170},  {171, "KVR-KN7-SA", 7650, 340},
        {100, "KVR-KQ7-QZV", 8388607, 100}, {100, "KVR-KQ7-QZV-F", 1275, 170},
        {0, "KVR-KQ7-SA", 1275, 0},      {90, "KVR-KQ7-SA", 100, 100},  // never past the memory
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + std::to_string(c.lines));
        auto plan = WritePlan::download(std::vector<std::string>(c.lines, "X1"), modelRules(c.model), c.memory);
        EXPECT_EQ(plan.size(), c.total);
    }
    auto plan = WritePlan::download({"P1", "", "P3"}, modelRules("KVR-KQ7-SA"), 1275);
    EXPECT_EQ(plan.command(0), "SA0=P1");
    EXPECT_EQ(plan.command(1), "SA1=      ");
    EXPECT_EQ(plan.command(84), "SA84=      ");
}

TEST(WritePlan, ClearAndCommandLengthLimit)
{
    // Clearing covers each line of the memory, 0 to 1274. This model is cleared with an empty
    // value, while the one ending in -F gets six blanks.
    auto text = WritePlan::clear(modelRules("KVR-KQ7-SA"), 1275);
    EXPECT_EQ(text.size(), 1275);
    EXPECT_EQ(text.command(1274), "SA1274=");
    EXPECT_EQ(WritePlan::clear(modelRules("KVR-KQ7-QZV-F"), 1275).command(0), "SA0=      ");

    // "SA" n "=" and the line: 64 characters go, 65 do not.
    const std::string fits(60, 'A');  // "SA1=" + 60
    // "SA1=" and 60 characters make exactly 64, which is still allowed.
    auto ok = WritePlan::download({"X", fits}, modelRules("KVR-KQ7-SA"), 1275);
    EXPECT_EQ(ok.firstCommandLongerThan(64), std::nullopt);
    // Here "SA2=" and 61 characters make 65. The whole command is returned, ready to be shown in a
    // message.
    auto bad = WritePlan::download({"X", "Y", fits + "B"}, modelRules("KVR-KQ7-SA"), 1275);
    EXPECT_EQ(bad.firstCommandLongerThan(64), "SA2=" + fits + "B");
}

TEST(WritePlan, ProgramSizeCheckCountsEveryRecord)
{
    CompiledFile f;
    f.lines.assign(1275, "X");
    EXPECT_EQ(checkProgramSize(f, 1275), "");
    // The end record takes a line of memory as well: 1275 lines and this one make 1276, one too
    // many.
    f.lines.push_back("$$$$$$");
    EXPECT_EQ(checkProgramSize(f, 1275), "Controller can only support up to 1275 lines of compiled code.");
}

namespace {

// Feeds replies until the sequence ends; returns the lines written and the lines read.
std::pair<std::vector<std::string>, std::vector<int64_t>>
play(UploadSequence& seq, const std::function<std::string(int64_t)>& memory)
{
    std::vector<std::string> written;
    std::vector<int64_t> read;
    // The limit on reads keeps a sequence that never ends from hanging the test; the checks on the
    // counts then fail instead.
    while (!seq.done() && read.size() < 100000) {
        // The line number is noted before accept(), which moves the sequence on. A reply that
        // gives no line to write, such as one from the head of a block model, is counted in read
        // but not in written.
        read.push_back(seq.line());
        if (auto l = seq.accept(memory(seq.line())))
            written.push_back(*l);
    }
    return {written, read};
}

}  // namespace

TEST(UploadSequence, TextModelsEndAfterTheFirstEmptyLineOrTheMemoryEnd)
{
    UploadSequence seq(modelRules("KVR-KQ7-SA"), false, 1275);
    auto [w, r] = play(seq, [](int64_t n) { return n < 57 ? "L" + std::to_string(n) : std::string(); });
    EXPECT_EQ(w.size(), 58u);
    EXPECT_EQ(w.back(), "");

    UploadSequence full(modelRules("KVR-KQ7-SA"), false, 85);
    auto [w2, r2] = play(full, [](int64_t) { return std::string("X"); });
    EXPECT_EQ(w2.size(), 85u);  // lines 0 to 84, not one past the end
    EXPECT_EQ(r2.back(), 84);
}

// After an empty reply the next line is read: empty too, the upload ends
// there; text, the empty line is read again and must now hold text.
TEST(UploadSequence, TextEmptyReplyIsConfirmedAndARefusalFails)
{
    struct Case {
        const char* name;
        int memoryLines;
        std::vector<std::string> replies;  // in the order the reads come
        std::vector<int64_t> read;
        std::vector<std::string> written;
        std::string error;
    };
    const Case cases[] = {
        {"the end reads one line more", 1275, {"A", "B", "", ""}, {0, 1, 2, 3}, {"A", "B", ""}, ""},
        {"empty last line of memory", 3, {"A", "B", ""}, {0, 1, 2}, {"A", "B", ""}, ""},
        {"a lost reply is read again", 1275, {"A", "", "C", "B", "C", "", ""}, {0, 1, 2, 1, 2, 3, 4},
         {"A", "B", "C", ""}, ""},
        {"an empty line inside the program", 1275, {"A", "", "C", ""}, {0, 1, 2, 1}, {"A"},
         "Empty line inside the program! Command: SA1"},
        {"a refusal", 1275, {"A", "?ERR"}, {0, 1}, {"A"}, "Command refused: SA1 Reply: ?ERR"},
        {"a refusal of the confirming read", 1275, {"A", "", "?"}, {0, 1, 2}, {"A"},
         "Command refused: SA2 Reply: ?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UploadSequence seq(modelRules("KVR-KQ7-SA"), false, c.memoryLines);
        std::vector<int64_t> read;
        std::vector<std::string> written;
        for (const std::string& reply : c.replies) {
            // Checked before each reply, so a sequence that ends too early fails here; the check
            // after the loop catches one that wants more replies than listed.
            ASSERT_FALSE(seq.done());
            read.push_back(seq.line());
            if (auto l = seq.accept(reply))
                written.push_back(*l);
        }
        EXPECT_TRUE(seq.done());
        EXPECT_EQ(read, c.read);
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(seq.error(), c.error);
        EXPECT_EQ(seq.failed(), !c.error.empty());
    }

    // Over Ethernet a refusal fails too; a record may begin with "?".
    UploadSequence tcp(modelRules("KVR-KN7-SA"), true, 7650);
    tcp.accept("?x");
    EXPECT_EQ(tcp.error(), "Command refused: SA0 Reply: ?x");
    UploadSequence records(modelRules("KVR-KQ7-QZV-F"), false, 1275);
    EXPECT_EQ(records.accept("?abcde"), "?abcde");
    EXPECT_FALSE(records.failed());
}

TEST(UploadSequence, RecordModelsEndAtTheEndRecord)
{
    UploadSequence seq(modelRules("KVR-KQ7-QZV-F"), false, 1275);
    auto [w, r] = play(seq, [](int64_t n) { return n == 120 ? std::string("$$$$$$") : std::string("\0AB\rCD", 6); });
    EXPECT_EQ(w.size(), 121u);
    EXPECT_EQ(w.back(), "$$$$$$");
    UploadSequence blanks(modelRules("KVR-KQ7-QZV-S"), false, 1275);
    EXPECT_EQ(play(blanks, [](int64_t n) { return n == 3 ? kBlankLine : std::string(""); }).first.size(), 4u);
}

TEST(UploadSequence, BlockModelSkipsTheHeadAndJumpsBetweenBlocks)
{
    // The memory is large enough for all four blocks, which start at 0, 0x200000, 0x400000 and
    // 0x600000.
    UploadSequence seq(modelRules("KVR-KQ7-QZV-T"), false, 8388607);
    auto [w, r] = play(seq, [](int64_t n) -> std::string {
        if (n == 20)
            return "$$$$$$";  // inside the head: neither ends nor jumps
        // A record beginning with XX ends its block: it is written, and the next read is at the
        // start of the next block. Six blanks do the same in the third block, and $$$$$$ ends the
        // last one.
        if (n == 500 || n == 0x200000 + 3)
            return "XXABCD";
        if (n == 0x400000 + 1)
            return kBlankLine;
        if (n == 0x600000 + 2)
            return "$$$$$$";
        return "REC" + std::to_string(n % 1000);
    });
    // 0..500 read, 36..500 written; then 4 + 2 + 3 lines of the other blocks.
    EXPECT_EQ(w.size(), static_cast<size_t>(500 - 36 + 1 + 4 + 2 + 3));
    // Reads 0 to 500 are the first block, so index 501 is the first read after the jump.
    EXPECT_EQ(r[501], 0x200000);
    EXPECT_EQ(r.back(), 0x600000 + 2);
    EXPECT_EQ(w[500 - 36], "XXABCD");

    // A block start beyond the memory ends the upload.
    UploadSequence small(modelRules("KVR-KQ7-QZV-T"), false, 1000);
    auto [w2, r2] = play(small, [](int64_t n) { return n == 40 ? std::string("XX") : std::string("A"); });
    EXPECT_EQ(r2.back(), 40);
}

TEST(UploadSequence, TcpRepliesCountTheirNul)
{
    // The second argument of accept() says whether the reply ended in a NUL, which counts towards
    // its length. So "L" with its NUL counts two and is a program line, while "A" without one
    // counts one and ends the upload below.
    UploadSequence seq(modelRules("KVR-KN7-SA"), true, 7650);
    int64_t n = 0;
    std::vector<std::string> w;
    while (!seq.done()) {
        // NUL-ended replies: text, then an empty one at line 300.
        auto l = seq.accept(n < 300 ? "L" : "", true);
        if (l)
            w.push_back(*l);
        ++n;
    }
    // Unlike the text models on a serial line, the empty reply that ends the upload is not
    // written: 300 lines, not 301.
    EXPECT_EQ(w.size(), 300u);
    EXPECT_EQ(w[0], "L");

    UploadSequence old(modelRules("KVR-KN7-SA"), true, 7650);
    EXPECT_FALSE(old.accept("A", false).has_value());  // one character, no NUL: the end
    EXPECT_TRUE(old.done());

    UploadSequence all(modelRules("KVR-KN7-SA"), true, 7650);
    int64_t reads = 0;
    while (!all.done()) {
        all.accept("AB", true);
        ++reads;
    }
    EXPECT_EQ(reads, 7650);
}

TEST(LinkHelpers, PrefixUsbReplyAndTcpFraming)
{
    EXPECT_EQ(stripReplyPrefix("#01OK"), "OK");
    EXPECT_EQ(stripReplyPrefix("OK"), "OK");
    // A prefix is "#" and two more characters, whatever they are. A reply cut off inside the
    // prefix gives an empty text, not an error.
    EXPECT_EQ(stripReplyPrefix("#0"), "");
    EXPECT_EQ(stripReplyPrefix(std::string("#ABCDE", 6)), "CDE");

    // As a record the reply is the first six bytes, with the NUL among them kept. As text it ends
    // at the first NUL, which leaves only "A".
    const UsbPacket in{0x41, 0x00, 0x42, 0x43, 0x44, 0x45, 0x00};
    EXPECT_EQ(UsbReplyText(in, true), std::string("A\0BCDE", 6));
    EXPECT_EQ(UsbReplyText(in, false), "A");

    const LinkPolicy serial = transferLinkPolicy(LinkKind::Serial, false);
    EXPECT_EQ(serialCommandPauseMs("SA1=X", serial), 0);
    // An ordinary program write has no pause, but this one waits a full second, so the text of the
    // program line matters as well as the command.
    EXPECT_EQ(serialCommandPauseMs("SA1=SR", serial), 1000);
    EXPECT_EQ(serialCommandPauseMs("ZSR", serial), 1200);
    EXPECT_EQ(serialCommandPauseMs("STORE", serial), 200);

    // Each call takes the bytes before the first NUL and removes them together with the NUL. The E
    // has no NUL yet, so it stays in the buffer for bytes still to come.
    QByteArray buf("AB\0CD\0E", 7);
    EXPECT_EQ(takeTcpReply(buf), QByteArray("AB"));
    EXPECT_EQ(takeTcpReply(buf), QByteArray("CD"));
    EXPECT_EQ(takeTcpReply(buf), std::nullopt);
    EXPECT_EQ(buf, QByteArray("E"));
}

namespace {

void ensureCoreApp()
{
    static int argc = 1;
    static char name[] = "progtransfer_plan_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

// Sends bytes that never end a reply until told to stop, or for at most
// ten seconds; `running` says whether it is still sending, `started` that
// its first bytes went out.
class Flood {
public:
    explicit Flood(std::function<bool(const char*, size_t)> send)
        : thread_([this, send] {
              // The chunk holds neither NUL nor CR, so it completes a reply on neither of the two
              // links.
              const std::string chunk(64, 'A');
              const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
              while (!stop_ && std::chrono::steady_clock::now() < end) {
                  // A send that fails, for example because the buffer is full, is simply tried
                  // again in the next round.
                  if (send(chunk.data(), chunk.size()))
                      started_ = true;
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
              running_ = false;
          })
    {
        // Waits until the first bytes are out, so a request made after construction meets a flood
        // already under way. The test of running_ ends the wait if the thread gives up without
        // sending anything.
        while (!started_ && running_)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~Flood()
    {
        // The flag has to be set before the join, which would otherwise last until the ten seconds
        // are over.
        stop_ = true;
        thread_.join();
    }
    bool running() const { return running_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<bool> started_{false};
    std::atomic<bool> running_{true};
    // Declared last so that the flags are initialised before the thread that uses them starts.
    std::thread thread_;
};

}  // namespace

TEST(LinkReplies, AReplyThatNeverEndsIsNoReply)
{
    ensureCoreApp();

    // TCP: bytes keep coming, no NUL, never quiet for 20 ms.
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(server, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in addr is still 0, so the system picks a free one; it is read back below for the
    // client to use.
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(server, 1), 0);
    socklen_t len = sizeof addr;
    ::getsockname(server, reinterpret_cast<sockaddr*>(&addr), &len);
    TcpLink tcp;
    // The kernel completes the connection from the listen queue, so open() can succeed on this
    // same thread before accept() is called.
    ASSERT_TRUE(tcp.open(QStringLiteral("127.0.0.1"), ntohs(addr.sin_port), 3000));
    const int peer = ::accept(server, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    const int one = 1;
    ::setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    {
        // MSG_DONTWAIT keeps the thread from blocking on a full buffer, where it would not see the
        // stop flag; MSG_NOSIGNAL turns a closed connection into an error instead of a SIGPIPE.
        // The flood ends with this scope, before peer is closed.
        Flood flood([peer](const char* b, size_t n) {
            return ::send(peer, b, n, MSG_NOSIGNAL | MSG_DONTWAIT) > 0;
        });
        // A pause of the sender (a busy machine) ends a reply the old way;
        // ask again until the flood is over.
        auto status = TcpLink::Status::Reply;
        while (status == TcpLink::Status::Reply && flood.running())
            status = tcp.request("SA0", 30).status;
        // The sender goes on for up to ten seconds, so if it is still running, the request gave up
        // on its own.
        EXPECT_TRUE(flood.running()) << "the requests waited for the sender to stop";
        EXPECT_EQ(status, TcpLink::Status::NoReply);
    }
    ::close(peer);
    ::close(server);

    // RS-485: characters keep coming, no CR.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    // Without blocking, a write to a full terminal buffer fails and the flood can still be
    // stopped.
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("ports");
    // The link to the terminal's other side serves as COM1, which matches port 1 in the settings
    // below.
    ASSERT_TRUE(QFile::link(QString::fromLatin1(::ptsname(master)), dir.filePath("ports/COM1")));
    TransferSettings s;
    s.operation = Operation::Upload;
    s.link = LinkKind::Serial;
    s.programLines = 1275;
    s.port = 1;
    s.baud = 115200;
    s.deviceAddress = "01";
    s.modelName = "KVR-KQ7-SA";
    LinkOpening opening = openSerialLink(s, dir.path().toStdString());
    ASSERT_TRUE(opening.link) << opening.error;
    {
        Flood flood([master](const char* b, size_t n) { return ::write(master, b, n) > 0; });
        const Exchange x = opening.link->exchange("SA0");
        EXPECT_TRUE(flood.running()) << "the exchange waited for the sender to stop";
        EXPECT_FALSE(x.ok);
        EXPECT_EQ(x.error, "No Reply to Command: SA0");
    }
    // The link goes first, while the master side and the folder with the port mapping still exist.
    opening.link.reset();
    ::close(master);
}
