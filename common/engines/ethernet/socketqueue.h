#pragma once
// The socket request queue: commands posted with a request code, sent one at
// a time by whoever services the queue, each reply handed back under its
// code. A single request waits in a first-in, first-out list; a batch runs
// its items in position order and holds the status poll meanwhile; a
// request posted while a batch runs joins that batch's end; a batch begun
// while another runs waits for it. A stop batch goes after the single
// requests already waiting when it began (a stop is never overtaken by a
// run or a move clicked before it). Every request in flight has a time-out:
// a lost reply fails it and ends its batch (a batch of stops goes on with
// its next stop), and polling runs again. A reply that comes after its
// request's time-out is not known from the reply to whatever went out
// next, and is taken for it (as the screens always took it); a reply owed
// to a request a reset forgot is known, and never is (reset()). A request
// the link refuses before sending it (too long, or holding a line break)
// fails the same way, with nothing sent.
//
// Free of widgets. Two services drive it: BuilderSocketLink over a socket
// of the window's own (its sender tick and its data-arrival event), and
// exchangeNext over a synchronous link (one request per call).
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/engines/session/sendfn.h"
#include "common/engines/session/stopbatch.h"

namespace kinovar {

// What a reply means; it never goes to the controller.
using RequestCode = int16_t;
namespace request_code {
constexpr RequestCode Plain = 1;             // answered "OK": speeds, "BO", "BF", "ABORT", "SR..", outputs
constexpr RequestCode ProgramCounter = 61;   // "SPC0".."SPC3": 61 + thread
constexpr RequestCode ThreadStatus = 65;     // "SASTAT0".."SASTAT3": 65 + thread
constexpr RequestCode Version = 106;         // "VER"
constexpr RequestCode StopBeforeTransfer = 700;
constexpr RequestCode Shown = 904;           // the reply is shown unless "OK"
constexpr RequestCode BufferedLine = 1000;   // one buffered move line
constexpr RequestCode IAcceleration = 1001;  // "IACC"
constexpr RequestCode MotorStatus = 1002;    // "MST" of the buffered-move window
}  // namespace request_code

class QueuedStopBatch;

struct QueuedRequest {
    std::string command;
    RequestCode code = 0;
    // The caption of the box the command was built from, which names it
    // when the link refuses to send it (notSentText); empty: the command
    // itself is named.
    std::string caption;
    // The stop batch this request is a stop of; null for any other request.
    std::shared_ptr<QueuedStopBatch> stops;
};

class SocketRequestQueue {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kBatchPlaces = 10001;  // positions 0 to 10000; items from 1
    static constexpr int kDefaultTimeoutMs = 3000;

    // ---- posting
    // In a batch: appends to the running batch, 2. Otherwise the request
    // waits its turn, 1. 0 when the batch store is full (nothing changes).
    int16_t QueueRequest(const std::string& command, RequestCode code, const std::string& caption = {});
    // A request waits or is in flight outside a batch.
    bool IsRequestBusy() const;
    // Stores an item of the next batch at `index` (1 to 10000); 1, or 0 for
    // an index outside the store.
    int SetBatchItem(const std::string& command, int32_t code, int32_t index, const std::string& caption = {});
    // The same for a request made whole by its caller (a stop of a batch).
    int SetBatchItem(QueuedRequest request, int32_t index);
    // Begins the batch of the items stored at 1 to endMark-1 (the items are
    // taken at once); it waits for a running batch. False (nothing begun)
    // for an end mark below 2 or past the store.
    bool BeginBatch(int32_t endMark);
    // No batch runs or waits and no single request waits; one in flight
    // outside a batch counts as idle.
    bool IsSocketIdle() const;

    // ---- state
    bool RequestPending() const { return !singles_.empty(); }
    bool ReplyAwaited() const { return inFlight_ && !inFlightIsBatch_; }
    bool BatchMode() const { return !batches_.empty(); }
    bool BatchReady() const { return !(inFlight_ && inFlightIsBatch_); }
    bool InFlight() const { return inFlight_; }
    // The batch's own hold of the status poll (the windows' is separate).
    bool PollingSuspended() const { return BatchMode(); }
    const std::string& PendingCommand() const { return pending_.command; }
    RequestCode PendingCode() const { return pending_.code; }
    // The request last taken, whole.
    const QueuedRequest& Pending() const { return pending_; }
    int32_t BatchPos() const { return batches_.empty() ? 0 : batches_.front().pos; }
    int32_t BatchCount() const
    {
        return batches_.empty() ? 0 : static_cast<int32_t>(batches_.front().items.size()) + 1;
    }

