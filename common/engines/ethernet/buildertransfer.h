#pragma once
// Download and upload of a program-builder window that holds a socket of
// the request queue (BuilderSocketLink): the window's hold of the poll is
// set, the stop batch ("SR0=0" to "SR3=0", "ABORT", replies not looked at)
// goes out through the queue and the transfer setup file is written; then,
// one step per tick of the window's transfer timer, once the queue is idle
// the socket is closed and the window's timers stopped, and once the socket
// is closed ProgTransfer runs on its own connection while the window waits.
// A download shows DownloadOut.txt's verdict; an upload is decompiled by
// ProgTranslator and, when both tools succeeded, its text goes to the
// window's editor (a failure is shown and the editor keeps its text).
// Whatever happened, the window then reconnects and restarts its link.
//
// A stop that is refused or gets no reply cancels the transfer: the rest of
// the stops still go out, then the window's hold of the poll is released,
// the cancel is told once, and the socket stays the window's (the tool does
// not run).
//
// A download refuses a compiled program that is missing or failed, and a
// click while a transfer runs is ignored.
#include <QString>

#include <cstdint>
#include <functional>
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
    // program (told), or the setup file cannot be written (told; the stop
    // batch has been queued).
    bool begin(Kind kind, SocketRequestQueue& queue, const std::string& deviceIp);
    // The reply to one of the stops ahead of the transfer (empty: it was
    // lost). Anything but "OK" cancels the transfer.
    void stopReplied(const std::string& command, const std::string& reply);
    // One tick of the transfer timer.
    void tick(const SocketRequestQueue& queue);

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

    Hooks hooks_;
    Kind kind_ = Kind::Download;
    bool running_ = false;
    bool cancelled_ = false;
    std::string cancelReason_;  // the first stop refused (a lost one is told already)
    int step_ = 2;
};

}  // namespace kinovar
