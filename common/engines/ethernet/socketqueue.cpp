/*
 * Orders commands for a link that carries one exchange at a time. Posted requests wait in a list
 * of singles or in batches; takeNext() moves one into the in-flight slot, and complete() or fail()
 * frees that slot and decides whether the batch goes on. A stop taken from the queue carries a
 * shared hold on its batch object, which counts outcomes and reports once after the last. Dropping
 * and resetting work on the same lists, so each batch's position counter must stay in step with
 * its items.
 */
#include "common/engines/ethernet/socketqueue.h"

#include <algorithm>

namespace kinovar {

// ---------------------------------------------------------------- the queue

int16_t SocketRequestQueue::QueueRequest(const std::string& command, RequestCode code, const std::string& caption)
{
    // A batch that has begun but sent nothing yet also counts as running here, and with several
    // begun the request joins the first. The limit leaves position 0 unused: the 10000th item
    // still fits, the next is turned away with 0.
    if (!batches_.empty()) {
        Batch& running = batches_.front();
        if (running.items.size() + 1 >= static_cast<size_t>(kBatchPlaces))
            return 0;
        running.items.push_back({command, code, caption, nullptr});
        return 2;
    }
    singles_.push_back({command, code, caption, nullptr});
    return 1;
}

bool SocketRequestQueue::IsRequestBusy() const { return RequestPending() || ReplyAwaited(); }

int SocketRequestQueue::SetBatchItem(const std::string& command, int32_t code, int32_t index,
                                     const std::string& caption)
{
    return SetBatchItem({command, static_cast<RequestCode>(code), caption, nullptr}, index);
}

int SocketRequestQueue::SetBatchItem(QueuedRequest request, int32_t index)
{
    if (index < 1 || index >= kBatchPlaces)
        return 0;
    staged_[static_cast<size_t>(index)] = std::move(request);
    return 1;
}

// The end mark is exclusive: 4 takes positions 1, 2 and 3. The items are copied, so the store
// keeps their commands and codes and may be refilled at once without touching the batch.
bool SocketRequestQueue::BeginBatch(int32_t endMark)
{
    if (endMark < 2 || endMark > kBatchPlaces)
        return false;
    Batch b;
    b.items.assign(staged_.begin() + 1, staged_.begin() + endMark);
    // Later requests join a batch instead of the singles, so this count covers just what was
    // waiting before the stop. Any other batch leaves it at 0 and goes ahead of the waiting
    // singles.
    if (b.items.front().stops)
        b.singlesFirst = singles_.size();
    // The store keeps no stop batch alive once its items are taken.
    for (auto it = staged_.begin() + 1; it != staged_.begin() + endMark; ++it)
        it->stops.reset();
    batches_.push_back(std::move(b));
    return true;
}

bool SocketRequestQueue::IsSocketIdle() const { return batches_.empty() && singles_.empty(); }

std::optional<QueuedRequest> SocketRequestQueue::takeNext()
{
    if (inFlight_)
        return std::nullopt;
    // The count can exceed what is left, because dropWaiting() removes singles without lowering
    // it; the test for an empty list then lets the batch start.
    if (!batches_.empty() && batches_.front().singlesFirst > 0 && !singles_.empty()) {
        --batches_.front().singlesFirst;
        pending_ = singles_.front();
        singles_.pop_front();
        inFlightIsBatch_ = false;
    } else if (!batches_.empty()) {
        Batch& b = batches_.front();
        // Positions count from 1 and the vector from 0. The position moves on when an item is
        // taken, not when it is answered, so with three items it stands at 4 while the third is in
        // flight.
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

// The request stays readable in pending_ after the slot is freed. Without a request in flight this
// does nothing, so a handler may reset the queue before its caller completes the request.
void SocketRequestQueue::complete()
{
    if (!inFlight_)
        return;
    inFlight_ = false;
    if (inFlightIsBatch_ && !batches_.empty()) {
        const Batch& b = batches_.front();
        // A request that joined while the last item was in flight keeps the batch alive: three
        // items at position 4 become four, and 4 is not past 4.
        if (b.pos > static_cast<int32_t>(b.items.size()))
            batches_.pop_front();
    }
}

std::optional<QueuedRequest> SocketRequestQueue::fail()
{
    if (!inFlight_)
        return std::nullopt;
    inFlight_ = false;
    if (inFlightIsBatch_ && !batches_.empty()) {
        const Batch& b = batches_.front();
        // The code decides, not the hold on a stop batch, so a request with another code that
        // joined the end takes the rest of the batch with it when it fails.
        const bool stopGoesOn =
            pending_.code == request_code::StopBeforeTransfer && b.pos <= static_cast<int32_t>(b.items.size());
        if (!stopGoesOn)
            batches_.pop_front();
    }
    return pending_;
}

// Changes nothing itself; the service has to call fail() on true. A wait of exactly the time-out
// already counts.
bool SocketRequestQueue::timedOut(Clock::time_point now) const
{
    return inFlight_ && now - sentAt_ >= std::chrono::milliseconds(timeoutMs_);
}

// Hands the stops back instead of noting them here, because a batch's callback may run an event
// loop and post to this queue again. With three stops and the first in flight, that one is listed
// with -1 and the other two with kSendLinkDown. Requests that joined without being stops go
// unlisted.
std::vector<SocketRequestQueue::DroppedStop> SocketRequestQueue::takeStopBatches()
{
    std::vector<DroppedStop> dropped;
    for (auto b = batches_.begin(); b != batches_.end();) {
        if (!isStopBatch(*b)) {
            ++b;
            continue;
        }
        const bool running = b == batches_.begin() && inFlight_ && inFlightIsBatch_;
        if (running) {
            // It went out and its reply has not come.
            if (pending_.stops)
                dropped.push_back({pending_, -1});
            // Cleared before the erase, so that the next batch to reach the front is not taken for
            // the running one.
            pending_ = {};
            inFlight_ = false;
            inFlightIsBatch_ = false;
        }
        // Items before `pos` have gone out; the rest were never sent.
        for (auto item = b->items.begin() + (b->pos - 1); item != b->items.end(); ++item)
            if (item->stops)
                dropped.push_back({*item, kSendLinkDown});
        b = batches_.erase(b);
    }
    return dropped;
}

void SocketRequestQueue::noteDropped(const std::vector<DroppedStop>& dropped)
{
    for (const DroppedStop& d : dropped)
        noteStopOutcome(d.request, d.status, std::string());
}

std::optional<SocketRequestQueue::Clock::time_point> SocketRequestQueue::reset()
{
    singles_.clear();
    // Only a batch can be in flight with a stop.
    const bool stopInFlight = inFlight_ && inFlightIsBatch_ && pending_.stops;
    std::optional<Clock::time_point> owed;
    if (!stopInFlight) {
        // A request sent at time t with the default time-out is owed a reply until t plus 3000 ms.
        if (inFlight_)
            owed = sentAt_ + std::chrono::milliseconds(timeoutMs_);
        pending_ = {};
        inFlight_ = false;
        inFlightIsBatch_ = false;
    }
    for (auto b = batches_.begin(); b != batches_.end();) {
        if (!isStopBatch(*b)) {
            b = batches_.erase(b);
            continue;
        }
        b->singlesFirst = 0;
        // Items before `pos` have gone out; of the rest only the stops stay.
        const auto waiting = b->items.begin() + (b->pos - 1);
        // Items already sent must stay, since the position counts them. With stops A, B, C and a
        // joined D at position 2, A, B and C remain.
        b->items.erase(std::remove_if(waiting, b->items.end(), [](const QueuedRequest& r) { return !r.stops; }),
                       b->items.end());
        // A batch whose last stop is in flight is already past its end but has to stay until
        // complete() or fail() removes it.
        const bool running = b == batches_.begin() && stopInFlight;
        if (!running && b->pos > static_cast<int32_t>(b->items.size()))
            b = batches_.erase(b);
        else
            ++b;
    }
    return owed;
}

void SocketRequestQueue::dropStops() { noteDropped(takeStopBatches()); }

bool SocketRequestQueue::hasStops() const { return std::any_of(batches_.begin(), batches_.end(), isStopBatch); }

void SocketRequestQueue::dropWaiting(RequestCode code)
{
    const auto ofCode = [code](const QueuedRequest& r) { return r.code == code; };
    std::erase_if(singles_, ofCode);
    for (auto b = batches_.begin(); b != batches_.end();) {
        // Items before `pos` have gone out; the rest wait.
        auto waiting = b->items.begin() + (b->pos - 1);
        b->items.erase(std::remove_if(waiting, b->items.end(), ofCode), b->items.end());
        // The running batch is kept even with nothing left to send, so that complete() finds its
        // own batch at the front and not the next one.
        const bool running = b == batches_.begin() && inFlight_ && inFlightIsBatch_;
        if (b->items.empty() || (!running && b->pos > static_cast<int32_t>(b->items.size())))
            b = batches_.erase(b);
        else
            ++b;
    }
}

// ---------------------------------------------------------------- stop batches

bool QueuedStopBatch::queue(SocketRequestQueue& queue, const std::vector<std::string>& commands, Done done,
                            bool linkUp)
{
    if (commands.empty() || commands.size() + 1 > static_cast<size_t>(SocketRequestQueue::kBatchPlaces))
        return false;
    if (!linkUp) {
        StopBatchResult result;
        for (const auto& command : commands) {
            result.failures.push_back(stopFailureLine(command, kSendLinkDown, std::string()));
            result.failedCommands.push_back(command);
        }
        if (done)
            done(result);
        return false;
    }
    // Each queued stop shares ownership of this object, so it lives as long as a stop is still
    // queued or being handled; nobody else has to keep it.
    auto batch = std::make_shared<QueuedStopBatch>();
    batch->remaining_ = commands.size();
    batch->done_ = std::move(done);
    int32_t pos = 1;
    for (const auto& command : commands)
        queue.SetBatchItem({command, request_code::StopBeforeTransfer, {}, batch}, pos++);
    // The position has moved one past the last stop, which is the end mark BeginBatch() expects:
    // two stops sit at 1 and 2, and 3 is passed.
    return queue.BeginBatch(pos);
}

void QueuedStopBatch::note(const std::string& command, int status, const std::string& reply)
{
    // A note after the last one is ignored, so the callback runs once at most.
    if (remaining_ == 0)
        return;
    // An empty line means the stop went through; it still counts down below.
    if (std::string line = stopFailureLine(command, status, reply); !line.empty()) {
        result_.failures.push_back(std::move(line));
        result_.failedCommands.push_back(command);
    }
    if (--remaining_ > 0)
        return;
    // Taken out first: what `done` tells may run an event loop of its own.
    const Done done = std::move(done_);
    done_ = nullptr;
    if (done)
        done(result_);
}

void QueuedStopBatch::noteLinkNotice(const std::string& notice)
{
    if (result_.linkNotice.empty())
        result_.linkNotice = notice;
}

bool queueToldStops(SocketRequestQueue& queue, const std::vector<std::string>& commands, bool linkUp,
                    std::function<void(const std::string&)> tell)
{
    return QueuedStopBatch::queue(
        queue, commands,
        [tell = std::move(tell)](const StopBatchResult& result) {
            if (!result.stopped() && tell)
                tell(result.text());
        },
        linkUp);
}

bool noteStopOutcome(const QueuedRequest& request, int status, const std::string& reply)
{
    if (!request.stops)
        return false;
    // Held by a copy: the note may end the last hold of the batch.
    const std::shared_ptr<QueuedStopBatch> batch = request.stops;
    batch->note(request.command, status, reply);
    return true;
}

// ---------------------------------------------------------------- synchronous service

bool exchangeNext(SocketRequestQueue& queue, const SendFn& send, const ReplyHandler& handle,
                  const FailureHandler& failed, const FailureHoldFn& hold)
{
    const auto request = queue.takeNext();
    if (!request)
        return false;
    std::string reply;
    // Failures are held back for stops alone; the link reports those of other requests itself.
    const bool held = hold && request->stops;
    if (held)
        hold(true);
    const int status = send(request->command, reply);
    // The notice has to reach the batch before the handlers below run, because noting the last
    // stop there hands the result over.
    if (held)
        if (const std::string notice = hold(false); !notice.empty())
            request->stops->noteLinkNotice(notice);
    if (status < 0) {
        // The slot is freed before the callback on a failure, but after the handler on a reply.
        // While a reply is being handled the request still counts as in flight, so a nested call
        // takes nothing.
        queue.fail();
        if (failed)
            failed(*request, status);
        return true;
    }
    if (handle)
        handle(*request, std::move(reply));
    queue.complete();
    return true;
}

}  // namespace kinovar
