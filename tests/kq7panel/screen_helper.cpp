// A KQ7Panel process for the screen-size tests: it starts at the link choice
// as the program does, and an operator script chooses the RS-485 link on a
// given port and opens the main control screen. Then it answers questions
// about the screen on its standard input, one a line:
//   where NAME   the global rectangle of control NAME, and whether it lies
//                inside the visible part of the screen's page
//   scroll NAME  scrolls the page until NAME is in sight, then as "where"
//   buttons      the names of the screen's buttons
//   quit         closes the program
// and prints "screen x y w h" (the free area), "window NAME x y w h" for each
// window it passed through, and "shown" once the main screen is up.
// A message box the program shows on the way (a reply that came too late on
// a busy machine is told as "No Reply to Command: ...") is answered with OK
// once it is up, as the operator would, and noted on standard error.
// Arguments: the EXE folder and the COM port number. Ends when its standard
// input closes (the test has gone); as a safety net, also after ten minutes
// without a line from the test.
#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <unistd.h>

#include "commonui/commtype.h"
#include "kq7panel/kq7app.h"

namespace {

bool isUp(const QWidget* w) { return w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed(); }

QWidget* shownWindow(const char* name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name) && isUp(w))
            return w;
    return nullptr;
}

void say(const QString& line)
{
    std::printf("%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

QString rectText(const QRect& r)
{
    return QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

void sayWindow(QWidget* w) { say(QStringLiteral("window %1 %2").arg(w->objectName(), rectText(w->frameGeometry()))); }

// Paints `window` now and waits until the display server has it.
void drawn(QWidget* window)
{
    window->repaint();
    QGuiApplication::sync();
}

void clickLater(QWidget* window, const char* button)
{
    if (auto* b = window->findChild<QPushButton*>(QLatin1String(button)))
        QMetaObject::invokeMethod(b, &QPushButton::click, Qt::QueuedConnection);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    kinovar::Kq7App kq7;
    kq7.session().setExeFolder(QString::fromLocal8Bit(argv[1]));
    const QString port = QStringLiteral("COM") + QString::fromLocal8Bit(argv[2]);

    kinovar::CommType start(kq7.app());
    start.show();
    say(QStringLiteral("screen ") + rectText(start.screen()->availableGeometry()));

    // The operator: one step each time the window it waits for is up.
    int step = 0;
    QPointer<QWidget> mainScreen;
    QRect lastGeometry;
    int steady = 0;
    QTimer operatorTimer;
    QObject::connect(&operatorTimer, &QTimer::timeout, [&] {
        if (step == 0) {
            if (QWidget* w = shownWindow("CommType")) {
                sayWindow(w);
                for (auto [list, entry] : {std::pair{"combo", port}, {"baudCom", QStringLiteral("38400")},
                                           {"DeviceIDCombo", QStringLiteral("05")}}) {
                    auto* box = w->findChild<QComboBox*>(QLatin1String(list));
                    box->setCurrentIndex(box->findText(entry));
                }
                clickLater(w, "Command25");
                step = 1;
            }
        } else if (step == 1) {
            if (QWidget* w = shownWindow("MainControlWindow")) {
                sayWindow(w);
                clickLater(w, "MainControl");
                step = 2;
            }
        } else if (step == 2) {
            // Up, and no longer moving or resizing.
            if (QWidget* w = shownWindow("frmMain")) {
                steady = w->frameGeometry() == lastGeometry ? steady + 1 : 0;
                lastGeometry = w->frameGeometry();
                if (steady >= 3) {
                    mainScreen = w;
                    drawn(w);
                    sayWindow(w);
                    say(QStringLiteral("shown"));
                    step = 3;
                }
            }
        }
    });
    operatorTimer.start(50);

    // The operator's answer to a message box. A box runs its own event loop,
    // and the program's polling can open one anywhere the helper lets events
    // through (inside drawn() too, in the middle of an answer): a box left
    // open would hold that answer back for good. Its own timer, so that it
    // also fires while the operator's tick is the one waiting.
    QTimer boxTimer;
    QObject::connect(&boxTimer, &QTimer::timeout, [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            QAbstractButton* ok = box && isUp(box) ? box->button(QMessageBox::Ok) : nullptr;
            if (ok) {
                std::fprintf(stderr, "screen helper: OK to \"%s\"\n", box->text().toLocal8Bit().constData());
                ok->click();
            }
        }
    });
    boxTimer.start(50);

    auto answer = [&](const QString& line) {
        const QString command = line.section(' ', 0, 0);
        const QString name = line.section(' ', 1, 1);
        if (command == QLatin1String("quit")) {
            QApplication::exit(0);
            return;
        }
        if (command == QLatin1String("buttons")) {
            QStringList names;
            if (mainScreen)
                for (QPushButton* b : mainScreen->findChildren<QPushButton*>())
                    if (b->window() == mainScreen && b->isVisible())
                        names << b->objectName();
            say(QStringLiteral("buttons ") + names.join(' '));
            return;
        }
        QWidget* control = mainScreen ? mainScreen->findChild<QWidget*>(name) : nullptr;
        auto* scroll = mainScreen ? mainScreen->findChild<QScrollArea*>() : nullptr;
        if (!control) {
            say(QStringLiteral("none ") + name);
            return;
        }
        if (command == QLatin1String("scroll") && scroll) {
            scroll->ensureWidgetVisible(control, 0, 0);
            drawn(mainScreen);
        }
        const QRect rect(control->mapToGlobal(QPoint(0, 0)), control->size());
        QRect view = QRect(mainScreen->mapToGlobal(QPoint(0, 0)), mainScreen->size());
        if (scroll)
            view = QRect(scroll->viewport()->mapToGlobal(QPoint(0, 0)), scroll->viewport()->size());
        say(QStringLiteral("control %1 %2 %3").arg(name, rectText(rect)).arg(view.contains(rect) && control->isVisible() ? 1 : 0));
    };
    // The safety net: ten minutes without a line from the test.
    QTimer idle;
    idle.setSingleShot(true);
    QObject::connect(&idle, &QTimer::timeout, [] { std::_Exit(3); });
    idle.start(10 * 60 * 1000);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        idle.start();
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            QApplication::exit(0);  // the test has gone
            return;
        }
        pending.append(buffer, n);
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0;) {
            const QString line = QString::fromLocal8Bit(pending.left(end)).trimmed();
            pending.remove(0, end + 1);
            answer(line);
        }
    });

    return app.exec();
}
