#pragma once
// penup.txt and pendown.txt in the EXE folder: the operator's pen routines,
// one program statement a line, lines ending with CR LF. DrawingImporter
// puts every non-empty line into its pen-up or pen-down subroutine.
#include <string>
#include <string_view>

namespace kinovar {

inline constexpr const char* kPenUpFile = "penup.txt";
inline constexpr const char* kPenDownFile = "pendown.txt";

// The text a pen routine's box shows: every line of the file followed by
// CR LF. A missing file (or a path holding "*") is created empty first and
// reads as the empty text.
std::string loadPenFile(const std::string& path);

// Writes the box's text: each of its lines followed by CR LF. The box's own
// final line end adds no empty line, so loading and saving again leaves
// the file as it was. False when the file cannot be written.
bool savePenFile(const std::string& path, std::string_view boxText);

}  // namespace kinovar
