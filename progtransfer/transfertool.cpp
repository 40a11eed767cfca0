/*
 * Runs one operation from setup file to result file. readSetup has to come first, since it fills
 * setup_, which selects both the operation and the result file's name. run checks the settings and
 * hands them to one of three workers, whose outcome goes through finish. cancel ends in finish
 * too, and the finished_ flag shared by all three lets only one result be written.
 */
#include "progtransfer/transfertool.h"

#include "common/files/textfile.h"
#include "common/files/toolsetup.h"
#include "progtransfer/transferlinks.h"

namespace kinovar::transfer {

TransferTool::TransferTool(std::string toolFolder) : folder_(std::move(toolFolder)) {}

bool TransferTool::readSetup()
{
    const std::string path = folder_ + "/" + kSetupFileName;
    if (path.find('*') != std::string::npos || !fileExists(path))
        return false;
    const auto file = ToolSetupFile::load(path);
    if (!file)
        return false;
    // setup_ is replaced even when the file names no operation; the return value then tells the
    // caller that there is nothing to run.
    setup_ = parseTransferSetup(*file);
    return setup_.operation != Operation::None;
}

std::string TransferTool::resultPath() const
{
    // Whatever is not an upload uses the download result, so a clear reports there as well.
    return folder_ + "/" + (setup_.operation == Operation::Upload ? kUploadResultName : kDownloadResultName);
}

std::vector<std::string> downloadResultLines(const Outcome& o)
{
    if (o.success)
        return {kDownloadSuccess};
    // The reason is always a second line, so a cancelled run gives the failure text followed by an
    // empty line.
    return {kDownloadFailed, o.error};
}

std::vector<std::string> uploadResultLines(const Outcome& o)
{
    if (o.success)
        return o.lines;
    return {kUploadFailed, o.error};
}

bool TransferTool::finish(const Outcome& o)
{
    // The first outcome stands: a later call writes nothing and only echoes the success of what it
    // was given. The flag is set before the write, so a failed write is not tried again.
    if (finished_)
        return o.success;
    finished_ = true;
    const auto lines = setup_.operation == Operation::Upload ? uploadResultLines(o) : downloadResultLines(o);
    // A result that cannot be written is left unwritten; the run then counts
    // as failed, so at least the exit status tells.
    const bool written = writeTextLines(resultPath(), lines);
    return o.success && written;
}

void TransferTool::cancel()
{
    Outcome o;
    o.cancelled = true;
    finish(o);
}

bool TransferTool::run(TransferProgress& progress)
{
    // After cancel or an earlier run this returns false without opening a link or touching the
    // result.
    if (finished_)
        return false;
    const SetupCheck check = checkTransferSetup(setup_);
    if (!check.settings) {
        Outcome o;
        o.error = check.error;
        return finish(o);
    }
    switch (setup_.operation) {
    case Operation::Download:
        return finish(download(*check.settings, progress));
    case Operation::Clear:
        return finish(clear(*check.settings, progress));
    case Operation::Upload:
        return finish(upload(*check.settings, progress));
    case Operation::None:
        break;
    }
    return false;
}

namespace {

Outcome failure(std::string why)
{
    Outcome o;
    o.error = std::move(why);
    return o;
}

}  // namespace

Outcome TransferTool::download(const TransferSettings& s, TransferProgress& progress)
{
    progress.setStage("Loading file...");
    progress.setOverall(200, 1000);
    // The file is checked, read and measured against the program memory before the link is opened,
    // so a bad file leaves the controller's program as it was.
    if (std::string why = checkDownloadFileName(s.toolFile, folder_); !why.empty())
        return failure(why);
    const std::string path = folder_ + "/" + s.toolFile;
    const auto bytes = readFileBytes(path);
    if (!bytes)
        return failure("File " + path + " could not be read!");
    const ModelRules rules = modelRules(s.modelName);
    CompiledFile file = readCompiledFile(*bytes, rules.binaryImage);
    if (!file.ok())
        return failure(file.error);
    progress.setOverall(600, 1000);
    if (std::string why = checkProgramSize(file, s.programLines); !why.empty())
        return failure(why);
    // The lines are moved into the plan, so the size check has to come before this and file.lines
    // must not be used after it.
    const WritePlan plan = WritePlan::download(std::move(file.lines), rules, s.programLines);
    // The last chance to stop before the link is opened. The outcome is marked cancelled with no
    // reason and is still written as a failure.
    if (!progress.serve())
        return Outcome{false, true, {}, {}, 0};

    LinkOpening opening = openTransferLink(s, folder_);
    if (!opening.link)
        return failure(opening.error);
    // The limit is known only once the link is open, yet the whole plan is tested before the first
    // write. An overlong command therefore cannot stop the download halfway with part of the
    // program replaced.
    if (auto tooLong = plan.firstCommandLongerThan(opening.link->maxCommandLength()))
        return failure("Command string overflow! Command: " + *tooLong);
    return runWrites(*opening.link, plan, progress, false);
}

Outcome TransferTool::clear(const TransferSettings& s, TransferProgress& progress)
{
    progress.setOverall(500, 1000);
    LinkOpening opening = openTransferLink(s, folder_);
    if (!opening.link)
        return failure(opening.error);
    const WritePlan plan = WritePlan::clear(modelRules(s.modelName), s.programLines);
    return runWrites(*opening.link, plan, progress, true);
}

Outcome TransferTool::upload(const TransferSettings& s, TransferProgress& progress)
{
    LinkOpening opening = openTransferLink(s, folder_);
    if (!opening.link)
        return failure(opening.error);
    // The sequence is told whether the link is Ethernet because a TCP upload ends by reply length,
    // whatever end rule the model has.
    UploadSequence sequence(modelRules(s.modelName), opening.link->kind() == LinkKind::Ethernet,
                            s.programLines);
    return runUpload(*opening.link, sequence, progress, s.programLines);
}

}  // namespace kinovar::transfer
