#pragma once
// The socket request queue: commands posted with a request code, sent one at
// a time by whoever services the queue, each reply handed back under its
// code. A single request waits in a first-in, first-out list; a batch runs
// its items in position order and holds the status poll meanwhile; a
// request posted while a batch runs joins that batch's end; a batch begun
// while another runs waits for it. Every request in flight has a time-out:
// a lost reply fails it and ends its batch (a batch of stops goes on with
// its next stop), and polling runs again.
//
// Free of widgets. Two services drive it: BuilderSocketLink over a socket
// of the window's own (its sender tick and its data-arrival event), and
// exchangeNext over a synchronous link (one request per call).
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/engines/session/sendfn.h"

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

struct QueuedRequest {
    std::string command;
    RequestCode code = 0;
};

class SocketRequestQueue {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kBatchPlaces = 10001;  // positions 0 to 10000; items from 1
    static constexpr int kDefaultTimeoutMs = 3000;

    // ---- posting
    // In a batch: appends to the running batch, 2. Otherwise the request
    // waits its turn, 1. 0 when the batch store is full (nothing changes).
    int16_t QueueRequest(const std::string& command, RequestCode code);
    // A request waits or is in flight outside a batch.
    bool IsRequestBusy() const;
    // Stores an item of the next batch at `index` (1 to 10000); 1, or 0 for
    // an index outside the store.
    int SetBatchItem(const std::string& command, int32_t code, int32_t index);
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
    // The request in flight got no reply: it is dropped and its batch ends,
    // except a stop ahead of a transfer, whose batch goes on with the next
    // stop (every stop is sent whatever came before). The failed request
    // is returned.
    std::optional<QueuedRequest> fail();
    // The request in flight has waited past its time-out.
    bool timedOut(Clock::time_point now = Clock::now()) const;
    void setTimeoutMs(int ms) { timeoutMs_ = ms; }
    int timeoutMs() const { return timeoutMs_; }
    // Back to idle: every waiting request and batch is dropped.
    void reset();

private:
    struct Batch {
        std::vector<QueuedRequest> items;  // positions 1 upward
        int32_t pos = 1;                   // the next position to send
    };
    std::vector<QueuedRequest> staged_ = std::vector<QueuedRequest>(kBatchPlaces);
    std::deque<Batch> batches_;
    std::deque<QueuedRequest> singles_;
    QueuedRequest pending_;
    bool inFlight_ = false;
    bool inFlightIsBatch_ = false;
    Clock::time_point sentAt_{};
    int timeoutMs_ = kDefaultTimeoutMs;
};

// What a queued reply is handed to, with the request it answers.
using ReplyHandler = std::function<void(const QueuedRequest& request, std::string reply)>;
// A request failed (no reply, or no link); the service has told it.
using FailureHandler = std::function<void(const QueuedRequest& request)>;

// One request over a synchronous link: takes the next, exchanges it, hands
// the reply on and completes it. A failed exchange fails the request (the
// link has told it) and calls `failed`. False when nothing was sent.
bool exchangeNext(SocketRequestQueue& queue, const SendFn& send, const ReplyHandler& handle,
                  const FailureHandler& failed = {});

// "No reply to <command>." for a request whose reply was lost.
inline std::string lostReplyText(const std::string& command) { return "No reply to " + command + "."; }

}  // namespace kinovar
