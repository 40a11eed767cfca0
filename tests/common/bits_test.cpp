/*
 * Checks the bit helpers where they differ from the plain operators, and the axis letters
 * including numbers outside their range.
 */
#include "common/util/bits.h"

#include <gtest/gtest.h>

using namespace kinovar;

TEST(Bits, AndOrTable)
{
    struct Case { int32_t a, b, andR, orR; };
    // A negative operand counts as 0, so -1 with 5 gives 0 and 5. An operand past 24 bits keeps
    // its low 23, so 0x7FFFFFFF becomes 0x7FFFFF, while 16777215 stays whole.
    const Case cases[] = {
        {5, 3, 1, 7},
        {8388608, 8388608, 8388608, 8388608},
        {16777216 + 8388608 + 1, 16777215, 1, 16777215},
        {-1, 5, 0, 5},
        {-1, -1, 0, 0},
        {16777215, 16777215, 16777215, 16777215},
        {0x7FFFFFFF, 0, 0, 0x7FFFFF},
        {INT32_MIN, 7, 0, 7},
        {0x1FF, 254, 254, 0x1FF},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BitAnd(c.a, c.b), c.andR) << c.a << " & " << c.b;
        EXPECT_EQ(BitOr(c.a, c.b), c.orR) << c.a << " | " << c.b;
    }
    for (int32_t v : {0, 1, 255, 256, 0xABCDEF}) {
        EXPECT_EQ(BitAnd(v, 254), v & 0xFE);
    }
}

TEST(Bits, Shifts)
{
    EXPECT_EQ(ShiftLeft(3, 4), 48);
    EXPECT_EQ(ShiftLeft(-3, 8), -768);
    EXPECT_EQ(ShiftLeft(1, 30), 1 << 30);
    EXPECT_THROW(ShiftLeft(1, 31), OverflowError);
    EXPECT_EQ(ShiftRight(48, 4), 3);
    // Rounds toward zero; an arithmetic shift would give -3.
    EXPECT_EQ(ShiftRight(-5, 1), -2);
    EXPECT_EQ(ShiftRight(7, 0), 7);
    EXPECT_THROW(ShiftRight(1, 31), OverflowError);
}

TEST(Bits, AxisLetter)
{
    EXPECT_EQ(AxisLetter(0), "X");
    EXPECT_EQ(AxisLetter(1), "Y");
    EXPECT_EQ(AxisLetter(2), "Z");
    EXPECT_EQ(AxisLetter(3), "U");
    // Numbers outside 0 to 3 fall back to X.
    EXPECT_EQ(AxisLetter(4), "X");
    EXPECT_EQ(AxisLetter(-1), "X");
}
