// Whole programs through the real ProgTranslator, compared byte for byte:
// the block programs in the text form and in the board image, and the
// firmware gates and model families of the generator.
#include "translator_tool.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "paramnames.h"

namespace kinovar::test {
namespace {

std::string crlf(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& l : lines)
        out += l + "\r\n";
    return out;
}

// CompileOut.txt of the text form: the lines, then one empty line.
std::string textForm(const std::vector<std::string>& lines) { return crlf(lines) + "\r\n"; }

// Writes the low byte first and drops what does not fit, so 37 in three bytes is 25 00 00 in hex
// and -1, cast to unsigned, is FF FF FF. At most 4 bytes may be asked for, since a longer shift is
// undefined for a 32-bit value.
void appendLittleEndian(std::string& out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The 6-byte record of the line forms these programs use.
std::string record(const std::string& line)
{
    std::string r;
    // Conditional jumps hold two numbers: one byte for the comparison digit and three for the
    // distance. JU2$-7 becomes J, U, 02, F9 FF FF. JR, JO and JM carry a distance alone and fall
    // through to the general form at the end.
    if (line[0] == 'J' && std::string("IEWU").find(line[1]) != std::string::npos) {
        r += line.substr(0, 2);
        r += static_cast<char>(line[2] - '0');
        appendLittleEndian(r, static_cast<uint32_t>(std::stoi(line.substr(line.find('$') + 1))), 3);
        return r;
    }
    if (line[0] == '&') {
        const size_t dollar = line.find('$');
        r += '&';
        r += static_cast<char>(std::stoi(line.substr(1, dollar - 1)));
        appendLittleEndian(r, static_cast<uint32_t>(std::stoi(line.substr(dollar + 1))), 4);
        return r;
    }
    // Two letters and a 4-byte number. Lines such as AM, XX and SE have no number and store zero,
    // which also keeps std::stoi from throwing on an empty string.
    r += line.substr(0, 2);
    const std::string number = line.substr(2);
    appendLittleEndian(r, static_cast<uint32_t>(number.empty() ? 0 : std::stoi(number)), 4);
    return r;
}

// The braces build the string from single characters, so an index of 0 is kept as a real zero byte
// and does not end the text.
std::string tableRecord(char kind, int index, int32_t start)
{
    std::string r{'^', kind, static_cast<char>(index)};
    appendLittleEndian(r, static_cast<uint32_t>(start), 3);
    return r;
}

// The order is fixed: 4 program records, 32 subroutine records, the code, then the end mark. The
// vectors need at least 4 and 32 entries, with -1 for a program or subroutine that is absent.
std::string imageForm(const std::vector<std::string>& lines, const std::vector<int32_t>& programs,
                      const std::vector<int32_t>& subroutines)
{
    std::string out;
    for (int p = 0; p < 4; ++p)
        out += tableRecord('P', p, programs[static_cast<size_t>(p)]) + "\r\n";
    for (int s = 0; s < 32; ++s)
        out += tableRecord('S', s, subroutines[static_cast<size_t>(s)]) + "\r\n";
    for (const std::string& l : lines)
        out += record(l) + "\r\n";
    return out + "$$$$$$\r\n";
}

struct BlockProgram {
    const char* name;
    std::vector<std::string> source;
    std::vector<std::string> compiled;
    int subroutine = -1;  // the one SUB of the program, if any
    // Counted in lines of the board image from 1, tables included. In the GOSUB program the code
    // starts at 37 and SS3 is its fourth line, hence 40.
    int32_t subroutineStart = -1;
};

// A static inside the function is built on first use. The suite below asks for the size while
// globals are still being initialised, when a plain global list in another order could be empty.
const std::vector<BlockProgram>& blockPrograms()
{
    // The jump numbers follow from the line counts. In IF/ELSE, JR5 is 1 + 3 body lines + 1 and
    // JO6 is 1 + 4 + 1; in WHILE, JM-6 is -2 - 4. Changing a body means recomputing the jumps
    // around it.
    static const std::vector<BlockProgram> programs{
        {"IF/ELSE",
         {"PRG 0", "IF V1 > 10", "  V2 = 5", "ELSE", "  V2 = V3 + 1", "ENDIF", "END"},
         {"PS0", "VR1", "CV10", "JI1$2", "JR5", "CV5", "VR2", "AM", "JO6", "CV1", "VR3", "VR2",
          "OX1", "EI0", "XX"}},
        {"ELSEIF",
         {"PRG 0", "IF V1 = 1", "V2 = 1", "ELSEIF V1 = 2", "V2 = 2", "ENDIF", "END"},
         {"PS0", "VR1", "CV1", "JI3$2", "JR5", "CV1", "VR2", "AM", "JR9", "VR1", "CV2", "JE3$2",
          "JR5", "CV2", "VR2", "AM", "EI0", "XX"}},
        {"WHILE",
         {"PRG 0", "V1 = 0", "WHILE V1 < 10", "V1 = V1 + 1", "ENDWHILE", "END"},
         {"PS0", "CV0", "VR1", "AM", "VR1", "CV10", "JW2$2", "JR6", "CV1", "VR1", "VR1", "OX1",
          "JM-6", "XX"}},
        {"REPEAT",
         {"PRG 0", "V1 = 0", "REPEAT", "V1 = V1 + 1", "LOOPWHILE V1 < 10", "END"},
         {"PS0", "CV0", "VR1", "AM", "RP0", "CV1", "VR1", "VR1", "OX1", "VR1", "CV10", "JU2$-7",
          "XX"}},
        {"GOSUB",
         {"PRG 0", "GOSUB 3", "END", "SUB 3", "WAITX", "ENDSUB"},
         {"PS0", "GS3", "XX", "SS3", "WX0", "SE"},
         3,
         40},
    };
    return programs;
}

// One case per program, so that the tool runs go in parallel.
class CodegenBlockProgram : public ::testing::TestWithParam<size_t> {};

TEST_P(CodegenBlockProgram, TextForm)
{
    const BlockProgram& p = blockPrograms()[GetParam()];
    TranslatorTool tool;
    ASSERT_TRUE(tool.ready());
    // The same expected lines serve both tests; the model name decides whether the tool writes
    // text or the board image. The count file is read after this compile and includes the closing
    // empty line.
    EXPECT_EQ(tool.compile("KVR-KQ7-SA", crlf(p.source)), textForm(p.compiled)) << p.name;
    EXPECT_EQ(tool.readFile("CompileOut_LineCount.txt"),
              std::to_string(p.compiled.size() + 1) + "\r\n")
        << p.name;
}

TEST_P(CodegenBlockProgram, BoardImage)
{
    const BlockProgram& p = blockPrograms()[GetParam()];
    TranslatorTool tool;
    ASSERT_TRUE(tool.ready());
    std::vector<int32_t> programs(4, -1);
    std::vector<int32_t> subroutines(32, -1);
    programs[0] = 37;
    if (p.subroutine >= 0)
        subroutines[static_cast<size_t>(p.subroutine)] = p.subroutineStart;
    EXPECT_EQ(tool.compile("KVR-KQ7-QZV-F", crlf(p.source)),
              imageForm(p.compiled, programs, subroutines))
        << p.name;
    // Tables and code are counted, but the end mark is not.
    EXPECT_EQ(tool.readFile("CompileOut_LineCount.txt"),
              std::to_string(36 + p.compiled.size()) + "\r\n")
        << p.name;
}

// The parameter is an index into the list, so a program added there gets both tests without a
// change here.
INSTANTIATE_TEST_SUITE_P(Programs, CodegenBlockProgram, ::testing::Range<size_t>(0, blockPrograms().size()),
                         paramNames([](size_t i) { return blockPrograms()[i].name; }));

TEST(CodegenPrograms, ImageRefusesAnArcWithoutPlane)
{
    TranslatorTool tool;
    ASSERT_TRUE(tool.ready());
    const std::string program = crlf({"PRG 0", "ARCN1:2:3", "END"});
    EXPECT_EQ(tool.compile("KVR-KQ7-QZV-S", program), failedCompile("Token Error!", 2));
    // The text form keeps the line as it is.
    EXPECT_EQ(tool.compile("KVR-KQ7-SA", program),
              textForm({"PS0", "&112$1", "&113$2", "&116$3", "&118$", "XX"}));
}

// A non-null message means the program must be refused at the given source line; otherwise
// compiled is the expected text. Blank and comment lines count towards that line but emit nothing.
struct Gate {
    const char* model;
    std::optional<int> firmware;
    const char* program;
    std::vector<std::string> compiled;  // empty: the failure below
    const char* message = nullptr;
    int line = 0;
};

const char* const homeAndDec = "HOMEX+\r\nDEC = 100\r\nEND\r\n";

const std::vector<Gate>& gates()
{
    static const std::vector<Gate> list{
        {"KVR-KQ7-SA", std::nullopt, homeAndDec, {}, "Unknown Command!", 2},
        {"KVR-KQ7-SA", std::nullopt, "HOMEX+\r\nEND\r\n", {"&95$0", "XX"}},
        {"KVR-KQ7-SA", 156, homeAndDec, {"&241$256", "&96$100", "XX"}},
        {"KVR-KQ7-SA", 156, "V1 = DN\r\nDN = 2\r\nEND\r\n", {"&205$0", "VR1", "AM", "&206$2", "XX"}},
        {"KVR-KQ7-SA", std::nullopt, "DN = 2\r\nEND\r\n", {}, "Unknown Command!", 1},
        {"KVR-KN7-SA", 217, homeAndDec, {}, "Unknown Command!", 2},
        {"KVR-KN7-SA", 217, "HOMEY-\r\nTOC = 1\r\nEND\r\n", {"&100$0", "&94$1", "XX"}},
        {"KVR-KN7-SA", 218, homeAndDec, {"&120$256", "&122$100", "XX"}},
        {"KVR-LQ7-SA", std::nullopt, "X5 Y6\r\nSLY = 1000\r\nTPE = 5\r\nDECX = 3\r\nEND\r\n",
         {"&103$5", "&104$6", "&107$3", "&251$256002", "&53$5", "&78$3", "XX"}},
        {"KVR-LF3-SA", std::nullopt, "X5 Y6\r\nSLY = 1000\r\nTPE = 5\r\nDECX = 3\r\nEND\r\n",
         {"&103$5", "&104$6", "&107$3", "&251$256002", "&53$5", "&78$3", "XX"}},
        {"KVR-LF3-SA", std::nullopt, "Z5\r\nEND\r\n", {}, "Unknown Command!", 1},
        {"TRB-HP5", std::nullopt, "T500\r\nJOGX-\r\nABORT\r\nSSPDMX = 500\r\nEND\r\n",
         {"&181$500", "&123$0", "&0$0", "&249$500", "XX"}},
        {"TRB-HZ2", std::nullopt, "X100\r\nJOGX+\r\nSTOP\r\nEND\r\n",
         {"&179$100", "&119$0", "&172$0", "XX"}},
        {"QDL-R-SA-11", std::nullopt, "' comment\r\n\r\nDL = 4\r\nLSPD = V3\r\nEND\r\n",
         {"&63$4", "&129$3", "XX"}},
        {"KVR-KQ7-SA", std::nullopt, "V1 = 1\r\n' comment\r\nLT = 10\r\nEND\r\n", {}, "Error!", 3},
    };
    return list;
}

class CodegenGate : public ::testing::TestWithParam<size_t> {};

TEST_P(CodegenGate, FirmwareGatesAndModelFamilies)
{
    const Gate& g = gates()[GetParam()];
    TranslatorTool tool;
    ASSERT_TRUE(tool.ready());
    const std::string expected = g.message ? failedCompile(g.message, g.line) : textForm(g.compiled);
    EXPECT_EQ(tool.compile(g.model, g.program, g.firmware), expected)
        << g.model << " " << g.firmware.value_or(0) << ": " << g.program;
}

// A gate is named by its model, the firmware it is given, the program's
// first line and whether the program is refused.
std::string gateName(size_t i)
{
    const Gate& g = gates()[i];
    std::string name = g.model;
    if (g.firmware)
        name += " Fw" + std::to_string(*g.firmware);
    const std::string_view program = g.program;
    // Two gates can share model, firmware and first line and differ in outcome, as the first two
    // do; the Refused suffix keeps their test names apart. The cut at the line feed leaves the
    // carriage return in the text given to paramNames.
    name += " " + std::string(program.substr(0, program.find('\n')));
    return g.message ? name + " Refused" : name;
}

INSTANTIATE_TEST_SUITE_P(Models, CodegenGate, ::testing::Range<size_t>(0, gates().size()), paramNames(gateName));

}  // namespace
}  // namespace kinovar::test
