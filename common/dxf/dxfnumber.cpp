#include "common/dxf/dxfnumber.h"

#include "common/util/numtext.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace kinovar {

namespace {

// Powers of ten that a double holds exactly.
constexpr double kExactTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<double> parseDxfNumber(std::string_view text)
{
    // One pass checks the form (as isNumeric does) and gathers the digits.
    size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t'))
        ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t'))
        --e;
    std::string_view t = text.substr(b, e - b);
    const char* p = t.data();
    const char* const end = p + t.size();
    const bool negative = p != end && *p == '-';
    if (p != end && (*p == '+' || *p == '-'))
        ++p;
    const char* const numberStart = p;
    // The digits as one whole number (it wraps round beyond 19 digits,
    // when it is not used), and the power of ten it is to be scaled by.
    uint64_t digits = 0;
    const char* const wholeStart = p;
    for (; p != end && isDigit(*p); ++p)
        digits = digits * 10 + static_cast<uint64_t>(*p - '0');
    size_t count = static_cast<size_t>(p - wholeStart);
    int scale = 0;
    if (p != end && *p == '.') {
        const char* const fractionStart = ++p;
        for (; p != end && isDigit(*p); ++p)
            digits = digits * 10 + static_cast<uint64_t>(*p - '0');
        count += static_cast<size_t>(p - fractionStart);
        scale = -static_cast<int>(std::min<ptrdiff_t>(p - fractionStart, 100000));
    }
    if (count == 0)
        return std::nullopt;
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool expNegative = p != end && *p == '-';
        if (p != end && (*p == '+' || *p == '-'))
            ++p;
        if (p == end || !isDigit(*p))
            return std::nullopt;
        int exponent = 0;
        for (; p != end && isDigit(*p); ++p)
            if (exponent < 100000)
                exponent = exponent * 10 + (*p - '0');
        scale += expNegative ? -exponent : exponent;
    }
    if (p != end)
        return std::nullopt;
    // A whole number of at most 2^53 and a power of ten of at most 22 either
    // way are both exact doubles: one multiplication or division rounds
    // their quotient or product correctly, as strtod does.
    if (count <= 19 && digits <= (uint64_t{1} << 53) && scale >= -22 && scale <= 22) {
        const double m = static_cast<double>(digits);
        const double v = scale < 0 ? m / kExactTens[-scale] : m * kExactTens[scale];
        return negative ? -v : v;
    }
    // The rest (many digits, large powers): from_chars reads the number as
    // strtod does (both round correctly) without a copy; what it does not
    // take (a value beyond the double's range either way) goes to strtod,
    // so such values come out as they always have.
    double v = 0;
    const auto [stop, ec] = std::from_chars(numberStart, end, v);
    if (ec == std::errc() && stop == end && std::isfinite(v))
        return negative ? -v : v;
    const std::string s(text);
    v = std::strtod(s.c_str(), nullptr);
    if (!std::isfinite(v))
        return std::nullopt;
    return v;
}

namespace {

// The value's digits when it is the double nearest to a decimal of at most
// 15 significant digits (and lies between 1e-8 and 1e15 either way): then
// that decimal is also the value rounded to 15 significant digits (a double
// carries more than 15, so no other 15-digit decimal lies as near), which is
// what "%.15g" prints. Writes the digits, without trailing zeros, to
// `digits` (room for 16) and gives their count and the power of ten of the
// first; a count of 0 for any other value.
int shortDigits(double value, char* digits, int& exponent)
{
    const double a = std::fabs(value);
    if (!(a >= 1e-8 && a < 1e15))
        return 0;
    // The power of ten of the first digit, near enough: a slip only makes
    // the check below fail or gives a shorter whole number.
    int x = 0;
    if (a >= 1) {
        while (x < 14 && a >= kExactTens[x + 1])
            ++x;
    } else {
        while (x > -8 && a * kExactTens[-x] < 1)
            --x;
    }
    // Fifteen digits as a whole number w; the value must be the double
    // nearest w / 10^k, which one exact division gives.
    const int k = 14 - x;
    const uint64_t w = static_cast<uint64_t>(a * kExactTens[k] + 0.5);
    if (w >= 1000000000000000u || static_cast<double>(w) / kExactTens[k] != a)
        return 0;
    char* end = std::to_chars(digits, digits + 16, w).ptr;
    const int length = static_cast<int>(end - digits);
    exponent = length - 1 - k;
    while (end[-1] == '0')
        --end;
    return static_cast<int>(end - digits);
}

}  // namespace

char* writeGeneral15(double value, char* out)
{
    if (value == 0 || !std::isfinite(value)) {
        const char* text = value == 0 ? "0" : std::isnan(value) ? "NaN" : value > 0 ? "Inf" : "-Inf";
        return std::copy(text, text + std::char_traits<char>::length(text), out);
    }
    char digits[17];
    int x = 0;
    if (const int count = shortDigits(value, digits, x)) {
        // "%.15g" of a value of at most 15 digits: the exponent form below
        // 1e-4 and from 1e15 on, no trailing zeros after a point.
        char* o = out;
        if (value < 0)
            *o++ = '-';
        if (x < -4 || x >= 15) {
            *o++ = digits[0];
            if (count > 1) {
                *o++ = '.';
                o = std::copy(digits + 1, digits + count, o);
            }
            *o++ = 'E';
            *o++ = x < 0 ? '-' : '+';
            const int ax = x < 0 ? -x : x;
            if (ax < 10)
                *o++ = '0';
            return std::to_chars(o, o + 8, ax).ptr;
        }
        if (x < 0) {
            *o++ = '0';
            *o++ = '.';
            o = std::fill_n(o, -x - 1, '0');
            return std::copy(digits, digits + count, o);
        }
        // x + 1 digits before the point, zeros where the digits run out.
        const int whole = x + 1;
        for (int k = 0; k < whole; ++k)
            *o++ = k < count ? digits[k] : '0';
        if (count > whole) {
            *o++ = '.';
            o = std::copy(digits + whole, digits + count, o);
        }
        return o;
    }
    // to_chars with a precision is printf's "%.15g", without the format
    // parsing.
    char buf[40];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    std::string_view text;
    if (ec == std::errc()) {
        text = std::string_view(buf, static_cast<size_t>(end - buf));
    } else {
        std::snprintf(buf, sizeof buf, "%.15g", value);
        text = buf;
    }
    // "1e+16" -> "1E+16"; the mantissa already has no trailing zeros.
    char* o = std::copy(text.begin(), text.end(), out);
    std::replace(out, o, 'e', 'E');
    return o;
}

std::string formatGeneral15(double value)
{
    char buf[kGeneral15Room];
    return std::string(buf, writeGeneral15(value, buf));
}

double general15Value(double value)
{
    char digits[17];
    int x = 0;
    // -0 is written "0"; a value of at most 15 digits is its own text's
    // value.
    if (value == 0)
        return 0.0;
    if (!std::isfinite(value) || shortDigits(value, digits, x))
        return value;
    return parseDxfNumber(formatGeneral15(value)).value_or(value);
}

}  // namespace kinovar
