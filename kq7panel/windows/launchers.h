#pragma once
// What the main screen's window buttons do: each tests its condition
// (launcherAllowed), pauses polling (the main port closed on RS-485),
// shows its window modally and resumes polling.
#include <functional>

#include "commonui/auxwindowdata.h"
#include "common/protocol/modelgates.h"

class QWidget;

namespace kinovar {

class BufferQueue;
class DeviceSession;

// KQ7Panel's shared windows talk over a port of their own.
AuxWindowData kq7AuxWindowData();

void showVariables(DeviceSession& session, QWidget* owner);
// Sends "DN" first; on USB the device number of its reply goes into the
// window's disabled ID box.
void showTerminal(DeviceSession& session, QWidget* owner);
void showLatches(DeviceSession& session, const ControlGates& gates, QWidget* owner);
// `sendSpeedParams` sends the main screen's speeds; nothing opens when it fails.
void showArcCircle(DeviceSession& session, const std::function<bool()>& sendSpeedParams, QWidget* owner);
void showBuffer(DeviceSession& session, BufferQueue& queue, QWidget* owner);
// Opens whatever the link state (the window is told it through its members).
void showMultiThread(DeviceSession& session, const ControlGates& gates, QWidget* owner);

}  // namespace kinovar
