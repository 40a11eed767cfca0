#pragma once
// Which lines an upload reads and writes, and where it ends: lines 0 to
// the memory size less one, stopped early by each model's end rule.
#include "progtransfer/transfermodels.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kinovar::transfer {

class UploadSequence {
public:
    // overTcp: the Ethernet rules (replies of fewer than two characters end
    // the upload and are not written; no model rules).
    UploadSequence(const ModelRules& rules, bool overTcp, int programLines);

    bool done() const { return done_; }
    int64_t line() const { return line_; }          // the line to read next
    std::string command() const;                    // "SA" and that line
    int64_t linesRead() const { return read_; }

    // Takes the reply to command(); returns the text to write as one line
    // of the upload file, if any, and moves on.
    std::optional<std::string> accept(const std::string& reply, bool nulEnded = false);

private:
    void advance(int64_t next);

    ModelRules rules_;
    bool overTcp_;
    int64_t limit_;
    int64_t line_ = 0;
    int64_t read_ = 0;
    bool done_ = false;
};

}  // namespace kinovar::transfer
