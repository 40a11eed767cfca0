#include "progtransfer/progresswindows.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFont>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace kinovar::transfer {

namespace {

// A bar's range is an int; long ranges are scaled down.
void setBar(QProgressBar* bar, int64_t value, int64_t maximum)
{
    constexpr int64_t kMax = std::numeric_limits<int>::max();
    int64_t div = 1;
    while (maximum / div > kMax)
        div *= 2;
    bar->setRange(0, static_cast<int>(std::max<int64_t>(maximum / div, 0)));
    bar->setValue(static_cast<int>(std::clamp<int64_t>(value / div, 0, maximum / div)));
}

}  // namespace

TransferWindow::TransferWindow(QWidget* parent) : QWidget(parent)
{
    progressLabel_ = new QLabel(QStringLiteral("Progress"), this);
    progressLabel_->setObjectName(QStringLiteral("ProgressLabel"));
    QFont bold = progressLabel_->font();
    bold.setBold(true);
    progressLabel_->setFont(bold);
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("label"));
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("Progress"));
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("Cancel"));
    connect(cancel_, &QPushButton::clicked, this, &TransferWindow::requestCancel);
    setMinimumWidth(360);
}

void TransferWindow::setStage(const std::string& text) { label_->setText(QString::fromLatin1(text)); }

void TransferWindow::setCommand(const std::string& command)
{
    progressLabel_->setText(QString::fromLatin1(command));
}

void TransferWindow::setOverall(int64_t value, int64_t maximum) { setBar(progress_, value, maximum); }

bool TransferWindow::serve()
{
    QCoreApplication::processEvents();
    return !cancelRequested_;
}

void TransferWindow::requestCancel()
{
    if (cancelRequested_)
        return;
    cancelRequested_ = true;
    emit cancelClicked();
}

void TransferWindow::closeEvent(QCloseEvent* event)
{
    // Closing the window is a Cancel; the window goes once the result is written.
    if (allowClose_) {
        event->accept();
        return;
    }
    event->ignore();
    requestCancel();
}

void TransferWindow::closeFinished()
{
    allowClose_ = true;
    close();
}

DownloadForm::DownloadForm(QWidget* parent) : TransferWindow(parent)
{
    setObjectName(QStringLiteral("DownloadForm"));
    setWindowTitle(QStringLiteral("Downloading Program"));
    auto* label2 = new QLabel(QStringLiteral("Current Task:"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    currentTask_ = new QProgressBar(this);
    currentTask_->setObjectName(QStringLiteral("CurrentTask"));
    auto* label1 = new QLabel(QStringLiteral("Overall:"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    progress_->setRange(0, 1000);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(progressLabel_);
    layout->addWidget(label_);
    layout->addWidget(label2);
    layout->addWidget(currentTask_);
    layout->addWidget(label1);
    layout->addWidget(progress_);
    layout->addWidget(cancel_, 0, Qt::AlignRight);
}

void DownloadForm::setTask(int64_t value, int64_t maximum) { setBar(currentTask_, value, maximum); }

CompilerForm::CompilerForm(QWidget* parent) : TransferWindow(parent)
{
    setObjectName(QStringLiteral("CompilerForm"));
    setWindowTitle(QStringLiteral("Uploading Program"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(progressLabel_);
    layout->addWidget(label_);
    layout->addWidget(progress_);
    layout->addWidget(cancel_, 0, Qt::AlignRight);
}

}  // namespace kinovar::transfer