    // ---- the service
    // The next request to send (batch first, then the oldest single), now
    // in flight; empty while one is in flight or nothing waits.
    std::optional<QueuedRequest> takeNext();
    // The reply to the request in flight has been acted on: frees the slot
    // or advances the batch (a batch ends after its last reply).
    void complete();
    // The request in flight got no reply, or was refused by the link before
    // it went out: it is dropped and its batch ends, except a stop (code
    // 700), whose batch goes on with the next stop (every stop is sent
    // whatever came before). The failed request is returned.
    std::optional<QueuedRequest> fail();
    // The request in flight has waited past its time-out.
    bool timedOut(Clock::time_point now = Clock::now()) const;
    void setTimeoutMs(int ms) { timeoutMs_ = ms; }
    int timeoutMs() const { return timeoutMs_; }
    // Back to idle but for the stops: every single request and every other
    // batch is dropped, and a request in flight is forgotten. A stop batch
    // keeps its place, its stop in flight included, less what joined its
    // end: a reset is no loss of the link, so its stops still go out. Where
    // they cannot, dropStops() tells each.
    // A request forgotten in flight has gone out, and its reply may still
    // come on the link that carried it: the end of its time-out is
    // returned (nullopt when none was forgotten), so that the service can
    // take that reply for what it is and send nothing before it has come
    // or its time has run out.
    std::optional<Clock::time_point> reset();
    // Ends the stop batches (the link went down under them, or what would
    // carry them is gone): each stop not yet sent is noted as met by a link
    // that is down, and one in flight as unanswered, once the queue is idle
    // (the batch's `done` may tell it at once). Every other request stays.
    void dropStops();
    // A stop batch waits or runs.
    bool hasStops() const;
    // Drops every request of `code` not yet sent, waiting alone or in a
    // batch; the one in flight stays.
    void dropWaiting(RequestCode code);

private:
    struct Batch {
        std::vector<QueuedRequest> items;  // positions 1 upward
        int32_t pos = 1;                   // the next position to send
        // Single requests that were waiting when a stop batch began: they
        // go first, so that nothing clicked before a stop (a run, a move)
        // goes out after it.
        size_t singlesFirst = 0;
    };
    // A stop taken out of the queue, and the status it is noted with.
    struct DroppedStop {
        QueuedRequest request;
        int status;
    };
    // A stop batch begins with a stop (what joins its end need not be one).
    static bool isStopBatch(const Batch& b) { return !b.items.empty() && b.items.front().stops; }
    // Takes the stop batches out, the one in flight among them; what they
    // held, to be noted.
    std::vector<DroppedStop> takeStopBatches();
    static void noteDropped(const std::vector<DroppedStop>& dropped);
    std::vector<QueuedRequest> staged_ = std::vector<QueuedRequest>(kBatchPlaces);
    std::deque<Batch> batches_;
    std::deque<QueuedRequest> singles_;
    QueuedRequest pending_;
    bool inFlight_ = false;
    bool inFlightIsBatch_ = false;
    Clock::time_point sentAt_{};
    int timeoutMs_ = kDefaultTimeoutMs;
};

// A stop batch through the queue: its stops, code 700, go out as one batch,
// each whatever became of the one before (fail() goes on with the next
// stop). The service notes what became of each stop (noteStopOutcome: a
// lost reply, a refusal "?", a stop the link refused to send and one met by
// a link already down are failures, told by no one else); after the last
// stop `done` gets the batch's one result, to be told once, alone or with
// what it cancels. A stop the queue drops (a reset, the link lost) is noted
// as it goes, so `done` is always called.
class QueuedStopBatch {
public:
    using Done = std::function<void(const StopBatchResult& result)>;
    // Stores the stops at positions 1 upward and begins the batch; false
    // (nothing queued) for an empty list or one past the store. With the
    // link down nothing is queued and `done` is called at once, every stop
    // named as not sent: no link is reopened for a stop.
    static bool queue(SocketRequestQueue& queue, const std::vector<std::string>& commands, Done done,
                      bool linkUp = true);
    // What became of one of its stops (a status as SendFn's).
    void note(const std::string& command, int status, const std::string& reply);
    // What the link had to say while one of its stops was out (the first
    // notice is kept); the result names it unless it only repeats a stop
    // already named.
    void noteLinkNotice(const std::string& notice);

private:
    size_t remaining_ = 0;
    StopBatchResult result_;
    Done done_;
};

// A stop batch whose one message, if any stop failed, goes to `tell` at
// its end (at once, with the link down).
bool queueToldStops(SocketRequestQueue& queue, const std::vector<std::string>& commands, bool linkUp,
                    std::function<void(const std::string&)> tell);

// Hands what became of a request to its stop batch; false for a request
// that is no stop of a batch.
bool noteStopOutcome(const QueuedRequest& request, int status, const std::string& reply);

// What a queued reply is handed to, with the request it answers.
using ReplyHandler = std::function<void(const QueuedRequest& request, std::string reply)>;
// A request failed: `status` is -1 for a lost reply (the link has told it,
// unless the request is a stop) or kSendNotSent for a request the link
// refused before sending it (nobody has told it yet).
using FailureHandler = std::function<void(const QueuedRequest& request, int status)>;

// One request over a synchronous link: takes the next, exchanges it, hands
// the reply on and completes it. A failed exchange, or a request the link
// refuses to send, fails the request and calls `failed` with the status.
// For a stop, `hold` (where given) keeps the link's failures back over its
// exchange, and what the link would have told goes to the stop's batch.
// False when nothing was taken.
bool exchangeNext(SocketRequestQueue& queue, const SendFn& send, const ReplyHandler& handle,
                  const FailureHandler& failed = {}, const FailureHoldFn& hold = {});

// "No reply to <command>." for a request whose reply was lost.
inline std::string lostReplyText(const std::string& command) { return "No reply to " + command + "."; }

}  // namespace kinovar
