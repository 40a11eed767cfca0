// Indenting of decompiled statements: one blank per open block, closers at
// the level of their opener, tests from the first non-blank character.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "progtranslator/language/decompile_indent.h"
#include "progtranslator/language/stages.h"

namespace kinovar {
namespace {

using Lines = std::vector<std::string>;

const std::string kSep = ";*************************";

// Runs indentProgram on one statement per element and returns the same vector. The count is taken
// from the moved-to vector, since the argument is no longer usable after the move, and it must
// still match the vector's size afterwards.
Lines indented(Lines lines)
{
    ProgramData d;
    d.DecompiledLines = std::move(lines);
    d.DecompiledCount = static_cast<int32_t>(d.DecompiledLines.size());
    StageHost host;
    indentProgram(d, host);
    EXPECT_EQ(d.DecompiledCount, static_cast<int32_t>(d.DecompiledLines.size()));
    return d.DecompiledLines;
}

// SUB opens a block and PRG does not: REPEAT after SUB 1 gets one blank and its body two, while
// HSPD=5000 after PRG 0 gets none. ENDSUB then returns to level 0.
TEST(Indent, WorkedExample)
{
    const Lines in = {kSep + "\r\nPRG 0", "HSPD=5000", "WHILE V1 < 10", "V1=V1+1", "IF V2 = 1", "DO1=1", "ELSE",
                      "DO1=0",  "ENDIF ",  "ENDWHILE ", "END\r\n", kSep + "\r\nSUB 1", "REPEAT", "DO2=1",
                      "LOOPWHILE DI1 = 0", "ENDSUB "};
    const Lines out = {kSep + "\r\nPRG 0", "HSPD=5000", "WHILE V1 < 10", " V1=V1+1", " IF V2 = 1", "  DO1=1",
                       " ELSE", "  DO1=0", " ENDIF ", "ENDWHILE ", "END\r\n", kSep + "\r\nSUB 1", " REPEAT",
                       "  DO2=1", " LOOPWHILE DI1 = 0", "ENDSUB "};
    EXPECT_EQ(indented(in), out);
}

// ELSEIF first drops the level from 1 to 0, which places its own line, then raises it to 1 again
// for V2=2.
TEST(Indent, ElseIfClosesAndOpens)
{
    EXPECT_EQ(indented({"IF V1 = 1", "V2=1", "ELSEIF V1 = 2", "V2=2", "ENDIF "}),
              (Lines{"IF V1 = 1", " V2=1", "ELSEIF V1 = 2", " V2=2", "ENDIF "}));
}

TEST(Indent, UnbalancedClosersDriveTheLevelBelowZero)
{
    // ENDIF first: level -1; the IF then brings it only back to 0.
    EXPECT_EQ(indented({"ENDIF ", "IF V1 = 1", "V2=1", "IF V1 = 2", "V2=2"}),
              (Lines{"ENDIF ", "IF V1 = 1", "V2=1", "IF V1 = 2", " V2=2"}));
}

// Blanks already present are added to, not replaced: " IF V2 = 1" at level 1 comes out with two.
// The indented ENDWHILE still closes its block, so V1=1 is back at level 0.
TEST(Indent, LeadingBlanksAreSkippedForTheTestsAndKept)
{
    EXPECT_EQ(indented({"WHILE V1 < 2", "  ENDWHILE ", "V1=1"}), (Lines{"WHILE V1 < 2", "  ENDWHILE ", "V1=1"}));
    EXPECT_EQ(indented({"IF V1 = 1", " IF V2 = 1", "V3=1"}), (Lines{"IF V1 = 1", "  IF V2 = 1", "  V3=1"}));
}

// The level stays 1 throughout. An element holding several text lines is indented once, before its
// first character, so PRG 0 after the inner line end gets no blank.
TEST(Indent, StatementsThatNeitherOpenNorClose)
{
    const Lines in = {"WHILE V1 < 10", "END\r\n", "GOSUB 1", kSep + "\r\nPRG 0",
                      "END\r\n;*****************************\r\nTEACH PROGRAM 1", "V1=1"};
    const Lines out = {"WHILE V1 < 10", " END\r\n", " GOSUB 1", " " + kSep + "\r\nPRG 0",
                       " END\r\n;*****************************\r\nTEACH PROGRAM 1", " V1=1"};
    EXPECT_EQ(indented(in), out);
}

TEST(Indent, TenNestedWhileBlocks)
{
    Lines in(10, "WHILE V1 < 1");
    in.push_back("V1=1");
    const Lines out = indented(in);
    for (size_t k = 0; k < 10; ++k)
        EXPECT_EQ(out[k], std::string(k, ' ') + "WHILE V1 < 1");
    EXPECT_EQ(out[10], std::string(10, ' ') + "V1=1");
}

// Level kMaxIndent + 50 is reached, yet the last statement gets exactly kMaxIndent blanks.
TEST(Indent, DepthBeyondTheCapGetsTheCap)
{
    Lines in(kMaxIndent + 50, "REPEAT");
    in.push_back("V1=1");
    const Lines out = indented(in);
    EXPECT_EQ(out.back(), std::string(static_cast<size_t>(kMaxIndent), ' ') + "V1=1");
}

TEST(Indent, EmptyProgramStaysEmpty) { EXPECT_EQ(indented({}), Lines{}); }

}  // namespace
}  // namespace kinovar
