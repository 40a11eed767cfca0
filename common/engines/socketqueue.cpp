/*
 * Queues controller commands and lets one be outstanding at a time, because a reply is matched to
 * its command by what is awaited, not by its content. Staged items are copied into batches, which
 * go before single requests. takeNext puts a request in flight, and complete or fail must close it
 * before the next is taken. exchangeNext does this in one synchronous call; SocketQueueService
 * spreads it over tick and dataArrived and fills idle time with a cycle of status polls.
 */
#include "common/engines/socketqueue.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace kinovar {

// ---------------------------------------------------------------- the queue

int16_t SocketRequestQueue::QueueRequest(const std::string& command, RequestCode code)
{
    // While a batch is queued, the request joins the end of the front one, ahead of later batches
    // and singles. The result tells where it went: 2 for a batch, 1 for the singles, 0 for not
    // queued.
    if (!batches_.empty()) {
        Batch& running = batches_.front();
        // Places count from 1: with four items the new one takes place 5, which must stay below
        // kBatchPlaces.
        if (running.items.size() + 1 >= static_cast<size_t>(kBatchPlaces))
            return 0;
        running.items.push_back({command, code});
        return 2;
    }
    singles_.push_back({command, code});
    return 1;
}

bool SocketRequestQueue::IsRequestBusy() const { return RequestPending() || ReplyAwaited(); }

int SocketRequestQueue::SetBatchItem(const std::string& command, int32_t code, int32_t index)
{
    if (index < 1 || index >= kBatchPlaces)
        return 0;
    staged_[static_cast<size_t>(index)] = {command, static_cast<RequestCode>(code)};
    return 1;
}

bool SocketRequestQueue::BeginBatch(int32_t endMark)
{
    // An end mark of 2 is a batch of one item, the smallest allowed, so takeNext does not meet an
    // empty batch.
    if (endMark < 2 || endMark > kBatchPlaces)
        return false;
    Batch b;
    // Copies places 1 to endMark - 1. The staged items stay as they are, so a caller must set each
    // place of a new batch or an old command goes out again.
    b.items.assign(staged_.begin() + 1, staged_.begin() + endMark);
    batches_.push_back(std::move(b));
    return true;
}

bool SocketRequestQueue::IsSocketIdle() const { return batches_.empty() && singles_.empty(); }

std::optional<QueuedRequest> SocketRequestQueue::takeNext()
{
    if (inFlight_)
        return std::nullopt;
    if (!batches_.empty()) {
        Batch& b = batches_.front();
        // A batch item stays in its batch while in flight, whereas a single leaves its list when
        // taken.
        pending_ = b.items[static_cast<size_t>(b.pos - 1)];
        ++b.pos;
        inFlightIsBatch_ = true;
    } else if (!singles_.empty()) {
        pending_ = singles_.front();
        singles_.pop_front();
        inFlightIsBatch_ = false;
    } else {
        return std::nullopt;
    }
    inFlight_ = true;
    sentAt_ = Clock::now();
    return pending_;
}

void SocketRequestQueue::complete()
{
    if (!inFlight_)
        return;
    inFlight_ = false;
    if (inFlightIsBatch_ && !batches_.empty()) {
        const Batch& b = batches_.front();
        // pos is already past the item just answered. In a batch of three, the third take leaves
        // pos at 4, and 4 > 3 removes the batch. A request appended meanwhile makes the size 4 and
        // keeps it alive.
        if (b.pos > static_cast<int32_t>(b.items.size()))
            batches_.pop_front();
    }
}

std::optional<QueuedRequest> SocketRequestQueue::fail()
{
    if (!inFlight_)
        return std::nullopt;
    inFlight_ = false;
    // One failure drops the rest of the batch, including requests that QueueRequest appended; only
    // the one in flight is returned to the caller.
    if (inFlightIsBatch_ && !batches_.empty())
        batches_.pop_front();
    return pending_;
}

bool SocketRequestQueue::timedOut(Clock::time_point now) const
{
    return inFlight_ && now - sentAt_ >= std::chrono::milliseconds(timeoutMs_);
}

void SocketRequestQueue::reset()
{
    // Staged items are kept; only queued and outstanding requests are forgotten.
    batches_.clear();
    singles_.clear();
    inFlight_ = false;
    inFlightIsBatch_ = false;
}

// ---------------------------------------------------------------- services

