#pragma once
// 8-bit text files with CR LF line ends, handled as bytes (never through
// the locale).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kinovar {

// Splits bytes into lines. CR LF, a lone CR and a lone LF each end a line.
// A last line without an end is kept; a trailing line end adds no empty line.
std::vector<std::string> splitLines(std::string_view bytes);

// The whole file as bytes; empty when it cannot be opened.
std::optional<std::string> readFileBytes(const std::string& path);

// The file's lines (splitLines); empty when it cannot be opened.
std::optional<std::vector<std::string>> readTextLines(const std::string& path);

// Writes each line followed by CR LF. The file is written whole to a
// temporary file beside it and renamed over the old one, so a reader never
// sees half a file. False (and the old file untouched) on any error.
bool writeTextLines(const std::string& path, const std::vector<std::string>& lines);

// Writes raw bytes the same way.
bool writeFileBytes(const std::string& path, std::string_view bytes);

bool fileExists(const std::string& path);

}  // namespace kinovar
