/*
 * Takes what became of each queued request and passes it to the part that asked, chosen by the
 * request's code. DispatchSocketReply handles requests that were answered and FailSocketRequest
 * those that ended without a reply. The buffered-line feed closes a loop through both: tick posts
 * one line, and only its reply or loss allows the next step. The sinks are optional, and a reply
 * whose sink is unset is dropped.
 */
#include "common/engines/ethernet/socketdispatch.h"

#include <vector>

#include "common/engines/buffered/bufferedmoves.h"
#include "common/engines/session/notsent.h"
#include "common/protocol/modelgates.h"
#include "common/protocol/statusdecode.h"

namespace kinovar {

// ---------------------------------------------------------------- the feed

void BufferFeed::tick(SocketRequestQueue& queue)
{
    if (!lines.active)
        return;
    // The end is noticed on the tick after the last reply. The test for a negative index protects
    // the cast to size_t below.
    if (lines.next >= lines.count || lines.next < 0) {
        lines.active = false;  // every line has been answered
        return;
    }
    // One line is out at a time, because next moves only when a reply arrives; posting again now
    // would send the same line twice.
    if (lineInFlight)
        return;
    lineInFlight = true;
    queue.QueueRequest(lines.lines[static_cast<size_t>(lines.next)], request_code::BufferedLine, caption);
}

// Returns a text only when the controller refused the line. With next at 3, "?FULL" leaves it at 3
// for another try, "OK" moves it to 4, and any other reply starting with "?" ends the send and is
// handed back to be told.
std::optional<std::string> BufferFeed::replied(const std::string& reply)
{
    lineInFlight = false;
    if (reply == "?FULL")
        return std::nullopt;  // the same line goes again
    if (!reply.empty() && reply.front() == '?') {
        lines.active = false;
        return reply;
    }
    // Whatever does not start with "?" counts as accepted, an empty reply included.
    ++lines.next;
    return std::nullopt;
}

void BufferFeed::lost()
{
    // Unlike "?FULL", a lost line is not repeated: the send ends, and start would begin again at
    // the first line.
    lineInFlight = false;
    lines.active = false;
}

void BufferFeed::start()
{
    // lineInFlight is left alone, so a line still awaiting its reply holds back the first new one.
    lines.next = 0;
    lines.active = true;
}

void BufferFeed::stop()
{
    lines.next = 0;
    lines.active = false;
}

// ---------------------------------------------------------------- dispatch

std::string trimSocketReply(std::string reply, int32_t firmwareVersion)
{
    // Above version 223 one trailing zero byte is removed, so that the comparisons with "OK" and
    // "?" texts match. Version 0, used when none is known, leaves the reply untouched.
    if (firmwareVersion > 223 && !reply.empty() && reply.back() == '\0')
        reply.pop_back();
    return reply;
}

std::string plainRefusalText(const std::string& command, const std::string& reply)
{
    return "Error: " + command + " was answered \"" + reply + "\".";
}

// Reads the fifth colon-separated field: "0:0:0:0:1" gives true, "0:0:0:0:2" gives false, and
// "0:0:0:0" gives nothing because the field is absent.
std::optional<bool> bufferStateOf(const std::string& mstReply)
{
    std::vector<std::string> fields(1);
    for (char c : mstReply) {
        if (c == ':')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    // At most nine digits are accepted, so the largest value, 999999999, fits a 32-bit long and
    // stol cannot overflow.
    if (fields.size() < 5 || !isWholeNumber(fields[4]) || fields[4].size() > 9)
        return std::nullopt;
    return std::stol(fields[4]) == 1;
}

// The result says whether the reply could be read, not whether a sink took the state.
bool ApplyBufferStatus(const std::string& mstReply, const SocketReplySinks& sinks)
{
    const auto on = bufferStateOf(mstReply);
    if (!on)
        return false;
    if (sinks.bufferEnabled)
        sinks.bufferEnabled(*on);
    return true;
}

void DispatchSocketReply(const QueuedRequest& request, std::string reply, const SocketReplySinks& sinks)
{
    const int32_t firmware = sinks.firmwareVersion ? *sinks.firmwareVersion : 0;
    reply = trimSocketReply(std::move(reply), firmware);
    auto tell = [&](const std::string& text) {
        if (sinks.tell)
            sinks.tell(text);
    };
    const RequestCode code = request.code;
    if (code == request_code::Plain) {
        if (reply == "?BufferError")
            tell(bufferErrorText());
        else if (reply != "OK")
            tell(plainRefusalText(request.command, reply));
    } else if (code >= request_code::ProgramCounter && code < request_code::ProgramCounter + 4) {
        // Subtracting the base code gives the thread: ProgramCounter + 2 reports to index 2.
        if (sinks.programIndex)
            sinks.programIndex(code - request_code::ProgramCounter, reply);
    } else if (code >= request_code::ThreadStatus && code < request_code::ThreadStatus + 4) {
        // A number the decoder does not name empties the box; a reply that
        // is no number leaves it as it is.
        const auto text = programStatusCodeText(reply);
        if (sinks.programStatus && text)
            sinks.programStatus(code - request_code::ThreadStatus, *text);
    } else if (code == request_code::Version) {
        // The stored version decides how later replies are trimmed. An unreadable version reply
        // keeps the old value.
        if (const auto v = firmwareFromVersionReply(reply); v && sinks.firmwareVersion)
            *sinks.firmwareVersion = *v;
    } else if (code == request_code::StopBeforeTransfer) {
        // A stop's answer goes to its batch and is not told here. Status 0 accompanies a reply
        // that arrived; the failure path passes its own status with an empty reply.
        noteStopOutcome(request, 0, reply);
    } else if (code == request_code::Shown) {
        if (reply != "OK")
            tell(reply);
    } else if (code == request_code::BufferedLine) {
        if (sinks.buffer)
            if (const auto refusal = sinks.buffer->replied(reply))
                tell(*refusal);
    } else if (code == request_code::IAcceleration) {
        // Anything but 0 or 1 leaves the box as it is.
        if (sinks.iAcceleration && (reply == "0" || reply == "1"))
            sinks.iAcceleration(reply == "1");
    } else if (code == request_code::MotorStatus) {
        ApplyBufferStatus(reply, sinks);
    }
}

void FailSocketRequest(const QueuedRequest& request, const SocketReplySinks& sinks, int status)
{
    // Stops come first: once the outcome is noted for a batch, the batch does the telling, and a
    // second message here would repeat it.
    if (noteStopOutcome(request, status, std::string()))
        return;
    if (request.code == request_code::BufferedLine && sinks.buffer)
        sinks.buffer->lost();
    // Only a request that never went out is told here. A lost buffered line has already ended its
    // feed above, and is named as well if it was not sent.
    if (outcomeOf(status) == SendOutcome::NotSent && sinks.tell)
        sinks.tell(notSentText(request.caption, request.command));
}

}  // namespace kinovar
