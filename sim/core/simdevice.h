#pragma once
// One simulated controller: its state, its family's command interpreter and
// the faults a test has scheduled. Transports (serial line, TCP server, USB
// bus) call exchange() from their own threads and put the framing around
// the outcome.
//
// Axes move by the device's clock (simmotion.h): std::chrono::steady_clock
// unless a test gives its own (setClock), times the time scale (1 is real
// time; the test harness runs its devices faster, see SimHarness).
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "sim/core/simstate.h"

namespace kinovar::sim {

enum class FaultKind {
    None,
    Silence,      // nothing comes back (a USB exchange times out)
    EmptyReply,   // a reply with no text: CR alone, a zero USB packet, a lone NUL
    CrOnlyReply,  // a CR as the whole reply (on USB and TCP the CR is the packet's text)
    ZeroPacket,   // an all-zero USB packet (elsewhere the same as EmptyReply)
    SplitReply,   // `splitAt` characters, a gap of `gapMs`, then the rest
    Delay,        // the normal reply after `gapMs`
    Refusal,      // `text` (a "?" is put in front when missing) instead of the reply
    RawReply,     // exactly the bytes of `text`, no framing added
    DropLink,     // the link is dropped: pty closed, TCP connection closed, USB device removed
    FailOpen,     // a USB open of the device fails
    Trickle,      // RS-485: the reply's characters (or `text`) one every `gapMs`, over and
                  // over, never a CR, until the program sends again or closes the port
                  // (a minute at most: SimSerialLine::tricklesRanOut() counts those)
    SlowReply,    // RS-485: the reply's characters and its CR one every `gapMs` (elsewhere
                  // the normal reply)
    Held,         // TCP: the reply (or `text`, when given), held until the test releases
                  // it (SimDevice::releaseHeld) or the connection is dropped (elsewhere
                  // the reply at once)
};

const char* toString(FaultKind k);

struct SimFault {
    FaultKind kind = FaultKind::None;
    std::string onCommand;  // applies to commands beginning with this; "" = every command
    int times = 1;          // matching exchanges (opens for FailOpen) it applies to; -1 = all
    int skip = 0;           // matching exchanges to let pass first
    int gapMs = 0;
    size_t splitAt = 1;
    std::string text;

    // Shorthands; `on` is the command prefix, `times` as above.
    static SimFault silence(std::string on = {}, int times = 1);
    static SimFault emptyReply(std::string on = {}, int times = 1);
    static SimFault crOnlyReply(std::string on = {}, int times = 1);
    static SimFault zeroPacket(std::string on = {}, int times = 1);
    static SimFault splitReply(std::string on, size_t splitAt, int gapMs, int times = 1);
    static SimFault delay(std::string on, int gapMs, int times = 1);
    static SimFault trickle(std::string on, int gapMs, int times = 1);
    static SimFault slowReply(std::string on, int gapMs, int times = 1);
    static SimFault held(std::string on, std::string reply = {}, int times = 1);
    static SimFault refusal(std::string on, std::string reply = "?", int times = 1);
    static SimFault rawReply(std::string on, std::string bytes, int times = 1);
    static SimFault dropLink(std::string on = {});
    static SimFault failOpen(int times = 1);
    // Lets `n` matching exchanges (or opens) pass first.
    SimFault after(int n) const
    {
        SimFault f = *this;
        f.skip = n;
        return f;
    }
};

// What the device does in answer to one command.
struct SimOutcome {
    bool replies = true;   // false: nothing goes back (silence, drop)
    std::string text;      // reply text, without framing
    FaultKind fault = FaultKind::None;
    int gapMs = 0;
    size_t splitAt = 0;
    uint64_t heldTicket = 0;  // Held: the releases made before this reply was held
};

class SimDevice {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit SimDevice(ModelProfile model, std::string deviceNumber = "01");

    // The clock motion runs by; the default is std::chrono::steady_clock::now.
    // Motion is first brought up to now on the old clock, then runs on from
    // the new clock's now.
    void setClock(Clock clock);
    // Device seconds per second of the clock: 1 is real time, 100 runs every
    // move a hundred times faster. Takes effect from now; must be above 0.
    void setTimeScale(double scale);
    double timeScale() const;

    // A copy of the model and the current device number.
    ModelProfile model() const;
    std::string deviceNumber() const;

    // Runs `f` on the state under the device's lock (preset or inspect).
    // Motion is brought up to now first.
    template <typename F>
    auto withState(F&& f)
    {
        std::lock_guard lock(mutex_);
        advanceLocked();
        return f(state_);
    }

    void addFault(SimFault fault);
    void clearFaults();

    // One command through the faults and the interpreter.
    SimOutcome exchange(const std::string& command);
    // True when a scheduled FailOpen consumes this open.
    bool takeOpenFault();

    // Sends every reply held now (Held faults) on its way.
    void releaseHeld();
    // Waits until the reply held with `ticket` is released; false when
    // `bound` passes first.
    bool waitHeld(uint64_t ticket, std::chrono::milliseconds bound);

private:
    // The device time of now in nanoseconds, and motion brought up to it.
    int64_t deviceNowLocked() const;
    void advanceLocked();

    mutable std::mutex mutex_;
    Clock clock_;
    double scale_ = 1.0;
    // Device time is originNs_ + scale_ x (clock_() - originClock_).
    std::chrono::steady_clock::time_point originClock_;
    int64_t originNs_ = 0;
    SimState state_;
    std::vector<SimFault> faults_;
    std::condition_variable released_;
    uint64_t releases_ = 0;
};

}  // namespace kinovar::sim
