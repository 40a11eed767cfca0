#include "common/dxf/dxfnumber.h"

#include "common/util/numtext.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace kinovar {

std::optional<double> parseDxfNumber(std::string_view text)
{
    if (!isNumeric(text))
        return std::nullopt;
    // isNumeric has checked the form. from_chars reads it as strtod does
    // (both round correctly) without a copy, once the blanks and a "+" are
    // off; what it does not take (a value beyond the double's range either
    // way) goes to strtod, so such values come out as they always have.
    std::string_view t = text;
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t'))
        t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t'))
        t.remove_suffix(1);
    if (!t.empty() && t.front() == '+')
        t.remove_prefix(1);
    if (!t.empty()) {
        double v = 0;
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        if (ec == std::errc() && end == t.data() + t.size() && std::isfinite(v))
            return v;
    }
    // strtod skips the blanks in front and ignores those behind.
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
    // to_chars with a precision is printf's "%.15g", without the format
    // parsing.
    char buf[40];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    std::string out;
    if (ec == std::errc()) {
        out.assign(buf, end);
    } else {
        std::snprintf(buf, sizeof buf, "%.15g", value);
        out = buf;
    }
    const auto e = out.find('e');
    if (e == std::string::npos)
        return out;
    // "1e+16" -> "1E+16"; the mantissa already has no trailing zeros.
    out[e] = 'E';
    return out;
}

}  // namespace kinovar
