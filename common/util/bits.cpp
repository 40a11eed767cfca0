#include "common/util/bits.h"

#include <cmath>

namespace kinovar {

namespace {
// The digit-by-digit walk from bit 23 down makes a negative operand
// contribute nothing and an operand >= 2^24 lose bit 23 and above.
int32_t normalise(int32_t v)
{
    if (v < 0)
        return 0;
    if (v >= (1 << 24))
        return v & 0x7FFFFF;
    return v;
}
}  // namespace

int32_t BitAnd(int32_t a, int32_t b) { return normalise(a) & normalise(b); }
int32_t BitOr(int32_t a, int32_t b) { return normalise(a) | normalise(b); }

int32_t ShiftLeft(int32_t x, int32_t n)
{
    const double product = static_cast<double>(x) * std::pow(2.0, n);
    const double rounded = std::nearbyint(product);
    if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0))
        throw OverflowError("Overflow");
    return static_cast<int32_t>(rounded);
}

int32_t ShiftRight(int32_t x, int32_t n)
{
    if (n >= 31)
        throw OverflowError("Overflow");
    if (n < 0) {
        // 2^n is a fraction: integer power rounds it to 0 or 1.
        const double p = std::nearbyint(std::pow(2.0, n));
        if (p == 0.0)
            throw std::domain_error("Division by zero");
        return x;
    }
    return x / (int32_t{1} << n);  // C++ division truncates toward zero
}

std::string AxisLetter(int axis)
{
    switch (axis) {
    case 1: return "Y";
    case 2: return "Z";
    case 3: return "U";
    default: return "X";
    }
}

}  // namespace kinovar
