#pragma once
// The buffered-move window's logic and the buffered move list (".buff"),
// and the arc and circle commands: free of widgets, over a send function.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/engines/buffered/bufferqueue.h"
#include "common/engines/session/sendfn.h"
#include "common/engines/session/stopbatch.h"

namespace kinovar {

// ---------------------------------------------------------------- arc, circle

// "ARCP" (clockwise) or "ARCN", then x ":" y ":" angle; empty when any of
// the three texts is not a whole number (nothing may then be sent).
std::optional<std::string> arcCommand(bool clockwise, std::string_view x, std::string_view y,
                                      std::string_view angle);
// "CIRP" or "CIRN", then x ":" y; empty as above.
std::optional<std::string> circleCommand(bool clockwise, std::string_view x, std::string_view y);
// Digits with an optional leading sign, nothing else.
bool isWholeNumber(std::string_view text);

// ---------------------------------------------------------------- the list

// A buffered move: "I" and `axes` whole numbers separated by ":".
bool isBufferedMoveLine(std::string_view line, int axes);

// The list text (each line followed by CR LF) of a ".buff" file's bytes:
// CR LF, CR or LF end a line, blank lines are skipped, a last line without
// an end is kept. Empty (with the 1-based number of the offending line in
// `badLine`) when a line is not a buffered move.
std::optional<std::string> bufferListText(std::string_view fileBytes, int axes, size_t* badLine = nullptr);

// The moves of a list text or a ".buff" file's bytes, by the same rule as
// bufferListText: blank lines skipped, the last line kept without a line
// end. Empty (with the 1-based number of the offending line in `badLine`)
// when a line is not a buffered move.
std::optional<std::vector<std::string>> bufferedMoveLines(std::string_view text, int axes, size_t* badLine = nullptr);

// The ten moves the window starts with, each followed by CR LF.
std::string initialBufferList();

// ---------------------------------------------------------------- the window

// What the buffered-move window does with its two boxes and its buttons.
// The box states live here; the window paints them after every call.
class BufferedMoveEngine {
public:
    struct Host {
        SendFn send;
        std::function<void(const std::string&)> tell;
        std::function<void()> linkDown;  // a failed exchange: the link goes down
        // Optional: runs ABORT's stop batch over `send` with the link's
        // failures held to its end (DeviceSession::SendStopBatch); without
        // it the batch runs over `send` alone.
        StopBatchFn stopBatch;
        // Optional: false for a line the link that sends the queue cannot
        // carry (Load Move Array then loads nothing).
        std::function<bool(const std::string&)> carries;
    };
    BufferedMoveEngine(Host host, BufferQueue& queue, int axes)
        : host_(std::move(host)), queue_(queue), axes_(axes)
    {
    }

    bool bufferEnabled() const { return enable_; }
    bool iAcceleration() const { return iaccel_; }

    // "IACC" (ticking I Acceleration sends "IACC=1"), then "MST" (its fifth
    // field 1 ticks Buffer Enable).
    void load();
    // The operator (or the code) sets a box; its commands follow when the
    // value changes.
    void setBufferEnabled(bool on);
    void setIAcceleration(bool on);
    // "Load Move Array": the moves of the list text by the rule of
    // bufferedMoveLines; the count loaded, or empty when Buffer Enable is
    // off, a line is not a move or a line is too long for the link (told,
    // with its number; nothing loaded).
    std::optional<int> loadMoveArray(std::string_view listText);
    void start();
    // ABORT: the sender disarmed, then one stop batch: "SLX", "SLY", "SLZ"
    // and "BF" when Buffer Enable was ticked (it is then unticked), and
    // "ABORT". Every command goes out; what failed is told once at the end.
    void abort();

    static std::string loadedText(int count) { return " " + std::to_string(count) + " commands loaded"; }

private:
    bool exchange(const std::string& command, std::string& reply);
    void commFailure();
    int holdtrueSum();

    Host host_;
    BufferQueue& queue_;
    int axes_;
    bool enable_ = false;
    bool iaccel_ = false;
};

}  // namespace kinovar
