/*
 * Answers each command as one controller would, bent by the scheduled faults. A transport calls
 * exchange(), which picks the first fault that applies, brings axis motion up to the device's
 * time, runs the family's command table and returns a SimOutcome; gaps and splits are only
 * described there, for the transport to carry out. One mutex guards the state, the faults, the
 * clock and the release count, so the helpers ending in Locked expect it to be held already.
 */
#include "sim/core/simdevice.h"

#include <cmath>
#include <stdexcept>

#include "sim/core/simcommands.h"
#include "sim/core/simmotion.h"

namespace kinovar::sim {

const char* toString(FaultKind k)
{
    switch (k) {
    case FaultKind::None: return "";
    case FaultKind::Silence: return "silence";
    case FaultKind::EmptyReply: return "empty-reply";
    case FaultKind::CrOnlyReply: return "cr-only-reply";
    case FaultKind::ZeroPacket: return "zero-packet";
    case FaultKind::SplitReply: return "split-reply";
    case FaultKind::Delay: return "delay";
    case FaultKind::Refusal: return "refusal";
    case FaultKind::RawReply: return "raw-reply";
    case FaultKind::DropLink: return "drop";
    case FaultKind::FailOpen: return "fail-open";
    case FaultKind::Trickle: return "trickle";
    case FaultKind::SlowReply: return "slow-reply";
    case FaultKind::Held: return "held";
    }
    // Reached only by a value outside the enumeration.
    return "?";
}

namespace {
SimFault make(FaultKind kind, std::string on, int times)
{
    SimFault f;
    f.kind = kind;
    f.onCommand = std::move(on);
    f.times = times;
    return f;
}
}  // namespace

SimFault SimFault::silence(std::string on, int times) { return make(FaultKind::Silence, std::move(on), times); }
SimFault SimFault::emptyReply(std::string on, int times) { return make(FaultKind::EmptyReply, std::move(on), times); }
SimFault SimFault::crOnlyReply(std::string on, int times) { return make(FaultKind::CrOnlyReply, std::move(on), times); }
SimFault SimFault::zeroPacket(std::string on, int times) { return make(FaultKind::ZeroPacket, std::move(on), times); }
SimFault SimFault::splitReply(std::string on, size_t splitAt, int gapMs, int times)
{
    SimFault f = make(FaultKind::SplitReply, std::move(on), times);
    f.splitAt = splitAt;
    f.gapMs = gapMs;
    return f;
}
SimFault SimFault::delay(std::string on, int gapMs, int times)
{
    SimFault f = make(FaultKind::Delay, std::move(on), times);
    f.gapMs = gapMs;
    return f;
}
SimFault SimFault::held(std::string on, std::string reply, int times)
{
    SimFault f = make(FaultKind::Held, std::move(on), times);
    f.text = std::move(reply);
    return f;
}
SimFault SimFault::trickle(std::string on, int gapMs, int times)
{
    SimFault f = make(FaultKind::Trickle, std::move(on), times);
    f.gapMs = gapMs;
    return f;
}
SimFault SimFault::slowReply(std::string on, int gapMs, int times)
{
    SimFault f = make(FaultKind::SlowReply, std::move(on), times);
    f.gapMs = gapMs;
    return f;
}
SimFault SimFault::refusal(std::string on, std::string reply, int times)
{
    SimFault f = make(FaultKind::Refusal, std::move(on), times);
    f.text = std::move(reply);
    return f;
}
SimFault SimFault::rawReply(std::string on, std::string bytes, int times)
{
    SimFault f = make(FaultKind::RawReply, std::move(on), times);
    f.text = std::move(bytes);
    return f;
}
SimFault SimFault::dropLink(std::string on) { return make(FaultKind::DropLink, std::move(on), 1); }
SimFault SimFault::failOpen(int times) { return make(FaultKind::FailOpen, {}, times); }

// Device time 0 is the moment of construction. originClock_ is read through clock_, so clock_ must
// stay declared before it in the class.
SimDevice::SimDevice(ModelProfile model, std::string deviceNumber)
    : clock_([] { return std::chrono::steady_clock::now(); }), originClock_(clock_())
{
    state_.model = std::move(model);
    state_.deviceNumber = std::move(deviceNumber);
}

// Only the clock time since originClock_ is scaled: at scale 100, 50 ms on the clock add 5 s to
// originNs_.
int64_t SimDevice::deviceNowLocked() const
{
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(clock_() - originClock_).count();
    return originNs_ + std::llround(static_cast<double>(elapsed) * scale_);
}

void SimDevice::advanceLocked()
{
    advanceMotion(state_, deviceNowLocked());
}

void SimDevice::setClock(Clock clock)
{
    std::lock_guard lock(mutex_);
    // Time up to here counts on the old clock. Its end, motionTimeNs, becomes the new origin, so
    // device time doesn't jump even when the two clocks' readings have nothing in common.
    advanceLocked();
    originNs_ = state_.motionTimeNs;
    clock_ = std::move(clock);
    originClock_ = clock_();
}

void SimDevice::setTimeScale(double scale)
{
    // The negated test refuses NaN too; isfinite then refuses infinity.
    if (!(scale > 0) || !std::isfinite(scale))
        throw std::invalid_argument("a time scale must be a number above 0");
    std::lock_guard lock(mutex_);
    // Motion so far is settled at the old scale; without a new origin, the new scale would also
    // stretch time already gone by.
    advanceLocked();
    originNs_ = state_.motionTimeNs;
    originClock_ = clock_();
    scale_ = scale;
}

double SimDevice::timeScale() const
{
    std::lock_guard lock(mutex_);
    return scale_;
}

ModelProfile SimDevice::model() const
{
    std::lock_guard lock(mutex_);
    return state_.model;
}

std::string SimDevice::deviceNumber() const
{
    std::lock_guard lock(mutex_);
    return state_.deviceNumber;
}

void SimDevice::addFault(SimFault fault)
{
    std::lock_guard lock(mutex_);
    faults_.push_back(std::move(fault));
}

void SimDevice::clearFaults()
{
    std::lock_guard lock(mutex_);
    faults_.clear();
}

void SimDevice::releaseHeld()
{
    {
        std::lock_guard lock(mutex_);
        // Counted under the mutex so that a waiter can't miss the change between its test and its
        // sleep.
        ++releases_;
    }
    released_.notify_all();
}

bool SimDevice::waitHeld(uint64_t ticket, std::chrono::milliseconds bound)
{
    std::unique_lock lock(mutex_);
    // The wait gives up the mutex, so other threads can still call exchange() and releaseHeld(). A
    // release made before this call isn't lost: with ticket 0 and releases_ already 1, it returns
    // true at once.
    return released_.wait_for(lock, bound, [&] { return releases_ > ticket; });
}

bool SimDevice::takeOpenFault()
{
    std::lock_guard lock(mutex_);
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (it->kind != FaultKind::FailOpen)
            continue;
        // The first FailOpen in the list decides alone: while it has opens to let pass, later ones
        // are neither used nor counted down.
        if (it->skip > 0) {
            --it->skip;
            return false;
        }
        if (it->times > 0 && --it->times == 0)
            faults_.erase(it);
        return true;
    }
    return false;
}

