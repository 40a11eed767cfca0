#pragma once
// Which lines an upload reads and writes, and where it ends: lines 0 to
// the memory size less one, stopped early by each model's end rule.
//
// Text replies: a reply beginning with "?" is a refusal and fails the
// upload, naming the line. An empty reply ends a text-model upload, but only
// once the line after it is read and found empty too (or is past the end of
// memory): when that line holds text, the empty line is read again, so one
// lost reply cannot cut the program short; when it stays empty while the
// next line holds text, the upload fails, naming it.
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
    // of the upload file, if any, and moves on. After a failure the
    // sequence is done and error() says why.
    std::optional<std::string> accept(const std::string& reply, bool nulEnded = false);
    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }

private:
    // Where a text-model upload stands after an empty reply at emptyLine_.
    enum class EmptyCheck { None, ReadingNext, ReadingAgain };

    void advance(int64_t next);
    std::optional<std::string> acceptText(const std::string& reply, int64_t n);
    std::optional<std::string> fail(std::string why);

    ModelRules rules_;
    bool overTcp_;
    int64_t limit_;
    int64_t line_ = 0;
    int64_t read_ = 0;
    bool done_ = false;
    EmptyCheck check_ = EmptyCheck::None;
    int64_t emptyLine_ = -1;
    std::string error_;
};

}  // namespace kinovar::transfer
