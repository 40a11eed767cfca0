// The statement rules of the generator as tables: each case is a model, a
// firmware, token lines ("|" between statements) and the compiled lines,
// or the error with its source line (statement k is line k).
#include "codegen_test_support.h"

#include <gtest/gtest.h>

namespace kinovar::codegen_test {
namespace {

// The expected text is the compiled lines joined by single spaces, or "error: message @line". An
// empty string means success without output.
struct Case {
    const char* model;
    int32_t firmware;
    const char* program;
    const char* expected;
};

// Element k becomes source line k, counted from 1. Text without a bar gives one statement, and a
// bar at the end would add an empty one. On the last piece the length passed to substr is far too
// large, which substr cuts to what is left.
std::vector<std::string> statements(const char* program)
{
    std::vector<std::string> out;
    std::string s(program);
    size_t start = 0;
    while (true) {
        const size_t bar = s.find('|', start);
        out.push_back(s.substr(start, bar - start));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    return out;
}

// EXPECT_EQ lets the rest of a table run after a mismatch, and the message carries the model,
// firmware and program needed to find the row.
void runCases(const std::vector<Case>& cases)
{
    for (const Case& c : cases)
        EXPECT_EQ(outcome(generate(c.model, c.firmware, statements(c.program))), c.expected)
            << c.model << " " << c.firmware << ": " << c.program;
}

constexpr const char* KQ7 = "KVR-KQ7-SA";
constexpr const char* KN7 = "KVR-KN7-SA";
constexpr const char* LQ7 = "KVR-LQ7-SA";
constexpr const char* LF3 = "KVR-LF3-SA";
constexpr const char* KW9 = "KVR-KW9-SA";
constexpr const char* HP5 = "TRB-HP5";
constexpr const char* HP6 = "TRB-HP6-CNV";
constexpr const char* HZ3 = "TRB-HZ3";
constexpr const char* HZ2 = "TRB-HZ2";
constexpr const char* QZVF = "KVR-KQ7-QZV-F";

// A copy emits source, target, AM. An operation emits the right operand, the left operand, the
// target and an OX line with the operator: V1 = V2 + 5 gives CV5 VR2 VR1 OX1. The unary ~ puts CV0
// in the place of the right operand, so it has the same four lines. These counts must stay equal
// to those predictedSize gives, 3 and 4, or the jump distances go wrong.
TEST(CodegenStatements, AssignmentsAndOperations)
{
    runCases({
        {KQ7, 0, "V7 = V0", "VR0 VR7 AM"},
        {KQ7, 0, "V1 = 5", "CV5 VR1 AM"},
        {KQ7, 0, "V1 = -5", "CV-5 VR1 AM"},
        {KQ7, 0, "V1 = 007", "CV7 VR1 AM"},
        {KQ7, 0, "V1 = V2 + 5", "CV5 VR2 VR1 OX1"},
        {KQ7, 0, "V1 = V2 + V3", "VR3 VR2 VR1 OX1"},
        {KQ7, 0, "V1 = V2 >> 2", "CV2 VR2 VR1 OX6"},
        {KQ7, 0, "V1 = PX & DI3", "&24$3 &176$0 VR1 OX8"},
        {KQ7, 0, "V3 = ~V4", "CV0 VR4 VR3 OX10"},
        {KQ7, 0, "V3 = ~PX", "CV0 &176$0 VR3 OX10"},
        {KQ7, 0, "V2 = DO3", "&33$3 VR2 AM"},
        {KQ7, 0, "V2 = MSTY", "&146$0 VR2 AM"},
        {KQ7, 156, "V2 = DN", "&205$0 VR2 AM"},
        {KQ7, 0, "V1 = V2 ^ 3", "error: Unknown Operation! @1"},
        {KQ7, 0, "V1 = XYZ", "error: Assignment Error! @1"},
        {KQ7, 0, "V1 = V2 + XYZ", "error: Operation Argument Error! @1"},
        // Four tokens: the rule takes the line and emits nothing.
        {KQ7, 0, "V1 = V2 V3", ""},
        // Recognised operands without a conversion never give an empty line.
        {KQ7, 0, "V1 = PXA", "error: Assignment Error! @1"},
        {KQ7, 0, "V1 = AI", "error: Assignment Error! @1"},
        {KQ7, 0, "V1 = V2 + BUFAX", "error: Operation Argument Error! @1"},
        // An analog channel must be a digit: the argument is that character.
        {KQ7, 0, "V1 = AI3", "&238$3 VR1 AM"},
        {KQ7, 0, "V1 = AIX", "error: Assignment Error! @1"},
        {KQ7, 0, "V1 = ~AI-", "error: Assignment Error! @1"},
        {KQ7, 0, "V1 = AIZ + 1", "error: Operation Argument Error! @1"},
        {KQ7, 0, "V1 = 12AB", "error: Assignment Error! @1"},
        {KQ7, 0, "V1 = 99999999999", "error: Assignment Error! @1"},
        // Variables and constants need no opcode: an unknown model compiles them.
        {"FOO", 0, "V1 = V2 * -3", "CV-3 VR2 VR1 OX3"},
        {"FOO", 0, "V1 = 1|PX = 5", "error: Unknown Command! @2"},
    });
}

// Writes to a numbered channel or an axis often pack two numbers as value * 256 + index, with X,
// Y, Z, U as 0 to 3. DO3 = 1 gives 256 + 3 = 259, and SYNPOSY = -2 gives -512 + 1 = -511. A
// variable goes in as its number under another opcode in many rows: DO3 = V2 is 2 * 256 + 3 = 515
// with &51 in place of &42. For JOYENA on HP5 the value itself picks the opcode, &214 for 0 and
// &213 for 1.
TEST(CodegenStatements, RegisterAndDeviceWrites)
{
    runCases({
        {KQ7, 0, "PX = 007", "&177$7"},
        {KQ7, 0, "PX = V5", "&178$5"},
        {KQ7, 0, "EU = -3", "&81$-3"},
        {KQ7, 0, "SR0 = 5", "&58$1280"},
        {KQ7, 0, "DO3 = 1", "&42$259"},
        {KQ7, 0, "DO3 = V2", "&51$515"},
        {KQ7, 0, "DO = 255", "&41$255"},
        {KQ7, 0, "EO = 1", "&60$1"},
        {KQ7, 0, "EO2 = V1", "&64$258"},
        {"KVR-KQ7-QZV-T", 0, "PWM2 = 50", "&21$12802"},
        {HZ3, 0, "EDIO = 3", "&14$3"},
        {KQ7, 156, "DN = 4", "&206$4"},
        {KQ7, 0, "LTY = 10", "&91$2561"},
        {HP5, 0, "LT = 10", "&140$10"},
        {KQ7, 0, "SYNONY", "&134$1"},
        {KQ7, 0, "SYNOFF", "&136$0"},
        {KQ7, 0, "SYNCFGX = V0", "&250$0"},
        {KQ7, 0, "SYNCFGZ = 3", "&249$770"},
        {KQ7, 0, "SYNPOSY = -2", "&252$-511"},
        {HP5, 0, "SYNTIME = V2", "&252$2"},
        {HP5, 0, "DRVIT = 5", "&6$5"},
        {"QDL-W-SA", 0, "DRVIC = V2", "&89$2"},
        {KQ7, 0, "JOYENA = V2", "&5$2"},
        {HP5, 0, "JOYENA = 0", "&214$0"},
        {HP5, 0, "JOYENA = 1", "&213$1"},
        {HP5, 0, "JOYENA = V3", "&213$3"},
        {KQ7, 0, "JOYHSY = 100", "&6$25601"},
        {KQ7, 0, "JOYHSY = V2", "&7$513"},
        {HP5, 0, "JOYHSY = 100", "&215$100"},
        {HP5, 0, "JOYHS = V2", "&216$2"},
        {"QDL-R-SA-17/23", 0, "SCV = 12", "&5$12"},
        {KQ7, 0, "SCVZ = 12", "&166$3074"},
        {KQ7, 0, "DELAY = 500", "DD500"},
        {KQ7, 0, "DELAY = V2", "DV2"},
        {KQ7, 0, "TR = 3", "TR3"},
        {KQ7, 0, "ECLEARZ", "&15$2"},
        {KQ7, 0, "STORE", "&255$0"},
        {KW9, 0, "STORE", "&250$0"},
    });
}

TEST(CodegenStatements, StatementsThatWouldEmitNoLineAreRefused)
{
    // Every jump over such a statement would count lines it never emits.
    runCases({
        {KQ7, 0, "V1 = 1|LT = 10", "error: Error! @2"},
        {KQ7, 0, "SR4 = 5", "error: Error! @1"},
        {KQ7, 0, "SR0 = V5", "error: Error! @1"},
        {KQ7, 0, "PWM3 = 1", "error: Error! @1"},
        {LQ7, 0, "SYNCFGX = V0", "error: Error! @1"},
        {KQ7, 0, "JOYHSQ = 1", "error: Error! @1"},
        {KQ7, 0, "HSPD = PX", "error: Error! @1"},
        {KQ7, 0, "HLHOMEX X+", "error: Error! @1"},
        {KQ7, 0, "ZHOME +", "error: Error! @1"},
        {KQ7, 0, "DRVMS = V1", "error: Error! @1"},
        {KQ7, 0, "DO9 = 1", "error: Error! @1"},
        {KQ7, 0, "PX = ABC", "error: Error! @1"},
    });
}

// The limit depends on the register. SR0 takes 16 unsigned bits: 65535 * 256 = 16776960 fits in 24
// bits and 65536 does not. JOYHSX may be negative, and is bounded by the packed result: 8388608 *
// 256 is 2147483648, one more than a signed 32-bit number holds. Text that begins like a number
// but is not a whole one, such as 12AB or 1.5, gets its own message.
TEST(CodegenStatements, PackedValuesTheControllerCannotCarryAreRefused)
{
    runCases({
        {KQ7, 0, "SR0 = 65535", "&58$16776960"},
        {KQ7, 0, "SR0 = 65536", "error: Value out of range! @1"},
        {KQ7, 0, "DO3 = -1", "error: Value out of range! @1"},
        {KQ7, 0, "SSPDMX = -5", "error: Value out of range! @1"},
        {KQ7, 0, "JOYHSX = -5", "&6$-1280"},
        {KQ7, 0, "JOYHSX = 8388608", "error: Value out of range! @1"},
        {KQ7, 0, "PX = 99999999999", "error: Value out of range! @1"},
        {KQ7, 0, "PX = 12AB", "error: Error not number! @1"},
        {HP5, 0, "LT = 1.5", "error: Error not number! @1"},
    });
}

// The combined value is mode * 65536 + direction * 256 + axis, with plus as 1 and minus as 0. The
// modes are HOME 0, LHOME 1, ZHOME 2, ZOME 3 and HLHOME 4, so HLHOMEU + is 4 * 65536 + 256 + 3 =
// 262403. In the per-axis encoding the opcode alone tells mode, axis and direction, and the value
// is 0.
TEST(CodegenStatements, Homing)
{
    runCases({
        // Combined encoding: KQ7 from firmware 156, KN7 from 218.
        {KQ7, 156, "HOMEX +", "&241$256"},
        {KQ7, 156, "LHOMEY -", "&241$65537"},
        {KQ7, 156, "ZOME X+", "&241$196864"},
        {KQ7, 156, "HLHOMEU +", "&241$262403"},
        {KQ7, 156, "ZHOME Y-", "&241$131073"},
        {KN7, 218, "HOMEX +", "&120$256"},
        // Per-axis encoding.
        {KQ7, 0, "HOMEX +", "&95$0"},
        {KQ7, 0, "HOMEX -", "&99$0"},
        {KQ7, 0, "HOMEX X+", "&99$0"},
        {KQ7, 0, "ZHOME U-", "&211$0"},
        {KN7, 217, "ZOME Y+", "&197$0"},
        {KW9, 0, "HLHOMEX +", "&229$0"},
        {KW9, 0, "LHOMEZ -", "&227$0"},
        {LQ7, 0, "LHOMEX -", "&225$0"},
        {HZ2, 0, "LHOMEX +", "&102$0"},
        {HP5, 0, "HOMEY +", "error: Unknown Command! @1"},
    });
}

// KQ7 packs a jog as direction * 256 + axis, so JOGZ + is 256 + 2 = 258, while HP5 has one opcode
// per direction and a value of 0. ABORTU and STOPY carry the axis number; without an axis, ABORT
// on LQ7 and STOP on KQ7 carry 255. STOP with a value compiles for HP6 and is refused for KQ7.
TEST(CodegenStatements, JogModesAbortAndStop)
{
    runCases({
        {KQ7, 0, "JOGX +", "&119$256"},
        {KQ7, 0, "JOGX -", "&119$0"},
        {KQ7, 0, "JOGZ +", "&119$258"},
        {KQ7, 0, "JOGY -", "&119$1"},
        {HP5, 0, "JOGX +", "&119$0"},
        {HP5, 0, "JOGX -", "&123$0"},
        {"KVR-KQ7-QZV-T", 0, "ABS|INC|BUFON|BUFOFF|ISTART", "&246$0 &247$0 &13$0 &14$0 &218$0"},
        {HZ3, 0, "RW", "&253$0"},
        {LQ7, 0, "ABORT", "&0$255"},
        {HP5, 0, "ABORT", "&0$0"},
        {KQ7, 0, "ABORTU|STOPY", "&0$3 &8$1"},
        {KQ7, 0, "STOP", "&8$255"},
        {HP6, 0, "STOP = 100", "&173$100"},
        {HP6, 0, "STOP = V4", "&174$4"},
        {KQ7, 0, "STOP = 100", "error: Unknown Command! @1"},
    });
}

// The closing number names the plane as the sum of its axis weights X 1, Y 2, Z 4, U 8, so XY is 3
// and ZU is 12. Direction P puts the text 10 in front and does not add: ZUP is 1012, and P with no
// plane at all is 10. Coordinates are copied as written, so 007 keeps its zeros, unlike in an
// assignment. A fourth arc number or third circle number adds a line before the closing one.
TEST(CodegenStatements, ArcsAndCircles)
{
    runCases({
        {KQ7, 0, "ARCXYP100:200:90", "&112$100 &113$200 &116$90 &118$103"},
        {KQ7, 0, "ARCXUP1:2:3", "&112$1 &113$2 &116$3 &118$109"},
        {KQ7, 0, "ARCZUP1:2:3", "&112$1 &113$2 &116$3 &118$1012"},
        {KQ7, 0, "CIRZUN5:5", "&112$5 &113$5 &130$12"},
        {KQ7, 0, "ARCTP1:2:3", "&112$1 &113$2 &116$3 &118$107"},
        {KQ7, 0, "ARCXYN1:2:3:4", "&112$1 &113$2 &116$3 &221$4 &118$3"},
        {KQ7, 0, "ARCXYN1:2:3:4:5", "&112$1 &113$2 &116$3 &118$3"},
        {KQ7, 0, "ARCXYNV1:007:V3", "&114$1 &113$007 &117$3 &118$3"},
        {KQ7, 0, "CIRXYP100:0", "&112$100 &113$0 &130$103"},
        {KQ7, 0, "CIRXYP100:0:V2", "&112$100 &113$0 &222$2 &130$103"},
        // Without a plane the last arc's or circle's plane is carried on.
        {KQ7, 0, "ARCXZP1:2:3|ARCN100:200:90",
         "&112$1 &113$2 &116$3 &118$105 &112$100 &113$200 &116$90 &118$5"},
        {KQ7, 0, "ARCN100:200:90", "&112$100 &113$200 &116$90 &118$"},
        {KQ7, 0, "CIRP1:2", "&112$1 &113$2 &130$10"},
        {KQ7, 0, "ARCXYN1:2", "error: Token Error! @1"},
        {KQ7, 0, "ARCXYN1:2:Q", "error: Token Error! @1"},
        {KQ7, 0, "ARCXYN1:2:3 X", "error: Token Error! @1"},
        {KQ7, 0, "ARCXYN1:2.5:3", "error: Token Error! @1"},
        {LQ7, 0, "CIRXYP1:2", "error: Unknown Command! @1"},
        // The board image cannot store an arc without a plane.
        {QZVF, 0, "ARCN1:2:3", "error: Token Error! @1"},
        {QZVF, 0, "ARCXYP1:2:3|CIRN1:2", "&112$1 &113$2 &116$3 &118$103 &112$1 &113$2 &130$3"},
    });
}

// On the multi-axis models the axis lines come first and &107 closes the move with the sum of the
// axes used, X 1, Y 2, Z 4, U 8: ZV0 U5 ends in 4 + 8 = 12. HP5 and HZ2 emit a single line without
// it. V0 is accepted on KQ7 but refused on HP5. TR = 5 starts with the HP5 axis letter T and must
// still compile as TR5, not as a move.
TEST(CodegenStatements, Moves)
{
    runCases({
        {KQ7, 0, "X100", "&103$100 &107$1"},
        {KQ7, 0, "X1000 Y-200", "&103$1000 &104$-200 &107$3"},
        {KQ7, 0, "ZV0 U5", "&110$0 &106$5 &107$12"},
        {KQ7, 0, "X1 Y2 Z3 U4", "&103$1 &104$2 &105$3 &106$4 &107$15"},
        {KW9, 0, "UV3", "&111$3 &107$8"},
        {LQ7, 0, "X5 Y6", "&103$5 &104$6 &107$3"},
        {LQ7, 0, "X5 Z6", "error: Unknown Command! @1"},
        {KQ7, 0, "X", "error: Error! @1"},
        {KQ7, 0, "XABC", "error: Error! @1"},
        {KQ7, 0, "X1 A2", "error: Error! @1"},
        {HP5, 0, "T500", "&181$500"},
        {HP5, 0, "TV3", "&182$3"},
        {HP5, 0, "TV0", "error: Error! @1"},
        {HP5, 0, "XV0", "error: Error! @1"},
        {HP5, 0, "X-5", "&179$-5"},
        {HZ2, 0, "XV2", "&180$2"},
        {HP5, 0, "TOC = 5", "error: Error! @1"},
        {HP5, 0, "TR = 5", "TR5"},
        {HP5, 0, "Y100", "error: Unknown Command! @1"},
        {KQ7, 0, "T500", "error: Unknown Command! @1"},
    });
}

// A constant and a variable need separate opcodes, so TOC = 2 compiles on KQ7 while TOC = V2 is an
// unknown command. SL numbers its axes by model: the low byte for Z on KQ7 is 2, but on LQ7 X is 1
// and Y is 2, which is why SLZ on KQ7 and SLY on LQ7 both give 1000 * 256 + 2 = 256002.
TEST(CodegenStatements, ParameterStatements)
{
    runCases({
        {KQ7, 0, "HSPDX = 20000", "&10$20000"},
        {KQ7, 0, "ACC = V4", "&3$4"},
        {KQ7, 0, "SSPDMY = 500", "&131$128001"},
        {KQ7, 0, "SLZ = 1000", "&90$256002"},
        {LQ7, 0, "SLY = 1000", "&251$256002"},
        {LQ7, 0, "SLX = 1000", "&251$256001"},
        {LF3, 0, "SLZ = 1000", "error: Error! @1"},
        {KQ7, 0, "SSPD = 300|SSPDX = 300", "&168$300 &168$300"},
        {KQ7, 0, "DEC = 100", "error: Unknown Command! @1"},
        {KQ7, 156, "DEC = 100", "&96$100"},
        {KN7, 217, "DECX = 1", "error: Unknown Command! @1"},
        {KN7, 218, "DECX = 1", "&125$1"},
        {KQ7, 0, "HSPD = V0", "&85$0"},
        {KQ7, 0, "TOC = V2", "error: Unknown Command! @1"},
        {HZ3, 0, "APAR1 = V1", "error: Unknown Command! @1"},
        {KQ7, 0, "TOC = 2", "&237$2"},
        {LQ7, 0, "TPE = 5", "&53$5"},
        {LQ7, 0, "TPE = V5", "&54$5"},
        {KQ7, 0, "HSPD 100", "error: Unknown Command! @1"},
        {KQ7, 0, "DLX = 1", "error: Unknown Command! @1"},
        {"QDL-R-SA-11", 0, "DL = 4", "&63$4"},
        {HP5, 0, "SSPDMX = 500", "&249$500"},
        {HZ3, 0, "KPAR4 = 1|APAR2 = 3|CPAR8 = 4|BDT = 5", "&255$1 &5$3 &69$4 &11$5"},
        {KQ7, 0, "FOO", "error: Unknown Command! @1"},
    });
}

TEST(CodegenStatements, ErrorsReportTheStatementsOwnSourceLine)
{
    ProgramData d;
    d.ModelName = KQ7;
    // Firmware 0 leaves DEC without an opcode on KQ7, which makes the second row fail.
    d.Opcodes = OpcodeTable::forModel(KQ7, 0);
    addRow(d, "V1 = 1", 4);
    addRow(d, "DEC = 5", 9);
    // CleanCount is one more than the number of rows, here as in manyAssignments.
    d.CleanCount = 3;
    StageHost host;
    generateCode(d, host);
    EXPECT_EQ(d.GenerateDone, 0);
    EXPECT_EQ(d.compileMsg, "Unknown Command!");
    EXPECT_EQ(d.compileLineNumber, 9);
}

}  // namespace
}  // namespace kinovar::codegen_test

namespace kinovar::codegen_test {
namespace {

// Stands in for the caller that may cancel a long run: returning true asks generateCode to stop.
// Calls are counted before the comparison, so cancelAt = 1 means the first call, and the default
// -1 is not reached.
class CountingHost : public StageHost {
public:
    bool processEvents() override
    {
        ++calls;
        return calls == cancelAt;
    }
    int calls = 0;
    int cancelAt = -1;
};

// Each row compiles to three lines, CV2 VR1 AM, so the compiled count shows how many rows were
// handled.
ProgramData manyAssignments(int rows)
{
    ProgramData d;
    d.ModelName = "KVR-KQ7-SA";
    d.Opcodes = OpcodeTable::forModel(d.ModelName, 0);
    for (int i = 0; i < rows; ++i)
        addRow(d, "V1 = 2", i + 1);
    d.CleanCount = rows + 1;
    return d;
}

TEST(CodegenPass, LetsEventsThroughEvery10000LinesAndStopsWhenCancelled)
{
    // Row indexes start at 0, so 20001 rows are the fewest that reach index 20,000 and its third
    // call.
    ProgramData d = manyAssignments(20001);
    CountingHost host;
    generateCode(d, host);
    EXPECT_EQ(host.calls, 3);  // lines 0, 10,000 and 20,000
    EXPECT_EQ(d.GenerateDone, 1);
    EXPECT_EQ(d.CompiledCount, 3 * 20001);

    ProgramData cancelled = manyAssignments(20001);
    CountingHost cancelling;
    // The second call comes at index 10,000, before that row is compiled. Rows 0 to 9,999 have
    // given 30,000 lines, which stay counted after the stop; GenerateDone, not CompiledCount,
    // tells whether the output is complete.
    cancelling.cancelAt = 2;
    generateCode(cancelled, cancelling);
    EXPECT_EQ(cancelled.GenerateDone, 0);
    EXPECT_EQ(cancelled.CompiledCount, 3 * 10000);
}

}  // namespace
}  // namespace kinovar::codegen_test
