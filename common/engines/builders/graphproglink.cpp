/*
 * Connects the graphical programmer window to the builder link and its session. load() stores the
 * window's callbacks and starts the link; from then on tick() polls through run_ and paints what
 * was read, until unload() drops the callbacks. Commands, compile and download don't wait for a
 * tick. Messages pass through tell(), which picks where they are shown.
 */
#include "common/engines/builders/graphproglink.h"

#include "common/engines/builders/builderlink.h"
#include "common/engines/session/devicesession.h"
#include "common/engines/session/linkreporter.h"
#include "common/engines/program/programops.h"
#include "common/engines/session/reentryguard.h"
#include "common/util/latin1.h"

namespace kinovar {

const char* programCommandText(ProgramCommand command)
{
    switch (command) {
    case ProgramCommand::Run:
        return "SR=1";
    case ProgramCommand::Stop:
        return "SR=0";
    case ProgramCommand::Pause:
        return "SR=2";
    case ProgramCommand::Continue:
        return "SR=3";
    }
    // Reached only by a value outside the enum, which then gives the same text as Stop.
    return "SR=0";
}

// The callbacks given to run_ capture this, so the object must stay at its address while run_ is
// in use. link_ is declared before run_ and is therefore already bound here.
BuilderGraphProgLink::BuilderGraphProgLink(BuilderLink& link)
    : link_(link),
      run_([this](const std::string& c, std::string& r) { return link_.FormSendCommand(c, r); },
           [this] { return link_.session().LinkUp(); }, [this](const std::string& text) { tell(latin1Text(text)); },
           link.session().stopBatchFn())
{
}

DeviceSession& BuilderGraphProgLink::session() { return link_.session(); }

void BuilderGraphProgLink::tell(const QString& text)
{
    if (link_.session().reporter().programEnding())
        return;
    if (display_.tell)
        display_.tell(text);
    else
        link_.session().reporter().tell(text);
}

void BuilderGraphProgLink::load(GraphProgDisplay display)
{
    display_ = std::move(display);
    // Cleared before Startup(), with the display already stored, so messages told during the
    // start-up can reach the window.
    unloaded_ = false;
    link_.Startup();
}

void BuilderGraphProgLink::unload()
{
    // unloaded_ starts true, so an unload without a load, or a second one, does nothing.
    if (unloaded_)
        return;
    unloaded_ = true;
    display_ = {};
    link_.Unload();
}

void BuilderGraphProgLink::tick()
{
    ReentryGuard guard(pollBusy_);
    DeviceSession& session = link_.session();
    if (!guard.entered() || unloaded_ || !session.LinkUp() || session.PollingSuspended)
        return;
    const ProgramState state = run_.pollProgramState();
    if (state.index && display_.programIndex)
        display_.programIndex(*state.index);
    if (state.status && display_.programStatus)
        display_.programStatus(*state.status);
    if (state.failed) {
        // The link goes down before the message, so later ticks return at the LinkUp() test
        // instead of repeating the error. Whatever was read before the failure has been painted
        // above.
        session.setLinkUp(false);
        tell(QStringLiteral("Communication Error!"));
    }
}

std::optional<int32_t> BuilderGraphProgLink::compile(const std::string& programText)
{
    // This compile is not judged: it ends when the translator has, shows
    // nothing and leaves the count shown; CompileOut.txt is left to View and
    // Download.
    ProgramOperations(link_.session(), link_.family()).translateWhole(programText);
    return std::nullopt;
}

void BuilderGraphProgLink::download()
{
    if (!link_.session().LinkUp())
        return;
    if (link_.ProgramLines <= 0) {
        tell(QStringLiteral("The controller's model was not identified: its program memory size is unknown."));
        return;
    }
    ProgramOperations(link_.session(), link_.family()).DownloadProgram(link_.ProgramLines);
}

void BuilderGraphProgLink::command(ProgramCommand command)
{
    switch (command) {
    case ProgramCommand::Run:
        run_.RunSAP();
        break;
    case ProgramCommand::Stop:
        run_.StopSAP();
        break;
    case ProgramCommand::Pause:
        run_.PauseSAP();
        break;
    case ProgramCommand::Continue:
        run_.ContinueSAP();
        break;
    }
}

// With the link down the viewer may open whatever link_ says; only with it up does
// link_.viewAllowed() decide.
bool BuilderGraphProgLink::viewAllowed() const { return !(link_.session().LinkUp() && !link_.viewAllowed()); }

}  // namespace kinovar
