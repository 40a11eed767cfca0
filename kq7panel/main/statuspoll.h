#pragma once
// The main screen's status poll without widgets: the fast series sent on
// every tick, the five-step slow rotation, and the decoding of every reply
// into a snapshot that the screen paints. A field left empty (nullopt) is
// not painted, so its box keeps what it showed.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kq7panel/main/sendfn.h"
#include "kq7panel/main/statusdecode.h"

namespace kinovar {

struct PollContext {
    std::string model;     // ModelName
    int32_t firmware = 0;  // FirmwareVersion
};

struct StatusSnapshot {
    using Text = std::optional<std::string>;
    using Lamp = std::optional<bool>;
    std::array<Text, 4> holdtrue, delta, sync, position, encoder, speed;
    std::array<std::optional<MotorStatus>, 4> motor;
    Text bufferMode, bufferStart, bufferEnd, bufferAvailable, moveMode;
    Text tr, programIndex, programStatus;
    std::array<Text, 8> analog;
    std::array<Lamp, 4> enableOutput;
    std::array<Lamp, 8> digitalInput, digitalOutput;
};

// True when the Holdtrue state and delta are read (all but KQ7-SA below 136).
bool readsHoldtrue(const PollContext& ctx);
// The commands of the fast series, in order.
std::vector<std::string> fastCommands(const PollContext& ctx);
// The commands of one slow step (1 to 5).
std::vector<std::string> slowCommands(int step, const PollContext& ctx);

// Paints one reply of the fast series or the slow rotation into the snapshot.
void decodeReply(const std::string& command, const std::string& reply, const PollContext& ctx,
                 StatusSnapshot& snap);

struct PassResult {
    StatusSnapshot snapshot;   // everything received before the pass ended
    bool failed = false;       // an exchange failed; the pass stopped there
    std::string failedCommand;
    int exchanges = 0;
};

// One pass of the fast series followed by one slow step. The caller decides
// whether a pass may run (link up, polling not suspended) and reports a
// failure; the poller only keeps the step of the slow rotation.
class StatusPoller {
public:
    int SlowPollStep() const { return step_; }
    void resetRotation() { step_ = 1; }
    PassResult runPass(const SendFn& send, const PollContext& ctx);

private:
    bool PollSlowStatus(const SendFn& send, const PollContext& ctx, PassResult& result);
    int16_t step_ = 1;
};

// Keeps a timer handler from running again while an earlier run of it waits
// in a nested event loop (a message box shown from inside the run).
class ReentryGuard {
public:
    explicit ReentryGuard(bool& busy) : busy_(busy), entered_(!busy) { busy_ = true; }
    ~ReentryGuard() { if (entered_) busy_ = false; }
    ReentryGuard(const ReentryGuard&) = delete;
    ReentryGuard& operator=(const ReentryGuard&) = delete;
    bool entered() const { return entered_; }

private:
    bool& busy_;
    bool entered_;
};

}  // namespace kinovar
