/*
 * Forwards to the program-wide message box and shutdown functions.
 */
#include "commonui/windowreporter.h"

#include <QApplication>

#include "commonui/messageservice.h"
#include "commonui/programend.h"

namespace kinovar {

void WindowReporter::tell(const QString& text) { showMessage(QApplication::activeWindow(), text); }

// Without the qualifier the name would find this member and recurse without end.
void WindowReporter::endProgram() { kinovar::endProgram(); }

bool WindowReporter::programEnding() const { return kinovar::programEnding(); }

}  // namespace kinovar
