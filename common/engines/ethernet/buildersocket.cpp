#include "common/engines/ethernet/buildersocket.h"

#include <QTcpSocket>
#include <QTimer>

#include <string_view>

#include "common/link/tcp_link.h"

namespace kinovar {

bool socketCarries(const LinkPolicy& policy, const std::string& command)
{
    if (policy.commandLimit > 0 && command.size() > policy.commandLimit)
        return false;
    return !(policy.refuseLineBreaks && command.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos);
}

BuilderSocketLink::BuilderSocketLink(SocketRequestQueue& queue, BuilderPoll poll, Hooks hooks, QObject* parent)
    : QObject(parent), queue_(queue), poll_(std::move(poll)), hooks_(std::move(hooks))
{
    socket_ = new QTcpSocket(this);
    socket_->setObjectName(QStringLiteral("Winsock1"));
    sender_ = new QTimer(this);
    sender_->setObjectName(QStringLiteral("Timer1"));
    sender_->setInterval(kSenderIntervalMs);
    watchdog_ = new QTimer(this);
    watchdog_->setObjectName(QStringLiteral("Timer2"));
    watchdog_->setInterval(kWatchdogIntervalMs);
    linkCheck_ = new QTimer(this);
    linkCheck_->setObjectName(QStringLiteral("CheckComm"));
    linkCheck_->setInterval(kLinkCheckIntervalMs);
    connect(sender_, &QTimer::timeout, this, &BuilderSocketLink::senderTick);
    connect(watchdog_, &QTimer::timeout, this, &BuilderSocketLink::watchdogTick);
    connect(linkCheck_, &QTimer::timeout, this, &BuilderSocketLink::linkCheckTick);
    connect(socket_, &QTcpSocket::readyRead, this, &BuilderSocketLink::readArrived);
}

BuilderSocketLink::~BuilderSocketLink()
{
    sender_->stop();
    watchdog_->stop();
    linkCheck_->stop();
    socket_->abort();
}

int BuilderSocketLink::socketState() const
{
    switch (socket_->state()) {
    case QAbstractSocket::UnconnectedState:
        return kStateClosed;
    case QAbstractSocket::HostLookupState:
        return 4;
    case QAbstractSocket::ConnectingState:
        return kStateConnecting;
    case QAbstractSocket::ConnectedState:
        return kStateConnected;
    case QAbstractSocket::ClosingState:
        return 8;
    case QAbstractSocket::BoundState:
        return 1;
    case QAbstractSocket::ListeningState:
        return 2;
    }
    return 9;
}

int16_t BuilderSocketLink::OpenEthernet(const std::string& deviceIp, const std::string& socketPort)
{
    pending_.clear();
    owedUntil_.reset();
    if (socket_->state() != QAbstractSocket::UnconnectedState) {
        socket_->abort();
        return -1;
    }
    bool ok = false;
    const int port = QString::fromStdString(socketPort).trimmed().toInt(&ok);
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket_->connectToHost(QString::fromStdString(deviceIp),
                           static_cast<quint16>(ok && port > 0 && port < 65536 ? port : 5001));
    return 1;
}

void BuilderSocketLink::closeSocket()
{
    socket_->abort();
    pending_.clear();
    // A reply owed on this connection can no longer come.
    owedUntil_.reset();
}

bool BuilderSocketLink::senderOn() const { return sender_->isActive(); }
bool BuilderSocketLink::watchdogOn() const { return watchdog_->isActive(); }
bool BuilderSocketLink::linkCheckOn() const { return linkCheck_->isActive(); }

void BuilderSocketLink::StopPolling()
{
    sender_->stop();
    watchdog_->stop();
    linkCheck_->stop();
}

void BuilderSocketLink::ResetLinkState()
{
    // A request or poll step that went out and is forgotten here is still
    // answered on this connection, if it stays: its reply is owed, and is
    // waited out rather than taken for whatever goes out next. On a
    // connection not yet made (the socket was closed and opened again)
    // nothing is owed.
    std::optional<Clock::time_point> owed = queue_.reset();
    if (pollReplyAwaited_)
        owed = pollSentAt_ + std::chrono::milliseconds(queue_.timeoutMs());
    if (socketState() != kStateConnected)
        owedUntil_.reset();
    else if (owed)
        owedUntil_ = owed;
    pollIndex_ = 0;
    sender_->stop();
    watchdog_->start();
    connectTicks_ = 0;
    pollingSuspended_ = false;
    pollReplyAwaited_ = false;
    // A stop in flight, or a reply owed, keeps what has come of its reply.
    if (!queue_.InFlight() && !owedUntil_)
        pending_.clear();
}

bool BuilderSocketLink::carrying() const { return linkUp() && (senderOn() || watchdogOn()); }

void BuilderSocketLink::watchdogTick()
{
    ++connectTicks_;
    if (connectTicks_ > kConnectTicks) {
        const int state = socketState();
        sender_->stop();
        watchdog_->stop();
        setLinkUp(false);
        closeSocket();
        tell(state == kStateConnecting ? std::string("Connection timeout: Check device IP address and PC/PLC settings")
                                       : "Connection timeout: " + std::to_string(state));
        // No stop waits for a socket that never came: each is told.
        queue_.dropStops();
        return;
    }
    if (socketState() == kStateConnected) {
        sender_->start();
        linkCheck_->start();
        watchdog_->stop();
        setLinkUp(true);
    }
}

void BuilderSocketLink::linkCheckTick()
{
    const int state = socketState();
    if (state == kStateConnected) {
        setLinkUp(true);
        return;
    }
    setLinkUp(false);
    sender_->stop();
    linkCheck_->stop();
    closeSocket();
    tell("Connection Error! Socket State:" + std::to_string(state));
    // A stop waiting or in flight will not go out or be answered on the
    // lost socket: each is told.
    queue_.dropStops();
}

void BuilderSocketLink::senderTick()
{
    const auto now = Clock::now();
    // A reply from older firmware ends when its bytes stop coming.
    if (!pending_.isEmpty() && now - lastByteAt_ >= std::chrono::milliseconds(kQuietEndMs)) {
        const std::string reply(pending_.constData(), static_cast<size_t>(pending_.size()));
        pending_.clear();
        replyFramed(reply);
    }
    if (queue_.timedOut(now)) {
        if (const auto lost = queue_.fail()) {
            // Undone before it is told: a message box runs its own event
            // loop, in which the window's timers tick on.
            if (hooks_.failed)
                hooks_.failed(*lost, -1);
            if (!lost->stops)
                tell(lostReplyText(lost->command));
        }
    }
    if (pollReplyAwaited_ && now - pollSentAt_ >= std::chrono::milliseconds(queue_.timeoutMs())) {
        // A lost status reply: the poll goes on with its next step.
        pollReplyAwaited_ = false;
        if (poll_.steps > 0)
            pollIndex_ = (pollIndex_ + 1) % poll_.steps;
    }
    if (owedUntil_) {
        // Nothing goes out before the reply owed to a forgotten request
        // has come, or its time-out has passed (after which, as for any
        // lost reply, it is no longer waited for).
        if (now < *owedUntil_)
            return;
        owedUntil_.reset();
    }
    if (!linkUp() || pollReplyAwaited_)
        return;
    // Nothing goes out on a socket that is not connected; it stays queued.
    if (socketState() != kStateConnected)
        return;
    if (const auto next = queue_.takeNext()) {
        if (hooks_.carries && !hooks_.carries(next->command)) {
            // Nothing goes out; the next request or poll step follows.
            queue_.fail();
            if (hooks_.failed)
                hooks_.failed(*next, kSendNotSent);
            return;
        }
        pending_.clear();
        socket_->write(next->command.data(), static_cast<qint64>(next->command.size()));
        socket_->flush();
        return;
    }
    if (queue_.InFlight() || !queue_.IsSocketIdle() || queue_.PollingSuspended() || pollingSuspended_ ||
        poll_.steps <= 0 || !poll_.command)
        return;
    const std::string command = poll_.command(pollIndex_);
    pending_.clear();
    pollReplyAwaited_ = true;
    pollSentAt_ = now;
    socket_->write(command.data(), static_cast<qint64>(command.size()));
    socket_->flush();
}

void BuilderSocketLink::readArrived()
{
    pending_.append(socket_->readAll());
    lastByteAt_ = Clock::now();
    while (const auto reply = takeTcpReply(pending_))
        replyFramed(std::string(reply->constData(), static_cast<size_t>(reply->size())));
}

void BuilderSocketLink::replyFramed(const std::string& reply)
{
    if (owedUntil_) {
        // The reply of a request a reset forgot: nothing sent since is
        // answered by it.
        owedUntil_.reset();
        return;
    }
    if (pollReplyAwaited_) {
        pollReplyAwaited_ = false;
        const int step = pollIndex_;
        pollIndex_ = poll_.steps > 0 ? (pollIndex_ + 1) % poll_.steps : 0;
        if (poll_.reply)
            poll_.reply(step, reply);
        return;
    }
    if (!queue_.InFlight())
        return;  // nothing asked for it: dropped
    const QueuedRequest request = queue_.Pending();
    // Completed before the reply is acted on, so that what the dispatcher
    // does (a message box runs its own event loop) meets a free queue.
    queue_.complete();
    if (hooks_.dispatch)
        hooks_.dispatch(request, reply);
}

}  // namespace kinovar
