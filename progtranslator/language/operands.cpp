/*
 * Sorts single program tokens into operand classes by their spelling and turns them into compiled
 * operand text. The recognisers look at the token alone, while the converters for controller
 * values also take the opcode table, ask it for a slot and pass the result through operandLine.
 * Variables and constants need no table and go through convertToken. Recognisers are often looser
 * than the converter of the same class, so a recognised token can still convert to an empty text.
 * Nothing here keeps state between calls.
 */
#include "progtranslator/language/operands.h"

#include "common/util/bits.h"

namespace kinovar {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
// substr cuts the length to what is there, so a token shorter than the prefix compares unequal
// instead of throwing.
bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

}  // namespace

int32_t isVar(std::string_view s)
{
    if (s.empty() || s[0] != 'V')
        return -1;
    // Tells "V" from "V0": both leave v at 0, but only the second has seen a digit and is a
    // variable.
    bool any = false;
    int64_t v = 0;
    for (size_t i = 1; i < s.size(); ++i) {
        if (!isDigit(s[i]))
            continue;
        any = true;
        v = v * 10 + (s[i] - '0');
        // Tested after each digit, so v stays small however long the token is and the
        // multiplication cannot overflow.
        if (v > 32767)
            throw OverflowError("variable number out of range");
    }
    return any ? static_cast<int32_t>(v) : -1;
}

bool isNumber(std::string_view s)
{
    if (s.empty())
        return false;
    if (!isDigit(s[0]) && s[0] != '-')
        return false;
    const size_t start = s[0] == '-' ? 1 : 0;
    return start < s.size() && isDigit(s[start]);
}

std::optional<int32_t> numberValue(std::string_view s)
{
    if (s.empty())
        return std::nullopt;
    size_t i = 0;
    const bool neg = s[0] == '-';
    if (neg)
        i = 1;
    if (i >= s.size())
        return std::nullopt;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (!isDigit(s[i]))
            return std::nullopt;
        v = v * 10 + (s[i] - '0');
        // The limit is one above INT32_MAX because the sign is not applied yet: "-2147483648" has
        // to get through here. Stopping at once also keeps a long run of digits from overflowing
        // v.
        if (v > 2147483648LL)
            return std::nullopt;
    }
    if (neg)
        v = -v;
    // Catches the one magnitude the loop lets through without a minus sign, 2147483648.
    if (v > INT32_MAX || v < INT32_MIN)
        return std::nullopt;
    return static_cast<int32_t>(v);
}

bool isAxisLetter(char c) { return c == 'X' || c == 'Y' || c == 'Z' || c == 'U'; }

// X shares 0 with characters that are no axis, so the result means an axis only after isAxisLetter
// has accepted the character.
int axisChar(char c)
{
    switch (c) {
    case 'Y': return 1;
    case 'Z': return 2;
    case 'U': return 3;
    default: return 0;
    }
}

bool isOutput(std::string_view s)
{
    return s == "DO" || (s.size() == 3 && startsWith(s, "DO") && s[2] >= '1' && s[2] <= '8');
}

bool isEOutput(std::string_view s)
{
    return s == "EO" || (s.size() == 3 && startsWith(s, "EO") && s[2] >= '1' && s[2] <= '4');
}

bool isPWM(std::string_view s) { return s.size() == 4 && startsWith(s, "PWM") && (s[3] == '1' || s[3] == '2'); }

// Characters after the axis letter are not examined, so "PX1" passes here although convertPOS
// takes exactly two characters.
bool isPOS(std::string_view s) { return s.size() >= 2 && (s[0] == 'P' || s[0] == 'E') && isAxisLetter(s[1]); }

bool isMST(std::string_view s)
{
    if (s.size() >= 4 && (startsWith(s, "MST") || startsWith(s, "MIO") || startsWith(s, "SLS")) && isAxisLetter(s[3]))
        return true;
    return startsWith(s, "LT") || startsWith(s, "BUFA");
}

bool isInput(std::string_view s)
{
    if (s == "DI" || (s.size() == 3 && startsWith(s, "DI") && s[2] >= '1' && s[2] <= '8'))
        return true;
    for (std::string_view p : {"TP", "DL", "HSPD", "LSPD", "ACC", "DEC", "AI", "TR", "SYNSTAT"})
        if (startsWith(s, p))
            return true;
    return s == "PSX" || s == "PSY" || s == "PSZ" || s == "PSU" || s == "RWSTAT";
}

bool isDeviceName(std::string_view s) { return s == "DN"; }

bool isNotOperand(std::string_view s) { return !s.empty() && s[0] == '~'; }

std::string operandLine(const std::string& opcode, std::string_view argument)
{
    std::string out;
    out.reserve(opcode.size() + argument.size() + 2);
    out += '&';
    out += opcode;
    out += '$';
    out.append(argument);
    return out;
}

// A number is rebuilt from its value, so "007" gives "CV7". "12AB" passes isNumber but has no
// value and ends as an empty text. The OverflowError of isVar passes through to the caller.
std::string convertToken(std::string_view s)
{
    const int32_t v = isVar(s);
    if (v >= 0)
        return "VR" + std::to_string(v);
    if (isNumber(s)) {
        if (auto n = numberValue(s))
            return "CV" + std::to_string(*n);
    }
    return std::string();
}

