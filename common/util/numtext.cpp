#include "common/util/numtext.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace kinovar {

namespace {
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
}

double leadingNumber(std::string_view text)
{
    std::string digits;  // the number without its blanks
    size_t i = 0;
    auto skip = [&] { while (i < text.size() && isBlank(text[i])) ++i; };
    skip();
    if (i + 1 < text.size() && text[i] == '&') {
        const char kind = static_cast<char>(text[i + 1] | 0x20);
        const int base = kind == 'h' ? 16 : kind == 'o' ? 8 : 0;
        if (base) {
            i += 2;
            uint64_t v = 0;
            bool any = false;
            for (; i < text.size(); ++i) {
                if (isBlank(text[i]))
                    continue;
                const char c = static_cast<char>(text[i] | 0x20);
                int d = -1;
                if (c >= '0' && c <= '9') d = c - '0';
                else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
                if (d < 0 || d >= base)
                    break;
                v = v * base + d;
                any = true;
                if (v > 0xFFFFFFFFull) break;
            }
            if (!any)
                return 0;
            // Hex and octal texts are 32-bit patterns (&HFFFFFFFF is -1).
            if (v <= 0xFFFF) return static_cast<double>(static_cast<int16_t>(v));
            return static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(v)));
        }
    }
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        digits += text[i++];
        skip();
    }
    bool mantissa = false, point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (isBlank(c)) continue;
        if (c >= '0' && c <= '9') { digits += c; mantissa = true; }
        else if (c == '.' && !point) { digits += c; point = true; }
        else break;
    }
    if (!mantissa)
        return 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
        std::string exp = "e";
        size_t j = i + 1;
        while (j < text.size() && isBlank(text[j])) ++j;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) exp += text[j++];
        bool expDigits = false;
        for (; j < text.size(); ++j) {
            if (isBlank(text[j])) continue;
            if (text[j] < '0' || text[j] > '9') break;
            exp += text[j];
            expDigits = true;
        }
        if (expDigits) digits += exp;
    }
    return std::strtod(digits.c_str(), nullptr);
}

bool isNumeric(std::string_view text)
{
    size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
    text = text.substr(b, e - b);
    if (text.empty()) return false;
    size_t i = 0;
    if (text[i] == '+' || text[i] == '-') ++i;
    bool digits = false, point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') digits = true;
        else if (c == '.' && !point) point = true;
        else break;
    }
    if (!digits) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        bool expDigits = false;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') { ++i; expDigits = true; }
        if (!expDigits) return false;
    }
    return i == text.size();
}

std::optional<int32_t> roundHalfEven32(double value)
{
    // Without nearbyint (a library call that saves and restores the
    // floating-point environment) and without a branch on the fraction
    // (which drawing coordinates make unpredictable): below 2^32 either
    // way, adding 1.5 * 2^52 leaves no bits below the units, so the sum is
    // rounded to a whole number as nearbyint rounds under the default
    // rounding (half to even; the constant is even, so the sum's evenness
    // is the result's), and taking the constant away again is exact.
    // Anything else (NaN fails both comparisons) cannot round into the
    // 32-bit range.
    if (!(value > -4294967296.0 && value < 4294967296.0)) return std::nullopt;
    constexpr double kShift = 6755399441055744.0;  // 1.5 * 2^52
    const double whole = (value + kShift) - kShift;
    if (!(whole >= -2147483648.0 && whole <= 2147483647.0)) return std::nullopt;
    return static_cast<int32_t>(whole);
}

std::optional<int32_t> parseInt32(std::string_view text)
{
    if (text.empty()) return std::nullopt;
    size_t start = text[0] == '+' ? 1 : 0;
    int32_t v = 0;
    auto [p, ec] = std::from_chars(text.data() + start, text.data() + text.size(), v);
    if (ec != std::errc() || p != text.data() + text.size() || start == text.size()) return std::nullopt;
    if (start && text.size() > 1 && text[1] == '-') return std::nullopt;
    return v;
}

namespace {

// A whole value below 1e15 either way (0 included) is an exact 64-bit
// integer: its digits are what "%.0f" prints. Writes them to buf (room for
// 32) and gives their end; null for any other value.
char* wholeDigits(double value, char* buf)
{
    if (!(std::fabs(value) < 1e15)) return nullptr;
    const auto whole = static_cast<int64_t>(value);
    if (static_cast<double>(whole) != value) return nullptr;
    return std::to_chars(buf, buf + 32, whole).ptr;
}

}  // namespace

void appendNumber(std::string& out, double value)
{
    char buf[32];
    if (const char* end = wholeDigits(value, buf))
        out.append(buf, static_cast<size_t>(end - buf));
    else
        out += formatNumber(value);
}

std::string formatNumber(double value)
{
    char digits[32];
    if (const char* end = wholeDigits(value, digits)) return std::string(digits, static_cast<size_t>(end - digits));
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (ec != std::errc()) {
        std::snprintf(buf, sizeof buf, "%.17g", value);
        return buf;
    }
    return std::string(buf, p);
}

}  // namespace kinovar
