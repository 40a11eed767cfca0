/*
 * Keeps a bounded, mutex-guarded log of link events and answers questions about it. Transports
 * push events through add(), which counts the event by kind, makes room if the log is full, stores
 * it and wakes waitFor(). Readers take the same mutex and get copies or counts, so they can run
 * while events still arrive. The per-kind totals survive trimming, whereas count(), commands() and
 * dump() see just the events still kept.
 */
#include "sim/core/simtranscript.h"

#include <algorithm>
#include <iterator>
#include <sstream>

namespace kinovar::sim {

const char* toString(Transport t)
{
    switch (t) {
    case Transport::Serial: return "serial";
    case Transport::Usb: return "usb";
    case Transport::Tcp: return "tcp";
    case Transport::Direct: return "direct";
    }
    return "?";
}

const char* toString(EventKind k)
{
    switch (k) {
    case EventKind::Exchange: return "exchange";
    case EventKind::Unanswered: return "unanswered";
    case EventKind::Open: return "open";
    case EventKind::OpenFailed: return "open-failed";
    case EventKind::Close: return "close";
    case EventKind::Drop: return "drop";
    }
    return "?";
}

SimTranscript::SimTranscript(size_t capacity) : capacity_(capacity) {}

void SimTranscript::setCapacity(size_t capacity)
{
    std::lock_guard lock(mutex_);
    capacity_ = capacity;
    // Erasing from the front keeps the newest events; a capacity of 0 empties the log.
    if (events_.size() > capacity_)
        events_.erase(events_.begin(), events_.end() - static_cast<std::ptrdiff_t>(capacity_));
    // Erasing leaves the vector's storage as it was, so the memory is given back here.
    if (events_.capacity() > capacity_)
        events_.shrink_to_fit();
}

size_t SimTranscript::capacity() const
{
    std::lock_guard lock(mutex_);
    return capacity_;
}

// The caller holds mutex_ and has checked that capacity_ is above 0. With a capacity of 100, the
// 101st event drops 25, so the next erase comes 25 events later.
void SimTranscript::trimForOneMore()
{
    // Full: the oldest quarter goes in one move, so the storage reached
    // once is reused and the cost per event stays small and constant on
    // average. Growth stops at the capacity.
    if (events_.size() >= capacity_) {
        // Below a capacity of 4 the quarter rounds down to 0, so at least one event must go.
        const size_t drop = std::max<size_t>(1, capacity_ / 4);
        events_.erase(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(std::min(drop, events_.size())));
    }
    // Doubling from 64 by hand stops push_back from growing the storage past the capacity: with
    // 100000, the step after 65536 is 100000 and not 131072.
    if (events_.size() == events_.capacity())
        events_.reserve(std::min(capacity_, std::max<size_t>(64, events_.capacity() * 2)));
}

void SimTranscript::add(SimEvent event)
{
    // A caller may supply its own time; a default one is stamped before the lock, so waiting for
    // the mutex doesn't delay it.
    if (event.time == std::chrono::steady_clock::time_point{})
        event.time = std::chrono::steady_clock::now();
    {
        std::lock_guard lock(mutex_);
        // The kind's enum value is the index, so totals_ needs one slot per EventKind.
        ++totals_[static_cast<size_t>(event.kind)];
        if (capacity_ > 0) {
            trimForOneMore();
            events_.push_back(std::move(event));
        }
    }
    changed_.notify_all();
}

size_t SimTranscript::total(EventKind kind) const
{
    std::lock_guard lock(mutex_);
    return totals_[static_cast<size_t>(kind)];
}

std::vector<SimEvent> SimTranscript::events() const
{
    std::lock_guard lock(mutex_);
    return events_;
}

std::vector<std::string> SimTranscript::commands() const
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const SimEvent& e : events_)
        if (e.kind == EventKind::Exchange)
            out.push_back(e.command);
    return out;
}

std::vector<std::string> SimTranscript::commands(Transport transport) const
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const SimEvent& e : events_)
        if (e.kind == EventKind::Exchange && e.transport == transport)
            out.push_back(e.command);
    return out;
}

size_t SimTranscript::count(EventKind kind) const
{
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (const SimEvent& e : events_)
        n += e.kind == kind;
    return n;
}

size_t SimTranscript::countCommand(const std::string& command) const
{
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (const SimEvent& e : events_)
        n += e.kind == EventKind::Exchange && e.command == command;
    return n;
}

void SimTranscript::clear()
{
    std::lock_guard lock(mutex_);
    events_.clear();
    std::fill(std::begin(totals_), std::end(totals_), size_t{0});
}

bool SimTranscript::waitFor(const std::function<bool(const std::vector<SimEvent>&)>& ready,
                            std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    // `ready` runs with mutex_ held, so it must use the vector it is given; calling back into this
    // transcript would deadlock. On timeout the result is its last answer.
    return changed_.wait_for(lock, timeout, [&] { return ready(events_); });
}

namespace {
std::string printable(const std::string& s)
{
    std::string out;
    // Unsigned, so a byte of 128 or more prints as two hex digits instead of a sign-extended
    // value; a carriage return becomes \x0D.
    for (unsigned char c : s) {
        if (c >= 32 && c < 127) {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    return out;
}
}  // namespace

std::string SimTranscript::dump() const
{
    std::lock_guard lock(mutex_);
    std::ostringstream out;
    for (const SimEvent& e : events_) {
        out << toString(e.transport) << ' ' << toString(e.kind) << " pid=" << e.pid << ' ' << e.link;
        if (!e.device.empty())
            out << " dev=" << e.device;
        if (e.kind == EventKind::Exchange || e.kind == EventKind::Unanswered)
            out << " \"" << printable(e.command) << "\" -> "
                << (e.answered ? "\"" + printable(e.reply) + "\"" : std::string("(none)"));
        if (!e.fault.empty())
            out << " fault=" << e.fault;
        if (!e.note.empty())
            out << " (" << e.note << ')';
        out << '\n';
    }
    return out.str();
}

bool linkHandedToToolAndBack(const std::vector<SimEvent>& events, pid_t us)
{
    // An exchange with the unknown pid 0 also counts as the tool's, as long as `us` is not 0.
    auto toolExchange = [us](const SimEvent& e) { return e.kind == EventKind::Exchange && e.pid != us; };
    const auto first = std::find_if(events.begin(), events.end(), toolExchange);
    if (first == events.end())
        return false;
    // base() of the reverse hit points just past the tool's last exchange. For close, tool, tool,
    // open, `first` is index 1 and `last` is index 3, so the open is still searched.
    const auto last = std::find_if(events.rbegin(), events.rend(), toolExchange).base();
    const bool closedBefore =
        std::any_of(events.begin(), first, [](const SimEvent& e) { return e.kind == EventKind::Close; });
    const bool openedAfter =
        std::any_of(last, events.end(), [us](const SimEvent& e) { return e.kind == EventKind::Open && e.pid == us; });
    return closedBefore && openedAfter;
}

}  // namespace kinovar::sim
