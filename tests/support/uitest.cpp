/*
 * Lets window tests run without a person at the screen: one shared QApplication, message boxes
 * that are recorded and answered, waits with a time limit, and a check of label placement.
 * beginWindowCase and endWindowCase enclose a case, because the message service and exit step they
 * set are shared by the whole program. Waiting is done by processing events, so timers and windows
 * go on working meanwhile.
 */
#include "uitest.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include "commonui/programend.h"

namespace kinovar::test {

QApplication& testApplication()
{
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *app;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps references to these, so they are static; the application itself is never
    // deleted.
    static int argc = 1;
    static char name[] = "kinovar_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

Answer RecordingMessages::show(QWidget*, const QString& text, const QString&, Buttons)
{
    shown << text;
    // The text is already in the record when the hook runs.
    if (onShow)
        onShow(text);
    return Answer::Ok;
}

// The condition is tested before the time, so one that already holds succeeds even with a timeout
// of 0.
bool processUntil(const std::function<bool()>& ready, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!ready()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

QWidget* waitForModal(int timeoutMs)
{
    QWidget* modal = nullptr;
    processUntil([&] { return (modal = QApplication::activeModalWidget()) != nullptr; }, timeoutMs);
    return modal;
}

// Call this before opening the dialog: the timer fires inside the dialog's own event loop. The
// action gets null if no modal window is active by then.
void whenModal(std::function<void(QWidget*)> action)
{
    QTimer::singleShot(0, [action] { action(QApplication::activeModalWidget()); });
}

void leftClick(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }

// An empty result means success, and one well-placed label is enough even if others with the same
// text fail.
std::string captionProblem(const QWidget* window, const QString& caption, const QWidget* control)
{
    if (!control)
        return QStringLiteral("no control for \"%1\"").arg(caption).toStdString();
    const QRect under(control->mapTo(window, QPoint(0, 0)), control->size());
    QStringList seen;
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        if (label->text() != caption || !label->isVisible())
            continue;
        const QRect at(label->mapTo(window, QPoint(0, 0)), label->size());
        // Example: a control at x 100, 80 wide, spans 100 to 179; the label's centre must lie in
        // that span and its bottom no lower than the control's top.
        if (label->width() < label->sizeHint().width())
            seen << QStringLiteral("cut to %1 of %2 pixels").arg(label->width()).arg(label->sizeHint().width());
        else if (at.center().x() < under.left() || at.center().x() > under.right() || at.bottom() > under.top())
            seen << QStringLiteral("not over its control (label %1,%2 %3x%4; control %5,%6 %7x%8)")
                        .arg(at.x()).arg(at.y()).arg(at.width()).arg(at.height())
                        .arg(under.x()).arg(under.y()).arg(under.width()).arg(under.height());
        else
            return {};
    }
    return (seen.isEmpty() ? QStringLiteral("no label \"%1\" shown").arg(caption)
                           : QStringLiteral("\"%1\": %2").arg(caption, seen.join(QStringLiteral("; "))))
        .toStdString();
}

void beginWindowCase(MessageService& messages)
{
    testApplication();
    setMessageService(&messages);
    resetProgramEnd();
    setProgramExitStep([] {});
}

void endWindowCase()
{
    // Windows close while the case's message service and exit step are still set, since closing
    // may call on them.
    for (QWidget* w : QApplication::topLevelWidgets())
        w->close();
    QApplication::processEvents();
    setMessageService(nullptr);
    setProgramExitStep(nullptr);
    resetProgramEnd();
}

}  // namespace kinovar::test
