#pragma once
// The three operations over an open link: download (program lines, then
// the padding of the last page), clear (every line of the memory) and
// upload (lines read until the model's end rule). Each reports its progress
// to a sink, which also lets pending events run and says when the operator
// has cancelled.
#include "progtransfer/downloadplan.h"
#include "progtransfer/transferlink.h"
#include "progtransfer/uploadplan.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kinovar::transfer {

class TransferProgress {
public:
    virtual ~TransferProgress() = default;
    virtual void setStage(const std::string& /*text*/) {}
    virtual void setCommand(const std::string& /*command*/) {}
    virtual void setTask(int64_t /*value*/, int64_t /*maximum*/) {}
    virtual void setOverall(int64_t /*value*/, int64_t /*maximum*/) {}
    // Lets pending events run; false once the operation is to stop.
    virtual bool serve() { return true; }
};

struct Outcome {
    bool success = false;
    bool cancelled = false;
    std::string error;                // the reason of a failure (empty on Cancel)
    std::vector<std::string> lines;   // an upload's lines
    int64_t exchanges = 0;
};

// Sends every write of the plan. A failed exchange, or a reply that refuses
// a write ("?..."), stops it with the reason.
Outcome runWrites(TransferLink& link, const WritePlan& plan, TransferProgress& progress,
                  bool isClear);

// Reads lines as the sequence says.
Outcome runUpload(TransferLink& link, UploadSequence& sequence, TransferProgress& progress,
                  int programLines);

}  // namespace kinovar::transfer
