#pragma once
// Axis motion of the simulated controller, shared by every family: a move
// runs toward its target, a jog runs until it is stopped, both at the axis's
// speed (SimState::speed, pulses per second of device time). The device
// (SimDevice) calls advanceMotion() with its clock before every exchange and
// every withState(), so where an axis is depends on the time gone by and
// never on how often it is read. Handlers only start, change and stop
// motion with the functions below.
#include <cstdint>

#include "sim/core/simstate.h"

namespace kinovar::sim {

// The high speed the family's speed command set ("HS=" on the KQ7 and KN7,
// "HSPD=" on the 2-axis models and the KW9); 1000 while unset.
int64_t highSpeed(const SimState& s);

// A move of `axis` toward `target` at the high speed.
void startMove(SimState& s, int axis, int64_t target);
// A jog of `axis` up (direction > 0) or down at the high speed.
void startJog(SimState& s, int axis, int direction);
// The axis halts where it is, at once.
void stopAxis(SimState& s, int axis);

bool axisMoving(const SimState& s, int axis);
// A new target for an axis moving toward one (ignored otherwise).
void retarget(SimState& s, int axis, int64_t target);
// A new speed for a moving axis (ignored when it stands still).
void changeSpeed(SimState& s, int axis, int64_t speed);

// Moves every moving axis on to device time `nowNs` (nanoseconds): by
// speed x elapsed pulses, the part of a pulse carried to the next call; a
// move ends exactly on its target. A time before the last one moves nothing.
void advanceMotion(SimState& s, int64_t nowNs);

}  // namespace kinovar::sim
