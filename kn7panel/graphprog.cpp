#include "kn7panel/graphprog.h"

#include <QPointer>

#include "common/engines/devicesession.h"
#include "common/engines/programops.h"
#include "common/engines/socketdispatch.h"
#include "common/engines/socketqueue.h"
#include "common/engines/toolrunner.h"
#include "common/protocol/toolcontract.h"
#include "common/util/latin1.h"
#include "commonui/graphicalprogrammer.h"
#include "commonui/messageservice.h"
#include "kn7panel/kn7app.h"
#include "kn7panel/kn7models.h"

namespace kinovar::kn7 {

using namespace tools;

namespace {

ProgramOperations kn7Operations(DeviceSession& session)
{
    return ProgramOperations(session, kn7Family(), kn7ProgramRules().tools);
}

}  // namespace

GraphProgSocketLink::GraphProgSocketLink(Kn7App& app)
    : app_(app),
      download_([this] {
          SocketDownload::Hooks h;
          h.closeSocket = [this] { Winsock1.abort(); };
          h.socketClosed = [this] { return Winsock1.state() == QAbstractSocket::UnconnectedState; };
          h.stopPolling = [this] { stopPolling(); };
          h.runTool = [this] { RunAndWait(session().exePath(QString::fromLatin1(kProgTransfer)), kNormalWindow); };
          h.judgeResult = [this] { kn7Operations(session()).CheckResultFile(session().exePath(QString::fromLatin1(kDownloadOut))); };
          h.reconnect = [this] { openEthernet(); };
          h.resetLinkState = [this] { resetLinkState(); };
          h.tell = [this](const std::string& text) { tell(text); };
          return h;
      }())
{
    DownloadTimer.setInterval(1);
    QObject::connect(&DownloadTimer, &QTimer::timeout, [this] { DownloadTimer_Timer(); });
}

GraphProgSocketLink::~GraphProgSocketLink() { unload(); }

DeviceSession& GraphProgSocketLink::session() { return app_.session(); }

void GraphProgSocketLink::tell(const std::string& text)
{
    if (session().reporter().programEnding())
        return;
    if (display_.tell)
        display_.tell(latin1Text(text));
    else
        showMessage(nullptr, latin1Text(text));
}

void GraphProgSocketLink::load(GraphProgDisplay display)
{
    display_ = std::move(display);
    loaded_ = true;
    if (display_.programStatus)
        display_.programStatus("???");
    if (display_.programIndex)
        display_.programIndex("???");
    SocketReplySinks& sinks = app_.sinks();
    sinks.tell = [this](const std::string& text) { tell(text); };
    sinks.stopBeforeTransfer = [this](const std::string& reply) { download_.stopReplied(reply); };
    resetLinkState();
    // The link kept from the window used before decides; the request waits
    // until the socket is connected.
    if (session().LinkUp())
        app_.queue().QueueRequest("VER", request_code::Version);
}

void GraphProgSocketLink::unload()
{
    if (!loaded_)
        return;
    loaded_ = false;
    DownloadTimer.stop();
    stopPolling();
    Winsock1.abort();
    SocketReplySinks& sinks = app_.sinks();
    sinks.tell = nullptr;
    sinks.stopBeforeTransfer = nullptr;
    display_ = {};
}

int16_t GraphProgSocketLink::openEthernet()
{
    const Kn7Shared& shared = app_.shared();
    return OpenEthernet(Winsock1, shared.DeviceIP.toStdString(), shared.SocketPort.toStdString());
}

void GraphProgSocketLink::resetLinkState()
{
    DownloadTimer.stop();
    session().PollingSuspended = false;
    app_.queue().reset();
}

void GraphProgSocketLink::stopPolling() {}

void GraphProgSocketLink::pollReplied(int step, const std::string& reply)
{
    const ProgramState state = programPollReply(step, reply);
    if (state.status && display_.programStatus)
        display_.programStatus(*state.status);
    if (state.index && display_.programIndex)
        display_.programIndex(*state.index);
}

std::optional<int32_t> GraphProgSocketLink::compile(const std::string& programText)
{
    return kn7Operations(session()).compileWhole(programText);
}

void GraphProgSocketLink::command(ProgramCommand command)
{
    app_.queue().QueueRequest(programCommandText(command), request_code::Plain);
}

void GraphProgSocketLink::download()
{
    if (download_.running() || !session().LinkUp())
        return;
    if (!kn7Operations(session()).compiledProgramReady())
        return;
    if (!SocketDownload::writeSetup(session().exePath(QString::fromLatin1(kTransferSetup)).toStdString(),
                                    app_.shared().DeviceIP.toStdString())) {
        tell("Cannot write " + session().exePath(QString::fromLatin1(kTransferSetup)).toStdString() + "; nothing was downloaded.");
        return;
    }
    session().PollingSuspended = true;
    download_.begin(app_.queue());
    DownloadTimer.start();
}

void GraphProgSocketLink::DownloadTimer_Timer()
{
    download_.tick(app_.queue());
    if (!download_.running())
        DownloadTimer.stop();
}

void openGraphicalProgrammer(Kn7App& app, QWidget* owner)
{
    GraphProgSocketLink link(app);
    QPointer<GraphicalProgrammer> window =
        new GraphicalProgrammer(link, QString::fromLatin1(kGraphicalProgrammerCaption), owner);
    if (link.openEthernet() > 0)
        window->exec();
    delete window.data();
}

}  // namespace kinovar::kn7
