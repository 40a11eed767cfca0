#pragma once
// KW9Panel's secondary windows on the shared ones: the variables window
// (V0 to V63, all read each tick), the program editor (empty at opening,
// the program panel's tool rules) and the four-thread window (counters read
// before states; Stop and Pause abort the thread's axis). They share the
// main USB link; the main screen's poll keeps running beside the variables
// and thread windows.
#include <QString>

#include "commonui/auxwindowdata.h"

class QPlainTextEdit;
class QWidget;

namespace kinovar {

class DeviceSession;

AuxWindowData kw9AuxWindowData();

void showKw9Variables(DeviceSession& session, QWidget* owner);
void showKw9Threads(DeviceSession& session, QWidget* owner);
// `comStatus` is the main screen's PanelLinkUp; the caller switches its poll
// off around the editor.
void showKw9ProgramEditor(DeviceSession& session, QPlainTextEdit& mainProgram, bool comStatus, QWidget* owner);

}  // namespace kinovar
