#include "drawingimporter/savedrawconfiguration.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

namespace kinovar {

namespace {

ToolProgressWindow::Look converterLook()
{
    ToolProgressWindow::Look look;
    look.fixedSize = QSize(5580 / 15, 2070 / 15);  // twips at 15 per pixel
    look.namedHeading = false;
    look.closeBox = ToolProgressWindow::CloseBox::Reported;  // and nobody listens
    return look;
}

}  // namespace

SaveDrawConfiguration::SaveDrawConfiguration(const std::string& toolFolder, QWidget* parent)
    : ToolProgressWindow(converterLook(), parent), conversion_(toolFolder, this)
{
    setObjectName("SaveDrawConfiguration");
    setWindowTitle("DXF Converter");
    showOverall(0);

    timer_ = new QTimer(this);
    timer_->setObjectName("Timer1");
    timer_->setInterval(1);
    connect(timer_, &QTimer::timeout, this, &SaveDrawConfiguration::Timer1_Timer);
    timer_->start();
}

void SaveDrawConfiguration::setStageText(const std::string& text) { showStage(QString::fromStdString(text)); }

// A maximum of 0 would turn the bar into a busy indicator.
void SaveDrawConfiguration::setProgressMaximum(int maximum) { setOverallRange(std::max(maximum, 1)); }

void SaveDrawConfiguration::setProgressValue(int value) { showOverall(value); }

void SaveDrawConfiguration::repaint() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

void SaveDrawConfiguration::Timer1_Timer()
{
    if (running_)
        return;  // a tick while a stage lets events in starts nothing
    running_ = true;
    const bool more = conversion_.tick();
    running_ = false;
    if (!more) {
        timer_->stop();
        closeFinished();
        QCoreApplication::quit();
    }
}

}  // namespace kinovar
