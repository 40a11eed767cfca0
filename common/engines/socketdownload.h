#pragma once
// The download of a window that holds a socket of the request queue: the
// stop batch goes out through the queue, then the window frees its socket,
// the transfer tool runs on its own connection, its result is shown, and
// the window reconnects and restarts its polling. One step per tick of the
// window's download timer. A stop that is refused or gets no reply cancels
// the download before the socket is freed (the refusal is shown).
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/engines/socketqueue.h"

namespace kinovar {

class SocketDownload {
public:
    struct Hooks {
        std::function<void()> closeSocket;
        std::function<bool()> socketClosed;
        std::function<void()> stopPolling;     // the window's timers off
        std::function<void()> runTool;         // ProgTransfer, waited for; may throw ToolError
        std::function<void()> judgeResult;     // DownloadOut.txt shown; may throw ToolError
        std::function<void()> reconnect;       // the socket is the queue's again, connecting
        std::function<void()> resetLinkState;  // the window's poll from its start
        std::function<void(const std::string&)> tell;
    };
    explicit SocketDownload(Hooks hooks) : hooks_(std::move(hooks)) {}

    // The transfer setup of an Ethernet download, key and value in order.
    static std::vector<std::pair<std::string, std::string>> setupLines(const std::string& deviceIp);
    // Writes those lines as the transfer setup file at `path`; false when
    // it cannot be written.
    static bool writeSetup(const std::string& path, const std::string& deviceIp);
    // The Download button's share: the stop batch (code 700) and step 1;
    // the timer is on.
    void begin(SocketRequestQueue& queue);
    // A reply to one of the stops (empty: lost). Anything but "OK" cancels.
    void stopReplied(const std::string& reply);
    // One tick of the download timer.
    void tick(const SocketRequestQueue& queue);

    bool running() const { return running_; }  // the timer is on
    int step() const { return step_; }           // stays 2 after the sequence
    bool cancelled() const { return cancelled_; }

private:
    void tell(const std::string& text)
    {
        if (hooks_.tell)
            hooks_.tell(text);
    }
    Hooks hooks_;
    bool running_ = false;
    bool cancelled_ = false;
    int step_ = 1;
};

}  // namespace kinovar
