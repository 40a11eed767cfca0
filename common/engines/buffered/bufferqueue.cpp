/*
 * Holds the loaded moves and sends one per tick; count, not the vector's size, marks their end,
 * and next advances only after a reply other than "?FULL".
 */
#include "common/engines/buffered/bufferqueue.h"

#include <cstdint>

namespace kinovar {

bool BufferQueue::load(const std::vector<std::string>& newLines)
{
    if (newLines.size() > static_cast<size_t>(INT32_MAX))
        return false;
    if (newLines.size() > lines.size())
        lines.resize(newLines.size());
    for (size_t i = 0; i < newLines.size(); ++i)
        lines[i] = newLines[i];
    // A shorter list leaves old text past count, which sendNext does not reach.
    count = static_cast<int32_t>(newLines.size());
    return true;
}

BufferSend BufferQueue::sendNext(const SendFn& send)
{
    // With 10 lines loaded, the tick after the tenth accepted line finds next equal to count and
    // ends the run.
    if (next < 0 || next >= count || count > static_cast<int32_t>(lines.size())) {
        active = false;
        return BufferSend::Finished;
    }
    std::string reply;
    switch (outcomeOf(send(lines[next], reply))) {
    case SendOutcome::NotSent:
        active = false;  // sent again it would be refused again
        return BufferSend::NotSent;
    case SendOutcome::NoReply:
    case SendOutcome::LinkDown:
        return BufferSend::Failed;
    case SendOutcome::Replied:
        break;
    }
    if (reply == "?FULL")
        return BufferSend::Full;
    ++next;
    return BufferSend::Sent;
}

}  // namespace kinovar
