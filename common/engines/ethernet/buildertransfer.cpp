/*
 * Runs a program transfer between PC and controller as a small state machine around external tools
 * that need the link to themselves. begin writes the setup file, holds the poll and queues the
 * stops; stopsEnded records how they went; tick, called repeatedly, closes the socket and on a
 * later call runs the tool. step_ is 1 while the stops are out and 2 once the socket was told to
 * close, and it counts only while running_ is set. A cancel passes through tick too, so running_
 * is cleared nowhere else.
 */
#include "common/engines/ethernet/buildertransfer.h"

#include "common/engines/program/toolrunner.h"
#include "common/files/toolsetup.h"
#include "common/protocol/toolcontract.h"

namespace kinovar {

using namespace tools;

namespace {

bool writeSetup(const QString& path, const std::vector<std::pair<std::string, std::string>>& lines)
{
    ToolSetupFile setup;
    for (const auto& [key, value] : lines)
        setup.add(key, value);
    return setup.save(path.toStdString());
}

}  // namespace

// The two kinds differ in the operation value alone. An upload names kCompileOut here as well,
// though its result is later read from kUploadOut.
std::vector<std::pair<std::string, std::string>> BuilderTransfer::setupLines(const std::string& deviceIp, Kind kind)
{
    return {{kKeyLines, "7650"},
            {kKeyIpAddress, deviceIp},
            {kKeyLink, "ETHERNET"},
            {kKeyPort, "5001"},
            {kKeyOperation, kind == Kind::Download ? "DOWNLOAD" : "UPLOAD"},
            {kKeyFile, kCompileOut},
            {kKeyModel, "KVR-KN7-SA"}};
}

std::vector<std::pair<std::string, std::string>> BuilderTransfer::decompileLines(int32_t firmwareVersion)
{
    return {{kKeyModel, "KVR-KN7-SA"},
            {kKeyOperation, "DECOMPILE"},
            {kKeyFile, kUploadOut},
            {kKeyFirmware, std::to_string(firmwareVersion)}};
}

bool BuilderTransfer::compiledProgramReady()
{
    const auto refusal = compiledProgramRefusal(hooks_.exePath(kCompileOut));
    if (refusal)
        tell(*refusal);
    return !refusal;
}

bool BuilderTransfer::begin(Kind kind, SocketRequestQueue& queue, const std::string& deviceIp)
{
    // A missing linkUp hook counts as a link that is down. The running_ test keeps a second click
    // from replacing kind_ and self_ under a transfer that still uses them.
    if (running_ || !(hooks_.linkUp && hooks_.linkUp()))
        return false;
    // A ToolError raised by the check is told and ends begin before any member has changed, so
    // there is nothing to undo.
    try {
        if (kind == Kind::Download && !compiledProgramReady())
            return false;
    } catch (const ToolError& e) {
        tell(e.text());
        return false;
    }
    // The setup file before anything else: a transfer that cannot run
    // neither stops the controller nor leaves the poll held.
    const QString setupPath = hooks_.exePath(kTransferSetup);
    if (!writeSetup(setupPath, setupLines(deviceIp, kind))) {
        tell(QStringLiteral("Cannot write file: ") + setupPath);
        return false;
    }
    if (hooks_.setPollingSuspended)
        hooks_.setPollingSuspended(true);
    // All state is set before the batch is queued, because stopsEnded drops a report unless
    // running_ is true and step_ is 1.
    kind_ = kind;
    step_ = 1;
    running_ = true;
    cancelled_ = false;
    cancelRequested_ = false;
    stopsDone_ = false;
    stopResult_ = {};
    // A batch of an earlier transfer, or of an object since gone, reports
    // to no one.
    self_ = std::make_shared<BuilderTransfer*>(this);
    // The callback holds a weak pointer, so lock() fails once self_ is replaced by the next begin,
    // reset by a cancel or destroyed with this object.
    const std::weak_ptr<BuilderTransfer*> self = self_;
    QueuedStopBatch::queue(queue, {"SR0=0", "SR1=0", "SR2=0", "SR3=0", "ABORT"}, [self](const StopBatchResult& r) {
        if (const auto transfer = self.lock())
            (*transfer)->stopsEnded(r);
    });
    return true;
}

void BuilderTransfer::stopsEnded(const StopBatchResult& result)
{
    if (!running_ || step_ != 1)
        return;
    stopsDone_ = true;
    stopResult_ = result;
    // This only marks the transfer. tick ends it once the queue is idle, so stops still waiting
    // are not cut short here.
    cancelled_ = !result.stopped();
}

void BuilderTransfer::run(const char* name)
{
    if (hooks_.runTool)
        hooks_.runTool(name);
    else
        RunAndWait(hooks_.exePath(name), kNormalWindow);
}

void BuilderTransfer::download()
{
    run(kProgTransfer);
    // The verdict comes from the text the tool left in its output file, as run hands back no
    // result.
    tell(judgeResultFile(hooks_.exePath(kDownloadOut)).message);
}

void BuilderTransfer::upload()
{
    run(kProgTransfer);
    const QString uploadOut = hooks_.exePath(kUploadOut);
    // A missing file is judged as empty text, so the user gets a verdict message instead of a read
    // error.
    const ResultVerdict transfer = judgeResultText(FileExists(uploadOut) ? readWholeFile(uploadOut) : std::string());
    if (!transfer.success) {
        tell(transfer.message);
        return;
    }
    const int32_t firmware = hooks_.firmwareVersion ? hooks_.firmwareVersion() : 0;
    const QString setupPath = hooks_.exePath(kTranslatorSetup);
    if (!writeSetup(setupPath, decompileLines(firmware)))
        throw ToolError(QStringLiteral("Cannot write file: ") + setupPath);
    run(kProgTranslator);
    const QString decompiled = hooks_.exePath(kDecompileOut);
    const ResultVerdict verdict = judgeResultFile(decompiled);
    if (verdict.success && hooks_.uploaded)
        hooks_.uploaded(readWholeFile(decompiled));
    tell(verdict.message);
}

void BuilderTransfer::tick(const SocketRequestQueue& queue)
{
    // Nothing waits and no reply is outstanding: a request sent last is
    // answered before the socket goes.
    if (!running_ || !queue.IsSocketIdle() || queue.InFlight())
        return;
    // At step 1 an idle queue with stopsDone_ still false means the batch never reported, which
    // counts as a cancel just like a failed stop. cancelRequested_ ends the transfer at step 2 as
    // well, before the tool starts.
    if ((step_ == 1 && (cancelled_ || !stopsDone_)) || cancelRequested_) {
        // Every stop has gone out, and one failed (or the batch was dropped
        // before its end, or the window closes): the socket stays ours and
        // polls again, or goes with the window.
        running_ = false;
        cancelled_ = true;
        self_.reset();
        if (hooks_.setPollingSuspended)
            hooks_.setPollingSuspended(false);
        // Failed stops come first and the cancel sentence follows on its own line. With no stop
        // text the message is the sentence alone, without a leading line break.
        std::string text = stopResult_.text();
        text += std::string(text.empty() ? "" : "\r\n") +
                (kind_ == Kind::Download ? "Download cancelled." : "Upload cancelled.");
        // Latin-1 turns each byte into one character, and the explicit length keeps zero bytes
        // from cutting the message short.
        tell(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
        return;
    }
    if (step_ == 1) {
        // closeSocket, stopPolling, socketClosed, reconnect and resetLinkState are called without
        // a test for empty, so the host must set them. Returning after the close leaves later
        // ticks to ask socketClosed without blocking the window.
        hooks_.closeSocket();
        hooks_.stopPolling();
        step_ = 2;
        return;
    }
    if (step_ != 2 || !hooks_.socketClosed())
        return;
    // The transfer ends here whatever happens: an error is told, and the
    // window takes its link back.
    running_ = false;
    try {
        if (kind_ == Kind::Download)
            download();
        else
            upload();
    } catch (const ToolError& e) {
        tell(e.text());
    } catch (const std::exception& e) {
        tell(QString::fromStdString(e.what()));
    }
    // Placed after the handlers so that the link is taken back after a told error just as after a
    // success.
    hooks_.reconnect();
    hooks_.resetLinkState();
}

// Asking has an effect: the transfer is cancelled even when the answer is false. The window should
// ask again later, while ticks go on to end the transfer.
bool builderMayClose(BuilderTransfer& transfer, const SocketRequestQueue& queue, bool linkCarries)
{
    transfer.cancel();
    return !linkCarries || !(queue.hasStops() || transfer.running());
}

void endBuilderQueue(BuilderTransfer& transfer, SocketRequestQueue& queue)
{
    // The cancel must come before the tick, which would otherwise go on towards closing the socket
    // or running the tool. The tick comes last because it does nothing until the queue is idle
    // with no request in flight.
    transfer.cancel();
    queue.reset();
    queue.dropStops();
    transfer.tick(queue);
}

}  // namespace kinovar
