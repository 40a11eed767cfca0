/*
 * Scales a pointer position by kPointerExtent into a readout text and a whole-number target, with
 * Y flipped so that it grows upwards.
 */
#include "common/dxf/previewpointer.h"

#include <cmath>
#include <cstdio>

#include "common/util/numtext.h"

namespace kinovar {

std::string readoutText(double value)
{
    if (std::isnan(value))
        return "*";
    // Rounds to four decimals as a whole number: 1.23456 becomes 12346, then "1.2346".
    const auto n = roundHalfEven32(value * 10000);
    if (!n)
        return "*";
    const int32_t whole = *n / 10000;
    const int32_t rest = *n % 10000;
    // For -5000 the whole part is 0 and loses its sign, so the minus is added apart: "-0.5000".
    char text[32];
    std::snprintf(text, sizeof text, "%s%d.%04d", *n < 0 && whole == 0 ? "-" : "", int(whole),
                  int(rest < 0 ? -rest : rest));
    return text;
}

PointerReadout pointerReadout(const DrawSetup& s, double X, double Y)
{
    double x = s.A * X / kPointerExtent;
    double y = s.B - s.B * Y / kPointerExtent;
    // Only the readout stops at zero; pointerTarget keeps negative values.
    if (x < 0)
        x = 0;
    if (y < 0)
        y = 0;
    return {readoutText(x), readoutText(y)};
}

std::optional<std::pair<int32_t, int32_t>> pointerTarget(const DrawSetup& s, double X, double Y)
{
    const auto x = roundHalfEven32(s.A * X / kPointerExtent * s.C / s.D);
    const auto y = roundHalfEven32(s.A * (kPointerExtent - Y) / kPointerExtent * s.C / s.D);
    if (!x || !y)
        return std::nullopt;
    return std::pair{*x, *y};
}

}  // namespace kinovar
