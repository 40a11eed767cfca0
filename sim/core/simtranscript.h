#pragma once
// A record of everything that crossed a simulated link: every exchange and
// every open and close, with the process that made it. Thread-safe; tests
// read it while the transports keep writing.
//
// It keeps the most recent capacity() events (the oldest go first, a block
// at a time, with no new allocation), so a simulator polled for hours keeps
// a bounded record and answers at a steady pace; totals() counts every
// event ever added.
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace kinovar::sim {

enum class Transport { Serial, Usb, Tcp, Direct };
enum class EventKind {
    Exchange,    // a command and what the device sent back
    Unanswered,  // a frame no device answered (unknown ID, wrong baud rate)
    Open,        // a port, socket or USB device was opened
    OpenFailed,  // a USB open that was refused
    Close,       // ... closed
    Drop,        // the simulator dropped the link or the device
};

struct SimEvent {
    std::chrono::steady_clock::time_point time;
    pid_t pid = 0;  // the process on the other end; 0 when unknown
    Transport transport = Transport::Direct;
    EventKind kind = EventKind::Exchange;
    std::string link;     // "/dev/pts/7", "127.0.0.2:5001", "usb0"
    std::string device;   // device number of the device that answered ("" for none)
    std::string command;  // Exchange/Unanswered: the command bytes
    std::string reply;    // Exchange: the reply text the device sent (faults applied)
    bool answered = true; // false when no reply went out (silence, drop)
    std::string fault;    // the fault applied, "" for none
    std::string note;     // free text (why an open failed, ...)
};

const char* toString(Transport t);
const char* toString(EventKind k);

class SimTranscript {
public:
    // Far more than any test records; a long run keeps this many.
    static constexpr size_t kDefaultCapacity = 100000;

    explicit SimTranscript(size_t capacity = kDefaultCapacity);

    // The number of events kept; 0 keeps none (the totals still count).
    // A smaller capacity drops the oldest events at once.
    void setCapacity(size_t capacity);
    size_t capacity() const;

    void add(SimEvent event);
    std::vector<SimEvent> events() const;
    // The commands of all exchanges (or of one transport) in order.
    std::vector<std::string> commands() const;
    std::vector<std::string> commands(Transport transport) const;
    // How many events of a kind (and, optionally, of one command).
    size_t count(EventKind kind) const;
    size_t countCommand(const std::string& command) const;
    // How many events of a kind were added since the start or the last
    // clear(), kept or not.
    size_t total(EventKind kind) const;
    // Forgets the events and the totals.
    void clear();
    // Waits until `ready` holds for the events, at most `timeout`.
    bool waitFor(const std::function<bool(const std::vector<SimEvent>&)>& ready,
                 std::chrono::milliseconds timeout) const;
    // One line per event, for failure messages.
    std::string dump() const;

private:
    void trimForOneMore();

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    size_t capacity_;
    std::vector<SimEvent> events_;
    size_t totals_[6] = {};
};

// A link handed to a child tool and taken back, as `events` show it: the
// port closed before the tool's first exchange (an exchange by another
// process than `us`) and opened again by `us` after the tool's last one.
bool linkHandedToToolAndBack(const std::vector<SimEvent>& events, pid_t us);

}  // namespace kinovar::sim
