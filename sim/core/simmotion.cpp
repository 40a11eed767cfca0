/*
 * Moves the axes by whole pulses worked out from speed and elapsed device time. startMove() and
 * startJog() set how an axis runs, and advanceMotion() later turns the time gone by into pulses.
 * Motion must be brought up to now before a run is started or changed, as SimDevice does;
 * otherwise the new run would be credited with time from before it. Axis numbers outside 0 to 3
 * are ignored.
 */
#include "sim/core/simmotion.h"

#include <cstdint>
#include <cstdlib>

namespace kinovar::sim {

namespace {
constexpr int64_t kNsPerSecond = 1'000'000'000;

bool validAxis(int axis) { return axis >= 0 && axis < 4; }

void run(SimState& s, int axis, AxisRun how, int64_t target)
{
    if (!validAxis(axis))
        return;
    AxisMotion& m = s.motion[static_cast<size_t>(axis)];
    m.run = how;
    m.target = target;
    m.carry = 0;
    // Each new run takes the high speed afresh, so changeSpeed() holds only for the run it was
    // called in.
    s.speed[static_cast<size_t>(axis)] = highSpeed(s);
}
}  // namespace

int64_t highSpeed(const SimState& s)
{
    const char* name = s.model.family == Family::KQ7 || s.model.family == Family::KN7 ? "HS" : "HSPD";
    auto it = s.params.find(name);
    return it == s.params.end() ? 1000 : std::atoll(it->second.c_str());
}

void startMove(SimState& s, int axis, int64_t target) { run(s, axis, AxisRun::ToTarget, target); }

void startJog(SimState& s, int axis, int direction)
{
    run(s, axis, direction > 0 ? AxisRun::JogUp : AxisRun::JogDown, 0);
}

void stopAxis(SimState& s, int axis)
{
    if (!validAxis(axis))
        return;
    s.motion[static_cast<size_t>(axis)] = AxisMotion{};
    s.speed[static_cast<size_t>(axis)] = 0;
}

bool axisMoving(const SimState& s, int axis)
{
    return validAxis(axis) && s.motion[static_cast<size_t>(axis)].run != AxisRun::Idle;
}

void retarget(SimState& s, int axis, int64_t target)
{
    if (validAxis(axis) && s.motion[static_cast<size_t>(axis)].run == AxisRun::ToTarget)
        s.motion[static_cast<size_t>(axis)].target = target;
}

void changeSpeed(SimState& s, int axis, int64_t speed)
{
    if (axisMoving(s, axis))
        s.speed[static_cast<size_t>(axis)] = speed;
}

void advanceMotion(SimState& s, int64_t nowNs)
{
    const int64_t elapsed = nowNs - s.motionTimeNs;
    if (elapsed <= 0)
        return;
    s.motionTimeNs = nowNs;
    for (size_t a = 0; a < 4; ++a) {
        AxisMotion& m = s.motion[a];
        if (m.run == AxisRun::Idle)
            continue;
        // Whole pulses of speed x time; the rest waits for the next call, so
        // the sum never depends on how the time was cut up.
        const __int128 total = static_cast<__int128>(std::llabs(s.speed[a])) * elapsed + m.carry;
        // At 1500 pulses per second, 1 ms gives 1 pulse and a carry of 500,000,000; the next 1 ms
        // gives 2.
        const __int128 whole = total / kNsPerSecond;
        const int64_t pulses = whole > INT64_MAX ? INT64_MAX : static_cast<int64_t>(whole);
        m.carry = static_cast<int64_t>(total % kNsPerSecond);
        int64_t delta = 0;
        if (m.run == AxisRun::ToTarget) {
            // The sign is worked out on each call, so a retarget() to the other side turns the
            // axis round.
            const int64_t remaining = m.target - s.position[a];
            // Also true at a distance of 0, so a move to the present position ends even at speed
            // 0.
            if (pulses >= std::llabs(remaining)) {
                delta = remaining;
                m = AxisMotion{};
                s.speed[a] = 0;
            } else {
                delta = remaining > 0 ? pulses : -pulses;
            }
        } else {
            delta = m.run == AxisRun::JogUp ? pulses : -pulses;
        }
        s.position[a] += delta;
        s.encoder[a] += delta;
    }
}

}  // namespace kinovar::sim
