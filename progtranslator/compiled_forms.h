#pragma once
// Compiled lines and their two stored forms.
//
// An AssemblyLine is one controller instruction as text ("&41$100", "JI3$2",
// "VR12", "CV-5", "OX1", "AM", "XX", "WX0", ...). Most models store the text
// itself, one line of CompileOut.txt each. The board models store 6-byte
// records instead (CompiledRecord) and get a binary image (CompiledImage):
// 4 program-table records, 32 subroutine-table records, one record per
// compiled line and the end record "$$$$$$", each followed by CR LF.
// Records are held as 6-character std::strings, one char per byte.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kinovar {

// True when the line has one of the compiled forms exactly: "&" an opcode
// of 0 to 255 "$" a 32-bit integer; "J", a jump letter, a digit, "$" and a
// 32-bit integer; or two capital letters, alone or followed by a 32-bit
// integer ("VR12", "CV-5", "WX0", "AM"). An empty line is none.
bool isCompiledLine(std::string_view line);

// True for the second character of a conditional jump record/line.
bool isJumpLetter(char c);

// 6-byte record of a compiled line. Empty input gives an empty record.
// std::nullopt when the line cannot be encoded: a number outside 32 bits,
// an opcode outside 0..255, or a number part that is not a decimal integer.
std::optional<std::string> EncodeRecord(std::string_view line);

// The compiled line of a record. Only the first 6 characters are used;
// missing ones read as 0. Empty input gives an empty text.
std::string DecodeRecord(std::string_view record);

// Table records: kind 'P' (programs) or 'S' (subroutines), the entry number
// and its start line (-1, none, as 255 255 255).
std::string TableRecord(char kind, int index, int32_t startLine);
std::string EndRecord();

// The record written for a line that cannot be encoded: keeps the image's
// units 8 bytes long and in step with the line numbers.
std::string UnencodableRecord();

struct CompiledImage {
    static constexpr int kPrograms = 4;
    static constexpr int kSubroutines = 32;
    static constexpr int kTableRecords = kPrograms + kSubroutines;

    // The image bytes: the tables (entries 0..3 of programStarts and 0..31 of
    // subroutineStarts), lines[0..count-1] and the end record, each unit
    // followed by CR LF. The indices of lines that could not be encoded are
    // appended to unencodable when given.
    static std::string build(const std::vector<std::string>& lines, size_t count,
                             const std::array<int32_t, 5>& programStarts,
                             const std::array<int32_t, 33>& subroutineStarts,
                             std::vector<size_t>* unencodable = nullptr);
};

// The text form of CompileOut.txt: lines[0..count-1] each followed by CR LF,
// then one empty line.
std::string compiledText(const std::vector<std::string>& lines, size_t count);

}  // namespace kinovar
