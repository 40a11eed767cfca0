#pragma once
// Conversions of the number texts that replies, setup files and program
// texts carry. All of them are locale-free: "." is the decimal point.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kinovar {

// The value of the number a text begins with, 0 when it begins with none.
// Blanks and tabs before and inside the number are skipped, a sign, digits,
// a decimal point and an exponent ("E" or "D") are taken, and "&H"/"&O"
// prefixes read hexadecimal and octal. Anything after the number is ignored.
double leadingNumber(std::string_view text);

// True when the whole text (blanks around it allowed) is one decimal number.
bool isNumeric(std::string_view text);

// Rounds to the nearest whole number, a half going to the even neighbour.
// Empty when the result lies outside the signed 32-bit range or is not finite.
std::optional<int32_t> roundHalfEven32(double value);

// A whole decimal number with optional sign and nothing else (no blanks);
// empty when the text is not one or when it does not fit 32 bits.
std::optional<int32_t> parseInt32(std::string_view text);

// Shortest decimal form with "." as the decimal point and no decimal point
// for whole values ("2", "-0.5", "1234.5678").
std::string formatNumber(double value);
// formatNumber's text appended to out (a whole value without a string of
// its own).
void appendNumber(std::string& out, double value);

}  // namespace kinovar
