#include "drawingimporter/savedrawconfiguration.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace kinovar {

SaveDrawConfiguration::SaveDrawConfiguration(const std::string& toolFolder, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      conversion_(toolFolder, this)
{
    setObjectName("SaveDrawConfiguration");
    setWindowTitle("DXF Converter");
    setFixedSize(5580 / 15, 2070 / 15);  // twips at 15 per pixel

    auto* heading = new QLabel("Progress", this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    heading->setAlignment(Qt::AlignCenter);
    label_ = new QLabel(this);
    label_->setObjectName("label");
    label_->setAlignment(Qt::AlignCenter);
    progress_ = new QProgressBar(this);
    progress_->setObjectName("Progress");
    progress_->setTextVisible(false);
    progress_->setRange(0, 100);
    progress_->setValue(0);
    cancel_ = new QPushButton("Cancel", this);  // has no action
    cancel_->setObjectName("Cancel");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(label_);
    layout->addWidget(progress_);
    layout->addWidget(cancel_, 0, Qt::AlignHCenter);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    timer_ = new QTimer(this);
    timer_->setObjectName("Timer1");
    timer_->setInterval(1);
    connect(timer_, &QTimer::timeout, this, &SaveDrawConfiguration::Timer1_Timer);
    timer_->start();
}

void SaveDrawConfiguration::setStageText(const std::string& text)
{
    label_->setText(QString::fromStdString(text));
}

// A maximum of 0 would turn the bar into a busy indicator.
void SaveDrawConfiguration::setProgressMaximum(int maximum) { progress_->setRange(0, std::max(maximum, 1)); }

void SaveDrawConfiguration::setProgressValue(int value) { progress_->setValue(value); }

void SaveDrawConfiguration::repaint() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

void SaveDrawConfiguration::closeEvent(QCloseEvent* event)
{
    if (conversion_.finished())
        event->accept();
    else
        event->ignore();
}

void SaveDrawConfiguration::Timer1_Timer()
{
    if (running_)
        return;  // a tick while a stage lets events in starts nothing
    running_ = true;
    const bool more = conversion_.tick();
    running_ = false;
    if (!more) {
        timer_->stop();
        close();
        QCoreApplication::quit();
    }
}

}  // namespace kinovar
