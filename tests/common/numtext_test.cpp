/*
 * Checks how numbers are read from text, rounded and written, and how file text is split into
 * lines and into keys with values. The lenient reading takes what it can from the start of a text
 * and gives 0 for the rest, while the strict one gives no value unless the whole text fits.
 * Rounding is tested on chosen values first and then against a second calculation over a large
 * mixed set. The tests share no state and need no order.
 */
#include "common/files/textfile.h"
#include "common/files/toolsetup.h"
#include "common/util/numtext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <vector>

using namespace kinovar;

TEST(NumText, LeadingNumber)
{
    // Blanks are skipped even between digits, so "1 2" is 12. Hexadecimal reads as a signed 16-bit
    // value here, which turns "&HFFFF" into -1. An exponent without digits is dropped, and a
    // second point ends the number.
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
    // A tie goes to the even neighbour: 2.5 falls to 2, but 3.5 rises to 4.
    EXPECT_EQ(roundHalfEven32(2.5), 2);
    EXPECT_EQ(roundHalfEven32(3.5), 4);
    EXPECT_EQ(roundHalfEven32(-2.5), -2);
    EXPECT_EQ(roundHalfEven32(-3.5), -4);
    // The range applies to the rounded value. This one rounds down to the largest 32-bit number
    // and fits, while the next whole number gives no value.
    EXPECT_EQ(roundHalfEven32(2147483647.4), 2147483647);
    EXPECT_FALSE(roundHalfEven32(2147483648.0));
    EXPECT_FALSE(roundHalfEven32(1.0 / 0.0));
}

// The rounding gives what nearbyint (half to even) and a range check give,
// for halves, their neighbours, the ends of the 32-bit range and beyond,
// and random values of every size.
TEST(NumText, RoundHalfEvenMatchesNearbyint)
{
    // Infinities and NaN go first, as NaN would pass both range comparisons and reach the cast.
    // Rounding comes before the range check: 2147483647.5 rounds to 2147483648 and is out, but
    // -2147483648.5 rounds to -2147483648 and is in.
    auto expected = [](double v) -> std::optional<int32_t> {
        if (!std::isfinite(v))
            return std::nullopt;
        const double r = std::nearbyint(v);
        if (r < -2147483648.0 || r > 2147483647.0)
            return std::nullopt;
        return static_cast<int32_t>(r);
    };
    // 0.49999999999999994 is the largest double below one half; adding 0.5 and cutting off would
    // wrongly give 1. 4503599627370495.5 is the largest double that still has a fraction.
    std::vector<double> values = {0.0, -0.0, 0.5, -0.5, 1.5, -1.5, 0.49999999999999994, -0.49999999999999994,
                                  2147483647.0, 2147483647.5, 2147483646.5, -2147483648.0, -2147483648.5,
                                  -2147483649.5, -2147483647.5, 4294967295.5, 4294967296.0, -4294967296.0,
                                  4503599627370495.5, 1e300, -1e300, 5e-324, -5e-324,
                                  std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN()};
    // Every half and whole value within a few units of 0 and of both ends
    // of the range, and each value's neighbours.
    for (const double base : {0.0, 2147483647.0, -2147483648.0, 4294967296.0, -4294967296.0})
        for (int k = -8; k <= 8; ++k)
            values.push_back(base + k * 0.5);
    // A fixed seed, so that a failing value turns up again in the next run.
    std::mt19937_64 random(20261217);
    // Each turn adds three values. For the halves, a scale of 2 draws 0 to 7, takes off 4 and adds
    // 0.5, which gives -3.5 to 3.5.
    for (int k = 0; k < 200000; ++k) {
        const int scale = static_cast<int>(random() % 40);  // 2^-6 .. 2^33
        std::uniform_real_distribution<double> in(-std::ldexp(1.0, scale - 6), std::ldexp(1.0, scale - 6));
        values.push_back(in(random));
        // Halves of random whole values, up to the range and past it.
        values.push_back(static_cast<double>(static_cast<int64_t>(random() % (1ull << (scale % 34 + 1))) -
                                             (1ll << (scale % 34))) + 0.5);
        // Any bit pattern.
        const uint64_t bits = random();
        // Copying the bytes is the defined way to view the bits as a double. NaN and infinity can
        // come out, and the expected value covers both.
        double any = 0;
        std::memcpy(&any, &bits, sizeof any);
        values.push_back(any);
    }
    // With its two neighbours each value is checked just below and just above a tie as well.
    // ASSERT stops at the first mismatch, since there are over a million comparisons, and hexfloat
    // prints the value exactly.
    for (const double v : values)
        for (const double w : {v, std::nextafter(v, -INFINITY), std::nextafter(v, INFINITY)})
            ASSERT_EQ(roundHalfEven32(w), expected(w)) << std::hexfloat << w;
}

TEST(NumText, ParseAndFormat)
{
    EXPECT_EQ(parseInt32("123"), 123);
    EXPECT_EQ(parseInt32("-5"), -5);
    EXPECT_FALSE(parseInt32("abc"));
    EXPECT_FALSE(parseInt32("-"));
    // The strict reading refuses even a trailing blank, whereas isNumeric below allows blanks on
    // both sides.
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
    // The last line end closes a line and does not open an empty one. A blank line before it does
    // count, as the third check shows.
    EXPECT_EQ(splitLines("a\r\nb\r\n"), (V{"a", "b"}));
    EXPECT_EQ(splitLines("a\rb\nc"), (V{"a", "b", "c"}));
    EXPECT_EQ(splitLines("a\r\n\r\n"), (V{"a", ""}));
    EXPECT_EQ(splitLines(""), V{});
}

TEST(ToolSetup, KeysAndValues)
{
    // OPE appears twice and the later line wins. A value runs from the first colon to the end of
    // the line, so "a:b" stays whole. "XY" has no colon and reads as empty.
    auto f = ToolSetupFile::parse("MOD:KVR-KQ7-SA\r\nOPE:COMPILE\r\nXY\r\nFIL:a:b\r\nOPE:DECOMPILE\r\n");
    EXPECT_EQ(f.value("MOD"), "KVR-KQ7-SA");
    EXPECT_EQ(f.value("OPE"), "DECOMPILE");
    EXPECT_EQ(f.value("FIL"), "a:b");
    EXPECT_EQ(f.value("XY"), "");
    EXPECT_FALSE(f.has("VER"));
}
