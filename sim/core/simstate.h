#pragma once
// The state of one simulated controller, as plain data. Handlers read and
// change it under the device's lock; tests may inspect or preset it through
// SimDevice::withState. Fields not named here go into `values` (free form),
// so handler files can grow the state without touching this header.
#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "sim/core/simmodel.h"

namespace kinovar::sim {

// What an axis is doing (simmotion.h runs it).
enum class AxisRun { Idle, ToTarget, JogUp, JogDown };
struct AxisMotion {
    AxisRun run = AxisRun::Idle;
    int64_t target = 0;
    int64_t carry = 0;  // the part of a pulse run so far, in pulse-nanoseconds
};

struct SimState {
    ModelProfile model;
    std::string deviceNumber = "01";  // two digits: RS-485 ID and "DN" digits

    // Program memory, sparse: line index -> stored text (6 bytes on board
    // models). A line never written reads as empty (six blanks on board
    // models).
    std::map<long, std::string> program;

    // Parameters: working memory and what "STORE" put in flash.
    std::map<std::string, std::string> params;
    std::map<std::string, std::string> flash;

    // Motion and I/O, per axis X, Y, Z, U.
    std::array<int64_t, 4> position{};
    std::array<int64_t, 4> encoder{};
    std::array<int64_t, 4> speed{};  // pulses per second while the axis moves, else 0
    std::array<AxisMotion, 4> motion{};
    int64_t motionTimeNs = 0;  // the device time motion was last brought up to
    std::array<int32_t, 4> motorStatus{};
    int32_t digitalInputs = 0;
    int32_t digitalOutputs = 0;
    int32_t enableOutputs = 0;
    // Program threads 0..3: 0 idle, 1 running, 2 paused, 4 errored.
    std::array<int32_t, 4> threads{};

    // The loopback address a TCP server serves this device on ("" when no
    // server does): the address a KN7 reports until one is set.
    std::string tcpAddress;

    // Free-form state for handler files.
    std::map<std::string, std::string> values;

    // Replies start with "#" and the device number (some firmware does).
    bool replyPrefix = false;

    // Counts every exchange the interpreter answered.
    uint64_t exchanges = 0;
};

}  // namespace kinovar::sim