bool exchangeNext(SocketRequestQueue& queue, const SendFn& send, const ReplyHandler& handle,
                  const FailureHandler& failed)
{
    const auto request = queue.takeNext();
    if (!request)
        return false;
    std::string reply;
    if (send(request->command, reply) < 0) {
        // Closed before the handler runs, so a request queued by the handler does not join the
        // batch being dropped.
        queue.fail();
        if (failed)
            failed(*request);
        return true;
    }
    if (handle)
        handle(*request, std::move(reply));
    // Completed after the handler, so a follow-up it queues can still join the running batch, even
    // after its last item.
    queue.complete();
    return true;
}

SocketQueueService::SocketQueueService(SocketRequestQueue& queue, RequestSocket& socket,
                                       std::vector<std::string> pollCycle, Hooks hooks)
    : queue_(queue), socket_(socket), cycle_(std::move(pollCycle)), hooks_(std::move(hooks))
{
}

void SocketQueueService::reset()
{
    pollIndex_ = 0;
    pollReplyAwaited_ = false;
}

void SocketQueueService::tick()
{
    const auto now = SocketRequestQueue::Clock::now();
    // Time-outs are handled before the link checks below, so a lost reply is cleared even while
    // the link is down. The same tick may then send the next request.
    if (queue_.timedOut(now)) {
        const auto lost = queue_.fail();
        if (lost) {
            if (hooks_.tell)
                hooks_.tell(lostReplyText(lost->command));
            if (hooks_.failed)
                hooks_.failed(*lost);
        }
    }
    if (pollReplyAwaited_ && now - pollSentAt_ >= std::chrono::milliseconds(queue_.timeoutMs())) {
        // A lost status reply: the cycle goes on with its next command.
        pollReplyAwaited_ = false;
        if (!cycle_.empty())
            pollIndex_ = (pollIndex_ + 1) % static_cast<int>(cycle_.size());
    }
    // An unset linkUp hook counts as up. An awaited poll reply also holds back queued requests,
    // since its answer could be taken for theirs.
    if ((hooks_.linkUp && !hooks_.linkUp()) || pollReplyAwaited_)
        return;
    // Checked before takeNext, which would otherwise mark a request in flight that could not be
    // written.
    if (!socket_.connected())
        return;
    if (const auto next = queue_.takeNext()) {
        socket_.write(next->command);
        return;
    }
    // InFlight is tested separately because takeNext also returns nothing while a reply is
    // awaited, and a single in flight has already left its list, so IsSocketIdle alone would be
    // true.
    if (queue_.InFlight() || !queue_.IsSocketIdle() || queue_.PollingSuspended() || cycle_.empty())
        return;
    if (hooks_.pollingSuspended && hooks_.pollingSuspended())
        return;
    pollReplyAwaited_ = true;
    pollSentAt_ = now;
    socket_.write(cycle_[static_cast<size_t>(pollIndex_)]);
}

void SocketQueueService::dataArrived(const std::string& data)
{
    // tick starts neither a poll nor a request while the other is outstanding, so this flag
    // decides whose reply has arrived.
    if (pollReplyAwaited_) {
        pollReplyAwaited_ = false;
        const int index = pollIndex_;
        // Advanced before the hook, which gets the saved index, so a reset() made inside the hook
        // is not overwritten. With three commands, index 2 wraps to 0.
        pollIndex_ = (pollIndex_ + 1) % static_cast<int>(cycle_.size());
        if (hooks_.pollReply)
            hooks_.pollReply(index, data);
        return;
    }
    if (!queue_.InFlight())
        return;  // nothing asked for it: dropped
    const QueuedRequest request{queue_.PendingCommand(), queue_.PendingCode()};
    if (hooks_.handle)
        hooks_.handle(request, data);
    queue_.complete();
}

bool TcpRequestSocket::connected() const { return socket_.state() == QAbstractSocket::ConnectedState; }

void TcpRequestSocket::write(const std::string& bytes)
{
    socket_.write(bytes.data(), static_cast<qint64>(bytes.size()));
    // Starts the write now instead of leaving it to the event loop.
    socket_.flush();
}

int16_t OpenEthernet(QTcpSocket& socket, const std::string& deviceIp, const std::string& socketPort)
{
    // A socket in any other state is only aborted here; the caller has to call again to connect.
    if (socket.state() != QAbstractSocket::UnconnectedState) {
        socket.abort();
        return -1;
    }
    bool ok = false;
    const int port = QString::fromStdString(socketPort).trimmed().toInt(&ok);
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // Text that is not a number from 1 to 65535 falls back to 5001, as "70000" does. connectToHost
    // does not wait, so the 1 returned below means started, not connected.
    socket.connectToHost(QString::fromStdString(deviceIp), static_cast<quint16>(ok && port > 0 && port < 65536 ? port : 5001));
    return 1;
}

}  // namespace kinovar
