#pragma once
// KN7Panel's graphical programmer: the shared graphical programmer window
// ("Graphical Programmer v122") over a TCP socket of its own, through the
// program's socket request queue. The window's buttons queue their
// commands; the socket link sends them between the two steps of the
// program-state poll ("SASTAT", then "SPC"); the compile is the KN7's; the
// download stops the controller's programs through the queue, frees the
// socket for ProgTransfer and connects again.
#include <QTcpSocket>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "common/engines/graphproglink.h"
#include "common/engines/socketdownload.h"

namespace kinovar {
class GraphicalProgrammer;
}

namespace kinovar::kn7 {

class Kn7App;

inline constexpr const char* kGraphicalProgrammerCaption = "Graphical Programmer v122";

class GraphProgSocketLink : public GraphProgLink {
public:
    explicit GraphProgSocketLink(Kn7App& app);
    ~GraphProgSocketLink() override;

    DeviceSession& session() override;
    // Start-up: "???" in the status and line boxes, the link machinery
    // restarted, and "VER" queued when the link is up at this moment.
    void load(GraphProgDisplay display) override;
    // The socket closes; no reply reaches the window any more.
    void unload() override;
    // The KN7 compile: model "KVR-KN7-SA", "VER:" with the firmware read,
    // the count as the lines of CompileOut.txt less one.
    std::optional<int32_t> compile(const std::string& programText) override;
    // Refused while one runs, while the link is down (silently) and after a
    // failed compile; otherwise the stop batch, the transfer setup and the
    // download timer.
    void download() override;
    // "SR=1", "SR=0", "SR=2", "SR=3" queued with code 1.
    void command(ProgramCommand command) override;
    bool listingView() const override { return true; }

    // The launcher's share: connects this window's socket (OpenEthernet on
    // it as the active socket); 1 when the connection was started.
    int16_t openEthernet();
    QTcpSocket& socket() { return Winsock1; }
    QTimer& downloadTimer() { return DownloadTimer; }
    const SocketDownload& downloadSequence() const { return download_; }
    // Paints the reply to poll step `step`.
    void pollReplied(int step, const std::string& reply);

private:
    void tell(const std::string& text);
    void DownloadTimer_Timer();
    void resetLinkState();
    void stopPolling();

    Kn7App& app_;
    GraphProgDisplay display_;
    QTcpSocket Winsock1;
    QTimer DownloadTimer;
    SocketDownload download_;
    bool loaded_ = false;
};

// Opens KN7Panel's graphical programmer from the launcher: the window is
// loaded, its socket connects, and it is shown modally only when the
// connection was started.
void openGraphicalProgrammer(Kn7App& app, QWidget* owner);

}  // namespace kinovar::kn7
