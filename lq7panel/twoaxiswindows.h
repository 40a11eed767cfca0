#pragma once
// The 2-axis GUI's secondary windows on the shared ones, all over the main
// link: the variables window (V0 to V63, one a tick, going on after a
// failure and, across openings, from the variable after the last one
// read), the program editor (empty at opening, the edition's model word and
// program memory) and the two-thread window (counters read before states;
// Stop and Pause abort thread 0's axis X or thread 1's axis Y; results are
// not looked at). The main screen switches its own poll off around the
// variables window and the editor and leaves it running beside the thread
// window.
#include "common/engines/auxwindows/auxwindows.h"
#include "commonui/auxwindowdata.h"
#include "lq7panel/twoaxisedition.h"

class QPlainTextEdit;
class QWidget;

namespace kinovar {

class DeviceSession;

AuxWindowData twoAxisAuxWindowData();

// `place` is the variables poll the main screen keeps for its whole life.
void showTwoAxisVariables(DeviceSession& session, VariablePoll& place, QWidget* owner);
void showTwoAxisThreads(DeviceSession& session, QWidget* owner);
// `comStatus` is the main screen's PanelLinkUp when the editor opens;
// `mainProgram` is only the owner's box (the editor keeps its own text).
void showTwoAxisProgramEditor(const TwoAxisEdition& edition, DeviceSession& session, QPlainTextEdit& mainProgram,
                              bool comStatus, QWidget* owner);

}  // namespace kinovar
