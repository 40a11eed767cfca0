#pragma once
// The buffered-move queue: the buffered-move window loads it and starts or
// aborts its sending; the main screen's second timer sends it, one line per
// tick. One queue per connected controller, owned by the screen that polls it.
#include <cstdint>
#include <string>
#include <vector>

#include "common/engines/sendfn.h"

namespace kinovar {

enum class BufferSend { Finished, Sent, Full, Failed };

class BufferQueue {
public:
    static constexpr int kPlaces = 50001;    // indices 0 to 50000
    static constexpr int kMaxLines = 32767;  // the count is a 16-bit signed number

    std::vector<std::string> lines = std::vector<std::string>(kPlaces);
    int16_t count = 0;    // lines loaded, in indices 0 to count-1
    int16_t next = 0;     // the next line to send
    bool active = false;  // sending is on

    // Replaces the loaded lines; refuses (and changes nothing) above kMaxLines.
    bool load(const std::vector<std::string>& newLines);

    // One tick of the sender, once the caller has seen that sending is
    // active, polling is not suspended and the link is up. Finished turns
    // sending off; Full ("?FULL") keeps the line for the next tick; Failed
    // keeps the index.
    BufferSend sendNext(const SendFn& send);
};

}  // namespace kinovar
