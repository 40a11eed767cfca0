#include <gtest/gtest.h>

#include "progtranslator/language/stages.h"

namespace kinovar {
namespace {

struct Row {
    int32_t line;
    std::vector<std::string> tokens;  // the five columns
    int32_t count;
};

struct Tokenised {
    bool done = false;
    std::string message;
    int32_t errorLine = 0;
    std::vector<Row> rows;
};

Tokenised tokenise(const std::string& program)
{
    ProgramData d;
    d.ModelName = "KVR-KQ7-SA";
    d.OrgProgram = program;
    StageHost host;
    Tokenised t;
    cleanProgram(d, host);
    if (d.CleanDone == 1)
        tokeniseProgram(d, host);
    t.done = d.CleanDone == 1 && d.TokenDone == 1;
    t.message = d.compileMsg;
    t.errorLine = d.compileLineNumber;
    for (size_t k = 0; k < d.TokenCounts.size(); ++k) {
        Row r{d.SourceLineNumbers[k], {}, d.TokenCounts[k]};
        for (int c = 1; c <= 5; ++c)
            r.tokens.push_back(d.token(k, c));
        t.rows.push_back(r);
    }
    return t;
}

struct TokenCase {
    const char* source;
    const char* clean;
    std::vector<std::string> tokens;
};

TEST(Cleaner, ReshapesEachStatement)
{
    const TokenCase cases[] = {
        {"V1=V2+3", "V1 = V2 + 3", {"V1", "=", "V2", "+", "3"}},
        {"IF V1>=100", "IF V1 >= 100", {"IF", "V1", ">=", "100"}},
        {"if v1>=100", "if v1 >= 100", {"IF", "V1", ">=", "100"}},
        {"IFV1=2", "IF V1 = 2", {"IF", "V1", "=", "2"}},
        {"WHILEV1<10", "WHILE V1 < 10", {"WHILE", "V1", "<", "10"}},
        {"LOOPWHILE V2!=0", "LOOPWHILE V2 != 0", {"LOOPWHILE", "V2", "!=", "0"}},
        {"V3=V1>>2", "V3 = V1 >> 2", {"V3", "=", "V1", ">>", "2"}},
        {"V1 = V2 - 3", "V1 = V2 - 3", {"V1", "=", "V2", "-", "3"}},
        {"V1 = -5", "V1 = -5", {"V1", "=", "-5"}},
        {"V1 = V2 * -3", "V1 = V2 * -3", {"V1", "=", "V2", "*", "-3"}},
        {"V1 = DI - 3", "V1 = DI-3", {"V1", "=", "DI-3"}},
        {"V1=~V2", "V1 = ~V2", {"V1", "=", "~V2"}},
        {"DELAY=500", "DELAY = 500", {"DELAY", "=", "500"}},
        {"X 1000  Y -500", "X1000 Y-500", {"X1000", "Y-500"}},
        {"HOMEX-", "HOMEX -", {"HOMEX", "-"}},
        {"HOMEX+", "HOMEX + ", {"HOMEX", "+"}},
        {"jogy-", "jogy-", {"JOGY-"}},
        {"JOGY-", "JOGY -", {"JOGY", "-"}},
        {"ENDIF", "ENDIF ", {"ENDIF"}},
        {"CIR N 100 : 200", "CIRN100:200", {"CIRN100:200"}},
        {"\tX100 ; first move", "X100", {"X100"}},
        {"HOME X-", "HOME X-", {"HOME", "X-"}},
        {"HOME X+", "HOME X + ", {"HOME", "X", "+"}},
        {"LHOMEY+", "LHOMEY + ", {"LHOMEY", "+"}},
        {"HLHOMEZ-", "HLHOMEZ -", {"HLHOMEZ", "-"}},
        {"V1 = PX-V3", "V1 = PX-V3", {"V1", "=", "PX-V3"}},
        {"BUFON", "BUFON", {"BUFON"}},
        {"SYNCFGX=V1", "SYNCFGX = V1", {"SYNCFGX", "=", "V1"}},
        {"INC 5", "INC5", {"INC5"}},
        {"x100y200", "x100y200", {"X100Y200"}},
        {"ELSEIF V1<=3", "ELSEIF V1 <= 3", {"ELSEIF", "V1", "<=", "3"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CleanSpaces(c.source), c.clean) << c.source;
        const Tokenised t = tokenise(std::string(c.source) + "\r\n");
        ASSERT_TRUE(t.done) << c.source << ": " << t.message;
        ASSERT_EQ(t.rows.size(), 1u) << c.source;
        std::vector<std::string> expected = c.tokens;
        const int count = static_cast<int>(expected.size());
        expected.resize(5, " ");
        EXPECT_EQ(t.rows[0].tokens, expected) << c.source;
        EXPECT_EQ(t.rows[0].count, count) << c.source;
    }
}

TEST(Cleaner, CommentsBlanksAndSourceLines)
{
    EXPECT_EQ(CleanSpaces("' a comment"), "");
    EXPECT_EQ(CleanSpaces("   "), "");
    EXPECT_EQ(RemoveWhiteSpace(" A B C"), " ABC");

    // Source lines count every physical line, blank and comment ones too.
    const Tokenised t = tokenise("' one\r\n; two\r\n\r\n   \r\nV1=1\r\nEND");
    ASSERT_TRUE(t.done);
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_EQ(t.rows[0].line, 5);
    EXPECT_EQ(t.rows[1].line, 6);  // a last line without a line end counts too

    // A TAB before blanks leaves one leading blank: the first token is empty.
    const Tokenised tab = tokenise("\t  X100\r\n");
    ASSERT_EQ(tab.rows.size(), 1u);
    EXPECT_EQ(tab.rows[0].tokens[0], " ");
    EXPECT_EQ(tab.rows[0].tokens[1], "X100");
}

TEST(Cleaner, LineEnds)
{
    for (const char* text : {"V1=1\r\nV2=2\r\nEND\r\n", "V1=1\rV2=2\rEND\r", "V1=1\nV2=2\nEND\n", "V1=1\r\nV2=2\nEND"}) {
        const Tokenised t = tokenise(text);
        ASSERT_TRUE(t.done);
        ASSERT_EQ(t.rows.size(), 3u) << text;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(t.rows[i].line, i + 1) << text;
    }
    // An empty line between bare LF ends still counts.
    const Tokenised lf = tokenise("V1=1\n\nEND\n");
    ASSERT_EQ(lf.rows.size(), 2u);
    EXPECT_EQ(lf.rows[1].line, 3);
}

TEST(Cleaner, Failures)
{
    Tokenised t = tokenise("");
    EXPECT_FALSE(t.done);
    EXPECT_EQ(t.message, "Nothing to compile!");
    EXPECT_EQ(t.errorLine, 0);

    // A comment-only program yields no rows; the checks report it later.
    t = tokenise("' nothing\r\n\r\n");
    EXPECT_TRUE(t.done);
    EXPECT_TRUE(t.rows.empty());

    // A line the blank remover cannot take.
    t = tokenise("X" + std::string(40000, '1') + "\r\n");
    EXPECT_FALSE(t.done);
    EXPECT_EQ(t.message, "General Error!");

    // A long line that is not reshaped passes through.
    t = tokenise("V1 = " + std::string(100000, '7') + "\r\n");
    EXPECT_TRUE(t.done);
}

TEST(Tokeniser, MoreThanFiveTokensIsReportedAtItsLine)
{
    const Tokenised t = tokenise("V1=2\r\n\r\nV5 = V6 + V7 + V8\r\nEND\r\n");
    EXPECT_FALSE(t.done);
    EXPECT_EQ(t.message, "Token Error!");
    EXPECT_EQ(t.errorLine, 3);
    ASSERT_GE(t.rows.size(), 2u);
    EXPECT_EQ(t.rows[1].tokens, (std::vector<std::string>{"V5", "=", "V6", "+", "V7"}));
}

TEST(Tokeniser, BytesOutsideTheLanguagePassThrough)
{
    const Tokenised t = tokenise(std::string("V1 = \x01\xE9\xFF", 8) + std::string("\0X\r\n", 4));
    ASSERT_TRUE(t.done);
    ASSERT_EQ(t.rows.size(), 1u);
    EXPECT_EQ(t.rows[0].tokens[2], std::string("\x01\xE9\xFF\0X", 5));
}

}  // namespace
}  // namespace kinovar

namespace kinovar {
namespace {

TEST(Cleaner, StopsAtTheLineLimit)
{
    std::string program;
    program.reserve(3000000 * 4);
    for (int i = 0; i < 3000000; ++i)
        program += "V1\r\n";
    ProgramData d;
    d.OrgProgram = std::move(program);
    StageHost host;
    cleanProgram(d, host);
    EXPECT_EQ(d.CleanDone, 0);
    EXPECT_EQ(d.LineOverflow, -1);
    EXPECT_EQ(d.compileMsg, "Line overflow! Compiled lines has exceeded: 3000000");
    EXPECT_EQ(d.compileLineNumber, 0);
    EXPECT_EQ(d.CleanLines.size(), 3000000u);  // the 3,000,000th line is stored, then the limit hits
}

}  // namespace
}  // namespace kinovar

namespace kinovar {
namespace {

// Counts the event breaks a stage takes.
class CountingHost : public StageHost {
public:
    bool processEvents() override
    {
        ++breaks;
        return false;
    }
    int breaks = 0;
};

TEST(Cleaner, TakesOneEventBreakPerTenThousandCleanLines)
{
    // The 9,999th statement brings the count to a multiple of 10,000; the
    // blank and comment lines after it must not each take another break.
    std::string program;
    for (int i = 0; i < 9999; ++i)
        program += "V1=1\r\n";
    for (int i = 0; i < 50000; ++i)
        program += (i % 2 ? "\r\n" : "' note\r\n");
    for (int i = 0; i < 10000; ++i)
        program += "V2=2\n";
    program += "END\r\n";
    ProgramData d;
    d.OrgProgram = std::move(program);
    CountingHost host;
    cleanProgram(d, host);
    ASSERT_EQ(d.CleanDone, 1);
    EXPECT_EQ(d.CleanCount, 20001);
    // One break before the walk, one at 10,000 and one at 20,000.
    EXPECT_EQ(host.breaks, 3);
}

}  // namespace
}  // namespace kinovar

namespace kinovar {
namespace {

TEST(Tokeniser, KeepsSourceLinesBeyondOneHundredMillion)
{
    ProgramData d;
    d.CleanLines = {"1 1234567890 END"};
    d.CleanCount = 2;
    StageHost host;
    tokeniseProgram(d, host);
    ASSERT_EQ(d.TokenDone, 1);
    EXPECT_EQ(d.SourceLineNumbers, std::vector<int32_t>{1234567890});
}

}  // namespace
}  // namespace kinovar

namespace kinovar {
namespace {

TEST(TextColumn, EntriesSurviveTheStepPastTheOffsetRange)
{
    // Eight-bit offsets step past their range every 256 bytes, as the
    // tables' 32-bit ones do every 4 GiB; an entry of 600 bytes passes two
    // steps at once.
    BasicTextColumn<uint8_t> column;
    std::vector<std::string> expected;
    for (int i = 0; i < 400; ++i) {
        const size_t length = i == 150 ? 600 : static_cast<size_t>((i * 7) % 13);
        expected.push_back(std::string(length, static_cast<char>('a' + i % 26)));
        column.push_back(expected.back());
    }
    ASSERT_EQ(column.size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k)
        EXPECT_EQ(column[k], expected[k]) << k;

    TextColumn lines = {"1 1 END", "", "2 3 V1 = 2"};
    EXPECT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "2 3 V1 = 2");
    lines.release();
    EXPECT_TRUE(lines.empty());
}

}  // namespace
}  // namespace kinovar
