// Control flow: the worked block examples, the block errors, programs and
// subroutines, the I statement, and a jump check over a generated corpus of
// nested blocks in which every jump must land where the block's meaning
// requires.
#include "codegen_test_support.h"

#include <gtest/gtest.h>

#include <random>
#include <span>

namespace kinovar::codegen_test {
namespace {

constexpr const char* KQ7 = "KVR-KQ7-SA";

std::string run(const std::vector<std::string>& program, const char* model = KQ7)
{
    // The 0 is the firmware argument. The expected strings list the compiled lines separated by
    // blanks, or give the error text and, after @, the source line counted from 1.
    return outcome(generate(model, 0, program));
}

TEST(CodegenFlow, WorkedBlockExamples)
{
    // Distances count from the jump's own line, with PS0 as index 0. JI at 3 goes to 5, the first
    // line of the IF body; JR5 at 4 goes to 9, past the JO of the ELSE; JO6 at 8 goes to 14, past
    // EI0.
    EXPECT_EQ(run({"PRG 0", "IF V1 > 10", "V2 = 5", "ELSE", "V2 = V3 + 1", "ENDIF", "END"}),
              "PS0 VR1 CV10 JI1$2 JR5 CV5 VR2 AM JO6 CV1 VR3 VR2 OX1 EI0 XX");
    // ELSEIF opens with its own JR, which ends the branch before it: JR9 at 8 goes to 17, past
    // EI0. The failed IF must skip that line, so JR5 at 4 goes to 9, where the second condition
    // starts.
    EXPECT_EQ(run({"PRG 0", "IF V1 = 1", "V2 = 1", "ELSEIF V1 = 2", "V2 = 2", "ENDIF", "END"}),
              "PS0 VR1 CV1 JI3$2 JR5 CV1 VR2 AM JR9 VR1 CV2 JE3$2 JR5 CV2 VR2 AM EI0 XX");
    // JR6 at 7 leaves the loop for 13, the line after JM. JM-6 at 12 goes back to 6, the JW line.
    EXPECT_EQ(run({"PRG 0", "V1 = 0", "WHILE V1 < 10", "V1 = V1 + 1", "ENDWHILE", "END"}),
              "PS0 CV0 VR1 AM VR1 CV10 JW2$2 JR6 CV1 VR1 VR1 OX1 JM-6 XX");
    // JU2$-7 at 11 goes back to 4, the RP0 line.
    EXPECT_EQ(run({"PRG 0", "V1 = 0", "REPEAT", "V1 = V1 + 1", "LOOPWHILE V1 < 10", "END"}),
              "PS0 CV0 VR1 AM RP0 CV1 VR1 VR1 OX1 VR1 CV10 JU2$-7 XX");

    const Generated g = generate(KQ7, 0, {"PRG 0", "GOSUB 3", "END", "SUB 3", "WAITX", "ENDSUB"});
    EXPECT_EQ(outcome(g), "PS0 GS3 XX SS3 WX0 SE");
    // A start is 36 plus the index of the PS or SS line plus 1: PS0 at index 0 gives 37 and SS3 at
    // index 3 gives 40.
    EXPECT_EQ(g.programStarts[0], 37);
    EXPECT_EQ(g.subroutineStarts[3], 40);
    // A program number that the source does not define keeps -1.
    EXPECT_EQ(g.programStarts[1], -1);
}

TEST(CodegenFlow, SmallBlocks)
{
    // Empty bodies give the shortest distances: JI at 3 lands on EI0 itself, and JR2 at 4 goes
    // just past it.
    EXPECT_EQ(run({"PRG 0", "IF V1 > 10", "ENDIF"}), "PS0 VR1 CV10 JI1$2 JR2 EI0");
    EXPECT_EQ(run({"PRG 0", "WHILE V1 < 3", "ENDWHILE"}), "PS0 VR1 CV3 JW2$2 JR2 JM-2");
    EXPECT_EQ(run({"PRG 0", "REPEAT", "LOOPWHILE V1 = 0"}), "PS0 RP0 VR1 CV0 JU3$-3");
    // Nested REPEAT ... LOOPWHILE counts 4 lines at its LOOPWHILE.
    EXPECT_EQ(run({"PRG 0", "REPEAT", "REPEAT", "LOOPWHILE V1 = 0", "LOOPWHILE V2 = 0"}),
              "PS0 RP0 RP0 VR1 CV0 JU3$-3 VR2 CV0 JU3$-7");
    // Conditions on controller values; all six comparisons.
    EXPECT_EQ(run({"PRG 0", "IF DI3 >= PX", "ENDIF", "IF MSTX <= 1", "ENDIF", "IF V1 != DO",
                   "ENDIF"}),
              "PS0 &24$3 &176$0 JI4$2 JR2 EI0 &145$0 CV1 JI5$2 JR2 EI0 VR1 &32$0 JI6$2 JR2 EI0");
    // Token line 0 is never examined by a backward scan.
    EXPECT_EQ(run({"WHILE V1 < 3", "V1 = 1", "ENDWHILE"}), "VR1 CV3 JW2$2 JR5 CV1 VR1 AM JM-5");
    // JU at 3 goes back to 1 here, because the REPEAT on row 0 is not counted. With PRG 0 in front
    // the same block gives -3 and reaches RP0.
    EXPECT_EQ(run({"REPEAT", "LOOPWHILE V1 = 0"}), "RP0 VR1 CV0 JU3$-2");
    // A forward scan that runs out of lines points past the last line.
    EXPECT_EQ(run({"PRG 0", "IF V1 > 1", "V1 = 2"}), "PS0 VR1 CV1 JI1$2 JR4 CV2 VR1 AM");
}

TEST(CodegenFlow, BlockErrorsReportTheBlockStatementsLine)
{
    EXPECT_EQ(run({"PRG 0", "IF V1 > 1", "V1 = 2", "END"}), "error: Missing ENDIF @2");
    EXPECT_EQ(run({"PRG 0", "IF V1 > 1", "ELSE", "SUB 1"}), "error: Missing ENDIF @3");
    EXPECT_EQ(run({"PRG 0", "IF V1 = 1", "ELSEIF V1 = 2", "ENDSUB"}), "error: Missing ENDIF @3");
    EXPECT_EQ(run({"PRG 0", "WHILE V1 > 1", "END"}), "error: Missing ENDWHILE @2");
    // ENDWHILE looks backward and is blamed on its own line, 4, not on the SUB that stopped it.
    EXPECT_EQ(run({"PRG 0", "V1 = 1", "SUB 1", "ENDWHILE"}), "error: Missing ENDWHILE @4");
    // The leading V1 = 1 occupies row 0, which backward scans do not examine. Without it the PRG,
    // END, ENDSUB or SUB would stand there and go unnoticed.
    EXPECT_EQ(run({"V1 = 1", "PRG 0", "LOOPWHILE V1 = 1"}), "error: Unexpected PRG! @3");
    EXPECT_EQ(run({"V1 = 1", "END", "LOOPWHILE V1 = 1"}), "error: Unexpected END @3");
    EXPECT_EQ(run({"V1 = 1", "ENDSUB", "LOOPWHILE V1 = 1"}), "error: Unexpected ENDSUB! @3");
    EXPECT_EQ(run({"V1 = 1", "SUB 2", "LOOPWHILE V1 = 1"}), "error: Unexpected SUB! @3");
    // The scan for a partner is not what fails here: an unknown operator or operand is reported as
    // an assignment error, although these blocks are also left open.
    EXPECT_EQ(run({"PRG 0", "IF V1 ? 3"}), "error: Assignment Error! @2");
    EXPECT_EQ(run({"PRG 0", "WHILE V1 < FOO"}), "error: Assignment Error! @2");
    EXPECT_EQ(run({"PRG 0", "IF PXA > 1"}), "error: Assignment Error! @2");
    EXPECT_EQ(run({"PRG 0", "WHILE V1 < AIU"}), "error: Assignment Error! @2");
    EXPECT_EQ(run({"PRG 0", "REPEAT", "LOOPWHILE V1 = 0", "LOOPWHILE V1 ~ 0"}),
              "error: Assignment Error! @4");
}

TEST(CodegenFlow, ProgramsSubroutinesAndWaits)
{
    const Generated g =
        generate(KQ7, 0, {"PRG 1", "GOSUB 07", "WAITY", "WAITZ", "WAITU", "END", "SUB 5",
                          "ENDSUB", "PRG 1", "END"});
    EXPECT_EQ(outcome(g), "PS1 GS7 WY0 WZ0 WU0 XX SS5 SE PS1 XX");
    EXPECT_EQ(g.subroutineStarts[5], 36 + 7);
    EXPECT_EQ(g.programStarts[1], 36 + 9);  // the later PRG 1 overwrites

    EXPECT_EQ(run({"PRG 5"}), "error: Error PRG Number! @1");
    EXPECT_EQ(run({"PRG -1"}), "error: Error PRG Number! @1");
    EXPECT_EQ(run({"PRG 0", "END", "SUB 99"}), "error: Error SUB Number! @3");
    EXPECT_EQ(run({"PRG 0", "GOSUB 32"}), "error: Error SUB Number! @2");
}

TEST(CodegenFlow, IStatement)
{
    // A variable changes the line's code, not just its value: V2 in second place gives &109$2,
    // while the literal 1 there gives &104$1. Literals are copied as written, so 007 keeps its
    // zeros.
    EXPECT_EQ(run({"I1000:V2:0:-50"}), "&103$1000 &109$2 &105$0 &106$-50 &107$15");
    EXPECT_EQ(run({"I007:1:2:3"}), "&103$007 &104$1 &105$2 &106$3 &107$15");
    EXPECT_EQ(run({"I1:2:3:4"}, "KVR-LQ7-SA"), "error: Unknown Command! @1");
    EXPECT_EQ(run({"I1:2:3:4"}, "TRB-HP5"), "error: Unknown Command! @1");
    EXPECT_EQ(run({"I1:A:3:4"}), "error: Error! @1");
    // An empty field between two colons is an error and does not count as 0.
    EXPECT_EQ(run({"I1::3:4"}), "error: Error! @1");
}

// --- The jump check over a generated corpus ------------------------------

// Statements whose compiled size is known, covering every statement kind
// that a block can contain, per model family: the 4-axis model below and
// above its firmware gate (per-axis and combined homing), the board model
// (whose lines must also fit its records), a 2-axis and a single-axis model
// (where X and T are one-line moves).
struct Simple {
    const char* text;
    // Number of compiled lines. The jump test adds these up to find where each statement starts,
    // so one wrong size would shift every later target.
    int size;
};
// On this model a move takes one line per axis plus one more: X100 Y200 takes 3 and four axes take
// 5.
const Simple kSimple[] = {
    {"V1 = 5", 3},       {"V2 = V1 + 1", 4},   {"V3 = ~V1", 4},       {"V4 = PX", 3},
    {"X100 Y200", 3},    {"X1 Y2 Z3 U4", 5},   {"ZV1", 2},            {"I1:2:3:4", 5},
    {"ARCXYP1:2:3", 4},  {"ARCXYP1:2:3:4", 5}, {"CIRXYP1:2", 3},      {"CIRXYP1:2:3", 4},
    {"HSPD = 100", 1},   {"SSPDMY = 5", 1},    {"HOMEX +", 1},        {"ZHOME X-", 1},
    {"JOGY -", 1},       {"WAITX", 1},         {"DELAY = 5", 1},      {"GOSUB 1", 1},
    {"DO3 = 1", 1},      {"PX = V2", 1},       {"STOP", 1},           {"ABORTX", 1},
    {"ECLEARY", 1},      {"SYNONX", 1},        {"LTZ = 3", 1},        {"SR1 = 2", 1},
    {"TR = 4", 1},       {"INC", 1},           {"JOYHSX = 4", 1},     {"SCVY = 2", 1},
    {"STORE", 1},        {"SLX = 10", 1},      {"TOC = 3", 1},        {"EO2 = V1", 1},
};
// Used with the same model as kSimple, but with firmware 156 instead of 0.
const Simple kSimpleGated[] = {
    {"HOMEX +", 1},        {"LHOMEZ -", 1},       {"ZOME U+", 1},          {"HLHOMEY +", 1},
    {"DN = 4", 1},         {"V1 = DN", 3},        {"DEC = 5", 1},          {"DECY = V2", 1},
    {"SYNCFGY = V1", 1},   {"SYNTIMEX = 3", 1},   {"SYNPOSZ = -5", 1},     {"SYNOFFU", 1},
    {"JOYENA = 1", 1},     {"JOYPOU = V1", 1},    {"ABS", 1},              {"DELAY = V3", 1},
    {"DO = 5", 1},         {"EX = 3", 1},         {"V1 = ~DO2", 4},        {"V2 = DI3 - PX", 4},
    {"CIRTP1:2", 3},       {"ARCTN1:2:3", 4},     {"SSPDX = V1", 1},       {"LSPDU = 2", 1},
    {"STOPZ", 1},          {"ABORT", 1},          {"V5 = LTPY", 3},        {"V6 = SLSZ", 3},
    {"V7 = PSU", 3},       {"V8 = AI3", 3},       {"V1 = SYNSTATX", 3},    {"U-5 X4", 3},
};
const Simple kSimpleBoard[] = {
    {"PWM1 = 5", 1},     {"PWM2 = V1", 1},     {"BUFON", 1},          {"BUFOFF", 1},
    {"ISTART", 1},       {"V1 = BUFA", 3},     {"V2 = PWM2", 3},      {"HOMEZ -", 1},
    {"DEC = 4", 1},      {"X1 Y2", 3},         {"ARCXYP1:2:3", 4},    {"CIRZUN1:V2", 3},
    {"V3 = V1 << 2", 4}, {"JOGU +", 1},        {"DN = V2", 1},        {"SR0 = 65535", 1},
};
const Simple kSimpleTwoAxis[] = {
    {"X5 Y6", 3},        {"YV2", 2},           {"TPE = 5", 1},        {"TPO = V1", 1},
    {"SLY = 3", 1},      {"DECX = 3", 1},      {"DEC = V1", 1},       {"HLHOMEY +", 1},
    {"LHOMEX -", 1},     {"ZOME Y-", 1},       {"HOMEY +", 1},        {"JOGY +", 1},
    {"V1 = TPI", 3},     {"SSPDMY = 5", 1},    {"JOYENA = V1", 1},    {"JOYHSY = 3", 1},
    {"DN = 3", 1},       {"ABORTY", 1},        {"V1 = EY", 3},        {"V2 = V1 | 3", 4},
};
const Simple kSimpleSingleAxis[] = {
    {"T500", 1},         {"TV3", 1},           {"X-5", 1},            {"XV2", 1},
    {"JOGX -", 1},       {"JOGX +", 1},        {"SSPDMX = 5", 1},     {"DRVIT = 5", 1},
    {"DRVMS = 3", 1},    {"RW", 1},            {"EDIO = 3", 1},       {"LT = 10", 1},
    {"JOYENA = 0", 1},   {"JOYHS = V2", 1},    {"SYNTIME = V2", 1},   {"SYNCFG = 3", 1},
    {"SYNPOS = 5", 1},   {"SYNON", 1},         {"STOP", 1},           {"ABORT", 1},
    {"V1 = RWSTAT", 3},  {"V2 = V1 * 3", 4},   {"LSPD = V1", 1},      {"SCV = V2", 1},
    {"HOMEX +", 1},      {"ZHOME X+", 1},      {"HLHOMEX -", 1},      {"SLX = 3", 1},
};

struct CorpusModel {
    const char* model;
    int32_t firmware;
    // A view, not a copy; the arrays have static storage, so they outlive the builders that read
    // them.
    std::span<const Simple> simple;
};
const CorpusModel kCorpusModels[] = {
    {"KVR-KQ7-SA", 0, kSimple},
    {"KVR-KQ7-SA", 156, kSimpleGated},
    {"KVR-KQ7-QZV-F", 0, kSimpleBoard},
    {"KVR-LQ7-SA", 0, kSimpleTwoAxis},
    {"TRB-HP5", 0, kSimpleSingleAxis},
};

// Selects which jumps the test checks. Marker stands for PRG, END, SUB and ENDSUB.
enum class Role { Simple, If, ElseIf, Else, EndIf, While, EndWhile, Repeat, LoopWhile, Marker };

struct Stmt {
    std::string text;
    Role role;
    int size;
    // Partners are indexes, because stmts_ may reallocate as it grows and would leave pointers
    // dangling. -1 means no partner was set.
    int partner = -1;   // IF/ELSEIF/ELSE: the next branch or ENDIF; WHILE: ENDWHILE; ...
    int blockEnd = -1;  // ELSEIF/ELSE: the ENDIF of the chain
};

// Builds random but properly closed programs and records, while building, which statements belong
// together. The test can then work out jump targets without repeating the generator's scans. A
// seed gives the same random sequence again, so a failing program can be rebuilt in the same build
// from its seed and statement list.
class CorpusBuilder {
public:
    CorpusBuilder(uint32_t seed, std::span<const Simple> simple) : rng_(seed), simple_(simple) {}

