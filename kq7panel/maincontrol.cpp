/*
 * Shows a small launcher whose buttons open one of two screens, wait for it to close, delete it
 * and then close the launcher too. Both screens go through runModal, which blocks the click
 * handler while events keep running. The session is only borrowed and handed on, so it must
 * outlive the launcher.
 */
#include "kq7panel/maincontrol.h"

#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/engines/builders/builderlink.h"
#include "kq7panel/dxf/dxfconverter.h"
#include "kq7panel/kq7models.h"
#include "kq7panel/main/frmmain.h"

namespace kinovar {

namespace {

// Ends a local event loop when the watched window closes or hides.
class CloseWatcher : public QObject {
public:
    explicit CloseWatcher(QEventLoop& loop) : loop_(loop) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Hide is watched as well, because a window can be hidden without receiving a close event.
        if (event->type() == QEvent::Close || event->type() == QEvent::Hide)
            loop_.quit();
        // The event is passed on, so the window's own close handling still runs.
        return QObject::eventFilter(watched, event);
    }

private:
    QEventLoop& loop_;
};

}  // namespace

void runModal(QWidget* window)
{
    if (auto* dialog = qobject_cast<QDialog*>(window)) {
        dialog->exec();
        return;
    }
    // A child widget without the window flag would be drawn inside its parent, and modality
    // applies only to windows.
    if (!window->isWindow())
        window->setWindowFlags(window->windowFlags() | Qt::Window);
    // Must come before show(), since changing the modality of a visible window has no effect until
    // it is hidden.
    window->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    CloseWatcher watcher(loop);
    // Turns null if the window is deleted while the loop runs, which the checks below rely on.
    QPointer<QWidget> guard(window);
    window->installEventFilter(&watcher);
    // Ends the loop when the window is destroyed without a close or hide being seen.
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    window->show();
    // If the window closed itself during show(), the quit came before the loop started and would
    // be lost; entering the loop then would wait forever.
    if (guard && guard->isVisible())
        loop.exec(QEventLoop::DialogExec);
    if (guard)
        guard->removeEventFilter(&watcher);
}

MainControl::MainControl(DeviceSession& session, QWidget* parent) : QDialog(parent), session_(session)
{
    setObjectName(QStringLiteral("MainControlWindow"));
    setWindowTitle(QStringLiteral("Select Control"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    auto* mainScreen = new QPushButton(QStringLiteral("Main Control Screen"), this);
    mainScreen->setObjectName(QStringLiteral("MainControl"));
    auto* dxf = new QPushButton(QStringLiteral("DXF Converter"), this);
    dxf->setObjectName(QStringLiteral("Command1"));
    auto* exitButton = new QPushButton(QStringLiteral("Exit"), this);
    exitButton->setObjectName(QStringLiteral("Close"));
    for (auto* b : {mainScreen, dxf, exitButton}) {
        b->setMinimumSize(220, 48);
        // Buttons in a QDialog are auto-default, so Enter could otherwise open a screen by
        // accident.
        b->setAutoDefault(false);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mainScreen);
    layout->addWidget(dxf);
    layout->addWidget(exitButton);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(mainScreen, &QPushButton::clicked, this, &MainControl::MainControl_Click);
    connect(dxf, &QPushButton::clicked, this, &MainControl::Command1_Click);
    connect(exitButton, &QPushButton::clicked, this, &MainControl::Close_Click);
}

void MainControl::MainControl_Click()
{
    {
        QPointer<QWidget> screen = new frmMain(session_, this);
        // Closing must not delete the screen, as the delete below does that. If it is gone anyway,
        // the QPointer is null and the delete does nothing.
        screen->setAttribute(Qt::WA_DeleteOnClose, false);
        runModal(screen);
        delete screen.data();
    }
    close();
}

void MainControl::Command1_Click()
{
    {
        // Declared before the screen and destroyed at the closing brace, so the link is still
        // alive when the screen is deleted.
        BuilderLink link(session_, kq7Family(), kq7DxfScreenLink());
        QPointer<QWidget> screen = new DXFConverter(link, this);
        screen->setAttribute(Qt::WA_DeleteOnClose, false);
        runModal(screen);
        delete screen.data();
    }
    close();
}

void MainControl::Close_Click() { close(); }

}  // namespace kinovar
