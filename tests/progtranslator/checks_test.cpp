/*
 * Runs short programs through the cleaner, tokeniser and checker and compares the outcome with
 * tables of expected messages and source lines. check() is the shared path: it fills a fresh
 * ProgramData, calls a later stage only when the one before has set its done flag to 1, and
 * returns what the run left behind. One table puts single statements into a fixed frame on a
 * chosen model; the other holds whole programs, where END, SUB and PRG rows matter together. The
 * last test calls the command and variable-range predicates directly, without the stages.
 */
#include <gtest/gtest.h>

#include "progtranslator/language/stages.h"

namespace kinovar {
namespace {

struct Checked {
    bool done = false;
    std::string message;
    int32_t line = 0;
};

// When an earlier stage stops, the checker is not called, so done is false and the message and
// line are those of the stage that stopped. A false result alone does not tell which stage that
// was.
Checked check(const std::string& program, const std::string& model = "KVR-KQ7-SA")
{
    ProgramData d;
    d.ModelName = model;
    d.OrgProgram = program;
    StageHost host;
    cleanProgram(d, host);
    if (d.CleanDone == 1)
        tokeniseProgram(d, host);
    if (d.TokenDone == 1)
        checkProgram(d, host);
    return {d.CheckDone == 1, d.compileMsg, d.compileLineNumber};
}

struct StatementCase {
    const char* statement;
    const char* message;  // "OK" when the statement passes
    // Null selects KVR-KQ7-SA, both for the run and for the failure text.
    const char* model;
};

// Each statement stands on source line 3, after a comment and a blank line.
TEST(Checks, Statements)
{
    // Several rows work as pairs that differ in one detail: V0 = 5 passes on the default model but
    // not on TRB-HZ2, and HSPD = V4 passes while TR = V4 does not. Changing one half loses the
    // contrast.
    const StatementCase cases[] = {
        {"DO3 = 1", "OK", nullptr},
        {"EO2 = V5", "OK", nullptr},
        {"DO = 255", "OK", nullptr},
        {"DO9 = 1", "Error:Bit Error!", nullptr},
        {"DO = 1 2", "Error:Token Error!", nullptr},
        {"DOX1 = 1", "Error!", nullptr},
        {"DO1 = ABC", "Error not number or Var!", nullptr},
        {"DO1 : 1", "Error =!", nullptr},
        {"PWM1 = 50", "OK", nullptr},
        {"PWM3 = 50", "Error:Bit Error!", nullptr},
        {"PX = V2", "OK", nullptr},
        {"PX = V2", "OK", "QDL-W-SA"},
        {"EY = V200", "Var Range Error!", nullptr},
        {"PX 5", "Error Token!", nullptr},
        {"V0 = 5", "Var Range Error!", "TRB-HZ2"},
        {"V0 = 5", "OK", nullptr},
        {"V1 = 5", "Var Range Error!", "TRB-ETH-E"},
        {"V1 = 5", "Var Range Error!", "KVR-KQ7-QZV-T"},
        {"V99 = 5", "OK", "KVR-KQ7-QZV"},
        {"IF V1 > 3", "OK", nullptr},
        {"IF V1", "Error!", nullptr},
        {"HSPD = 1000", "OK", nullptr},
        {"HSPD = V4", "OK", nullptr},
        {"HSPD 1000", "Missing =", nullptr},
        {"DELAY = V1", "OK", nullptr},
        {"DN = 3", "OK", nullptr},
        {"STOP = 5", "OK", nullptr},
        {"STOP", "OK", nullptr},
        {"TR = V4", "Error not number!", nullptr},
        {"TR = 4", "OK", nullptr},
        {"KPAR1 = 5", "OK", nullptr},
        {"SR0 = 5", "OK", nullptr},
        {"ECLEARX", "OK", nullptr},
        {"INC", "OK", nullptr},
        {"ISTART", "OK", nullptr},
        {"SYNONX", "OK", nullptr},
        {"WAITX 1", "Token Error!", nullptr},
        {"HOMEX+", "OK", nullptr},
        {"HOMEX", "Token Error!", nullptr},
        {"ZHOME X+", "OK", nullptr},
        {"ZHOME XQ", "Error!", nullptr},
        {"JOGY-", "OK", nullptr},
        {"JOGY X", "Error!", nullptr},
        {"ARCXYN V12:34:90", "OK", nullptr},
        {"ARCXYN V200:34:90", "Var Range Error!", nullptr},
        {"ARCXYN 1:2", "Token Error!", nullptr},
        {"ARCXYN 1:2:A", "Token Error!", nullptr},
        {"ARCXYN 1:2:3:4", "OK", nullptr},
        {"ARCN 1:2:3", "OK", nullptr},
        {"ARC:XYN 1:2:3", "Token Error!", nullptr},
        {"CIRZUN 5:5", "OK", nullptr},
        {"CIRZUN 5", "Token Error!", nullptr},
        {"X1000 Y-500 Z0 UV7", "OK", nullptr},
        {"X1000 YV200", "Var Range Error!", nullptr},
        {"XA", "Error!", nullptr},
        {"T100", "OK", nullptr},
        {"GOSUB 3", "OK", nullptr},
        {"GOSUB", "Error GOSUB!", nullptr},
        {"GOSUB A", "Error SUB Number!", nullptr},
        {"PRG", "Error PRG!", nullptr},
        {"PRG X", "Error PRG Number!", nullptr},
        {"ENDWHILE 1", "Error!", nullptr},
        {"V1 = V2 + V3", "OK", nullptr},
        {"V1 = V2 +", "Error!", nullptr},
        {"V1 5", "= Error!", nullptr},
        {"I1:2:3:4", "OK", nullptr},
        {"I1:2:3", "Error with :", nullptr},
        {"FOO", "Unknown Error!", nullptr},
        {"\t  X100", "Unknown Error!", nullptr},
        {"V40000 = 1", "General Error!", nullptr},
    };
    for (const auto& c : cases) {
        // END keeps a good statement from failing with Missing END!. The two lines in front make
        // the statement the first cleaned row but the third source line, so a check that reported
        // row numbers would show up.
        const std::string program = std::string("' header\r\n\r\n") + c.statement + "\r\nEND\r\n";
        const Checked r = check(program, c.model ? c.model : "KVR-KQ7-SA");
        const std::string what = std::string(c.statement) + " on " + (c.model ? c.model : "KVR-KQ7-SA");
        if (std::string(c.message) == "OK") {
            EXPECT_TRUE(r.done) << what << ": " << r.message;
        } else {
            EXPECT_FALSE(r.done) << what;
            EXPECT_EQ(r.message, c.message) << what;
            EXPECT_EQ(r.line, std::string(c.message) == "General Error!" ? 0 : 3) << what;
        }
    }
}

struct ProgramCase {
    const char* program;
    // Null when the program must pass; line is then not compared.
    const char* message;
    int32_t line;
};

TEST(Checks, WholeProgram)
{
    const ProgramCase cases[] = {
        {"V1 = 1\r\n", "Missing END!", 0},
        {"' only comments\r\n", "Missing END!", 0},
        {"V1 = 1\r\nEND\r\nSUB 1\r\nSUB 2\r\nENDSUB\r\n", "Extra SUB!", 4},
        {"END\r\nENDSUB\r\n", "Extra ENDSUB!", 2},
        {"ENDSUB\r\nEND\r\n", nullptr, 0},
        {"END\r\nSUB 1\r\nENDSUB\r\n\r\nSUB 3\r\nENDSUB\r\nSUB 3\r\nENDSUB\r\n", "Duplicate SUB!", 7},
        {"END\r\nSUB 3\r\nENDSUB\r\nSUB 03\r\nENDSUB\r\n", "Duplicate SUB!", 4},
        {"PRG 0\r\nEND\r\nPRG 0\r\nEND\r\n", "Duplicate PRG!", 3},
        // The earliest row with a later duplicate decides, and its nearest one.
        {"PRG 1\r\nEND\r\nSUB 2\r\nENDSUB\r\nPRG 1\r\nSUB 2\r\nENDSUB\r\nPRG 1\r\n", "Duplicate PRG!", 5},
        {"END\r\nSUB 3A\r\nENDSUB\r\n", "General Error!", 0},
        {"PRG 0\r\nEND\r\nPRG 1\r\nEND\r\nSUB 1\r\nENDSUB\r\n", nullptr, 0},
    };
    for (const auto& c : cases) {
        const Checked r = check(c.program);
        if (!c.message) {
            EXPECT_TRUE(r.done) << c.program << ": " << r.message;
            continue;
        }
        EXPECT_FALSE(r.done) << c.program;
        EXPECT_EQ(r.message, c.message) << c.program;
        EXPECT_EQ(r.line, c.line) << c.program;
    }
}

TEST(Checks, CommandClasses)
{
    EXPECT_TRUE(isNoArgCommand("SYNOFFY"));
    EXPECT_FALSE(isNoArgCommand("WAIT"));
    EXPECT_TRUE(isNumberParamCommand("SR0"));
    EXPECT_FALSE(isNumberParamCommand("SR"));
    // STOP counts as a value command with 3 but not with 1, in step with STOP = 5 having three
    // tokens and a bare STOP one.
    EXPECT_TRUE(isValueParamCommand("STOP", 3));
    EXPECT_FALSE(isValueParamCommand("STOP", 1));
    EXPECT_TRUE(isValueParamCommand("JOYHSX", 3));
    // 50 and 51 pin the upper limit for this model from both sides; the statement table pins the
    // lower end with V0.
    EXPECT_TRUE(isVarInRange("TRB-HZ2", 50));
    EXPECT_FALSE(isVarInRange("TRB-HZ2", 51));
    EXPECT_TRUE(isVarInRange("QDL-W-SA", 49));
    EXPECT_FALSE(isVarInRange("KVR-LQ7-SA", 64));
    // An empty model name has no valid variables to offer, not even V1.
    EXPECT_FALSE(isVarInRange("", 1));
}

}  // namespace
}  // namespace kinovar
