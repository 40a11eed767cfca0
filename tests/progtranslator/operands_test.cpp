/*
 * Checks how operand text is recognised and turned into compiled lines: variables become VR lines,
 * whole numbers CV lines, and devices "&opcode$argument" lines with the opcode taken from the
 * model's table. Recognition and conversion are separate steps, and a recognised name can still
 * have no conversion, which shows as an empty string.
 */
#include <gtest/gtest.h>

#include "common/util/bits.h"
#include "progtranslator/language/operands.h"

namespace kinovar {
namespace {

// isVar returns the variable's number or -1, so V0 gives 0 and the result must not be used as a
// truth value. Characters between digits are passed over: V1:2 reads as 12. Above 32767 it throws
// instead of returning -1.
TEST(Operands, VariablesAndNumbers)
{
    EXPECT_EQ(isVar("V0"), 0);
    EXPECT_EQ(isVar("V12"), 12);
    EXPECT_EQ(isVar("V12X"), 12);
    EXPECT_EQ(isVar("V1:2"), 12);
    EXPECT_EQ(isVar("V"), -1);
    EXPECT_EQ(isVar("X12"), -1);
    EXPECT_EQ(isVar("V32767"), 32767);
    EXPECT_THROW(isVar("V32768"), OverflowError);

    // Only an optional minus and the first digit decide, so 12AB counts as a number here although
    // convertToken rejects it below.
    for (const char* yes : {"-25", "007", "12AB", "0"})
        EXPECT_TRUE(isNumber(yes)) << yes;
    for (const char* no : {"", "-", "+5", "V1", "A1", "-A"})
        EXPECT_FALSE(isNumber(no)) << no;

    EXPECT_EQ(convertToken("V0"), "VR0");
    EXPECT_EQ(convertToken("-007"), "CV-7");
    EXPECT_EQ(convertToken("2147483647"), "CV2147483647");
    EXPECT_EQ(convertToken("-2147483648"), "CV-2147483648");
    // No conversion for numbers that are not whole or do not fit 32 bits.
    EXPECT_EQ(convertToken("2147483648"), "");
    EXPECT_EQ(convertToken("12AB"), "");
    EXPECT_EQ(convertToken("ABC"), "");
}

// Whether the channel may be left out depends on the device: DO passes alone, PWM does not. The
// recognisers can be wider than the conversions: PXA and LTQ pass here and convert to an empty
// string in the next test.
TEST(Operands, DeviceClasses)
{
    EXPECT_TRUE(isOutput("DO"));
    EXPECT_TRUE(isOutput("DO8"));
    EXPECT_FALSE(isOutput("DO9"));
    EXPECT_FALSE(isOutput("DO12"));
    EXPECT_TRUE(isEOutput("EO4"));
    EXPECT_FALSE(isEOutput("EO5"));
    EXPECT_TRUE(isPWM("PWM1"));
    EXPECT_TRUE(isPWM("PWM2"));
    EXPECT_FALSE(isPWM("PWM3"));
    EXPECT_FALSE(isPWM("PWM"));
    EXPECT_TRUE(isInput("DI5"));
    EXPECT_FALSE(isInput("AB3"));
    EXPECT_TRUE(isInput("HSPDX"));
    EXPECT_FALSE(isInput("SYNTIME"));
    EXPECT_TRUE(isPOS("PXA"));
    EXPECT_TRUE(isMST("LTQ"));
    EXPECT_TRUE(isMST("MSTY"));
    EXPECT_FALSE(isMST("MSTQ"));
    EXPECT_TRUE(isDeviceName("DN"));
    EXPECT_TRUE(isNotOperand("~V1"));
}

// DO without a channel uses opcode 32 and argument 0, DO3 uses opcode 33 and argument 3. An axis
// letter either selects its own opcode, as in HSPDY, or becomes the argument, as in SYNSTATZ with
// 2. For AI12 only the first channel digit is used.
TEST(Operands, ConversionsUseTheModelsOperandSlots)
{
    const auto kq7 = OpcodeTable::forModel("KVR-KQ7-SA", 156);
    EXPECT_EQ(convertOutput("DO", kq7), "&32$0");
    EXPECT_EQ(convertOutput("DO3", kq7), "&33$3");
    EXPECT_EQ(convertEOutput("EO2", kq7), "&62$2");
    EXPECT_EQ(convertPOS("PX", kq7), "&176$0");
    EXPECT_EQ(convertPOS("EU", kq7), "&80$0");
    EXPECT_EQ(convertPOS("PXA", kq7), "");
    EXPECT_EQ(convertInput("DI", kq7), "&23$0");
    EXPECT_EQ(convertInput("DI5", kq7), "&24$5");
    EXPECT_EQ(convertInput("AI12", kq7), "&238$1");
    // A channel that is not a digit has no conversion (no "&238$X" line).
    EXPECT_TRUE(isInput("AIX"));
    EXPECT_EQ(convertInput("AIX", kq7), "");
    EXPECT_EQ(convertInput("AI-", kq7), "");
    EXPECT_EQ(convertInput("DIX", kq7), "");
    EXPECT_EQ(convertNotOperand("~AIX", kq7), "");
    EXPECT_EQ(convertInput("HSPDY", kq7), "&25$0");
    EXPECT_EQ(convertInput("DEC", kq7), "&95$0");
    EXPECT_EQ(convertInput("SYNSTATZ", kq7), "&12$2");
    EXPECT_EQ(convertInput("SYNTIMEU", kq7), "&49$3");
    EXPECT_EQ(convertInput("PSY", kq7), "&162$0");
    EXPECT_EQ(convertInput("TR", kq7), "&248$0");
    EXPECT_EQ(convertInput("TPX", kq7), "");
    EXPECT_EQ(convertMST("MSTZ", kq7), "&147$0");
    EXPECT_EQ(convertMST("SLSY", kq7), "&89$1");
    EXPECT_EQ(convertMST("LTEU", kq7), "&93$3");
    EXPECT_EQ(convertMST("LTQ", kq7), "");
    EXPECT_EQ(convertDeviceName("DN", kq7), "&205$0");

    const auto qzv = OpcodeTable::forModel("KVR-KQ7-QZV-F", 0);
    EXPECT_EQ(convertPWM("PWM2", qzv), "&20$0");
    EXPECT_EQ(convertMST("BUFA", qzv), "&220$0");

    // The result is the line of the operand without its tilde, so the negation itself is not
    // visible in it.
    EXPECT_EQ(convertNotOperand("~PX", kq7), "&176$0");
    EXPECT_EQ(convertNotOperand("~V3", kq7), "VR3");
    EXPECT_EQ(convertNotOperand("~5", kq7), "CV5");
    EXPECT_EQ(convertNotOperand("~FOO", kq7), "");

    // A model without the operand still recognises it; the line has no opcode.
    const auto hz2 = OpcodeTable::forModel("TRB-HZ2", 0);
    EXPECT_TRUE(isInput("PSX"));
    EXPECT_EQ(convertInput("PSX", hz2), "&$0");
}

// An unknown letter gives 0, the same as X, so the result cannot show that the letter was no axis.
TEST(Operands, AxisNumbers)
{
    EXPECT_EQ(axisChar('X'), 0);
    EXPECT_EQ(axisChar('Y'), 1);
    EXPECT_EQ(axisChar('Z'), 2);
    EXPECT_EQ(axisChar('U'), 3);
    EXPECT_EQ(axisChar('Q'), 0);
}

}  // namespace
}  // namespace kinovar
