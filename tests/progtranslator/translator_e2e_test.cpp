// The real ProgTranslator, run in private application folders: result files
// compared byte for byte.
#include <gtest/gtest.h>

#include "common/engines/program/toolrunner.h"
#include "translator_tool.h"

namespace kinovar {
namespace {

using test::failedCompile;
using test::TranslatorTool;

TEST(TranslatorE2E, MissingSetupFileTouchesNothingElse)
{
    TranslatorTool tool;
    ASSERT_TRUE(tool.ready());
    // A decompile was wanted: its input and an old result lie there.
    tool.writeFile("UploadOut.txt", "CV1\r\nXX\r\n");
    tool.writeFile("DecompileOut.prg", "old\r\n");
    ASSERT_TRUE(tool.run());
    // This failure has two lines and no "Line:" part, so failedCompile(), which appends one,
    // cannot build the expected text.
    EXPECT_EQ(tool.readFile("CompileOut.txt"), "Failed Compile!\r\nCould not find configuration file\r\n");
    EXPECT_EQ(tool.readFile("DecompileOut.prg"), "old\r\n");
    // Asks for existence because readFile() returns an empty string both for a missing file and
    // for an empty one.
    EXPECT_FALSE(tool.exists("CompileOut_LineCount.txt"));
}

TEST(TranslatorE2E, MissingProgramFile)
{
    TranslatorTool tool;
    tool.writeSetup("KVR-KQ7-SA", "COMPILE", "Nowhere.prg");
    // A seeded count lets the last check tell "left alone" from "deleted" or "rewritten"; in an
    // empty folder the first two would look the same.
    tool.writeFile("CompileOut_LineCount.txt", "9\r\n");
    ASSERT_TRUE(tool.run());
    EXPECT_EQ(tool.readFile("CompileOut.txt"), "Failed Compile!\r\nCould not find .prg file!\r\n");
    EXPECT_EQ(tool.readFile("CompileOut_LineCount.txt"), "9\r\n");
}

TEST(TranslatorE2E, AnythingButCompileIsADecompile)
{
    for (const char* ope : {"compile", "COMPILE "}) {
        TranslatorTool tool;
        tool.writeSetup("KVR-KQ7-SA", ope, "Program.prg");
        tool.writeFile("Program.prg", "V1=1\r\n");
        ASSERT_TRUE(tool.run());
        EXPECT_FALSE(tool.exists("CompileOut.txt")) << ope;
        EXPECT_EQ(tool.readFile("DecompileOut.prg"), "FAILED DECOMPILE\r\nNothing to decompile!\r\n") << ope;
    }
}

TEST(TranslatorE2E, NoOperationEndsWithAFailedCompile)
{
    TranslatorTool tool;
    tool.writeFile("progtranslator_setup.txt", "MOD:KVR-KQ7-SA\r\nFIL:Program.prg\r\n");
    // The program itself is complete, with a statement and its END, so the failure can only come
    // from the absent OPE line.
    tool.writeFile("Program.prg", "V1=1\r\nEND\r\n");
    ASSERT_TRUE(tool.run());
    EXPECT_EQ(tool.readFile("CompileOut.txt"), failedCompile("General Error!", 0));
}

// The exit status says what the result file says; with no job at all (no
// setup file, no operation) it is 2.
TEST(TranslatorE2E, ExitStatusFollowsTheResult)
{
    const std::string compile = "MOD:KVR-KQ7-SA\r\nOPE:COMPILE\r\nFIL:In.txt\r\n";
    const std::string decompile = "MOD:KVR-KQ7-SA\r\nOPE:DECOMPILE\r\nFIL:In.txt\r\n";
    struct Case {
        const char* name;
        std::string setup;  // empty: no setup file
        std::string input;  // In.txt
        int status;
    };
    // The rows for status 2 carry a program that has its END, so their status comes from the
    // missing job and not from the input. The "program missing" row names None.prg, so the empty
    // In.txt written for it plays no part.
    const Case cases[] = {
        {"compiled", compile, "V1=V2+3\r\nEND\r\n", 0},
        {"compile error", compile, "V1 = 1\r\nFOO\r\nEND\r\n", 1},
        {"program missing", "MOD:KVR-KQ7-SA\r\nOPE:COMPILE\r\nFIL:None.prg\r\n", "", 1},
        {"decompiled", decompile, "CV3\r\nVR2\r\nVR1\r\nOX1\r\nXX\r\n\r\n", 0},
        {"nothing to decompile", decompile, "", 1},
        {"no setup file", "", "V1=1\r\nEND\r\n", 2},
        {"no operation", "MOD:KVR-KQ7-SA\r\nFIL:In.txt\r\n", "V1=1\r\nEND\r\n", 2},
    };
    for (const Case& c : cases) {
        // Adds the row's name to the failure messages of this pass, which otherwise would show
        // only values shared by several rows.
        SCOPED_TRACE(c.name);
        TranslatorTool tool;
        if (!c.setup.empty())
            tool.writeFile("progtranslator_setup.txt", c.setup);
        tool.writeFile("In.txt", c.input);
        ASSERT_TRUE(tool.run());
        EXPECT_EQ(tool.exitCode(), c.status);
        const bool decompiled = c.setup == decompile;
        const std::string result = tool.readFile(decompiled ? "DecompileOut.prg" : "CompileOut.txt");
        // A missing result file also reads as empty, so this stops the test before
        // judgeResultText() is asked about a text that is not there.
        ASSERT_FALSE(result.empty());
        // Statuses 1 and 2 must both go with a failure text; only 0 may go with a success.
        EXPECT_EQ(judgeResultText(result).success, c.status == 0) << result;
    }
}

TEST(TranslatorE2E, CompilesTextAndImageForms)
{
    // The comment and the blank line yield no compiled lines. V1=V2+3 gives CV3, VR2, VR1 and OX1,
    // and END gives XX, so five lines are compiled.
    const std::string program = "' add\r\nV1=V2+3\r\n\r\nEND\r\n";
    {
        TranslatorTool tool;
        // Any fourth character stands for the colon.
        tool.writeFile("progtranslator_setup.txt", "MOD=KVR-KQ7-SA\r\nOPE:COMPILE\r\nFIL:Program.prg\r\n");
        tool.writeFile("Program.prg", program);
        ASSERT_TRUE(tool.run());
        EXPECT_EQ(tool.readFile("CompileOut.txt"), "CV3\r\nVR2\r\nVR1\r\nOX1\r\nXX\r\n\r\n");
        // The text form closes with an empty line that is counted too: 5 + 1 = 6.
        EXPECT_EQ(tool.readFile("CompileOut_LineCount.txt"), "6\r\n");
    }
    for (const char* model : {"KVR-KQ7-QZV-F", "KVR-KQ7-QZV"}) {
        TranslatorTool tool;
        const std::string image = tool.compile(model, program);
        // A unit is six bytes plus CR LF. There are 36 table records, five compiled lines and one
        // end record: 42 units, 336 bytes. This has to be an ASSERT, because substr() below throws
        // when the image is shorter than its start position.
        ASSERT_EQ(image.size(), (36u + 5 + 1) * 8) << model;
        // The length 6 is needed: built from the bare literal, the string would end at the first
        // zero byte, after three characters.
        EXPECT_EQ(image.substr(36 * 8, 6), std::string("CV\x03\0\0\0", 6)) << model;
        EXPECT_EQ(image.substr(41 * 8), "$$$$$$\r\n") << model;
        // The count leaves out the end record: 42 units give 41.
        EXPECT_EQ(tool.readFile("CompileOut_LineCount.txt"), "41\r\n") << model;
    }
}

// A program of ten compiled lines in both result forms, byte for byte: the
// text form has eleven lines; the image is 47 units (36 table records, ten
// records, the end record), its count 46. CV2573 holds the bytes 13 and 10,
// CV-5 a negative argument; the tables point past the PS and SS lines.
TEST(TranslatorE2E, TenLineProgramInBothForms)
{
    // PRG 0 becomes PS0, each assignment a CV, VR and AM line, END becomes XX, and SUB 3 with
    // ENDSUB becomes SS3 and SE: 1 + 3 + 3 + 1 + 2 = 10 lines.
    const std::string program = "' image test\r\nPRG 0\r\nV1 = 2573\r\nV2 = -5\r\nEND\r\n\r\nSUB 3\r\nENDSUB\r\n";
    {
        TranslatorTool tool;
        EXPECT_EQ(tool.compile("KVR-KQ7-SA", program),
                  "PS0\r\nCV2573\r\nVR1\r\nAM\r\nCV-5\r\nVR2\r\nAM\r\nXX\r\nSS3\r\nSE\r\n\r\n");
        EXPECT_EQ(tool.readFile("CompileOut_LineCount.txt"), "11\r\n");
    }
    // Builds one 8-byte unit from six byte values. They are passed as int because 251 or 255 in a
    // list of char would be a narrowing error where char is signed; push_back also keeps zero
    // bytes. The number of values is not checked here, so each call must give six.
    auto unit = [](std::initializer_list<int> bytes) {
        std::string u;
        for (int b : bytes)
            u.push_back(static_cast<char>(b));
        return u + "\r\n";
    };
    std::string image;
    // Units count from 0. The tables fill 0 to 35, PS0 is unit 36, and the entry for program 0
    // holds 37, the unit after it. A program that is not there has 255 in its three value bytes.
    for (int p = 0; p < 4; ++p)
        image += p == 0 ? unit({'^', 'P', 0, 37, 0, 0}) : unit({'^', 'P', p, 255, 255, 255});
    // SS3 is the ninth compiled line, unit 36 + 8 = 44, so entry 3 holds 45, where SE stands.
    for (int s = 0; s < 32; ++s)
        image += s == 3 ? unit({'^', 'S', 3, 45, 0, 0}) : unit({'^', 'S', s, 255, 255, 255});
    // Arguments are four bytes, lowest first: 2573 = 10 * 256 + 13 gives 13, 10, 0, 0, and -5 in
    // two's complement gives 251, 255, 255, 255.
    image += unit({'P', 'S', 0, 0, 0, 0}) + unit({'C', 'V', 13, 10, 0, 0}) + unit({'V', 'R', 1, 0, 0, 0}) +
             unit({'A', 'M', 0, 0, 0, 0}) + unit({'C', 'V', 251, 255, 255, 255}) + unit({'V', 'R', 2, 0, 0, 0}) +
             unit({'A', 'M', 0, 0, 0, 0}) + unit({'X', 'X', 0, 0, 0, 0}) + unit({'S', 'S', 3, 0, 0, 0}) +
             unit({'S', 'E', 0, 0, 0, 0}) + unit({'$', '$', '$', '$', '$', '$'});
    // Checks the hand-built expectation itself, 47 units of 8 bytes, so that a slip in the lists
    // above is not taken for a fault of the program.
    ASSERT_EQ(image.size(), 376u);
    for (const char* model : {"KVR-KQ7-QZV-S", "KVR-KQ7-QZV"}) {
        TranslatorTool tool;
        EXPECT_EQ(tool.compile(model, program), image) << model;
        EXPECT_EQ(tool.readFile("CompileOut_LineCount.txt"), "46\r\n") << model;
    }
}

struct FailureCase {
    // Becomes part of the test's name, so it must be unique within the suite and use only
    // characters that GoogleTest accepts there.
    const char* name;
    const char* model;
    std::string program;
    std::string message;
    // The source line counted from 1, or 0 where the failure is not tied to a line.
    int line;
};

// GoogleTest prints parameters through this operator; without it a failure would show the raw
// bytes of the struct.
std::ostream& operator<<(std::ostream& os, const FailureCase& c) { return os << c.name; }

class CompileFailures : public ::testing::TestWithParam<FailureCase> {};

// Line numbers count every physical line of the file.
TEST_P(CompileFailures, ReportMessageAndSourceLine)
{
    const FailureCase& c = GetParam();
    TranslatorTool tool;
    // Seeds an old count, since a failed compile must neither remove nor replace it.
    tool.writeFile("CompileOut_LineCount.txt", "old\r\n");
    EXPECT_EQ(tool.compile(c.model, c.program), failedCompile(c.message, c.line));
    EXPECT_EQ(tool.readFile("CompileOut_LineCount.txt"), "old\r\n");
}

const std::string kHead = "' test program\r\n\r\n;\r\n";  // three lines before the statement

INSTANTIATE_TEST_SUITE_P(
    Checks, CompileFailures,
    ::testing::Values(
        FailureCase{"BitError", "KVR-KQ7-SA", kHead + "DO9 = 1\r\nEND\r\n", "Error:Bit Error!", 4},
        FailureCase{"TokenCount", "KVR-KQ7-SA", kHead + "DO = 1 2\r\nEND\r\n", "Error:Token Error!", 4},
        FailureCase{"VarRange", "TRB-HZ2", kHead + "V0 = 5\r\nEND\r\n", "Var Range Error!", 4},
        FailureCase{"VarRangeNoRange", "TRB-ETH-E", kHead + "V1 = 5\r\nEND\r\n", "Var Range Error!", 4},
        FailureCase{"Condition", "KVR-KQ7-SA", kHead + "IF V1\r\nEND\r\n", "Error!", 4},
        FailureCase{"NumberOnly", "KVR-KQ7-SA", kHead + "TR = V4\r\nEND\r\n", "Error not number!", 4},
        FailureCase{"Homing", "KVR-KQ7-SA", kHead + "HOMEX\r\nEND\r\n", "Token Error!", 4},
        FailureCase{"Gosub", "KVR-KQ7-SA", kHead + "GOSUB A\r\nEND\r\n", "Error SUB Number!", 4},
        FailureCase{"Colons", "KVR-KQ7-SA", kHead + "I1:2\r\nEND\r\n", "Error with :", 4},
        FailureCase{"Unknown", "KVR-KQ7-SA", kHead + "V1 = 1\r\nFOO\r\nEND\r\n", "Unknown Error!", 5},
        FailureCase{"MissingEnd", "KVR-KQ7-SA", kHead + "V1 = 1\r\n", "Missing END!", 0},
        FailureCase{"ExtraSub", "KVR-KQ7-SA", "END\r\n' a\r\nSUB 1\r\nSUB 2\r\nENDSUB\r\n", "Extra SUB!", 4},
        FailureCase{"ExtraEndsub", "KVR-KQ7-SA", "END\r\n\r\nENDSUB\r\n", "Extra ENDSUB!", 3},
        FailureCase{"DuplicateSub", "KVR-KQ7-SA", "END\r\nSUB 3\r\nENDSUB\r\n\r\nSUB 03\r\nENDSUB\r\n",
                    "Duplicate SUB!", 5},
        FailureCase{"DuplicatePrg", "KVR-KQ7-SA", "PRG 0\r\nEND\r\n' again\r\nPRG 0\r\nEND\r\n", "Duplicate PRG!", 4},
        FailureCase{"SixTokens", "KVR-KQ7-SA", kHead + "V5 = V6 + V7 + V8\r\nEND\r\n", "Token Error!", 4},
        FailureCase{"AnalogChannelNotADigit", "KVR-KQ7-SA", kHead + "V1 = 1\r\nIF AIX > 1\r\nENDIF\r\nEND\r\n",
                    "Assignment Error!", 5},
        FailureCase{"EmptyFile", "KVR-KQ7-SA", "", "Nothing to compile!", 0},
        FailureCase{"OnlyComments", "KVR-KQ7-SA", "' a\r\n\r\n", "Missing END!", 0},
        FailureCase{"LongAxisLine", "KVR-KQ7-SA", "X" + std::string(100000, '1') + "\r\nEND\r\n", "General Error!",
                    0},
        FailureCase{"UnknownModel", "KVR-XYZ", kHead + "DO1 = 1\r\nEND\r\n", "Unknown Command!", 4}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// Inputs that must end in a clean result (a compile or a failure text),
// never a crash or a hang.
struct HostileCase {
    const char* name;
    std::string program;
    // Chooses which set of checks the case gets: a result with a line count, or a failure text
    // without one.
    bool compiles;
};

std::ostream& operator<<(std::ostream& os, const HostileCase& c) { return os << c.name; }

class HostileInput : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileInput, EndsCleanly)
{
    const HostileCase& c = GetParam();
    TranslatorTool tool;
    const std::string out = tool.compile("KVR-KQ7-SA", c.program);
    // compile() returns this text when the program could not start, ran out of time or crashed. It
    // does not begin with "Failed Compile!", so the first check for a compiling case would accept
    // it.
    ASSERT_NE(out, "<tool did not end normally>");
    if (c.compiles) {
        // rfind() with position 0 can only match at the very start, which makes it a prefix test
        // that does not search the whole output.
        EXPECT_NE(out.rfind("Failed Compile!", 0), 0u) << out;
        EXPECT_TRUE(tool.exists("CompileOut_LineCount.txt"));
    } else {
        ASSERT_EQ(out.rfind("Failed Compile!\r\n", 0), 0u) << out;
        // Three lines: the marker, a reason and the line.
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 3) << out;
        // The reason and the line number are left open here; only the shape of the failure text is
        // fixed.
        EXPECT_NE(out.find("\r\nLine: "), std::string::npos) << out;
        EXPECT_FALSE(tool.exists("CompileOut_LineCount.txt"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Robustness, HostileInput,
    ::testing::Values(HostileCase{"NumberBeyond32Bits", "V1 = 99999999999\r\nEND\r\n", false},
                      HostileCase{"SubOfNumberBeyond32Bits", "END\r\nSUB 99999999999\r\nENDSUB\r\n", false},
                      HostileCase{"Prg5", "PRG 5\r\nV1 = 1\r\nEND\r\n", false},
                      HostileCase{"Sub99", "END\r\nSUB 99\r\nV1 = 1\r\nENDSUB\r\n", false},
                      HostileCase{"SixTokens", "V1 = V2 + V3 + V4 + V5\r\nEND\r\n", false},
                      HostileCase{"LongNumberLine", "V1 = " + std::string(100000, '7') + "\r\nEND\r\n", false},
                      HostileCase{"LongComment", "' " + std::string(100000, 'x') + "\r\nV1 = 1\r\nEND\r\n", true},
                      HostileCase{"NulAndHighBytes", std::string("V1 = 1\0\r\n\xE9\xFF\x80\r\nEND\r\n", 16), false},
                      HostileCase{"BareLF", "V1=1\nV2=V1+1\nEND\n", true},
                      HostileCase{"BareCR", "V1=1\rV2=V1+1\rEND\r", true},
                      HostileCase{"NoLineEndAtAll", "END", true}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kinovar
