#pragma once
// The process-wide buffered-move queue: the buffered-move window loads it
// and starts or aborts its sending; the main screen's second timer sends it,
// one line per tick.
#include <cstdint>
#include <string>
#include <vector>

#include "kq7panel/main/sendfn.h"

namespace kinovar {

struct BufferQueueTable {
    static constexpr int kPlaces = 50001;    // indices 0 to 50000
    static constexpr int kMaxLines = 32767;  // the count is a 16-bit signed number
    std::vector<std::string> lines = std::vector<std::string>(kPlaces);
    int16_t count = 0;  // lines loaded, in indices 0 to count-1
    int16_t next = 0;   // the next line to send

    // Replaces the loaded lines; refuses (and changes nothing) above kMaxLines.
    bool load(const std::vector<std::string>& newLines);
};

extern BufferQueueTable BufferQueue;
extern bool BufferSendActive;

enum class BufferSend { Finished, Sent, Full, Failed };

// One tick of the sender, once the caller has seen that sending is active,
// polling is not suspended and the link is up. Finished clears
// BufferSendActive; Full ("?FULL") keeps the line for the next tick; Failed
// keeps the index.
BufferSend sendNextBufferedLine(const SendFn& send);

}  // namespace kinovar
