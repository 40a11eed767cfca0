/*
 * Connects the graphical programmer window to a socket of its own. Commands from the window enter
 * the app's request queue, link_ sends them and polls the program state, and replies return
 * through the app's sinks or the callbacks in display_. A download is run by transfer_, stepped by
 * DownloadTimer, and reaches the socket through hooks back into this object. load installs the
 * callbacks and unload removes them, so both must stay paired.
 */
#include "kn7panel/graphprog.h"

#include <QPointer>

#include "common/engines/session/devicesession.h"
#include "common/engines/session/linkreporter.h"
#include "common/engines/program/programops.h"
#include "common/engines/ethernet/socketdispatch.h"
#include "common/engines/ethernet/socketqueue.h"
#include "common/util/latin1.h"
#include "commonui/graphicalprogrammer.h"
#include "commonui/messageservice.h"
#include "kn7panel/kn7app.h"
#include "kn7panel/kn7models.h"

namespace kinovar::kn7 {

// The transfer hooks are built before the body creates link_, which is still null at this point.
// They only capture this and look link_ up when called, so no hook may run until the constructor
// has finished.
GraphProgSocketLink::GraphProgSocketLink(Kn7App& app)
    : app_(app),
      transfer_([this] {
          BuilderTransfer::Hooks h;
          h.exePath = [this](const char* name) { return session().exePath(QString::fromLatin1(name)); };
          h.linkUp = [this] { return session().LinkUp(); };
          h.setPollingSuspended = [this](bool on) { link_->setPollingSuspended(on); };
          h.closeSocket = [this] { link_->closeSocket(); };
          h.socketClosed = [this] { return link_->socketState() == BuilderSocketLink::kStateClosed; };
          h.stopPolling = [this] { link_->StopPolling(); };
          h.reconnect = [this] { openEthernet(); };
          h.resetLinkState = [this] { resetLinkState(); };
          h.firmwareVersion = [this] { return session().FirmwareVersion; };
          h.tell = [this](const QString& text) { tellText(text); };
          return h;
      }())
{
    BuilderPoll poll;
    poll.steps = static_cast<int>(programPollCycle().size());
    poll.command = &GraphProgSocketLink::pollCommand;
    poll.reply = [this](int step, const std::string& reply) { pollReplied(step, reply); };
    BuilderSocketLink::Hooks hooks;
    hooks.dispatch = [this](const QueuedRequest& request, std::string reply) {
        DispatchSocketReply(request, std::move(reply), app_.sinks());
    };
    hooks.failed = [this](const QueuedRequest& request, int status) {
        FailSocketRequest(request, app_.sinks(), status);
    };
    hooks.carries = [this](const std::string& command) {
        return socketCarries(session().policies().tcp, command);
    };
    hooks.tell = [this](const std::string& text) { tell(text); };
    hooks.linkUp = [this] { return session().LinkUp(); };
    hooks.setLinkUp = [this](bool up) { session().setLinkUp(up); };
    link_ = std::make_unique<BuilderSocketLink>(app_.queue(), std::move(poll), std::move(hooks));
    DownloadTimer.setInterval(1);
    // No context object is needed: the timer is a member, so the connection ends with it and the
    // captured pointer can't outlive this object.
    QObject::connect(&DownloadTimer, &QTimer::timeout, [this] { DownloadTimer_Timer(); });
}

// Does nothing if the window has already unloaded the link.
GraphProgSocketLink::~GraphProgSocketLink() { unload(); }

DeviceSession& GraphProgSocketLink::session() { return app_.session(); }

void GraphProgSocketLink::tell(const std::string& text) { tellText(latin1Text(text)); }

void GraphProgSocketLink::tellText(const QString& text)
{
    // Messages are dropped once the program is ending. Otherwise the window's callback is
    // preferred, and the session's reporter serves before load and after unload, when display_ is
    // empty.
    if (session().reporter().programEnding())
        return;
    if (display_.tell)
        display_.tell(text);
    else
        session().reporter().tell(text);
}

std::string GraphProgSocketLink::pollCommand(int step)
{
    const auto& cycle = programPollCycle();
    // The remainder wraps a growing step count: in a cycle of two, step 3 gives entry 1.
    return cycle.at(static_cast<size_t>(step) % cycle.size());
}

void GraphProgSocketLink::pollReplied(int step, const std::string& reply)
{
    // A reply may yield a status, an index or neither; only what was read is painted, so the other
    // box keeps its text.
    const ProgramState state = programPollReply(step, reply);
    if (state.status && display_.programStatus)
        display_.programStatus(*state.status);
    if (state.index && display_.programIndex)
        display_.programIndex(*state.index);
}

void GraphProgSocketLink::load(GraphProgDisplay display)
{
    display_ = std::move(display);
    loaded_ = true;
    if (display_.programStatus)
        display_.programStatus("???");
    if (display_.programIndex)
        display_.programIndex("???");
    // This sink captures this object, so unload has to clear it before the object goes away.
    app_.sinks().tell = [this](const std::string& text) { tell(text); };
    resetLinkState();
    // The request waits until the watchdog has found the socket connected.
    if (session().LinkUp())
        app_.queue().QueueRequest("VER", request_code::Version);
}

void GraphProgSocketLink::unload()
{
    if (!loaded_)
        return;
    // Cleared first, so a second call returns at once. The timer and poll stop before the socket
    // closes, and display_ is emptied last so that a message raised by the earlier steps still
    // finds its callback.
    loaded_ = false;
    DownloadTimer.stop();
    link_->StopPolling();
    link_->closeSocket();
    endBuilderQueue(transfer_, app_.queue());
    app_.sinks().tell = nullptr;
    display_ = {};
}

bool GraphProgSocketLink::mayUnload()
{
    // A link that was never loaded, or is already unloaded, has nothing to wait for.
    return !loaded_ || builderMayClose(transfer_, app_.queue(), link_->carrying());
}

int16_t GraphProgSocketLink::openEthernet()
{
    const Kn7Shared& shared = app_.shared();
    return link_->OpenEthernet(shared.DeviceIP.toStdString(), shared.SocketPort.toStdString());
}

void GraphProgSocketLink::resetLinkState()
{
    // Also serves as a transfer hook, so a reset made by transfer_ stops the download ticks too.
    DownloadTimer.stop();
    link_->ResetLinkState();
}

std::optional<int32_t> GraphProgSocketLink::compile(const std::string& programText)
{
    return ProgramOperations(session(), kn7Family(), kn7ProgramRules().tools).compileWhole(programText);
}

void GraphProgSocketLink::command(ProgramCommand command)
{
    if (command != ProgramCommand::Stop) {
        app_.queue().QueueRequest(programCommandText(command), request_code::Plain);
        return;
    }
    // Stop is a stop batch of one: a lost or refused stop, or one met by a
    // lost socket, is told.
    queueToldStops(app_.queue(), {programCommandText(command)}, session().LinkUp(),
                   [this](const std::string& text) { tell(text); });
}

void GraphProgSocketLink::download()
{
    // When begin refuses, the timer stays off and no tick follows.
    if (transfer_.begin(BuilderTransfer::Kind::Download, app_.queue(), app_.shared().DeviceIP.toStdString()))
        DownloadTimer.start();
}

void GraphProgSocketLink::DownloadTimer_Timer()
{
    transfer_.tick(app_.queue());
    // Tested after the tick, so the tick that ends the transfer is also the last one.
    if (!transfer_.running())
        DownloadTimer.stop();
}

void openGraphicalProgrammer(Kn7App& app, QWidget* owner)
{
    GraphProgSocketLink link(app);
    // The owner may delete the window while exec runs its event loop; the QPointer then turns null
    // and the delete below is harmless. The window holds a reference to link, so it is deleted
    // here, before link leaves scope. A connection that fails to start skips exec but still frees
    // the window.
    QPointer<GraphicalProgrammer> window =
        new GraphicalProgrammer(link, QString::fromLatin1(kGraphicalProgrammerCaption), owner);
    if (link.openEthernet() > 0)
        window->exec();
    delete window.data();
}

}  // namespace kinovar::kn7
