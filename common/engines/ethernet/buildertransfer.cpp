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
    if (running_ || !(hooks_.linkUp && hooks_.linkUp()))
        return false;
    try {
        if (kind == Kind::Download && !compiledProgramReady())
            return false;
    } catch (const ToolError& e) {
        tell(e.text());
        return false;
    }
    if (hooks_.setPollingSuspended)
        hooks_.setPollingSuspended(true);
    int pos = 1;
    for (const char* stop : {"SR0=0", "SR1=0", "SR2=0", "SR3=0", "ABORT"})
        queue.SetBatchItem(stop, request_code::StopBeforeTransfer, pos++);
    queue.BeginBatch(pos);
    const QString setupPath = hooks_.exePath(kTransferSetup);
    if (!writeSetup(setupPath, setupLines(deviceIp, kind))) {
        tell(QStringLiteral("Cannot write file: ") + setupPath);
        return false;
    }
    kind_ = kind;
    step_ = 1;
    running_ = true;
    cancelled_ = false;
    cancelReason_.clear();
    return true;
}

void BuilderTransfer::stopReplied(const std::string& command, const std::string& reply)
{
    if (!running_ || step_ != 1 || cancelled_ || reply == "OK")
        return;
    cancelled_ = true;
    // A lost reply has been told already ("No reply to ...").
    if (!reply.empty())
        cancelReason_ = command + " was answered \"" + reply + "\"";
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
    tell(judgeResultFile(hooks_.exePath(kDownloadOut)).message);
}

void BuilderTransfer::upload()
{
    run(kProgTransfer);
    const QString uploadOut = hooks_.exePath(kUploadOut);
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
    if (step_ == 1 && cancelled_) {
        // Every stop has gone out; the socket stays ours and polls again.
        running_ = false;
        if (hooks_.setPollingSuspended)
            hooks_.setPollingSuspended(false);
        QString text = QString::fromLatin1(kind_ == Kind::Download ? "Download cancelled" : "Upload cancelled");
        if (!cancelReason_.empty())
            text += QStringLiteral(": ") + QString::fromLatin1(cancelReason_.data(), static_cast<qsizetype>(cancelReason_.size()));
        tell(text + QLatin1Char('.'));
        return;
    }
    if (step_ == 1) {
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
    hooks_.reconnect();
    hooks_.resetLinkState();
}

}  // namespace kinovar
