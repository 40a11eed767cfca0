#pragma once
// Number texts of DXF files, vector entries and the drawing set-up: always
// "." as the decimal point, never the locale.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kinovar {

// A value line of a DXF file: the whole text (blanks and tabs around it
// allowed) must be one decimal number: optional sign, digits with an
// optional ".", optional exponent. Empty for anything else, and for a
// number that does not fit a double (e.g. "1e999").
std::optional<double> parseDxfNumber(std::string_view text);

// The general decimal form: at most 15 significant digits, no trailing
// zeros, no decimal point for whole values, an "E" exponent only for very
// large or very small values ("90", "22.5", "1E+16", "1E-05").
std::string formatGeneral15(double value);
// The same text written to out, which has room for kGeneral15Room
// characters; gives the text's end.
inline constexpr size_t kGeneral15Room = 40;
char* writeGeneral15(double value, char* out);
// The value formatGeneral15's text reads back as (value itself when it has
// at most 15 significant digits); an unreadable text ("NaN", "Inf") gives
// value.
double general15Value(double value);

}  // namespace kinovar
