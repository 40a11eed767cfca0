#pragma once
// Ending a GUI from deep inside a handler (a lost USB link). The program
// does not stop on the spot: the handler that met the failure runs to its
// end, then the open windows are closed from the topmost modal one down and
// the event loops leave, so no file is left half-written.
#include <functional>

namespace kinovar {

// Starts the ordered shutdown once; later calls do nothing.
void endProgram();
// True once endProgram() has been called.
bool programEnding();

// The last step of the shutdown after the windows have been closed; by
// default it leaves every running event loop (QCoreApplication::exit(0)).
void setProgramExitStep(std::function<void()> step);
// Clears the ending state (used between test cases).
void resetProgramEnd();

// Closes the open windows in order: the modal ones from the top of the
// stack down, then the remaining top-level windows, newest first.
void closeWindowsInOrder();

}  // namespace kinovar
