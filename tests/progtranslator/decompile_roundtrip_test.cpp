// Round trip of compile and decompile over a corpus of every statement
// kind, per model: compiling the decompiled text gives the same compiled
// lines, and decompiling those again gives the same text. The board image
// model goes through its image and the loader. The statements that the
// language's own forms keep from round-tripping are listed below with
// their reasons, and checked to differ.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "paramnames.h"
#include "progtranslator/compiled_forms.h"
#include "progtranslator/language/decompile_loader.h"
#include "progtranslator/language/program_data.h"
#include "progtranslator/language/stages.h"

namespace kinovar {
namespace {

using Lines = std::vector<std::string>;

// Name and firmware together select the opcode table, so one name with two firmware values counts
// as two models.
struct Model {
    const char* name;
    int32_t firmware;
};

// GoogleTest finds this by argument-dependent lookup and prints a failing parameter as
// "KVR-KQ7-SA@156" instead of raw bytes.
void PrintTo(const Model& m, std::ostream* os) { *os << m.name << "@" << m.firmware; }

ProgramData freshData(const Model& m)
{
    ProgramData d;
    d.ModelName = m.name;
    d.FirmwareVersion = m.firmware;
    d.Opcodes = OpcodeTable::forModel(m.name, m.firmware);
    d.CombinedHomeOpcode = d.Opcodes.combinedHomeOpcode;
    return d;
}

struct Compiled {
    bool ok = false;
    Lines lines;
    std::string error;  // "message @line" when the compile failed
};

// Runs the four compile stages in their fixed order on one ProgramData, each stage working on what
// the one before it stored there. The first stage whose flag is not 1 ends the run, and its
// message and source line become the error.
Compiled compile(const Model& m, const std::string& text)
{
    ProgramData d = freshData(m);
    d.OrgProgram = text;
    StageHost host;
    Compiled c;
    // Tests a stage flag and, on failure, copies the message at once, since d is gone when
    // compile() returns.
    auto failed = [&](int32_t flag) {
        if (flag == 1)
            return false;
        c.error = d.compileMsg + " @" + std::to_string(d.compileLineNumber);
        return true;
    };
    cleanProgram(d, host);
    if (failed(d.CleanDone))
        return c;
    tokeniseProgram(d, host);
    if (failed(d.TokenDone))
        return c;
    checkProgram(d, host);
    if (failed(d.CheckDone))
        return c;
    generateCode(d, host);
    if (failed(d.GenerateDone))
        return c;
    c.ok = true;
    c.lines.assign(d.CompiledLines.begin(), d.CompiledLines.begin() + d.CompiledCount);
    if (UsesCompiledImage(m.name)) {
        // The board models go through their image as an upload gives it back.
        const std::string image =
            CompiledImage::build(d.CompiledLines, static_cast<size_t>(d.CompiledCount), d.ProgramStarts,
                                 d.SubroutineStarts);
        LoadedCompiledProgram loaded = loadCompiledProgram(image, m.name, kMaxLines, host);
        // The lines read back replace the generated ones, so AM appears here as AM0. Both compiles
        // of a round trip take this path, which keeps their lines comparable.
        c.lines = loaded.lines;
    }
    return c;
}

// The text of DecompileOut.prg, or "FAILED: message".
std::string decompile(const Model& m, const Lines& compiled)
{
    // A failure comes back as text too. roundTripProblem() passes it to compile() like a program,
    // and when that is rejected the decoder's message shows up inside the brackets of the reported
    // problem.
    ProgramData d = freshData(m);
    d.CompiledLines = compiled;
    d.LoadedCount = static_cast<int32_t>(compiled.size());
    StageHost host;
    decodeAssembly(d, host);
    if (!d.decompileMsg.empty())
        return "FAILED: " + d.decompileMsg;
    // Indenting works on the decoded statements, so it has to follow decodeAssembly() and is
    // skipped when decoding stopped early.
    indentProgram(d, host);
    return compiledText(d.DecompiledLines, static_cast<size_t>(d.DecompiledCount));
}

std::string joined(const Lines& lines)
{
    std::string out;
    for (const auto& l : lines)
        out += l + " ";
    return out;
}

// "" when the program round-trips, else what went wrong.
std::string roundTripProblem(const Model& m, const std::string& program)
{
    const Compiled first = compile(m, program);
    if (!first.ok)
        return "does not compile: " + first.error;
    const std::string text = decompile(m, first.lines);
    const Compiled second = compile(m, text);
    if (!second.ok)
        return "decompiled text [" + text + "] does not compile: " + second.error;
    if (second.lines != first.lines)
        return "compiled [" + joined(first.lines) + "], decompiled [" + text + "], recompiled [" +
               joined(second.lines) + "]";
    const std::string again = decompile(m, second.lines);
    if (again != text)
        return "decompiled [" + text + "], then [" + again + "]";
    return "";
}

std::string wrap(const std::string& statement) { return "PRG 0\r\n" + statement + "\r\nEND\r\n"; }

// Every statement kind of the language; each model keeps those it compiles.
const Lines& candidates()
{
    // Spelling and order both matter. Lists elsewhere match these texts exactly, blanks included,
    // and blockProgram() hands statements out by position, so an insertion moves the later ones to
    // other blocks. A new entry that KVR-KQ7-SA at firmware 156 does not compile also belongs in
    // the set of the coverage test below.
    static const Lines all = {
        // Assignments and operations.
        "V1 = 5", "V1 = -5", "V1 = V2", "V1 = PX", "V1 = PY", "V1 = EZ", "V1 = DO", "V1 = DO3", "V1 = EO",
        "V1 = EO2", "V1 = DI", "V1 = DI3", "V1 = AI1", "V1 = MSTY", "V1 = MIOX", "V1 = PSX", "V1 = HSPD",
        "V1 = LSPDY", "V1 = ACCZ", "V1 = DEC", "V1 = DECX", "V1 = TPE", "V1 = DL", "V1 = TR", "V1 = RWSTAT",
        "V1 = SYNSTATY", "V1 = SLSX", "V1 = LTSY", "V1 = LTEZ", "V1 = LTPU", "V1 = BUFA", "V1 = PWM1", "V1 = DN",
        "V1 = ~V2", "V1 = ~PX", "V1 = ~5", "V1 = V2 + 5", "V1 = V2 - 3", "V1 = V2 * -3", "V1 = V2 / V3",
        "V1 = V2 % 7", "V1 = V2 >> 2", "V1 = V2 << 1", "V1 = V2 & 255", "V1 = V2 | PX", "V3 = DI + V1",
        // Registers and device statements.
        "PX = 100", "PX = V1", "PY = -5", "PZ = V2", "PU = 7", "EX = 1", "EY = V1", "EZ = 2", "EU = V3",
        "SR0 = 5", "SR1 = 1000", "EDIO = 3", "DO = 255", "DO = V1", "DO3 = 1", "DO4 = V2", "DO1 = 256",
        "PWM1 = 50", "PWM2 = V1", "DN = 5", "DN = V1", "LTY = 10", "LT = 7", "SYNOFFX", "SYNONY",
        "SYNCFGX = 1", "SYNCFGY = V2", "SYNTIMEZ = 10", "SYNTIMEX = V1", "SYNPOSU = -1000", "SYNPOSY = V3",
        "EO = 1", "EO = V1", "EO2 = 1", "EO3 = V3", "DRVMS = 4", "DRVIT = 5", "DRVIT = V1", "DRVIC = 6",
        "DRVIC = V2", "DRVRC = 7", "DRVRC = V3", "JOYENA = 1", "JOYENA = 0", "JOYENA = V2", "JOYHSX = 100",
        "JOYHSY = V2", "JOYDELZ = 50", "JOYTOLU = V1", "JOYNOX = 3", "JOYNIY = 4", "JOYPIX = 5", "JOYPOY = V3",
        "SCV = 3", "SCVY = 5", "SCVZ = V2", "DELAY = 500", "DELAY = V2", "TR = 3", "ECLEARX", "ECLEARU", "STORE",
        // Motion.
        "HOMEX +", "HOMEY -", "LHOMEZ +", "LHOMEX -", "HLHOMEU -", "HLHOMEX +", "JOGX +", "JOGX -", "JOGY -",
        "JOGZ +", "RW", "ABS", "INC", "BUFON", "BUFOFF", "ISTART", "ABORT", "ABORTX", "ABORTU", "STOP", "STOPY",
        "STOP = 100", "STOP = V4", "ARCXYP1000:0:90000", "ARCZUN1:2:3:4", "ARCTPV1:2:V3", "ARCXUP1:V2:3",
        "CIRXYN500:0", "CIRTP1:2:3", "CIRXYP1:2:V3", "CIRZUN5:5", "X1000", "X100 Y200", "ZV1 UV2",
        "X1 Y2 Z3 U4", "Y-5", "T500", "TV3", "X-5", "XV2", "I1000:V2:0:-50",
        // Parameters.
        "HSPD = 5000", "HSPD = V1", "LSPD = 100", "LSPD = V2", "ACC = 300", "ACC = V3", "DEC = 200", "DEC = V4",
        "HSPDX = 20000", "HSPDY = V1", "LSPDZ = 10", "LSPDU = V2", "ACCX = 1", "ACCY = V2", "ACCZ = 3",
        "ACCU = V4", "DECX = 1", "DECY = V2", "DECZ = 3", "DECU = V4", "SSPD = 300", "SSPDX = V1",
        "SSPDY = 10", "SSPDZ = V2", "SSPDU = 5", "SSPDMX = 500", "SSPDMY = V5", "SLX = 1000", "SLY = 2",
        "SLZ = 1000", "TOC = 5", "TPE = 5", "TPI = V5", "TPO = 1", "DL = 5", "DL = V2", "BDT = 3",
        "APAR1 = 10", "KPAR4 = 7", "CPAR8 = 1",
        // Waits and calls.
        "WAITX", "WAITY", "WAITZ", "WAITU", "GOSUB 3"};
    return all;
}

// Statements that compile but do not come back as the same compiled lines,
// each with the reason. The model field is a model string, or "*" for every
// model, "not 4-axis", "no axis jog" (neither 4-axis, KW9 nor 2-axis) or
// "single-axis".
struct NotRoundTrip {
    // The firmware is not part of the match: an entry for KVR-KN7-SA covers both 217 and 218.
    const char* models;
    // Has to equal the text in candidates() character for character, or the statement is not taken
    // out of the corpus.
    const char* statement;
    // Shown in the failure message when a listed statement does round-trip; no decision depends on
    // it.
    const char* reason;
};

const std::vector<NotRoundTrip>& notRoundTripping()
{
    // "TR = 0" and "ARCN1:2:3" do not occur in candidates(), so their entries serve only the test
    // that listed statements really differ. The other entries also remove their statement from the
    // corpus of the models they name.
    static const std::vector<NotRoundTrip> list = {
        {"*", "TR = 0", "compiles to TR0, a line that decodes to no statement"},
        {"*", "ARCN1:2:3", "an arc without plane letters carries the plane of an earlier arc; the first one has "
                           "an empty argument, which the decoder cannot read as a plane (the decompile fails)"},
        {"not 4-axis", "SYNONY", "SYNON and SYNOFF decode with axis X on every model that is not 4-axis"},
        {"not 4-axis", "V1 = SYNSTATY", "the SYNSTAT operand decodes as SYNSTATX on every model that is not 4-axis"},
        {"no axis jog", "JOGY -", "JOG decodes as JOGX+ on models that are neither 4-axis, KW9 nor 2-axis"},
        {"no axis jog", "JOGZ +", "JOG decodes as JOGX+ on models that are neither 4-axis, KW9 nor 2-axis"},
        {"single-axis", "SCVZ = V2", "SCVY to SCVU with a variable pack the axis into the argument, while the "
                                     "decoder reads the single-axis S-curve variable as a plain variable number"},
        {"KVR-KQ7-QZV-F", "JOYNOX = 3", "JOYNO shares its opcode with PWM, which the decoder tries first"},
        {"KVR-KQ7-QZV-F", "V1 = PWM1", "the PWM operand shares its opcode with JOYTOL=V, so the operand line "
                                       "also decodes as a JOYTOL statement"},
        {"TRB-HZ3", "V1 = EO2", "the EO operand shares its opcode with CPAR1, so the operand line also decodes "
                                "as a CPAR1 statement"},
        {"QDL-R-SA-11", "V1 = EO2", "the EO operand shares its opcode with the DL operand, tried first"},
        {"QDL-R-SA-11", "EO3 = V3", "EO with an output number shares its opcodes with DL, tried first; the packed "
                                    "argument then reads as a variable number out of range"},
        {"KVR-KN7-SA", "V1 = LTPU", "the LTP operand shares its opcode with TOC, so the operand line also "
                                    "decodes as a TOC statement"},
    };
    return list;
}

bool applies(const NotRoundTrip& n, const Model& m)
{
    const std::string models = n.models;
    const std::string_view name = m.name;
    if (models == "*")
        return true;
    if (models == "not 4-axis")
        return !IsFourAxisModel(name);
    if (models == "no axis jog")
        return !IsFourAxisModel(name) && !IsKW9Model(name) && !IsTwoAxisModel(name);
    if (models == "single-axis")
        return IsSingleAxisModel(name);
    // Text that is none of the group words is taken as an exact model name. A misspelt group
    // therefore matches no model, and the test of the listed statements reports it as compiling
    // nowhere.
    return models == name;
}

bool listedAsNotRoundTripping(const Model& m, const std::string& statement)
{
    for (const NotRoundTrip& n : notRoundTripping())
        if (applies(n, m) && statement == n.statement)
            return true;
    return false;
}

const std::vector<Model>& models()
{
    static const std::vector<Model> all = {
        {"KVR-KQ7-SA", 156}, {"KVR-KQ7-SA", 0}, {"KVR-KQ7-QZV-F", 0}, {"KVR-KN7-SA", 217}, {"KVR-KN7-SA", 218},
        {"KVR-KW9-SA", 0},   {"KVR-LQ7-SA", 0}, {"TRB-HP5", 0},       {"TRB-HZ3", 0},      {"TRB-HZ2", 0},
        {"TRB-HP6-CNV", 0},  {"QDL-R-SA-11", 0}, {"QDL-R-SA-17/23", 0}, {"QDL-GV8", 0},   {"QDL-ETH", 0},
        {"QDL-W-SA", 0}};
    return all;
}

// The statements of the corpus that the model compiles.
Lines corpusFor(const Model& m)
{
    // Each statement is compiled on its own, inside wrap(), so one that the model lacks drops out
    // without affecting the others. Listed exceptions are tested first, which also saves their
    // compile.
    Lines kept;
    for (const std::string& s : candidates())
        if (!listedAsNotRoundTripping(m, s) && compile(m, wrap(s)).ok)
            kept.push_back(s);
    return kept;
}

// The kept statements spread over nested blocks, a program and a subroutine.
std::string blockProgram(const Lines& statements)
{
    // Deals the statements out in turn, so neighbours in the corpus land in different blocks. With
    // 30 statements, parts 0 to 5 get four each and parts 6 and 7 get three.
    std::vector<Lines> parts(8);
    for (size_t i = 0; i < statements.size(); ++i)
        parts[i % parts.size()].push_back(statements[i]);
    Lines p = {"PRG 0"};
    // Appends a body at the current end of p, so the order of the calls below is the order of the
    // program text.
    auto add = [&](const Lines& body) { p.insert(p.end(), body.begin(), body.end()); };
    add(parts[0]);
    p.push_back("IF V1 > 10");
    add(parts[1]);
    p.push_back("WHILE V2 < 3");
    add(parts[2]);
    p.push_back("ENDWHILE");
    p.push_back("ELSEIF V1 = 2");
    add(parts[3]);
    p.push_back("ELSE");
    p.push_back("REPEAT");
    add(parts[4]);
    // A block inside a block: this IF sits in a REPEAT, which sits in the ELSE branch of the outer
    // IF. Inner blocks have to close first, so ENDIF comes before LOOPWHILE, and the outer ENDIF
    // comes last.
    p.push_back("IF V3 != 0");
    add(parts[5]);
    p.push_back("ENDIF");
    p.push_back("LOOPWHILE V2 >= 1");
    p.push_back("ENDIF");
    add(parts[6]);
    p.push_back("GOSUB 3");
    // END closes the program before SUB 3 opens, so the last part is compiled as the body of a
    // subroutine.
    p.push_back("END");
    p.push_back("SUB 3");
    add(parts[7]);
    p.push_back("ENDSUB");
    std::string text;
    for (const auto& l : p)
        text += l + "\r\n";
    return text;
}

// Holds no state; it ties both parameterised tests below to the list in models().
class RoundTrip : public ::testing::TestWithParam<Model> {};

TEST_P(RoundTrip, EveryStatementAlone)
{
    const Model m = GetParam();
    const Lines corpus = corpusFor(m);
    // A loop over an empty corpus would pass without testing anything, so that case stops here.
    // The floor of 30 catches a model that has lost a large part of its statements.
    ASSERT_FALSE(corpus.empty()) << "the code generator compiles none of the corpus";
    EXPECT_GE(corpus.size(), 30u);
    // EXPECT keeps the loop going, so one run names every statement that fails on this model.
    for (const std::string& s : corpus)
        EXPECT_EQ(roundTripProblem(m, wrap(s)), "") << s;
}

// Covers what single statements cannot show. Jump distances count the compiled lines of a block:
// with a three-line body, as in V2=5, the JR of an IF with an ELSE is JR5, and it grows with the
// body. Operands are also found by looking back over earlier lines, which here belong to other
// statements.
TEST_P(RoundTrip, WholeProgramWithNestedBlocks)
{
    const Model m = GetParam();
    const Lines corpus = corpusFor(m);
    ASSERT_FALSE(corpus.empty()) << "the code generator compiles none of the corpus";
    EXPECT_EQ(roundTripProblem(m, blockProgram(corpus)), "");
}

// A model by its name and, where one is set, its firmware: KVR_KQ7_SA_Fw156.
INSTANTIATE_TEST_SUITE_P(Models, RoundTrip, ::testing::ValuesIn(models()), test::paramNames([](const Model& m) {
                             // Firmware 0 is left out of the name. KVR-KQ7-SA is listed with 156
                             // and with 0, and the suffix keeps the two test names distinct, as
                             // GoogleTest requires.
                             return m.firmware ? std::string(m.name) + " Fw" + std::to_string(m.firmware) : m.name;
                         }));

// The richest model compiles the whole corpus except what it lacks.
TEST(RoundTripCorpus, CoversEveryStatementKindOnTheFourAxisModel)
{
    const Model m{"KVR-KQ7-SA", 156};
    // Compared for equality, so it works both ways: a candidate that stops compiling on this model
    // fails the test, and so does one named here that starts to compile.
    const std::set<std::string> lacking = {
        // Commands of other models.
        "V1 = MIOX", "V1 = TPE", "V1 = DL", "V1 = RWSTAT", "V1 = BUFA", "V1 = PWM1", "EDIO = 3", "PWM1 = 50",
        "PWM2 = V1", "LT = 7", "DRVMS = 4", "DRVIT = 5", "DRVIT = V1", "DRVIC = 6", "DRVIC = V2", "DRVRC = 7",
        "DRVRC = V3", "RW", "BUFON", "BUFOFF", "ISTART", "STOP = 100", "STOP = V4", "T500", "TV3", "TPE = 5",
        "TPI = V5", "TPO = 1", "DL = 5", "DL = V2", "BDT = 3", "APAR1 = 10", "KPAR4 = 7", "CPAR8 = 1",
    };
    const Lines corpus = corpusFor(m);
    ASSERT_FALSE(corpus.empty()) << "the code generator compiles none of the corpus";
    std::set<std::string> missing;
    // Listed exceptions are absent from the corpus for another reason, so they are passed over and
    // do not count as missing.
    for (const std::string& s : candidates())
        if (!listedAsNotRoundTripping(m, s) && std::find(corpus.begin(), corpus.end(), s) == corpus.end())
            missing.insert(s);
    EXPECT_EQ(missing, lacking);
}

// Keeps the exception list true. Once a listed statement round-trips on a model its entry covers,
// this fails and the entry has to be removed or narrowed.
TEST(RoundTripCorpus, ListedStatementsDoNotRoundTrip)
{
    for (const NotRoundTrip& n : notRoundTripping()) {
        bool seen = false;
        for (const Model& m : models()) {
            if (!applies(n, m))
                continue;
            // Compiled here first because roundTripProblem() also returns a text for a statement
            // that does not compile. Without this check, a model that lacks the statement would
            // pass as a proven exception.
            const Compiled first = compile(m, wrap(n.statement));
            if (!first.ok)
                continue;
            seen = true;
            EXPECT_NE(roundTripProblem(m, wrap(n.statement)), "")
                << n.statement << " on " << m.name << " round-trips, though listed: " << n.reason;
        }
        // An entry has to be exercised at least once; one that compiles on none of its models
        // would otherwise never be tested.
        EXPECT_TRUE(seen) << n.statement << " compiles on no model of the list";
    }
}

// The teach model's decompiled text opens each program with a TEACH PROGRAM
// header, which is no statement of the language (and the model accepts no
// variable): its decompiled programs do not compile again.
TEST(RoundTripCorpus, TeachModelTextDoesNotCompileAgain)
{
    const Model m{"KVR-KQ7-QZV-T", 0};
    const Compiled first = compile(m, wrap("WAITX"));
    ASSERT_TRUE(first.ok) << first.error;
    const std::string text = decompile(m, first.lines);
    // rfind() with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(text.rfind("TEACH PROGRAM 0\r\n", 0), 0u) << text;
    EXPECT_FALSE(compile(m, text).ok);
}

}  // namespace
}  // namespace kinovar
