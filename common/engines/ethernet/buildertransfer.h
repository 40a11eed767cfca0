#pragma once
// Download and upload of a program-builder window that holds a socket of
// the request queue (BuilderSocketLink): the transfer setup file is
// written, the window's hold of the poll is set and the stop batch
// ("SR0=0" to "SR3=0", "ABORT") goes out through the queue; then, one step
// per tick of the window's transfer timer, once the queue is idle the
// socket is closed and the window's timers stopped, and once the socket is
// closed ProgTransfer runs on its own connection while the window waits.
// A download shows DownloadOut.txt's verdict; an upload is decompiled by
// ProgTranslator and, when both tools succeeded, its text goes to the
// window's editor (a failure is shown and the editor keeps its text).
// Whatever happened, the window then reconnects and restarts its link.
//
// A stop that is refused ("?"), gets no reply or is refused by the link
// before it is sent cancels the transfer: the rest of the stops still go
// out, then the window's hold of the poll is released and one message
// names each failed stop and says the transfer was cancelled; the socket
// stays the window's (the tool does not run). So does a stop batch the
// queue dropped before its end (the link went down under it).
//
// A window that closes cancels its transfer: one still at its stops ends
// when they have ended, one past them at once; the tool does not run, and
// the cancel is told with every stop that failed.
//
// A download refuses a compiled program that is missing or failed, a
// setup file that cannot be written is told with nothing sent and no hold
// left behind, and a click while a transfer runs is ignored.
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/engines/ethernet/socketqueue.h"

namespace kinovar {

class BuilderTransfer {
public:
    enum class Kind { Download, Upload };

    struct Hooks {
        std::function<QString(const char* name)> exePath;  // a file of the EXE folder
        std::function<bool()> linkUp;
        std::function<void(bool on)> setPollingSuspended;
        std::function<void()> closeSocket;
        std::function<bool()> socketClosed;
        std::function<void()> stopPolling;     // the window's link timers off
        std::function<void()> reconnect;       // OpenEthernet on the window's socket
        std::function<void()> resetLinkState;  // the watchdog takes over
        std::function<int32_t()> firmwareVersion;
        std::function<void(const std::string& text)> uploaded;  // the decompiled program
        std::function<void(const QString& text)> tell;
        // Runs a tool of the EXE folder and waits; throws ToolError. Empty:
        // RunAndWait on the EXE folder's tool.
        std::function<void(const char* name)> runTool;
    };

    explicit BuilderTransfer(Hooks hooks) : hooks_(std::move(hooks)) {}

    // progtransfer_setup.txt of a transfer over Ethernet, key and value in
    // order.
    static std::vector<std::pair<std::string, std::string>> setupLines(const std::string& deviceIp, Kind kind);
    // progtranslator_setup.txt of the decompile after an upload.
    static std::vector<std::pair<std::string, std::string>> decompileLines(int32_t firmwareVersion);

    // The Download or Upload button. False when nothing was begun: the link
    // is down, a transfer runs, a download finds no successfully compiled
    // program (told), or the setup file cannot be written (told; nothing
    // queued and the poll not held).
    bool begin(Kind kind, SocketRequestQueue& queue, const std::string& deviceIp);
    // One tick of the transfer timer.
    void tick(const SocketRequestQueue& queue);
    // The window closes: the transfer ends at its next tick once its stops
    // have ended (nothing when none runs).
    void cancel() { cancelRequested_ = running_; }

    bool running() const { return running_; }
    bool cancelled() const { return cancelled_; }
    int step() const { return step_; }  // stays 2 after a transfer

private:
    void tell(const QString& text)
    {
        if (hooks_.tell)
            hooks_.tell(text);
    }
    void run(const char* name);
    void download();
    void upload();
    bool compiledProgramReady();
    void stopsEnded(const StopBatchResult& result);

    Hooks hooks_;
    Kind kind_ = Kind::Download;
    bool running_ = false;
    bool cancelled_ = false;
    bool cancelRequested_ = false;  // the window closes
    bool stopsDone_ = false;      // every stop of this transfer's batch is answered or failed
    StopBatchResult stopResult_;  // what became of them
    int step_ = 2;
    // Alive while this transfer's stop batch may still report to it.
    std::shared_ptr<BuilderTransfer*> self_;
};

// Whether a window with a builder socket link may close now: its transfer
// is cancelled, and while the link still carries (BuilderSocketLink::
// carrying) the window waits for its stop batches and its transfer to
// end, so that no stop is dropped unsent or unheard. Without the link
// nothing more can go out: the window closes, and what it drops is told.
bool builderMayClose(BuilderTransfer& transfer, const SocketRequestQueue& queue, bool linkCarries);
// The window goes, its socket closed: what it queued goes with it. It has
// waited for its stops while the link could carry them, so a stop left
// here met a link that is down, and is told so; a transfer still running
// is told as cancelled.
void endBuilderQueue(BuilderTransfer& transfer, SocketRequestQueue& queue);

}  // namespace kinovar
