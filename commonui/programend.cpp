#include "commonui/programend.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace kinovar {

namespace {
bool g_ending = false;
std::function<void()> g_exitStep;
}  // namespace

bool programEnding() { return g_ending; }

void setProgramExitStep(std::function<void()> step) { g_exitStep = std::move(step); }

void resetProgramEnd() { g_ending = false; }

void closeWindowsInOrder()
{
    // A modal window that refuses to close would be met again; give up on
    // the modal stack after as many tries as there are windows.
    int guard = QApplication::topLevelWidgets().size() + 1;
    while (QWidget* modal = QApplication::activeModalWidget()) {
        if (guard-- <= 0)
            break;
        modal->close();
    }
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        QPointer<QWidget> w = *it;
        if (w && w->isVisible() && !w->isHidden())
            w->close();
    }
}

void endProgram()
{
    if (g_ending)
        return;
    g_ending = true;
    // Let the current handler finish first.
    QTimer::singleShot(0, qApp, [] {
        closeWindowsInOrder();
        if (g_exitStep)
            g_exitStep();
        else
            QCoreApplication::exit(0);
    });
}

}  // namespace kinovar
