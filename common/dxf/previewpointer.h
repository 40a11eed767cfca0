#pragma once
// The pointer over the vector preview: its readout in drawing units and the
// target of the double-click move, in pulses. The pointer's full extent is
// 5016 surface units on both axes (the drawing itself spans 5000).
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "common/files/screensetup.h"

namespace kinovar {

inline constexpr double kPointerExtent = 5016;

inline constexpr const char* kOutOfRangeMessage =
    "Elements of picture is out of range. Increase the Max Stroke Length Parameter.";

// A readout value as text: rounded to four decimals (half to even) and
// written with exactly four of them ("7.5000", "0.0050"). "*" when the
// value does not fit (214748.3648 or more) or is no number.
std::string readoutText(double value);

// The readout of the pointer at surface (X, Y): x = A * X / 5016 and
// y = B - B * Y / 5016, each at least 0.
struct PointerReadout {
    std::string x, y;
};
PointerReadout pointerReadout(const DrawSetup& setup, double X, double Y);

// The double-click target in pulses: N(A * X / 5016 * C / D) and
// N(A * (5016 - Y) / 5016 * C / D). Empty when either is no number or does
// not fit 32 bits.
std::optional<std::pair<int32_t, int32_t>> pointerTarget(const DrawSetup& setup, double X, double Y);

}  // namespace kinovar
