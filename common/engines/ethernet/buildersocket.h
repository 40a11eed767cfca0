#pragma once
// The socket link of one program-builder window (the DXF screen, the
// graphical programmer): the window's own TCP client socket to the
// controller and the machinery around it, free of widgets.
//
//  - the connect watchdog (Timer2): counts its ticks after a restart; the
//    socket connected switches the sender and the link check on and sets
//    LinkUp; past the tick limit the socket is closed and the time-out told;
//  - the link check (CheckComm, every 100 ms): a socket no longer connected
//    takes LinkUp down, stops the sender and closes the socket; the stops
//    still queued are told as not sent (one in flight as unanswered);
//  - the sender (Timer1, every 1 ms): nothing while LinkUp is down or a poll
//    reply is awaited; otherwise the queue's next request (a batch item
//    first, then the oldest single); otherwise, with the queue empty and
//    the poll not held, the next step of the window's status poll;
//  - the receiver (the socket's data): the controller's framing (a reply
//    ends at a NUL byte, which is dropped, or, from older firmware, when no
//    byte follows for 20 ms) cuts the stream into replies; a reply goes to
//    the poll step that awaits it, or to the dispatcher for the request in
//    flight, or is dropped when nothing asked for it;
//  - a time-out on every request: a reply that does not come fails the
//    request (its batch ends, a batch of stops goes on) and is told (a
//    stop's by its batch, at the end), and a poll reply that does not come
//    moves the poll to its next step;
//  - a request the link's rules refuse (too long for one command, or
//    holding a line break) is never written: it fails at once, with the
//    status kSendNotSent, for the window to tell by its box's caption; the
//    link, the socket and the poll go on;
//  - StopPolling (all three timers off) and ResetLinkState (the poll from
//    its first step, the queue emptied but for its stops, the watchdog
//    running again); a request or poll step it forgets after it went out
//    still has its reply owed on the same connection: that reply is
//    dropped when it comes, and nothing goes out before it has come or its
//    time-out has passed.
//
// The window supplies the poll (its number of steps, the command of a step,
// what a step's reply does) and the hooks to KN7Panel's shared state.
#include <QByteArray>
#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "common/engines/ethernet/socketqueue.h"
#include "common/link/linkpolicy.h"

class QTcpSocket;
class QTimer;

namespace kinovar {

// The TCP link's rule for one command under `policy`: no longer than its
// command limit, and without CR, LF or NUL where it refuses line breaks.
bool socketCarries(const LinkPolicy& policy, const std::string& command);

// The status poll a builder window runs between queued requests.
struct BuilderPoll {
    int steps = 0;
    // The command of a step (it may depend on an earlier step's reply).
    std::function<std::string(int step)> command;
    // A step's reply, framed (no terminator).
    std::function<void(int step, const std::string& reply)> reply;
};

class BuilderSocketLink : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // A reply to the request in flight, to be acted on by its code
        // (DispatchSocketReply). The queue is completed afterwards.
        std::function<void(const QueuedRequest& request, std::string reply)> dispatch;
        // A request that got no reply (-1), before it is told, or that was
        // refused before it was sent (kSendNotSent), which only the hook
        // tells (FailSocketRequest).
        std::function<void(const QueuedRequest& request, int status)> failed;
        // False for a command the link refuses to send (socketCarries);
        // empty: every command goes out.
        std::function<bool(const std::string& command)> carries;
        std::function<void(const std::string& text)> tell;
        // KN7Panel's one connected flag.
        std::function<bool()> linkUp;
        std::function<void(bool up)> setLinkUp;
    };

    // Socket states in the socket control's numbering.
    static constexpr int kStateClosed = 0;
    static constexpr int kStateConnecting = 6;
    static constexpr int kStateConnected = 7;

    // Watchdog ticks a connection may take, and the watchdog's interval:
    // together about three seconds.
    static constexpr int kConnectTicks = 200;
    static constexpr int kWatchdogIntervalMs = 15;
    static constexpr int kSenderIntervalMs = 1;
    static constexpr int kLinkCheckIntervalMs = 100;
    // A reply without a NUL ends when nothing follows for this long.
    static constexpr int kQuietEndMs = 20;

    BuilderSocketLink(SocketRequestQueue& queue, BuilderPoll poll, Hooks hooks, QObject* parent = nullptr);
    ~BuilderSocketLink() override;

    // The socket's state: 0 closed, 4 resolving, 6 connecting, 7 connected,
    // 8 closing, 1 bound.
    int socketState() const;

    // Connects the window's socket (OpenEthernet on it): 1 when the
    // connection was started, -1 when the socket was not closed (it is
    // closed and nothing is started). Returns at once; the watchdog
    // watches the connection.
    int16_t OpenEthernet(const std::string& deviceIp, const std::string& socketPort);
    // Closes the socket at once (state 0).
    void closeSocket();

    // The sender, the watchdog and the link check off.
    void StopPolling();
    // The poll from its first step, the queue emptied but for its stops (a
    // request waiting to be sent is dropped; a stop still goes out, on the
    // connection the watchdog finds), the window's hold of the poll
    // released, the sender off and the watchdog running from its first
    // tick. On a socket that stays connected, the reply of a request or
    // poll step forgotten in flight stays owed (replyOwedUntil).
    void ResetLinkState();
    // The end of the time-out of a request or poll step that a reset
    // forgot after it went out, while its reply is owed on this
    // connection; nullopt when none is.
    std::optional<std::chrono::steady_clock::time_point> replyOwedUntil() const { return owedUntil_; }
    // The link can still carry what waits in the queue: LinkUp, and the
    // sender runs or the watchdog waits for the connection. Either ends
    // each request before long (answered, timed out, or, for a stop, told
    // as not sent when the socket goes), so a window may wait for its
    // stops before it closes.
    bool carrying() const;

    // The window's own hold of the status poll (PollingSuspended): set by
    // its transfers, cleared by ResetLinkState.
    bool pollingSuspended() const { return pollingSuspended_; }
    void setPollingSuspended(bool on) { pollingSuspended_ = on; }

    int pollIndex() const { return pollIndex_; }
    bool pollReplyAwaited() const { return pollReplyAwaited_; }
    int connectTicks() const { return connectTicks_; }
    bool senderOn() const;
    bool watchdogOn() const;
    bool linkCheckOn() const;

    // The timer steps, public for the window and for tests.
    void senderTick();
    void watchdogTick();
    void linkCheckTick();

private:
    void readArrived();
    void replyFramed(const std::string& reply);
    void tell(const std::string& text)
    {
        if (hooks_.tell)
            hooks_.tell(text);
    }
    bool linkUp() const { return hooks_.linkUp && hooks_.linkUp(); }
    void setLinkUp(bool up)
    {
        if (hooks_.setLinkUp)
            hooks_.setLinkUp(up);
    }

    using Clock = std::chrono::steady_clock;
    SocketRequestQueue& queue_;
    BuilderPoll poll_;
    Hooks hooks_;
    QTcpSocket* socket_ = nullptr;
    QTimer* sender_ = nullptr;
    QTimer* watchdog_ = nullptr;
    QTimer* linkCheck_ = nullptr;
    QByteArray pending_;  // bytes of a reply not yet ended
    Clock::time_point lastByteAt_{};
    Clock::time_point pollSentAt_{};
    // A reply owed to a request or poll step a reset forgot, until the end
    // of that request's time-out.
    std::optional<Clock::time_point> owedUntil_;
    bool pollReplyAwaited_ = false;
    bool pollingSuspended_ = false;
    int pollIndex_ = 0;
    int connectTicks_ = 0;
};

}  // namespace kinovar
