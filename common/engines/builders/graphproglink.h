#pragma once
// The controller's side of the graphical programmer window: its start-up
// and release, the compile of the generated program text, the download,
// the run buttons and the program-state display. Two links serve it: the
// builder link of a window that exchanges its commands itself
// (BuilderGraphProgLink), and a link that goes through the socket request
// queue on a socket of the window's own (KN7Panel's).
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "common/engines/program/programrun.h"

namespace kinovar {

class BuilderLink;
class DeviceSession;

enum class ProgramCommand { Run, Stop, Pause, Continue };
// "SR=1", "SR=0", "SR=2", "SR=3".
const char* programCommandText(ProgramCommand command);

// Where the link paints the program's state.
struct GraphProgDisplay {
    std::function<void(const std::string&)> programStatus;  // PCStatus
    std::function<void(const std::string&)> programIndex;   // ProgIndex
    std::function<void(const QString&)> tell;               // a message over the window
};

class GraphProgLink {
public:
    virtual ~GraphProgLink() = default;
    virtual DeviceSession& session() = 0;
    // The window's load: the link starts and paints into `display` from now
    // on.
    virtual void load(GraphProgDisplay display) = 0;
    // The window's unload: nothing is painted any more.
    virtual void unload() = 0;
    // The window asks to close: false while something it started must
    // still end first (a stop the link can still carry); the window then
    // asks again until it may.
    virtual bool mayUnload() { return true; }
    // The window's 1 ms timer runs tick() (a link with timers of its own
    // says false).
    virtual bool pollsOnWindowTimer() const { return false; }
    virtual void tick() {}
    // Compiles the program text: the compiled line count to show, or
    // nothing to leave the count shown as it is (a failed compile, whose
    // failure has been shown, or a compile that is not judged).
    virtual std::optional<int32_t> compile(const std::string& programText) = 0;
    virtual void download() = 0;
    virtual void command(ProgramCommand command) = 0;
    // The compiled-program viewer may open / shows a listing of lines.
    virtual bool viewAllowed() const { return true; }
    virtual bool listingView() const { return false; }
};

// The graphical programmer over a builder link: the start-up binds and
// identifies the controller, the window's timer polls "SPC" and "SASTAT"
// through the link, every command is exchanged at once (Stop as a stop
// batch of one, its failure told). Its compile runs the translator and
// judges nothing.
class BuilderGraphProgLink : public GraphProgLink {
public:
    explicit BuilderGraphProgLink(BuilderLink& link);
    DeviceSession& session() override;
    void load(GraphProgDisplay display) override;
    void unload() override;
    bool pollsOnWindowTimer() const override { return true; }
    void tick() override;
    std::optional<int32_t> compile(const std::string& programText) override;
    void download() override;
    void command(ProgramCommand command) override;
    bool viewAllowed() const override;

private:
    void tell(const QString& text);

    BuilderLink& link_;
    ProgramRunControl run_;
    GraphProgDisplay display_;
    bool pollBusy_ = false;
    bool unloaded_ = true;
};

}  // namespace kinovar
