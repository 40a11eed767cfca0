#include "common/dxf/dxfnumber.h"

#include "common/util/numtext.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace kinovar {

std::optional<double> parseDxfNumber(std::string_view text)
{
    if (!isNumeric(text))
        return std::nullopt;
    // isNumeric has checked the form; strtod reads it (blanks around are
    // skipped in front and ignored behind).
    const std::string s(text);
    const double v = std::strtod(s.c_str(), nullptr);
    if (!std::isfinite(v))
        return std::nullopt;
    return v;
}

std::string formatGeneral15(double value)
{
    if (value == 0 || !std::isfinite(value))
        return value == 0 ? "0" : std::string(std::isnan(value) ? "NaN" : value > 0 ? "Inf" : "-Inf");
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", value);
    std::string out(buf);
    const auto e = out.find('e');
    if (e == std::string::npos)
        return out;
    // "1e+16" -> "1E+16"; the mantissa already has no trailing zeros.
    out[e] = 'E';
    return out;
}

}  // namespace kinovar
