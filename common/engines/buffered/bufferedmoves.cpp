/*
 * Checks and builds the text of arc, circle and buffered moves, and turns the buffered-move
 * window's boxes and buttons into controller commands. List text passes through splitLines and
 * isBufferedMoveLine before its moves reach the shared BufferQueue; start only arms that queue,
 * and its lines go out later through sendNext. The two box states change ahead of their commands
 * and are put back when the controller refuses to switch on or to change its setting. Moves load
 * and start only while Buffer Enable is on, so load or setBufferEnabled has to come first.
 */
#include "common/engines/buffered/bufferedmoves.h"

#include <cctype>
#include <cstdlib>

#include "common/engines/auxwindows/auxwindows.h"
#include "common/engines/session/notsent.h"
#include "common/files/textfile.h"

namespace kinovar {

// Only the form is checked, not the size: "-5" and "+007" pass, while "", "-" and "1.5" fail. A
// caller that converts the text must cope with a value of any length.
bool isWholeNumber(std::string_view t)
{
    size_t i = !t.empty() && (t[0] == '-' || t[0] == '+') ? 1 : 0;
    if (i >= t.size())
        return false;
    // The cast keeps a byte above 127 from reaching isdigit as a negative value, which would be
    // undefined behaviour.
    for (; i < t.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(t[i])))
            return false;
    return true;
}

std::optional<std::string> arcCommand(bool clockwise, std::string_view x, std::string_view y,
                                      std::string_view angle)
{
    if (!isWholeNumber(x) || !isWholeNumber(y) || !isWholeNumber(angle))
        return std::nullopt;
    return std::string(clockwise ? "ARCP" : "ARCN") + std::string(x) + ":" + std::string(y) + ":" +
           std::string(angle);
}

std::optional<std::string> circleCommand(bool clockwise, std::string_view x, std::string_view y)
{
    if (!isWholeNumber(x) || !isWholeNumber(y))
        return std::nullopt;
    return std::string(clockwise ? "CIRP" : "CIRN") + std::string(x) + ":" + std::string(y);
}

bool isBufferedMoveLine(std::string_view line, int axes)
{
    if (line.empty() || line[0] != 'I')
        return false;
    line.remove_prefix(1);
    int fields = 0;
    for (;;) {
        const size_t colon = line.find(':');
        // With no colon left, substr(0, npos) takes the whole rest as the last field. For 4 axes
        // "I1000:100:100:100" counts 4 and passes, while "I1000:100:" fails on the empty field
        // after its last colon.
        if (!isWholeNumber(line.substr(0, colon)))
            return false;
        ++fields;
        if (colon == std::string_view::npos)
            break;
        line.remove_prefix(colon + 1);
    }
    return fields == axes;
}

std::optional<std::string> bufferListText(std::string_view fileBytes, int axes, size_t* badLine)
{
    std::string text;
    text.reserve(fileBytes.size() + 2);
    size_t number = 0;
    for (const std::string& line : splitLines(fileBytes)) {
        // Counted before the blank test, so badLine is the position in the text as given: a bad
        // line after one move and one blank line reports 3.
        ++number;
        if (line.find_first_not_of(" \t") == std::string::npos)
            continue;
        if (!isBufferedMoveLine(line, axes)) {
            if (badLine)
                *badLine = number;
            return std::nullopt;
        }
        text += line;
        text += "\r\n";
    }
    return text;
}

std::optional<std::vector<std::string>> bufferedMoveLines(std::string_view text, int axes, size_t* badLine)
{
    const auto listText = bufferListText(text, axes, badLine);
    // Empty or all-blank text does not end here: it gives an empty vector, which callers can tell
    // from a bad line.
    if (!listText)
        return std::nullopt;
    // Every line of the list text ends in CR LF.
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t end = listText->find("\r\n"); end != std::string::npos; end = listText->find("\r\n", start)) {
        out.emplace_back(*listText, start, end - start);
        start = end + 2;
    }
    return out;
}

std::string initialBufferList()
{
    static const char* const moves[] = {"I1000:100:100:100", "I2000:100:100:200", "I3000:100:100:300",
                                        "I4000:100:100:400", "I5000:100:100:500", "I6000:100:100:500",
                                        "I7000:100:100:500", "I8000:100:100:500", "I9000:100:100:500",
                                        "I10000:100:100:500"};
    std::string text;
    for (const char* m : moves)
        text += std::string(m) + "\r\n";
    return text;
}

// ---------------------------------------------------------------- the window

namespace {

// A reply read as a whole number; 0 for an empty or non-numeric reply, so a
// failed or garbled read never ticks a box or blocks a switch.
long numberOf(const std::string& reply)
{
    return isWholeNumber(reply) ? std::strtol(reply.c_str(), nullptr, 10) : 0;
}

}  // namespace

bool BufferedMoveEngine::exchange(const std::string& command, std::string& reply)
{
    // Callers reuse one string for several exchanges, so text from an earlier reply must not
    // survive.
    reply.clear();
    return host_.send(command, reply) >= 0;
}

