#pragma once
// What a queued reply does, by its request code (DispatchSocketReply), and
// the feed of the buffered move lines through the queue, one line in flight
// at a time. The windows that take replies hook themselves into
// SocketReplySinks while they are open and unhook when they close, so a
// reply never reaches a closed window.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "common/engines/buffered/bufferqueue.h"
#include "common/engines/ethernet/socketqueue.h"

namespace kinovar {

// The buffered move lines fed through the queue by the main screen's
// third timer: one line posted, the next only once its reply is in.
class BufferFeed {
public:
    BufferQueue lines;
    bool lineInFlight = false;  // the reply to the line last posted is not in yet

    // One tick: ends the send when every line is answered, otherwise posts
    // the next line (code 1000) unless one is in flight.
    void tick(SocketRequestQueue& queue);
    // A reply to a line: "?FULL" keeps the line for a later tick; another
    // refusal stops the send (the reply is returned to be shown); anything
    // else moves on.
    std::optional<std::string> replied(const std::string& reply);
    // A line that got no reply, or that the link refused to send: the
    // send stops (a lost move may have been carried out; it is not sent
    // again).
    void lost();
    // The caption of the box the lines come from, which names a line the
    // link refuses to send.
    std::string caption;
    void start();
    void stop();
};

struct SocketReplySinks {
    std::function<void(const std::string&)> tell;  // a message box
    int32_t* firmwareVersion = nullptr;            // FirmwareVersion
    BufferFeed* buffer = nullptr;
    // The multi-thread window's boxes (empty while it is closed).
    std::function<void(int thread, const std::string& text)> programIndex;
    std::function<void(int thread, const std::string& text)> programStatus;
    // The buffered-move window's boxes (empty while it is closed).
    std::function<void(bool on)> iAcceleration;
    std::function<void(bool on)> bufferEnabled;
};

// Cuts a NUL still at the end of a reply from firmware above 223.
std::string trimSocketReply(std::string reply, int32_t firmwareVersion);

// "Error Setting Scurve!" names what it was: the command and the reply.
std::string plainRefusalText(const std::string& command, const std::string& reply);
inline const char* bufferErrorText() { return "Error Enabling Buffer! Confirm Holdtrue is disabled for all axes."; }

// Acts on `reply` to `request`; a reply to a stop goes to its batch.
// (The queue's completion is the caller's.)
void DispatchSocketReply(const QueuedRequest& request, std::string reply, const SocketReplySinks& sinks);
// What a failed request undoes and tells (`status` as FailureHandler's):
// a stop's failure goes to its batch, which tells it at its end; a failed
// buffered line stops the feed; a request the link refused to send is told
// by the caption of its box (notSentText), and nothing else changes.
void FailSocketRequest(const QueuedRequest& request, const SocketReplySinks& sinks, int status = -1);

// The buffer state of an "MST" reply: its fifth ":" field read as a whole
// number, 1 on; empty for fewer than five fields or a field that is no number.
std::optional<bool> bufferStateOf(const std::string& mstReply);
// Sets the buffered-move window's Buffer Enable from an "MST" reply (and
// lets its changes be sent); false when the reply has no buffer state.
bool ApplyBufferStatus(const std::string& mstReply, const SocketReplySinks& sinks);

}  // namespace kinovar