    std::vector<Stmt> program()
    {
        stmts_.clear();
        // PRG 0 takes row 0, so that no REPEAT or WHILE stands where a backward scan would miss
        // it.
        add("PRG 0", Role::Marker, 1);
        body(0);
        add("END", Role::Marker, 1);
        add("SUB 1", Role::Marker, 1);
        body(0);
        add("ENDSUB", Role::Marker, 1);
        return stmts_;
    }

private:
    int add(std::string text, Role role, int size)
    {
        stmts_.push_back({std::move(text), role, size});
        return static_cast<int>(stmts_.size()) - 1;
    }

    std::string condition()
    {
        // In the order of the numbers in the compiled jumps: > is 1, as in JI1, and != is 6, as in
        // JI6.
        static const char* ops[] = {">", "<", "=", ">=", "<=", "!="};
        return "V" + std::to_string(rng_() % 9 + 1) + " " + ops[rng_() % 6] + " " +
               std::to_string(rng_() % 100);
    }

    void body(int depth)
    {
        // The count can be 0, so empty bodies occur. The outer level gets up to 11 statements and
        // a nested one up to 4, which keeps programs small.
        const int count = static_cast<int>(rng_() % (depth == 0 ? 12 : 5));
        for (int i = 0; i < count; ++i) {
            const uint32_t pick = rng_() % 10;
            // Three picks in ten open a block. At depth 5 the same picks fall through to a simple
            // statement, which bounds the recursion.
            if (depth < 5 && pick == 0)
                ifBlock(depth);
            else if (depth < 5 && pick == 1)
                whileBlock(depth);
            else if (depth < 5 && pick == 2)
                repeatBlock(depth);
            else {
                const Simple& s = simple_[rng_() % simple_.size()];
                add(s.text, Role::Simple, s.size);
            }
        }
    }

