/*
 * Turns the actions of the motion, buffered-move and thread windows into requests on the shared
 * socket queue. Nothing here waits for an answer: each request carries a code, and the reply
 * dispatcher uses that code to find the sink or feed concerned. The buffered-move part keeps its
 * own box states and leaves the sending of loaded lines to the feed, while stops take a separate
 * route as stop batches.
 */
#include "common/engines/ethernet/queuedwindows.h"

#include "common/engines/buffered/bufferedmoves.h"

namespace kinovar {

void QueueSpeedParams(SocketRequestQueue& queue, const std::string& hs, const std::string& ls,
                      const std::string& acc, const std::string& dec)
{
    queue.SetBatchItem("HS=" + hs, request_code::Plain, 1, "High Speed");
    queue.SetBatchItem("LS=" + ls, request_code::Plain, 2, "Low Speed");
    queue.SetBatchItem("ACC=" + acc, request_code::Plain, 3, "Accel");
    queue.SetBatchItem("DEC=" + dec, request_code::Plain, 4, "Decel");
    // Items are numbered from 1 and BeginBatch takes the next free position, so four items give 5.
    queue.BeginBatch(5);
}

std::string queuedArcCommand(bool clockwise, std::string_view x, std::string_view y, std::string_view absolute,
                             std::string_view relative)
{
    // Clockwise with "10", "20", "90" and "45" gives "ARCP10:20:90:45". The texts are joined
    // unchecked.
    return std::string(clockwise ? "ARCP" : "ARCN") + std::string(x) + ":" + std::string(y) + ":" +
           std::string(absolute) + ":" + std::string(relative);
}

std::string queuedCircleCommand(bool clockwise, std::string_view x, std::string_view y)
{
    return std::string(clockwise ? "CIRP" : "CIRN") + std::string(x) + ":" + std::string(y);
}

// Looks first for a text with a line break or zero byte, and only without one for the longest
// text. For "12", "345" and "678" the second box is named, as only a strictly longer text replaces
// the choice. An empty list gives an empty caption.
std::string blamedCaption(const std::vector<TypedBox>& boxes)
{
    const TypedBox* blamed = nullptr;
    for (const TypedBox& box : boxes)
        if (box.text.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
            return box.caption;
    for (const TypedBox& box : boxes)
        if (!blamed || box.text.size() > blamed->text.size())
            blamed = &box;
    return blamed ? blamed->caption : std::string();
}

// ---------------------------------------------------------------- buffered moves

void QueuedBufferedMoves::load()
{
    host_.queue.SetBatchItem("IACC", request_code::IAcceleration, 1);
    host_.queue.SetBatchItem("MST", request_code::MotorStatus, 2);
    host_.queue.BeginBatch(3);
}

void QueuedBufferedMoves::setBufferEnabled(bool on)
{
    // An unchanged state sends nothing, so a reply that confirms the box is not echoed to the
    // controller.
    if (on == enable_)
        return;
    enable_ = on;
    if (!suppressBufferClick)
        host_.queue.QueueRequest(on ? "BO" : "BF", request_code::Plain);
}

void QueuedBufferedMoves::setIAcceleration(bool on)
{
    if (on == iaccel_)
        return;
    iaccel_ = on;
    // There is no suppression here as for the buffer: a reply that differs from iaccel_ also
    // passes through and sends the command.
    host_.queue.QueueRequest(on ? "IACC=1" : "IACC=0", request_code::Shown);
}

void QueuedBufferedMoves::applyBufferState(bool on)
{
    setBufferEnabled(on);
    // Cleared only after the state is applied. The first status reply after opening thus sets the
    // box silently; cleared earlier, a buffer found on would send "BO" back.
    suppressBufferClick = false;
    if (host_.changed)
        host_.changed();
}

void QueuedBufferedMoves::applyIAcceleration(bool on)
{
    setIAcceleration(on);
    if (host_.changed)
        host_.changed();
}

std::optional<int> QueuedBufferedMoves::loadMoveArray(std::string_view listText)
{
    if (!enable_) {
        tell("Buffered Move disabled.  Enable first!");
        return std::nullopt;
    }
    if (host_.feed.lines.active) {
        // The send counts on the lines it started with.
        tell("Buffered moves are being sent. ABORT first!");
        return std::nullopt;
    }
    size_t bad = 0;
    const auto lines = bufferedMoveLines(listText, axes_, &bad);
    // On a bad line the function leaves before load, so the lines loaded earlier stay in place.
    if (!lines) {
        tell("Line " + std::to_string(bad) + " is not a buffered move.");
        return std::nullopt;
    }
    host_.feed.lines.load(*lines);
    tell(BufferedMoveEngine::loadedText(host_.feed.lines.count));
    return host_.feed.lines.count;
}

// Only arms the feed at its first line; the lines themselves go out from BufferFeed::tick.
void QueuedBufferedMoves::start()
{
    if (!enable_)
        tell("Buffered Move disabled.  Enable first!");
    else if (host_.feed.lines.count == 0)
        tell("Buffer array not loaded. Load first!");
    else
        host_.feed.start();
}

void QueuedBufferedMoves::abort()
{
    // The feed stops first so that it posts no further line while the waiting ones are dropped.
    host_.feed.stop();
    // A line posted but not yet sent would start a move after the stops.
    host_.queue.dropWaiting(request_code::BufferedLine);
    // A line already sent keeps the flag until its reply or loss clears it, which stops the feed
    // from posting another one meanwhile.
    if (!(host_.queue.InFlight() && host_.queue.PendingCode() == request_code::BufferedLine))
        host_.feed.lineInFlight = false;
    std::vector<std::string> stops;
    if (enable_ && !suppressBufferClick)
        stops.push_back("BF");
    // Set directly, since setBufferEnabled would queue a second "BF" as an ordinary request beside
    // the stop batch.
    enable_ = false;
    stops.push_back("ABORT");
    if (host_.stopBatch)
        host_.stopBatch(stops);
}

void QueuedBufferedMoves::hook(SocketReplySinks& sinks)
{
    // The sinks hold a bare pointer to this object, so unhook must run before it is destroyed.
    sinks.bufferEnabled = [this](bool on) { applyBufferState(on); };
    sinks.iAcceleration = [this](bool on) { applyIAcceleration(on); };
}

void QueuedBufferedMoves::unhook(SocketReplySinks& sinks)
{
    sinks.bufferEnabled = nullptr;
    sinks.iAcceleration = nullptr;
}

// ---------------------------------------------------------------- threads

bool QueuedThreads::tick()
{
    if (!queue_.IsSocketIdle())
        return false;
    // The position runs on through both loops: four threads fill 1 to 8 and BeginBatch gets 9.
    // Adding n to the code lets the dispatcher work out the thread again; it accepts four codes in
    // each range, so replies for a fifth thread would not reach its boxes.
    int pos = 1;
    for (int n = 0; n < threads_; ++n)
        queue_.SetBatchItem("SPC" + std::to_string(n), request_code::ProgramCounter + n, pos++);
    for (int n = 0; n < threads_; ++n)
        queue_.SetBatchItem("SASTAT" + std::to_string(n), request_code::ThreadStatus + n, pos++);
    return queue_.BeginBatch(pos);
}

std::string QueuedThreads::actionCommand(int thread, ThreadAction action)
{
    // Pausing thread 2 gives "SR2=2"; an action other than these three gives "3".
    const char* value = action == ThreadAction::Run    ? "1"
                        : action == ThreadAction::Stop  ? "0"
                        : action == ThreadAction::Pause ? "2"
                                                        : "3";
    return "SR" + std::to_string(thread) + "=" + value;
}

void QueuedThreads::act(int thread, ThreadAction action)
{
    if (action != ThreadAction::Stop) {
        queue_.QueueRequest(actionCommand(thread, action), request_code::Plain);
        return;
    }
    // The third argument says that the link is down. Without a linkUp_ function the link counts as
    // up.
    queueToldStops(queue_, {actionCommand(thread, action)}, !linkUp_ || linkUp_(), tell_);
}

}  // namespace kinovar
