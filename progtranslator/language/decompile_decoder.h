#pragma once
// Messages of a decompile that stops at a compiled line it cannot decode.
#include <cstdint>
#include <string>
#include <string_view>

namespace kinovar {

// "Cannot decode compiled line N (text): reason", N counted from 1; the line
// is shown with control bytes as "?" and cut after 40 characters.
std::string decodeFaultMessage(int64_t index, std::string_view line, std::string_view reason);

}  // namespace kinovar