// "DO" and "DO3" use different slots, the second with argument "3". The range 1 to 8 is not tested
// here but in isOutput, which convertNotOperand calls first.
std::string convertOutput(std::string_view s, const OpcodeTable& t)
{
    if (s == "DO")
        return operandLine(t.operand("DO"), "0");
    if (s.size() == 3 && startsWith(s, "DO"))
        return operandLine(t.operand("DO<n>"), s.substr(2, 1));
    return std::string();
}

std::string convertEOutput(std::string_view s, const OpcodeTable& t)
{
    if (s == "EO")
        return operandLine(t.operand("EO"), "0");
    if (s.size() == 3 && startsWith(s, "EO"))
        return operandLine(t.operand("EO<n>"), s.substr(2, 1));
    return std::string();
}

std::string convertPWM(std::string_view s, const OpcodeTable& t)
{
    if (startsWith(s, "PWM"))
        return operandLine(t.operand("PWM"), "0");
    return std::string();
}

// The whole token is the slot name, so the axis is already in the opcode and the argument stays
// "0".
std::string convertPOS(std::string_view s, const OpcodeTable& t)
{
    if (s.size() == 2 && (s[0] == 'P' || s[0] == 'E') && isAxisLetter(s[1]))
        return operandLine(t.operand(s), "0");
    return std::string();
}

// The axis travels in one of two ways. "MSTY" has a slot of its own and argument "0", while "SLSY"
// uses the shared slot "SLS" with argument "1" from axisChar.
std::string convertMST(std::string_view s, const OpcodeTable& t)
{
    if (s.size() >= 4 && isAxisLetter(s[3])) {
        const std::string_view head = s.substr(0, 3);
        if (head == "MST" || head == "MIO")
            return operandLine(t.operand(s.substr(0, 4)), "0");
        if (head == "SLS" || head == "LTS" || head == "LTE" || head == "LTP")
            return operandLine(t.operand(head), std::to_string(axisChar(s[3])));
    }
    // "BUFA" also has four characters, but its last is no axis letter, so it gets past the block
    // above.
    if (s == "BUFA")
        return operandLine(t.operand("BUFA"), "0");
    return std::string();
}

std::string convertInput(std::string_view s, const OpcodeTable& t)
{
    if (s == "DI")
        return operandLine(t.operand("DI"), "0");
    // The channel is the third character; one that is not a digit would
    // make a compiled line without a number, so it has no conversion.
    if (s.size() >= 3 && startsWith(s, "DI"))
        return isDigit(s[2]) ? operandLine(t.operand("DI<n>"), s.substr(2, 1)) : std::string();
    if (s.size() >= 3 && startsWith(s, "AI"))
        return isDigit(s[2]) ? operandLine(t.operand("AI"), s.substr(2, 1)) : std::string();
    if (s == "TPE" || s == "TPI" || s == "TPO" || s == "DL" || s == "RWSTAT" || s == "TR")
        return operandLine(t.operand(s), "0");
    // With or without an axis letter, the full token names the slot: "ACCX" looks up "ACCX", not
    // "ACC".
    for (std::string_view k : {"HSPD", "LSPD", "ACC", "DEC"}) {
        if (s == k)
            return operandLine(t.operand(s), "0");
        if (s.size() == k.size() + 1 && startsWith(s, k) && isAxisLetter(s.back()))
            return operandLine(t.operand(s), "0");
    }
    // Here the slot is shared and the axis goes into the argument, so "SYNSTATY" gives slot
    // "SYNSTAT" with "1". The bare name and the X form both give "0".
    for (std::string_view k : {"SYNTIME", "SYNSTAT", "SYNCFG"}) {
        if (s == k)
            return operandLine(t.operand(k), "0");
        if (s.size() == k.size() + 1 && startsWith(s, k) && isAxisLetter(s.back()))
            return operandLine(t.operand(k), std::to_string(axisChar(s.back())));
    }
    if (s == "PSX" || s == "PSY" || s == "PSZ" || s == "PSU")
        return operandLine(t.operand(s), "0");
    return std::string();
}

std::string convertDeviceName(std::string_view s, const OpcodeTable& t)
{
    if (s == "DN")
        return operandLine(t.operand("DN"), "0");
    return std::string();
}

// The first class that matches decides: its converter's result is returned even when empty,
// without trying convertToken. The "~" leaves no trace in the result, so "~V5" gives "VR5" just as
// "V5" does, and the caller has to keep track of the negation.
std::string convertNotOperand(std::string_view s, const OpcodeTable& t)
{
    // The first character is dropped without being checked. The test for empty is needed because
    // substr(1) on an empty view throws.
    const std::string_view rest = s.empty() ? s : s.substr(1);
    if (isPOS(rest))
        return convertPOS(rest, t);
    if (isOutput(rest))
        return convertOutput(rest, t);
    if (isEOutput(rest))
        return convertEOutput(rest, t);
    if (isInput(rest))
        return convertInput(rest, t);
    if (isMST(rest))
        return convertMST(rest, t);
    if (isPWM(rest))
        return convertPWM(rest, t);
    return convertToken(rest);
}

}  // namespace kinovar
