#pragma once
// ProgTransfer's run: read progtransfer_setup.txt from the tool's folder,
// check it, open the link, do the one operation and write its result file
// (DownloadOut.txt or UploadOut.txt) whole before the process ends. A
// missing setup file, or one that names no operation, writes nothing.
#include "progtransfer/transferjob.h"
#include "progtransfer/transfersetup.h"

#include <string>
#include <vector>

namespace kinovar::transfer {

inline const std::string kDownloadSuccess = "DOWNLOAD SUCCESS!";
inline const std::string kDownloadFailed = "DOWNLOAD FAILED!";
inline const std::string kUploadFailed = "UPLOAD FAILED!";

class TransferTool {
public:
    explicit TransferTool(std::string toolFolder);

    // Reads the setup file. False when there is nothing to do.
    bool readSetup();
    Operation operation() const { return setup_.operation; }

    // Runs the operation and writes its result. True on success with the
    // result file written.
    bool run(TransferProgress& progress);
    // Ends before the work has started: the failure result, no reason.
    void cancel();
    bool finished() const { return finished_; }

    std::string resultPath() const;

private:
    bool finish(const Outcome& outcome);
    Outcome download(const TransferSettings& settings, TransferProgress& progress);
    Outcome clear(const TransferSettings& settings, TransferProgress& progress);
    Outcome upload(const TransferSettings& settings, TransferProgress& progress);

    std::string folder_;
    TransferSetup setup_;
    bool finished_ = false;
};

// The result file's lines.
std::vector<std::string> downloadResultLines(const Outcome& outcome);
std::vector<std::string> uploadResultLines(const Outcome& outcome);

}  // namespace kinovar::transfer
