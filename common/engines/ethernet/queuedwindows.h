#pragma once
// The logic of the windows that drive the controller through the socket
// request queue instead of exchanging commands themselves: the arc and
// circle moves after the speed batch, the buffered-move window and the
// program-thread window. Their replies come back through
// DispatchSocketReply into the sinks these units hook while their window
// is open.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/engines/auxwindows/auxwindows.h"
#include "common/engines/ethernet/socketdispatch.h"
#include "common/engines/ethernet/socketqueue.h"

namespace kinovar {

// The speed batch "HS=", "LS=", "ACC=", "DEC=" with the boxes' texts as
// they stand, code 1, each named by its main-screen box ("High Speed",
// "Low Speed", "Accel", "Decel") should the link refuse to send it. A move
// queued right after joins it as its fifth item.
void QueueSpeedParams(SocketRequestQueue& queue, const std::string& hs, const std::string& ls,
                      const std::string& acc, const std::string& dec);

// "ARCP" (clockwise) or "ARCN" x ":" y ":" absolute ":" relative angle, and
// "CIRP" or "CIRN" x ":" y, from the boxes as typed; the controller's reply
// is the check.
std::string queuedArcCommand(bool clockwise, std::string_view x, std::string_view y, std::string_view absolute,
                             std::string_view relative);
std::string queuedCircleCommand(bool clockwise, std::string_view x, std::string_view y);

// One box a command is built from: its caption and its text.
struct TypedBox {
    std::string caption;
    std::string text;
};
// The caption that names a command built from several boxes when the link
// refuses to send it: the box holding a line break, otherwise the one with
// the longest text (the first of equals).
std::string blamedCaption(const std::vector<TypedBox>& boxes);

// The buffered-move window over the queue. The box states live here; the
// window paints them after every call and on every change told by `changed`.
class QueuedBufferedMoves {
public:
    struct Host {
        SocketRequestQueue& queue;
        BufferFeed& feed;
        std::function<void(const std::string&)> tell;
        std::function<void()> changed;  // a box changed from a reply
        // Runs a stop batch on the window's link, every stop sent and what
        // failed told once (DeviceSession::RunStopBatch).
        std::function<void(const std::vector<std::string>& stops)> stopBatch;
    };
    QueuedBufferedMoves(Host host, int axes = 4) : host_(std::move(host)), axes_(axes) {}

    // Set by the opener: the state read at load is not sent back.
    bool suppressBufferClick = true;

    bool bufferEnabled() const { return enable_; }
    bool iAcceleration() const { return iaccel_; }

    // The batch "IACC" (1001), "MST" (1002).
    void load();
    // A box changed (by the operator or by a reply): "BO" / "BF" (code 1,
    // not while suppressed), "IACC=1" / "IACC=0" (code 904).
    void setBufferEnabled(bool on);
    void setIAcceleration(bool on);
    // The replies' share, hooked into the sinks.
    void applyBufferState(bool on);
    void applyIAcceleration(bool on);

    // "Load Move Array": the number of lines loaded, or empty (told).
    std::optional<int> loadMoveArray(std::string_view listText);
    void start();
    // ABORT: the feed stops (a line posted and not yet sent is dropped),
    // and the stop batch "BF" (when the buffer was on and its changes are
    // sent) then "ABORT" goes out at once.
    void abort();

    // The sinks' buffered-move hooks for this engine.
    void hook(SocketReplySinks& sinks);
    static void unhook(SocketReplySinks& sinks);

private:
    void tell(const std::string& text)
    {
        if (host_.tell)
            host_.tell(text);
    }
    Host host_;
    int axes_;
    bool enable_ = false;
    bool iaccel_ = false;
};

// The multi-thread window over the queue: a status batch whenever the
// queue is idle, the thread commands joined to it, and a close that waits
// for the batch to end.
class QueuedThreads {
public:
    // `linkUp` is the link's connected flag; `tell` shows what a stop batch
    // has to tell.
    QueuedThreads(SocketRequestQueue& queue, int threads = 4, std::function<bool()> linkUp = {},
                  std::function<void(const std::string&)> tell = {})
        : queue_(queue), threads_(threads), linkUp_(std::move(linkUp)), tell_(std::move(tell))
    {
    }
    // One tick of the refresh: a new status batch once the queue is idle.
    // False when none was begun.
    bool tick();
    // "SR" n "=1" / "=2" / "=3", code 1. Stop's "SR" n "=0" is a stop batch
    // of one: a lost or refused stop, or one met by a link that is down, is
    // told.
    void act(int thread, ThreadAction action);
    static std::string actionCommand(int thread, ThreadAction action);
    // The window may close once the queue is idle.
    bool mayClose() const { return queue_.IsSocketIdle(); }

private:
    SocketRequestQueue& queue_;
    int threads_;
    std::function<bool()> linkUp_;
    std::function<void(const std::string&)> tell_;
};

}  // namespace kinovar