    void ifBlock(int depth)
    {
        // Two operand loads, JI and JR make 4 lines. ELSEIF adds a JR in front and takes 5.
        std::vector<int> heads{add("IF " + condition(), Role::If, 4)};
        body(depth + 1);
        const int elseIfs = static_cast<int>(rng_() % 3);
        for (int k = 0; k < elseIfs; ++k) {
            heads.push_back(add("ELSEIF " + condition(), Role::ElseIf, 5));
            body(depth + 1);
        }
        if (rng_() % 2) {
            heads.push_back(add("ELSE", Role::Else, 1));
            body(depth + 1);
        }
        const int endif = add("ENDIF", Role::EndIf, 1);
        // The links can be set only now that the ENDIF index is known. For IF, ELSEIF, ELSE the
        // partners are ELSEIF, ELSE and ENDIF, while blockEnd is the ENDIF for all three.
        for (size_t h = 0; h < heads.size(); ++h) {
            Stmt& s = stmts_[static_cast<size_t>(heads[h])];
            s.partner = h + 1 < heads.size() ? heads[h + 1] : endif;
            s.blockEnd = endif;
        }
    }

    void whileBlock(int depth)
    {
        const int w = add("WHILE " + condition(), Role::While, 4);
        body(depth + 1);
        const int e = add("ENDWHILE", Role::EndWhile, 1);
        // Linked both ways, since WHILE jumps forward to leave the loop and ENDWHILE jumps back.
        stmts_[static_cast<size_t>(w)].partner = e;
        stmts_[static_cast<size_t>(e)].partner = w;
    }

