#pragma once
// The buffered-move queue: the buffered-move window loads it and starts or
// aborts its sending; the main screen's second timer sends it, one line per
// tick. One queue per connected controller, owned by the screen that polls it.
#include <cstdint>
#include <string>
#include <vector>

#include "common/engines/session/sendfn.h"

namespace kinovar {

// NotSent: the link cannot carry the next line (too long for one command,
// or holding a line break); nothing went out and sending is off, with the
// index on that line.
enum class BufferSend { Finished, Sent, Full, Failed, NotSent };

class BufferQueue {
public:
    static constexpr int kPlaces = 50001;    // places kept from the start (indices 0 to 50000)

    std::vector<std::string> lines = std::vector<std::string>(kPlaces);
    int32_t count = 0;    // lines loaded, in indices 0 to count-1
    int32_t next = 0;     // the next line to send
    bool active = false;  // sending is on

    // Replaces the loaded lines, as many as there are (the queue grows past
    // its first places when it must).
    bool load(const std::vector<std::string>& newLines);

    // One tick of the sender, once the caller has seen that sending is
    // active, polling is not suspended and the link is up. Finished turns
    // sending off; Full ("?FULL") keeps the line for the next tick; Failed
    // keeps the index.
    BufferSend sendNext(const SendFn& send);
};

}  // namespace kinovar
