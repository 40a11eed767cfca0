// The decoder of compiled lines: statement forms by the model's opcode table,
// marker lines, the look-back operands, the model-dependent forms and the
// faults that stop a decompile.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "paramnames.h"
#include "progtranslator/language/program_data.h"
#include "progtranslator/language/stages.h"

namespace kinovar {
namespace {

using Lines = std::vector<std::string>;

const std::string kSep = ";*************************";

struct Decoded {
    Lines statements;
    std::string message;  // decompileMsg: empty unless decoding stopped
};

Decoded decode(const std::string& model, int32_t firmware, const Lines& compiled)
{
    ProgramData d;
    d.ModelName = model;
    d.FirmwareVersion = firmware;
    d.Opcodes = OpcodeTable::forModel(model, firmware);
    d.CompiledLines = compiled;
    d.LoadedCount = static_cast<int32_t>(compiled.size());
    StageHost host;
    decodeAssembly(d, host);
    Decoded out;
    out.statements.assign(d.DecompiledLines.begin(), d.DecompiledLines.begin() + d.DecompiledCount);
    out.message = d.decompileMsg;
    return out;
}

struct Case {
    const char* model;
    int32_t firmware;
    Lines compiled;
    Lines statements;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.model << ":";
    for (const auto& l : c.compiled)
        *os << " " << l;
}

class DecoderCases : public ::testing::TestWithParam<Case> {};

TEST_P(DecoderCases, DecodesToTheStatements)
{
    const Case& c = GetParam();
    const Decoded got = decode(c.model, c.firmware, c.compiled);
    EXPECT_EQ(got.statements, c.statements);
    EXPECT_EQ(got.message, "");
}

constexpr const char* KQ7 = "KVR-KQ7-SA";

// A case is named by the statements it decodes to, after its model where
// that is another than KQ7.
std::string caseName(const Case& c)
{
    std::string name = c.model == std::string_view(KQ7) ? "" : std::string(c.model) + " ";
    for (const std::string& s : c.statements)
        name += s + " ";
    return c.statements.empty() ? name + "Nothing" : name;
}

// The worked example with the opcodes of "KVR-KQ7-SA" at firmware 156.
INSTANTIATE_TEST_SUITE_P(
    WorkedExample, DecoderCases,
    ::testing::Values(Case{KQ7, 156, {"PS0"}, {kSep + "\r\nPRG 0"}},
                      Case{KQ7, 156, {"&84$5000"}, {"HSPD=5000"}},
                      Case{KQ7, 156, {"CV100", "VR1", "AM"}, {"V1=100"}},
                      Case{KQ7, 156, {"VR1", "CV100", "JI1$2", "JR5"}, {"IF V1 > 100"}},
                      Case{KQ7, 156, {"&179$-1000"}, {"X-1000"}},
                      Case{KQ7, 156, {"&103$1000", "&109$7", "&107$3"}, {"X1000YV7"}},
                      Case{KQ7, 156, {"&42$259"}, {"DO3=1"}},
                      Case{KQ7, 156, {"&24$3", "CV1", "JW3$2"}, {"WHILE DI3 = 1"}},
                      Case{KQ7, 156, {"&119$257"}, {"JOGY+"}},
                      Case{KQ7, 156, {"&241$65792"}, {"LHOMEX+"}},
                      Case{KQ7, 156, {"&112$1000", "&113$0", "&116$90000", "&118$103"}, {"ARCXYP1000:0:90000"}},
                      Case{KQ7, 156, {"&112$500", "&113$0", "&130$3"}, {"CIRXYN500:0"}},
                      Case{KQ7, 156, {"VR3", "VR2", "VR1", "OX1"}, {"V1=V2+V3"}},
                      Case{KQ7, 156, {"CV0", "VR2", "VR1", "OX10"}, {"V1=~V2"}},
                      Case{KQ7, 156, {"&0$255", "&0$2"}, {"ABORT", "ABORTZ"}},
                      Case{KQ7, 156, {"&58$1280"}, {"SR0=5"}},
                      Case{KQ7, 156, {"GS1"}, {"GOSUB 1"}},
                      Case{KQ7, 156, {"XX"}, {"END\r\n"}},
                      Case{KQ7, 156, {"SS1"}, {kSep + "\r\nSUB 1"}},
                      Case{KQ7, 156, {"SE"}, {"ENDSUB "}}),
    test::paramNames(caseName));

// The compiled examples of the code generator decode to these statements.
INSTANTIATE_TEST_SUITE_P(
    WholePrograms, DecoderCases,
    ::testing::Values(
        Case{KQ7,
             156,
             {"PS0", "VR1", "CV10", "JI1$2", "JR5", "CV5", "VR2", "AM", "JO6", "CV1", "VR3", "VR2", "OX1", "EI0",
              "XX"},
             {kSep + "\r\nPRG 0", "IF V1 > 10", "V2=5", "ELSE", "V2=V3+1", "ENDIF ", "END\r\n"}},
        Case{KQ7,
             156,
             {"PS0", "VR1", "CV1", "JI3$2", "JR5", "CV1", "VR2", "AM", "JR9", "VR1", "CV2", "JE3$2", "JR5", "CV2",
              "VR2", "AM", "EI0", "XX"},
             {kSep + "\r\nPRG 0", "IF V1 = 1", "V2=1", "ELSEIF V1 = 2", "V2=2", "ENDIF ", "END\r\n"}},
        Case{KQ7,
             156,
             {"PS0", "CV0", "VR1", "AM", "VR1", "CV10", "JW2$2", "JR6", "CV1", "VR1", "VR1", "OX1", "JM-6", "XX"},
             {kSep + "\r\nPRG 0", "V1=0", "WHILE V1 < 10", "V1=V1+1", "ENDWHILE ", "END\r\n"}},
        Case{KQ7,
             156,
             {"PS0", "CV0", "VR1", "AM", "RP0", "CV1", "VR1", "VR1", "OX1", "VR1", "CV10", "JU2$-7", "XX"},
             {kSep + "\r\nPRG 0", "V1=0", "REPEAT", "V1=V1+1", "LOOPWHILE V1 < 10", "END\r\n"}},
        Case{KQ7,
             156,
             {"PS0", "GS3", "XX", "SS3", "WX0", "SE"},
             {kSep + "\r\nPRG 0", "GOSUB 3", "END\r\n", kSep + "\r\nSUB 3", "WAITX", "ENDSUB "}},
        // The teach model opens with a header and numbers each program after END.
        Case{"KVR-KQ7-QZV-T",
             0,
             {"PS0", "GS3", "XX", "SS3", "WX0", "SE"},
             {"TEACH PROGRAM 0", kSep + "\r\nPRG 0", "GOSUB 3",
              "END\r\n;*****************************\r\nTEACH PROGRAM 1", kSep + "\r\nSUB 3", "WAITX", "ENDSUB "}},
        Case{"KVR-KQ7-QZV-T", 0, {"PS0", "XX", "PS1", "XX"},
             {"TEACH PROGRAM 0", kSep + "\r\nPRG 0", "END\r\n;*****************************\r\nTEACH PROGRAM 1",
              kSep + "\r\nPRG 1", "END\r\n;*****************************\r\nTEACH PROGRAM 2"}}),
    test::paramNames(caseName));

INSTANTIATE_TEST_SUITE_P(
    MarkerLines, DecoderCases,
    ::testing::Values(Case{KQ7, 156, {"PS0", "XX"}, {kSep + "\r\nPRG 0", "END\r\n"}},
                      Case{KQ7, 156, {"TR5", "TR-3", "TR0", "TR05"}, {"TR=5", "TR=-3"}},
                      Case{KQ7, 156, {"DD500", "DV2"}, {"DELAY=500", "DELAY=V2"}},
                      Case{KQ7, 156, {"RP0", "WY0", "WZ0", "WU0"}, {"REPEAT", "WAITY", "WAITZ", "WAITU"}},
                      Case{KQ7, 156, {"VR1", "CV0", "JU3$-3", "JM-2", "EI0", "JO4"},
                           {"LOOPWHILE V1 = 0", "ENDWHILE ", "ENDIF ", "ELSE"}},
                      // Condition and operation codes outside their tables.
                      Case{KQ7, 156, {"VR1", "CV2", "JI7$2"}, {"IF V1 ? 2"}},
                      Case{KQ7, 156, {"VR3", "VR2", "VR1", "OX11"}, {"V1=V2?V3"}},
                      Case{KQ7, 156, {"CV5", "VR2", "VR1", "OX6"}, {"V1=V2>>5"}},
                      // Jump lines, operand lines, empty and unknown lines give nothing.
                      Case{KQ7, 156, {"JR5", "VR1", "CV2", "", "QQ7", "&254$1"}, {}}),
    test::paramNames(caseName));

INSTANTIATE_TEST_SUITE_P(
    Operands, DecoderCases,
    ::testing::Values(
        // Device operands of an assignment: the operand line before the target.
        Case{KQ7, 156, {"&176$0", "VR1", "AM"}, {"V1=PX"}},
        Case{KQ7, 156, {"&33$4", "VR1", "AM"}, {"V1=DO4"}},
        Case{KQ7, 156, {"&32$0", "VR1", "AM"}, {"V1=DO"}},
        Case{KQ7, 156, {"&23$0", "VR1", "AM"}, {"V1=DI"}},
        Case{KQ7, 156, {"&238$2", "VR1", "AM"}, {"V1=AI2"}},
        Case{KQ7, 156, {"&146$0", "VR1", "AM"}, {"V1=MSTY"}},
        Case{KQ7, 156, {"&205$0", "VR1", "AM"}, {"V1=DN"}},
        Case{KQ7, 156, {"&62$3", "VR1", "AM"}, {"V1=EO3"}},
        Case{KQ7, 156, {"&94$3", "VR1", "AM"}, {"V1=LTPU"}},
        Case{KQ7, 156, {"&89$0", "VR1", "AM"}, {"V1=SLSX"}},
        Case{KQ7, 156, {"&12$2", "VR1", "AM"}, {"V1=SYNSTATZ"}},
        Case{"TRB-HP5", 0, {"&238$2", "VR1", "AM"}, {"V1=SYNSTATX"}},
        // An operand slot that no row names, and an opcode no slot has.
        Case{KQ7, 156, {"&251$0", "VR1", "AM"}, {"V1=?"}},
        Case{KQ7, 156, {"&999$1", "CV2", "JI3$2"}, {"IF ? = 2"}},
        Case{KQ7, 156, {"JR4", "CV2", "JI3$2"}, {"IF ? = 2"}}),
    test::paramNames(caseName));

INSTANTIATE_TEST_SUITE_P(
    ModelForms, DecoderCases,
    ::testing::Values(
        Case{KQ7, 156, {"&0$255", "&0$3", "&0$4"}, {"ABORT", "ABORTU", "ABORT?"}},
        Case{KQ7, 156, {"&8$255", "&8$1"}, {"STOP", "STOPY"}},
        // Single-axis models: LT, JOYHS, ABORT and STOP with argument 0, SYNON.
        Case{"TRB-HP5", 0, {"&140$7", "&215$1000"}, {"LTX=7", "JOYHSX=1000"}},
        Case{"TRB-HP5", 0, {"&0$0", "&172$0"}, {"ABORTX", "STOPX"}},
        Case{"TRB-HP5", 0, {"&230$1", "&231$3"}, {"SYNONX", "SYNOFFX"}},
        Case{"TRB-HP5", 0, {"&119$257"}, {"JOGX+"}},
        Case{"TRB-HP5", 0, {"&123$0"}, {"JOGX-"}},
        // A model that is not 4-axis: JOG is always JOGX+, the combined home nothing.
        Case{"KVR-KQ7-QZV-T", 0, {"&119$2", "&241$256"}, {"TEACH PROGRAM 0", "JOGX+"}},
        // 4-axis forms.
        Case{KQ7, 156, {"&252$-255999", "&31$2561"}, {"SYNPOSY=-1000", "SYNTIMEY=10"}},
        Case{KQ7, 156, {"&253$769", "&40$770"}, {"SYNPOSY=V3", "SYNTIMEZ=V3"}},
        Case{KQ7, 156, {"&249$2561", "&250$770"}, {"SYNCFGY=10", "SYNCFGZ=V3"}},
        Case{KQ7, 156, {"&134$2", "&136$3"}, {"SYNONZ", "SYNOFFU"}},
        Case{KQ7, 156, {"&91$2561"}, {"LTY=10"}},
        Case{KQ7, 156, {"&90$256002"}, {"SLZ=1000"}},
        Case{KQ7, 156, {"&6$25601"}, {"JOYHSY=100"}},
        Case{KQ7, 156, {"&166$2562", "&167$771"}, {"SCVZ=10", "SCVU=V3"}},
        Case{KQ7, 156, {"&15$2"}, {"ECLEARZ"}},
        Case{KQ7, 156, {"&256$0"}, {}},
        Case{KQ7, 156, {"&241$256", "&241$65537", "&241$196864", "&241$262403", "&241$131073"},
             {"HOMEX+", "LHOMEY-", "ZOMEX+", "HLHOMEU+", "ZHOMEY-"}},
        Case{KQ7, 156, {"&119$258", "&119$1"}, {"JOGZ+", "JOGY-"}},
        // Packed values of 256 and more come back whole; smaller ones as before.
        Case{KQ7, 156, {"&131$128001", "&131$25601", "&132$1281"}, {"SSPDMY=500", "SSPDMY=100", "SSPDMY=V5"}},
        Case{KQ7, 156, {"&58$256001", "&42$65537", "&51$1282"}, {"SR1=1000", "DO1=256", "DO2=V5"}},
        // 2-axis SL: axis 1 is X, 2 is Y.
        Case{"KVR-LQ7-SA", 0, {"&251$513", "&251$514"}, {"SLX=2", "SLY=2"}},
        Case{"KVR-LQ7-SA", 0, {"&251$256002"}, {"SLY=1000"}},
        // Per-axis homing slots decode as their own names.
        Case{KQ7, 0, {"&95$0", "&99$0", "&205$0", "&197$0"}, {"HOMEX+", "HOMEX-", "ZHOMEY+", "ZOMEY+"}},
        Case{"KVR-KW9-SA", 0, {"&221$0", "&229$0", "&119$257"}, {"LHOMEX+", "HLHOMEX+", "JOGY+"}},
        // Plain argument forms.
        Case{KQ7, 156, {"&10$20000", "&3$4", "&96$100", "&177$5", "&178$5", "&180$2"},
             {"HSPDX=20000", "ACC=V4", "DEC=100", "PX=5", "PX=V5", "XV2"}},
        Case{"TRB-HP5", 0, {"&181$500", "&182$3"}, {"T500", "TV3"}},
        Case{"TRB-HZ3", 0, {"&255$7", "&11$3"}, {"KPAR4=7", "BDT=3"}},
        Case{"QDL-R-SA-11", 0, {"&63$5", "&64$2"}, {"DL=5", "DL=V2"}},
        // The same opcode in two slots: the earlier row wins (PWM before JOYNO).
        Case{"KVR-KQ7-QZV-F", 0, {"&21$513", "&22$258"}, {"PWM1=2", "PWM2=V1"}},
        // The interpolated move: the mask counts the value lines before it.
        Case{KQ7, 156, {"&107$0"}, {}},
        Case{KQ7, 156, {"&103$1", "&104$2", "&105$3", "&106$4", "&107$15"}, {"X1Y2Z3U4"}},
        Case{KQ7, 156, {"&110$0", "&106$5", "&107$12"}, {"ZV0U5"}},
        // Arcs and circles.
        Case{KQ7, 156, {"&112$1", "&113$2", "&116$3", "&221$4", "&118$1012"}, {"ARCZUP1:2:3:4"}},
        Case{KQ7, 156, {"&114$1", "&113$2", "&117$3", "&118$107"}, {"ARCTPV1:2:V3"}},
        Case{KQ7, 156, {"&112$1", "&113$2", "&116$3", "&118$10"}, {"ARCYUN1:2:3"}},
        Case{KQ7, 156, {"&112$1", "&113$2", "&130$107"}, {"CIRTP1:2"}},
        Case{KQ7, 156, {"&112$1", "&113$2", "&221$3", "&130$107"}, {"CIRTP1:2:3"}},
        Case{KQ7, 156, {"&112$1", "&113$2", "&222$3", "&130$103"}, {"CIRXYP1:2:V3"}},
        Case{KQ7, 156, {"&112$100", "&113$0", "&130$12"}, {"CIRZUN100:0"}}),
    test::paramNames(caseName));

TEST(Decoder, CommandLineWithoutDollarStopsAndNamesTheLine)
{
    const Decoded got = decode(KQ7, 156, {"PS0", "&84$5000", "&84", "&84$1"});
    EXPECT_EQ(got.statements, (Lines{kSep + "\r\nPRG 0", "HSPD=5000"}));
    EXPECT_NE(got.message.find("compiled line 3"), std::string::npos) << got.message;
    EXPECT_NE(got.message.find("&84"), std::string::npos) << got.message;
}

TEST(Decoder, LookBackBeforeTheFirstLineStops)
{
    EXPECT_EQ(decode(KQ7, 156, {"AM", "XX"}).statements, Lines{});
    EXPECT_NE(decode(KQ7, 156, {"AM", "XX"}).message.find("compiled line 1"), std::string::npos);
    EXPECT_EQ(decode(KQ7, 156, {"VR1", "OX1"}).statements, Lines{});
    EXPECT_NE(decode(KQ7, 156, {"&112$1", "&130$3"}).message, "");
    EXPECT_NE(decode(KQ7, 156, {"&103$1", "&107$3"}).message, "");
    // Only the teach header is stored.
    const Decoded teach = decode("KVR-KQ7-QZV-T", 0, {"AM", "XX"});
    EXPECT_EQ(teach.statements, Lines{"TEACH PROGRAM 0"});
    EXPECT_NE(teach.message, "");
}

TEST(Decoder, ArgumentThatIsNoNumberStopsWhereItIsReadAsOne)
{
    // HSPD= takes the argument as text; ABORT reads it as a number.
    EXPECT_EQ(decode(KQ7, 156, {"&84$abc"}).statements, Lines{"HSPD=abc"});
    const Decoded bad = decode(KQ7, 156, {"&84$1", "&0$x", "XX"});
    EXPECT_EQ(bad.statements, Lines{"HSPD=1"});
    EXPECT_NE(bad.message.find("compiled line 2"), std::string::npos) << bad.message;
    // An arc whose plane argument is empty.
    EXPECT_NE(decode(KQ7, 156, {"&112$1", "&113$2", "&116$3", "&118$"}).message, "");
}

TEST(Decoder, MessageShowsControlBytesAsQuestionMarks)
{
    const Decoded got = decode(KQ7, 156, {std::string("&8\r\n4", 5)});
    EXPECT_NE(got.message.find("(&8??4)"), std::string::npos) << got.message;
}

TEST(Decoder, UnknownModelMatchesOnlyEmptyOpcodes)
{
    // Every slot is empty: a normal opcode is no statement, while an empty
    // opcode text matches the first (empty) slot of the order.
    EXPECT_EQ(decode("KVR-KQ7-QZV-X", 0, {"&84$5", "CV1", "VR1", "AM"}).statements, Lines{"V1=1"});
    EXPECT_EQ(decode("KVR-KQ7-QZV-X", 0, {"&$5"}).statements, Lines{"HSPD=5"});
}

}  // namespace
}  // namespace kinovar
