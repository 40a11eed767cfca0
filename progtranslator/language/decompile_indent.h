#pragma once
// Indenting of decompiled statements (the decompile stage after decoding).
#include <cstdint>
#include <string>
#include <vector>

#include "progtranslator/language/program_data.h"

namespace kinovar {

// At most this many blanks go in front of a statement, however deep the
// blocks nest: a long run of openers without closers (a damaged upload)
// would otherwise grow the text with the square of its length. The
// compiler ignores leading blanks, so the program means the same.
inline constexpr int32_t kMaxIndent = 100;

// Indents lines[0 .. count-1] in place, one blank per open block.
void AddSpacesToProg(std::vector<std::string>& lines, int32_t count, StageHost& host);

}  // namespace kinovar
