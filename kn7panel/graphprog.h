#pragma once
// KN7Panel's graphical programmer: the shared graphical programmer window
// ("Graphical Programmer v122") over a TCP socket of its own, through the
// program's socket request queue. The window's buttons queue their
// commands; the builder socket link sends them between the two steps of
// the program-state poll ("SASTAT", then "SPC"); the compile is the KN7's;
// the download stops the controller's programs through the queue, frees
// the socket for ProgTransfer and connects again.
#include <QTimer>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "common/engines/ethernet/buildersocket.h"
#include "common/engines/ethernet/buildertransfer.h"
#include "common/engines/builders/graphproglink.h"

class QWidget;

namespace kinovar::kn7 {

class Kn7App;

inline constexpr const char* kGraphicalProgrammerCaption = "Graphical Programmer v122";

class GraphProgSocketLink : public GraphProgLink {
public:
    explicit GraphProgSocketLink(Kn7App& app);
    ~GraphProgSocketLink() override;

    DeviceSession& session() override;
    // Start-up: "???" in the status and line boxes, the link machinery
    // restarted (the poll from "SASTAT", the queue emptied, the watchdog
    // running), and "VER" queued when the link is up at this moment (the
    // link kept from the window used before).
    void load(GraphProgDisplay display) override;
    // The socket closes and the link's timers stop; nothing is painted any
    // more.
    void unload() override;
    // Waits for the stops (and a download not yet past them, which is
    // cancelled) while the socket can still carry them.
    bool mayUnload() override;
    // The KN7 compile: model "KVR-KN7-SA", "VER:" with the firmware read,
    // the count as the lines of CompileOut.txt less one; nothing after a
    // failure.
    std::optional<int32_t> compile(const std::string& programText) override;
    // Ignored while a download runs and while the link is down; refused
    // after a failed compile; otherwise the stop batch, the transfer setup
    // and the download timer.
    void download() override;
    // "SR=1", "SR=0", "SR=2", "SR=3" queued with code 1.
    void command(ProgramCommand command) override;
    bool listingView() const override { return true; }

    // The launcher's share: connects this window's socket (OpenEthernet on
    // it as the active socket); 1 when the connection was started.
    int16_t openEthernet();
    BuilderSocketLink& socketLink() { return *link_; }
    const BuilderTransfer& transfer() const { return transfer_; }

    // The two-step poll: the command of a step, and a step's reply painted.
    static std::string pollCommand(int step);
    void pollReplied(int step, const std::string& reply);

private:
    void tell(const std::string& text);
    void tellText(const QString& text);
    void resetLinkState();
    void DownloadTimer_Timer();

    Kn7App& app_;
    GraphProgDisplay display_;
    std::unique_ptr<BuilderSocketLink> link_;
    QTimer DownloadTimer;
    BuilderTransfer transfer_;
    bool loaded_ = false;
};

// The launcher's "Graphical Program" button: the window is loaded, its
// socket is connected, and it is shown modally only when the connection
// was started.
void openGraphicalProgrammer(Kn7App& app, QWidget* owner);

}  // namespace kinovar::kn7
