#pragma once
// What a download or a clear writes: the compiled file read into program
// lines, checked whole before anything is sent, and the stored-line write
// commands ("SA" n "=" text) in the order they go out.
#include "progtransfer/transfermodels.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kinovar::transfer {

inline constexpr size_t kMaxFileLines = 3000000;

struct CompiledFile {
    std::vector<std::string> lines;  // the lines to write, in order
    std::string error;               // the reason when the file is refused
    bool ok() const { return error.empty(); }
};

// Reads a compiled file. Text form: CR ends a line, LF is dropped; the
// empty line the compiler writes last is not a program line, and text after
// the last CR is kept as one. Record form (board models): every 8-byte
// record is 6 data bytes and CR LF; a file that is not whole records is
// refused.
CompiledFile readCompiledFile(std::string_view bytes, bool binaryImage);

// The text of a stored-line write.
std::string writeCommand(int64_t line, std::string_view text);

// The writes of a download (program lines, then the blank lines that fill
// the last touched page) or of a clear (every line of the memory).
class WritePlan {
public:
    static WritePlan download(std::vector<std::string> lines, const ModelRules& rules,
                              int programLines);
    static WritePlan clear(const ModelRules& rules, int programLines);

    int64_t size() const { return total_; }
    int64_t programCount() const { return static_cast<int64_t>(lines_.size()); }
    std::string command(int64_t i) const;

    // The first write whose command exceeds the limit; empty when none does.
    std::optional<std::string> firstCommandLongerThan(size_t limit) const;

private:
    std::vector<std::string> lines_;
    int64_t total_ = 0;
    bool clear_ = false;
    bool clearWithBlanks_ = false;
};

// The reason a program does not fit the memory; empty when it does.
std::string checkProgramSize(const CompiledFile& file, int programLines);

}  // namespace kinovar::transfer
