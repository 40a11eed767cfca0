#include "common/files/textfile.h"
#include "common/files/toolsetup.h"
#include "common/util/numtext.h"

#include <gtest/gtest.h>

using namespace kinovar;

TEST(NumText, LeadingNumber)
{
    struct Case { const char* text; double value; };
    const Case cases[] = {
        {"", 0}, {"abc", 0}, {"12abc", 12}, {"  -3.5x", -3.5}, {"1 2", 12},
        {"+7", 7}, {"1e3", 1000}, {"2.5E-1", 0.25}, {"&H10", 16}, {"&HFFFF", -1},
        {".5", 0.5}, {"-", 0}, {"12e", 12}, {"1.2.3", 1.2},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(leadingNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(NumText, RoundHalfEven)
{
    EXPECT_EQ(roundHalfEven32(2.5), 2);
    EXPECT_EQ(roundHalfEven32(3.5), 4);
    EXPECT_EQ(roundHalfEven32(-2.5), -2);
    EXPECT_EQ(roundHalfEven32(-3.5), -4);
    EXPECT_EQ(roundHalfEven32(2147483647.4), 2147483647);
    EXPECT_FALSE(roundHalfEven32(2147483648.0));
    EXPECT_FALSE(roundHalfEven32(1.0 / 0.0));
}

TEST(NumText, ParseAndFormat)
{
    EXPECT_EQ(parseInt32("123"), 123);
    EXPECT_EQ(parseInt32("-5"), -5);
    EXPECT_FALSE(parseInt32("abc"));
    EXPECT_FALSE(parseInt32("-"));
    EXPECT_FALSE(parseInt32("5 "));
    EXPECT_FALSE(parseInt32("99999999999"));
    EXPECT_TRUE(isNumeric(" 1.5 "));
    EXPECT_FALSE(isNumeric("1.5x"));
    EXPECT_EQ(formatNumber(2), "2");
    EXPECT_EQ(formatNumber(-0.5), "-0.5");
    EXPECT_EQ(formatNumber(1234.5678), "1234.5678");
}

TEST(TextFile, SplitLines)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(splitLines("a\r\nb\r\n"), (V{"a", "b"}));
    EXPECT_EQ(splitLines("a\rb\nc"), (V{"a", "b", "c"}));
    EXPECT_EQ(splitLines("a\r\n\r\n"), (V{"a", ""}));
    EXPECT_EQ(splitLines(""), V{});
}

TEST(ToolSetup, KeysAndValues)
{
    auto f = ToolSetupFile::parse("MOD:KVR-KQ7-SA\r\nOPE:COMPILE\r\nXY\r\nFIL:a:b\r\nOPE:DECOMPILE\r\n");
    EXPECT_EQ(f.value("MOD"), "KVR-KQ7-SA");
    EXPECT_EQ(f.value("OPE"), "DECOMPILE");
    EXPECT_EQ(f.value("FIL"), "a:b");
    EXPECT_EQ(f.value("XY"), "");
    EXPECT_FALSE(f.has("VER"));
}
