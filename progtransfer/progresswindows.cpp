/*
 * Connects the transfer code's progress calls to the shared progress window and sets the look and
 * title for each direction. The calls arrive from the running transfer, and serve() is the point
 * where the window gets to handle its events.
 */
#include "progtransfer/progresswindows.h"

#include <QCoreApplication>

namespace kinovar::transfer {

namespace {

ToolProgressWindow::Look transferLook(bool taskBar)
{
    ToolProgressWindow::Look look;
    look.minimumWidth = 360;
    look.taskBar = taskBar;
    look.centred = false;
    look.barText = true;
    // Only the window with the task bar uses a fixed scale of 1000, matching the 800 and 1000 that
    // runWrites reports. An upload passes its own maximum.
    if (taskBar)
        look.overallMaximum = 1000;
    // Closing the window is a Cancel; the window goes once the result is written.
    look.closeBox = ToolProgressWindow::CloseBox::Cancels;
    return look;
}

}  // namespace

TransferWindow::TransferWindow(bool taskBar, QWidget* parent) : ToolProgressWindow(transferLook(taskBar), parent) {}

void TransferWindow::setStage(const std::string& text) { showStage(QString::fromLatin1(text)); }

void TransferWindow::setCommand(const std::string& command) { showHeading(QString::fromLatin1(command)); }

void TransferWindow::setTask(int64_t value, int64_t maximum) { showTask(value, maximum); }

void TransferWindow::setOverall(int64_t value, int64_t maximum) { showOverall(value, maximum); }

// Events run first, so a Cancel clicked since the last call is already seen in the answer.
bool TransferWindow::serve()
{
    QCoreApplication::processEvents();
    return !cancelRequested();
}

DownloadForm::DownloadForm(QWidget* parent) : TransferWindow(true, parent)
{
    setObjectName(QStringLiteral("DownloadForm"));
    setWindowTitle(QStringLiteral("Downloading Program"));
}

CompilerForm::CompilerForm(QWidget* parent) : TransferWindow(false, parent)
{
    setObjectName(QStringLiteral("CompilerForm"));
    setWindowTitle(QStringLiteral("Uploading Program"));
}

}  // namespace kinovar::transfer