    void repeatBlock(int depth)
    {
        const int r = add("REPEAT", Role::Repeat, 1);
        body(depth + 1);
        // Three lines, as there is no JR: a failed condition simply runs on into the next
        // statement.
        const int l = add("LOOPWHILE " + condition(), Role::LoopWhile, 3);
        stmts_[static_cast<size_t>(l)].partner = r;
    }

    std::mt19937 rng_;
    std::span<const Simple> simple_;
    std::vector<Stmt> stmts_;
};

// The distance of the jump line at index p (the number after its letters,
// or after "$" for the conditional jumps).
int32_t jumpDistance(const std::string& line)
{
    const size_t dollar = line.find('$');
    // In JI1$2 the 1 before the dollar is the comparison, so only the 2 is read. JR5 gives 5 and
    // JU2$-7 gives -7.
    return std::stoi(dollar == std::string::npos ? line.substr(2) : line.substr(dollar + 1));
}

TEST(CodegenFlow, EveryStatementOfTheCorpusHasItsSize)
{
    for (const CorpusModel& cm : kCorpusModels)
        for (const Simple& s : cm.simple) {
            // Each entry is compiled alone, so a wrong size is reported by name here and not as a
            // stray jump in the corpus test.
            const Generated g = generate(cm.model, cm.firmware, {s.text});
            EXPECT_TRUE(g.done) << cm.model << " " << s.text << ": " << g.message;
            EXPECT_EQ(static_cast<int>(g.lines.size()), s.size) << cm.model << " " << s.text;
        }
}

TEST(CodegenFlow, EveryJumpOfANestedCorpusLandsWhereTheBlockRequires)
{
    for (const CorpusModel& cm : kCorpusModels)
    for (uint32_t seed = 1; seed <= 150; ++seed) {
        // The messages below give only the seed; this adds the model and firmware needed to
        // rebuild the program.
        SCOPED_TRACE(std::string(cm.model) + " " + std::to_string(cm.firmware));
        const std::vector<Stmt> stmts = CorpusBuilder(seed, cm.simple).program();
        std::vector<std::string> text;
        std::vector<int> start;  // compiled index of each statement's first line
        int at = 0;
        for (const Stmt& s : stmts) {
            text.push_back(s.text);
            start.push_back(at);
            at += s.size;
        }
        const Generated g = generate(cm.model, cm.firmware, text);
        ASSERT_TRUE(g.done) << "seed " << seed << ": " << g.message << " @" << g.line;
        // Must come before the jump checks, which index g.lines by the summed sizes.
        ASSERT_EQ(static_cast<int>(g.lines.size()), at) << "seed " << seed;

        // A failed ASSERT leaves only this lambda, so the remaining statements are still checked.
        // The prefix test comes first, so that no number is read from a line that is not the
        // expected jump.
        auto expectJump = [&](int stmt, int offset, const char* prefix, int target) {
            const int p = start[static_cast<size_t>(stmt)] + offset;
            const std::string& line = g.lines[static_cast<size_t>(p)];
            ASSERT_TRUE(line.starts_with(prefix))
                << "seed " << seed << " statement " << stmt << " line " << line;
            ASSERT_EQ(p + jumpDistance(line), target)
                << "seed " << seed << " statement " << stmts[static_cast<size_t>(stmt)].text;
        };
        // The first line of the branch that follows a failed condition.
        auto branchEntry = [&](int next) {
            // The first line of ELSEIF or ELSE is the jump that ends the branch before it; landing
            // there would leave the whole chain. For ENDIF the entry is the line after EI0.
            return start[static_cast<size_t>(next)] + 1;
        };
        for (int i = 0; i < static_cast<int>(stmts.size()); ++i) {
            const Stmt& s = stmts[static_cast<size_t>(i)];
            switch (s.role) {
            case Role::If:
                expectJump(i, 2, "JI", start[static_cast<size_t>(i)] + 4);
                expectJump(i, 3, "JR", branchEntry(s.partner));
                break;
            case Role::ElseIf:
                // Reached when the branch before it has finished, so it must leave the chain and
                // skip any remaining branches.
                expectJump(i, 0, "JR", start[static_cast<size_t>(s.blockEnd)] + 1);
                expectJump(i, 3, "JE", start[static_cast<size_t>(i)] + 5);
                expectJump(i, 4, "JR", branchEntry(s.partner));
                break;
            case Role::Else:
                expectJump(i, 0, "JO", start[static_cast<size_t>(s.blockEnd)] + 1);
                break;
            case Role::While:
                expectJump(i, 3, "JR", start[static_cast<size_t>(s.partner)] + 1);
                break;
            case Role::EndWhile:
                // Offset 2 within WHILE is the JW line, after the two operand loads.
                expectJump(i, 0, "JM", start[static_cast<size_t>(s.partner)] + 2);
                break;
            case Role::LoopWhile:
                expectJump(i, 2, "JU", start[static_cast<size_t>(s.partner)]);
                break;
            default:
                break;
            }
        }
        // The same rule as in the worked examples, 36 plus index plus 1. program() adds one SUB 1
        // to each program, so the search finds it.
        EXPECT_EQ(g.subroutineStarts[1], 36 + start[static_cast<size_t>(
                                                      std::find_if(stmts.begin(), stmts.end(),
                                                                   [](const Stmt& s) {
                                                                       // The whole text must match, so a GOSUB 1 in a body
                                                                       // is not taken for the subroutine.
                                                                       return s.text == "SUB 1";
                                                                   }) -
                                                      stmts.begin())] + 1);
    }
}

}  // namespace
}  // namespace kinovar::codegen_test