SimOutcome SimDevice::exchange(const std::string& command)
{
    std::lock_guard lock(mutex_);
    SimFault applied;
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (it->kind == FaultKind::FailOpen || !command.starts_with(it->onCommand))
            continue;
        // A fault that lets this command pass counts it, and the search goes on, so a later fault
        // can still apply to the same command.
        if (it->skip > 0) {
            --it->skip;
            continue;
        }
        // Copied because the entry may be erased next. Faults behind it don't count this command.
        // A times of -1 is not counted down, so that fault stays until clearFaults().
        applied = *it;
        if (it->times > 0 && --it->times == 0)
            faults_.erase(it);
        break;
    }

    SimOutcome out;
    out.fault = applied.kind;
    out.gapMs = applied.gapMs;
    out.splitAt = applied.splitAt;
    out.heldTicket = releases_;
    // Refusal and DropLink return before the interpreter runs, so state, motion and the exchange
    // count stay untouched. A refusal text of "E5" goes out as "?E5", without the device-number
    // prefix.
    if (applied.kind == FaultKind::Refusal) {
        out.text = applied.text.starts_with("?") ? applied.text : "?" + applied.text;
        return out;
    }
    if (applied.kind == FaultKind::DropLink) {
        out.replies = false;
        return out;
    }
    // The device acts on the command even when its reply is then lost.
    advanceLocked();
    std::string reply = commandTable(state_.model.family).run(state_, command);
    ++state_.exchanges;
    // Device 01 turns the reply "0" into "#010". A text given by a fault replaces the prefix as
    // well.
    if (state_.replyPrefix)
        reply = "#" + state_.deviceNumber + reply;
    switch (applied.kind) {
    case FaultKind::Silence:
        out.replies = false;
        break;
    case FaultKind::EmptyReply:
    case FaultKind::ZeroPacket:
        out.text.clear();
        break;
    case FaultKind::CrOnlyReply:
        out.text = "\r";
        break;
    case FaultKind::RawReply:
        out.text = applied.text;
        break;
    case FaultKind::Held:
        out.text = applied.text.empty() ? reply : applied.text;
        break;
    case FaultKind::Trickle:
        out.text = applied.text.empty() ? reply : applied.text;
        // The characters are repeated, so there must be at least one.
        if (out.text.empty())
            out.text = "0";
        break;
    // No fault, Delay, SplitReply and SlowReply keep the normal reply; fault, gapMs and splitAt
    // tell the transport how to time it.
    default:
        out.text = reply;
        break;
    }
    return out;
}

}  // namespace kinovar::sim
