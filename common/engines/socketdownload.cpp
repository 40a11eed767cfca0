/*
 * Runs a download as a small state machine driven by tick. begin queues the stops, step 1 waits
 * for the queue to drain and then closes the socket, and step 2 waits for the closure, runs the
 * tool and reconnects. Stop replies must be passed to stopReplied before the queue completes them,
 * so that a refusal clears running_ before tick can see an idle queue.
 */
#include "common/engines/socketdownload.h"

#include "common/engines/toolrunner.h"
#include "common/files/toolsetup.h"

namespace kinovar {

std::vector<std::pair<std::string, std::string>> SocketDownload::setupLines(const std::string& deviceIp)
{
    return {{"LIN", "7650"},         {"IPA", deviceIp},         {"COM", "ETHERNET"},     {"POR", "5001"},
            {"OPE", "DOWNLOAD"},     {"FIL", "CompileOut.txt"}, {"MOD", "KVR-KN7-SA"}};
}

bool SocketDownload::writeSetup(const std::string& path, const std::string& deviceIp)
{
    ToolSetupFile setup;
    for (auto& [key, value] : setupLines(deviceIp))
        setup.add(key, value);
    return setup.save(path);
}

void SocketDownload::begin(SocketRequestQueue& queue)
{
    int pos = 1;
    for (const char* stop : {"SR0=0", "SR1=0", "SR2=0", "SR3=0", "ABORT"})
        queue.SetBatchItem(stop, request_code::StopBeforeTransfer, pos++);
    // The end mark is one past the last place used: five stops fill places 1 to 5, so pos is 6
    // here.
    queue.BeginBatch(pos);
    cancelled_ = false;
    step_ = 1;
    running_ = true;
}

void SocketDownload::stopReplied(const std::string& reply)
{
    // The first bad answer cancels and later ones are ignored, so a single message is shown. The
    // queue is not touched, so stops still waiting in it can go out.
    if (!running_ || cancelled_ || reply == "OK")
        return;
    cancelled_ = true;
    running_ = false;
    tell(reply.empty() ? std::string("Download cancelled.")
                       : "Download cancelled: a stop was answered \"" + reply + "\".");
}

void SocketDownload::tick(const SocketRequestQueue& queue)
{
    // A batch stays in the queue until its last reply is completed, so idle here also means that
    // the last stop was answered.
    if (!running_ || !queue.IsSocketIdle())
        return;
    if (step_ == 1) {
        hooks_.closeSocket();
        hooks_.stopPolling();
        step_ = 2;
        return;
    }
    // Closing may take several ticks; the tool waits because it makes a connection of its own.
    if (step_ != 2 || !hooks_.socketClosed())
        return;
    try {
        // An error thrown here skips judgeResult, so the result of a failed run is not judged.
        hooks_.runTool();
        hooks_.judgeResult();
    } catch (const ToolError& e) {
        // No verdict: the window still takes its link back.
        tell(e.text().toStdString());
    }
    running_ = false;
    hooks_.reconnect();
    hooks_.resetLinkState();
}

}  // namespace kinovar