void BufferedMoveEngine::commFailure()
{
    host_.linkDown();
    host_.tell("Communication Error!");
}

void BufferedMoveEngine::load()
{
    std::string reply;
    if (!exchange("IACC", reply))
        return;  // the send routine has told; the boxes stay unticked
    if (numberOf(reply) == 1)
        setIAcceleration(true);
    if (!exchange("MST", reply))
        return;
    // Starts with one empty field so that back() is valid before any colon. "0:0:0:0:1" splits
    // into five and fields[4] is "1"; a reply with fewer fields leaves the box alone.
    std::vector<std::string> fields(1);
    for (char c : reply) {
        if (c == ':')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    if (fields.size() >= 5 && numberOf(fields[4]) == 1)
        setBufferEnabled(true);
}

int BufferedMoveEngine::holdtrueSum()
{
    int sum = 0;
    for (const char* q : {"SLX", "SLY", "SLZ"}) {
        std::string reply;
        // The status is ignored on purpose of the sum: an empty or non-numeric reply adds 0 and
        // the remaining axes are still asked.
        exchange(q, reply);
        sum += static_cast<int>(numberOf(reply));
    }
    return sum;
}

void BufferedMoveEngine::setBufferEnabled(bool on)
{
    if (on == enable_)
        return;
    // Set before the queries because the nested call below returns at once unless enable_ differs
    // from its argument. With "SLX" replying 1, ticking sends the three queries and warns, then
    // the nested call sends them again followed by "BF".
    enable_ = on;
    const int sum = holdtrueSum();
    if (on && sum > 0) {
        host_.tell(
            "WARNING: I move operation cannot be used while Holdtrue is enabled! Please disable Holdtrue before "
            "proceeding.");
        setBufferEnabled(false);
        return;
    }
    std::string reply;
    if (!exchange(on ? "BO" : "BF", reply)) {
        commFailure();
        return;
    }
    if (on && isRefusal(reply)) {
        // The controller stays out of buffer mode: so does the box.
        host_.tell(reply);
        enable_ = false;
    }
}

void BufferedMoveEngine::setIAcceleration(bool on)
{
    if (on == iaccel_)
        return;
    iaccel_ = on;
    std::string reply;
    if (!exchange(on ? "IACC=1" : "IACC=0", reply)) {
        commFailure();
        return;
    }
    if (reply != "OK") {
        host_.tell(reply);
        if (isRefusal(reply))
            iaccel_ = !on;  // the controller kept its setting
    }
}

std::optional<int> BufferedMoveEngine::loadMoveArray(std::string_view listText)
{
    if (!enable_) {
        host_.tell("Buffered Move disabled.  Enable first!");
        return std::nullopt;
    }
    size_t bad = 0;
    const auto commands = bufferedMoveLines(listText, axes_, &bad);
    if (!commands) {
        host_.tell("Line " + std::to_string(bad) + " is not a buffered move.");
        return std::nullopt;
    }
    if (host_.carries) {
        // Numbered as the list shows them, blank lines included.
        size_t number = 0;
        for (const std::string& line : splitLines(listText)) {
            ++number;
            // Only blank lines can fail isBufferedMoveLine here, since the list has passed above.
            // They are never queued, so the link's limit does not concern them.
            if (!host_.carries(line) && isBufferedMoveLine(line, axes_)) {
                host_.tell("Line " + std::to_string(number) + ": " + notSentReason("", line) +
                           ", so nothing was loaded.");
                return std::nullopt;
            }
        }
    }
    queue_.load(*commands);
    host_.tell(loadedText(queue_.count));
    return queue_.count;
}

void BufferedMoveEngine::start()
{
    if (!enable_) {
        host_.tell("Buffered Move disabled.  Enable first!");
    } else if (queue_.count == 0) {
        host_.tell("Buffer array not loaded. Load first!");
    } else {
        queue_.next = 0;
        queue_.active = true;
        host_.tell("Buffer commands will begin to be sent to the controller once the window is closed.");
    }
}

void BufferedMoveEngine::abort()
{
    // Disarmed before anything is sent, so a sender tick that checks active finds it off while the
    // stops go out.
    queue_.next = 0;
    queue_.active = false;
    // Buffer Enable unticked runs its commands, here as stops before ABORT:
    // a failure of one of them holds no later one back.
    std::vector<std::string> stops;
    if (enable_) {
        // Cleared directly, since setBufferEnabled would send its commands outside the batch and
        // take the link down on a failed "BF" before "ABORT" had gone.
        enable_ = false;
        stops = {"SLX", "SLY", "SLZ", "BF"};
    }
    stops.push_back("ABORT");
    const StopBatchResult result = runStopBatchThrough(host_.stopBatch, stops, host_.send);
    if (!result.stopped())
        host_.tell(result.text());
}

}  // namespace kinovar
