#pragma once
// Flag-word helpers for status and I/O masks and for packed compiled-line
// fields. Operands are taken over 24 bits: a negative operand contributes
// no bit, and an operand of 2^24 or more loses bit 23 and everything above.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace kinovar {

struct OverflowError : std::overflow_error {
    using std::overflow_error::overflow_error;
};

int32_t BitAnd(int32_t a, int32_t b);
int32_t BitOr(int32_t a, int32_t b);
// x * 2^n rounded half to even; throws OverflowError outside 32 bits.
int32_t ShiftLeft(int32_t x, int32_t n);
// x / 2^n truncated toward zero; throws OverflowError for n >= 31.
int32_t ShiftRight(int32_t x, int32_t n);
// 1 "Y", 2 "Z", 3 "U", anything else "X".
std::string AxisLetter(int axis);

}  // namespace kinovar
