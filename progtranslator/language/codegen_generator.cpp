/*
 * Carries the state of the current token line and the output helpers that the statement rules
 * share. The constructor fixes the opcode table and the model flags; after that setRow must run
 * before a rule, because it loads the tokens and the source line number that fail reports. Rules
 * turn tokens into arguments and pass them to emitOp, which formats a line for emit. A helper that
 * fails has already recorded the error, so its caller only passes the failure on.
 */
#include "progtranslator/language/codegen_generator.h"

#include "common/util/bits.h"
#include "progtranslator/language/operands.h"

namespace kinovar::codegen {

namespace {
std::string_view tokenAt(const TextColumn& column, size_t row)
{
    return row < column.size() ? column[row] : std::string_view(" ");
}

bool wholeInteger(std::string_view t)
{
    size_t i = t.starts_with('-') ? 1 : 0;
    if (i >= t.size())
        return false;
    for (; i < t.size(); ++i)
        if (t[i] < '0' || t[i] > '9')
            return false;
    return true;
}
}  // namespace

Generator::Generator(ProgramData& d) : data(d), ops(d.Opcodes)
{
    const std::string& m = d.ModelName;
    family.kw9 = IsKW9Model(m);
    family.fourAxis = IsFourAxisModel(m);
    family.twoAxis = IsTwoAxisModel(m);
    family.singleAxis = IsSingleAxisModel(m);
    family.otherSingleAxis = IsOtherSingleAxisModel(m);
}

void Generator::setRow(int r)
{
    row = r;
    const size_t u = static_cast<size_t>(r);
    t1 = tokenAt(data.TokenColumn1, u);
    t2 = tokenAt(data.TokenColumn2, u);
    t3 = tokenAt(data.TokenColumn3, u);
    t4 = tokenAt(data.TokenColumn4, u);
    t5 = tokenAt(data.TokenColumn5, u);
    n = u < data.TokenCounts.size() ? data.TokenCounts[u] : 0;
    line = u < data.SourceLineNumbers.size() ? data.SourceLineNumbers[u] : 0;
}

bool Generator::emit(std::string text)
{
    if (!data.AddItemToCompile(std::move(text))) {
        data.LineOverflow = -1;
        fail(std::string(kLineOverflowText) + std::to_string(kMaxLines));
        return false;
    }
    return true;
}

bool Generator::emitOp(const std::string& opcode, std::string_view argument)
{
    return emit(operandLine(opcode, argument));
}

Outcome Generator::fail(std::string message)
{
    data.failCompile(std::move(message), line);
    return Outcome::Failed;
}

std::optional<int32_t> Generator::numberArg(std::string_view token, const char* badMessage)
{
    if (auto v = numberValue(token))
        return v;
    // Digits with an optional leading minus that still gave no value are too large for 32 bits, so
    // they get the range message instead of the caller's.
    fail(wholeInteger(token) ? kValueRangeError : badMessage);
    return std::nullopt;
}

std::optional<std::string> Generator::rawArg(std::string_view token, const char* badMessage)
{
    if (!numberArg(token, badMessage))
        return std::nullopt;
    return std::string(token);
}

std::optional<std::string> Generator::packedArg(int32_t v, int k)
{
    // BitOr keeps bits 0..23 of a non-negative operand below 2^24 only.
    if (v < 0 || v > 65535) {
        fail(kValueRangeError);
        return std::nullopt;
    }
    // The largest v, 65535, shifts to 16776960, just under 2^24; v = 1 with k = 2 gives 258.
    return std::to_string(BitOr(ShiftLeft(v, 8), k));
}

std::optional<std::string> Generator::widePackedArg(int32_t v, int k)
{
    // These limits are the 32-bit range divided by 256: -8388608 shifts to exactly -2147483648, so
    // no significant bit is lost.
    if (v < -8388608 || v > 8388607) {
        fail(kValueRangeError);
        return std::nullopt;
    }
    return std::to_string(ShiftLeft(v, 8) | k);
}

int32_t Generator::var(std::string_view token) { return isVar(token); }
bool Generator::isNum(std::string_view token) { return isNumber(token); }

}  // namespace kinovar::codegen
