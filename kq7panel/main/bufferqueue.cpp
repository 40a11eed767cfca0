/*
 * Loads move lines into one shared table and sends them one per call, moving the index on only
 * after an exchange that succeeded without the reply "?FULL".
 */
#include "kq7panel/main/bufferqueue.h"

namespace kinovar {

BufferQueueTable BufferQueue;
bool BufferSendActive = false;

bool BufferQueueTable::load(const std::vector<std::string>& newLines)
{
    if (newLines.size() > static_cast<size_t>(kMaxLines))
        return false;
    for (size_t i = 0; i < newLines.size(); ++i)
        lines[i] = newLines[i];
    // The size check above keeps this cast within 16 bits; next is left as it was.
    count = static_cast<int16_t>(newLines.size());
    return true;
}

BufferSend sendNextBufferedLine(const SendFn& send)
{
    BufferQueueTable& q = BufferQueue;
    if (q.next < 0 || q.next >= q.count || q.count > BufferQueueTable::kPlaces) {
        BufferSendActive = false;
        return BufferSend::Finished;
    }
    std::string reply;
    if (send(q.lines[q.next], reply) < 0)
        return BufferSend::Failed;
    if (reply == "?FULL")
        return BufferSend::Full;
    ++q.next;
    return BufferSend::Sent;
}

}  // namespace kinovar
