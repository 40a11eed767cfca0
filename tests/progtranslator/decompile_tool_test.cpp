// Decompiling through the real ProgTranslator: DecompileOut.prg byte for
// byte for the text form, the teach model and the board image, and the
// failure text of a compiled program that cannot be decoded or of a file
// that is no compiled program.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "progtranslator/compiled_forms.h"
#include "translator_tool.h"

namespace kinovar {
namespace {

using test::TranslatorTool;

const std::string kSep = ";*************************";

std::string crlf(const std::vector<std::string>& lines)
{
    std::string out;
    for (const auto& l : lines)
        out += l + "\r\n";
    return out;
}

struct WholeProgram {
    const char* name;
    std::vector<std::string> compiled;
    std::string decompiled;
};

// The compiled examples of the code generator and their decompiled files:
// separators, trailing blanks, indentation and the final empty line.
const std::vector<WholeProgram>& wholePrograms()
{
    static const std::vector<WholeProgram> programs = {
        {"IfElse",
         {"PS0", "VR1", "CV10", "JI1$2", "JR5", "CV5", "VR2", "AM", "JO6", "CV1", "VR3", "VR2", "OX1", "EI0", "XX"},
         kSep + "\r\nPRG 0\r\nIF V1 > 10\r\n V2=5\r\nELSE\r\n V2=V3+1\r\nENDIF \r\nEND\r\n\r\n\r\n"},
        {"IfElseIf",
         {"PS0", "VR1", "CV1", "JI3$2", "JR5", "CV1", "VR2", "AM", "JR9", "VR1", "CV2", "JE3$2", "JR5", "CV2",
          "VR2", "AM", "EI0", "XX"},
         kSep + "\r\nPRG 0\r\nIF V1 = 1\r\n V2=1\r\nELSEIF V1 = 2\r\n V2=2\r\nENDIF \r\nEND\r\n\r\n\r\n"},
        {"While",
         {"PS0", "CV0", "VR1", "AM", "VR1", "CV10", "JW2$2", "JR6", "CV1", "VR1", "VR1", "OX1", "JM-6", "XX"},
         kSep + "\r\nPRG 0\r\nV1=0\r\nWHILE V1 < 10\r\n V1=V1+1\r\nENDWHILE \r\nEND\r\n\r\n\r\n"},
        {"Repeat",
         {"PS0", "CV0", "VR1", "AM", "RP0", "CV1", "VR1", "VR1", "OX1", "VR1", "CV10", "JU2$-7", "XX"},
         kSep + "\r\nPRG 0\r\nV1=0\r\nREPEAT\r\n V1=V1+1\r\nLOOPWHILE V1 < 10\r\nEND\r\n\r\n\r\n"},
        {"Subroutine",
         {"PS0", "GS3", "XX", "SS3", "WX0", "SE"},
         kSep + "\r\nPRG 0\r\nGOSUB 3\r\nEND\r\n\r\n" + kSep + "\r\nSUB 3\r\n WAITX\r\nENDSUB \r\n\r\n"},
    };
    return programs;
}

TEST(DecompileTool, WholeProgramsFromTheUploadedTextForm)
{
    TranslatorTool tool;
    ASSERT_TRUE(tool.ready());
    for (const WholeProgram& p : wholePrograms()) {
        // The upload ends with the empty line that ended it.
        EXPECT_EQ(tool.decompile("KVR-KQ7-SA", crlf(p.compiled) + "\r\n", 156), p.decompiled) << p.name;
    }
}

TEST(DecompileTool, WholeProgramsFromTheBoardImage)
{
    TranslatorTool tool;
    ASSERT_TRUE(tool.ready());
    // A backward jump, whose record holds a negative 24-bit distance; a
    // subroutine, whose table record holds its start line.
    const std::vector<std::pair<std::string, std::string>> sources = {
        {"Repeat", "PRG 0\r\nV1 = 0\r\nREPEAT\r\nV1 = V1 + 1\r\nLOOPWHILE V1 < 10\r\nEND\r\n"},
        {"Subroutine", "PRG 0\r\nGOSUB 3\r\nEND\r\nSUB 3\r\nWAITX\r\nENDSUB\r\n"},
    };
    for (const auto& [name, source] : sources) {
        const std::string image = tool.compile("KVR-KQ7-QZV-F", source);
        ASSERT_EQ(image.size() % 8, 0u) << name << ": " << image;
        std::string want;
        for (const WholeProgram& p : wholePrograms())
            if (name == p.name)
                want = p.decompiled;
        EXPECT_EQ(tool.decompile("KVR-KQ7-QZV-F", image), want) << name;
        // Without its end record the image ends at the end of the file.
        EXPECT_EQ(tool.decompile("KVR-KQ7-QZV-F", image.substr(0, image.size() - 8)), want) << name;
    }
}

TEST(DecompileTool, TeachModelNumbersItsPrograms)
{
    TranslatorTool tool;
    ASSERT_TRUE(tool.ready());
    std::string records;
    for (const char* l : {"PS0", "GS3", "XX", "SS3", "WX0", "SE"})
        records += *EncodeRecord(l) + "\r\n";
    EXPECT_EQ(tool.decompile("KVR-KQ7-QZV-T", records),
              "TEACH PROGRAM 0\r\n" + kSep + "\r\nPRG 0\r\nGOSUB 3\r\nEND\r\n;*****************************\r\n"
                  "TEACH PROGRAM 1\r\n" + kSep + "\r\nSUB 3\r\n WAITX\r\nENDSUB \r\n\r\n");
}

TEST(DecompileTool, TeachRecordsHoldingLineEndBytesSurvive)
{
    TranslatorTool tool;
    ASSERT_TRUE(tool.ready());
    // The values 10 and 13 put LF and CR bytes inside the records.
    std::string records;
    for (const char* l : {"PS0", "CV10", "VR1", "AM", "CV13", "VR2", "AM", "XX"}) {
        const std::string r = *EncodeRecord(l);
        records += r + "\r\n";
    }
    ASSERT_NE(EncodeRecord("CV10")->find('\n'), std::string::npos);
    ASSERT_NE(EncodeRecord("CV13")->find('\r'), std::string::npos);
    const std::string out = tool.decompile("KVR-KQ7-QZV-T", records);
    EXPECT_NE(out.find("V1=10\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("V2=13\r\n"), std::string::npos) << out;
    // A unit cut short fails the decompile instead of giving half a program.
    const std::string cut = tool.decompile("KVR-KQ7-QZV-T", records.substr(0, records.size() - 3));
    EXPECT_EQ(cut.rfind("FAILED DECOMPILE\r\n", 0), 0u) << cut;
}

TEST(DecompileTool, UndecodableLineFailsTheDecompileNamingTheLine)
{
    TranslatorTool tool;
    ASSERT_TRUE(tool.ready());
    EXPECT_EQ(tool.decompile("KVR-KQ7-SA", "PS0\r\n&84$100\r\n&84\r\nXX\r\n\r\n", 156),
              "FAILED DECOMPILE\r\nCannot decode compiled line 3 (&84): command line without \"$\"\r\n");
    EXPECT_EQ(tool.decompile("KVR-KQ7-SA", "AM\r\nXX\r\n\r\n", 156),
              "FAILED DECOMPILE\r\nCannot decode compiled line 1 (AM): its operand lines lie before the start of "
              "the program\r\n");
}

// Files without a single compiled line decoded to an empty program and
// exited 0; they fail with their reason instead.
TEST(DecompileTool, FileWithoutCompiledLinesFailsWithItsReason)
{
    TranslatorTool tool;
    ASSERT_TRUE(tool.ready());
    std::mt19937 random(30);
    std::string noise;
    for (int i = 0; i < 4096; ++i)
        noise += static_cast<char>(random() & 0xFF);
    ASSERT_GE(std::count(noise.begin(), noise.end(), '\r'), 2);
    const std::pair<const char*, std::string> cases[] = {
        {"random bytes", noise},
        {"prose", "Dear operator,\r\nthe program is in the other file.\r\n\r\n"},
        {"a program text", "PRG 0\r\nV1=2\r\nX1000\r\nEND\r\n\r\n"},
    };
    for (const auto& [name, input] : cases) {
        EXPECT_EQ(tool.decompile("KVR-KQ7-SA", input, 156),
                  "FAILED DECOMPILE\r\nNot a compiled program: no line of the file is a compiled line\r\n")
            << name;
        EXPECT_NE(tool.exitCode(), 0) << name;
    }
}

}  // namespace
}  // namespace kinovar
