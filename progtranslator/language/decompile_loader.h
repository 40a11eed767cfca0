#pragma once
// Loading of a compiled program for decompiling, from the bytes of the
// uploaded file, by the form of the model:
//   - board image ("KVR-KQ7-QZV-F", "-S" and the plain board model): 8-byte
//     units (6-byte record, CR, LF); the 36 table records are skipped and the
//     end record "$$$$$$" or the end of the bytes ends the program;
//   - "KVR-KQ7-QZV-T": 8-byte units as well, without table or end record; a
//     bare CR LF (an empty line) is skipped;
//   - every other model: text, one compiled line per CR (LF dropped); what
//     follows the last CR is not a line.
// Records are read by their bytes, never split at line ends, so a record
// holding byte 10 or 13 survives. A conditional jump's 24-bit value reads
// as signed, so a backward LOOPWHILE distance keeps its sign.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "progtranslator/language/program_data.h"

namespace kinovar {

struct LoadedCompiledProgram {
    std::vector<std::string> lines;
    // More than maxLines lines: loading stopped at the limit.
    bool overflow = false;
    // Loading was cancelled through the host.
    bool cancelled = false;
    // Non-empty when a record cannot be decoded (an incomplete record, or a
    // unit whose record is not followed by CR LF): the reason, naming the
    // record. The lines before it are kept in lines.
    std::string fault;
};

// The compiled line of a 6-byte record, as DecodeRecord gives it, except
// that a conditional jump's value is a signed 24-bit number.
std::string decodeLoadedRecord(std::string_view record);

// Loads the compiled lines of a file's bytes for the model. The host is
// asked for events every 10,000 stored lines; when it reports a cancel the
// loading stops.
LoadedCompiledProgram loadCompiledProgram(std::string_view bytes, std::string_view model, size_t maxLines,
                                          StageHost& host);

}  // namespace kinovar
