#include "uitest.h"

#include <QElapsedTimer>
#include <QTimer>

#include "commonui/programend.h"

namespace kinovar::test {

QApplication& testApplication()
{
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *app;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "kinovar_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

Answer RecordingMessages::show(QWidget*, const QString& text, const QString&, Buttons)
{
    shown << text;
    if (onShow)
        onShow(text);
    return Answer::Ok;
}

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

void whenModal(std::function<void(QWidget*)> action)
{
    QTimer::singleShot(0, [action] { action(QApplication::activeModalWidget()); });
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
    for (QWidget* w : QApplication::topLevelWidgets())
        w->close();
    QApplication::processEvents();
    setMessageService(nullptr);
    setProgramExitStep(nullptr);
    resetProgramEnd();
}

}  // namespace kinovar::test
