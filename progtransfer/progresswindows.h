#pragma once
// ProgTransfer's progress windows: DownloadForm for a download or a clear,
// CompilerForm for an upload. They show the stage, the command being sent
// and the progress, and offer Cancel; the work itself is done elsewhere.
#include "progtransfer/transferjob.h"

#include <QWidget>

class QCloseEvent;
class QLabel;
class QProgressBar;
class QPushButton;

namespace kinovar::transfer {

class TransferWindow : public QWidget, public TransferProgress {
    Q_OBJECT
public:
    bool cancelRequested() const { return cancelRequested_; }
    // Closes the window for good once the result is written.
    void closeFinished();

    void setStage(const std::string& text) override;
    void setCommand(const std::string& command) override;
    void setOverall(int64_t value, int64_t maximum) override;
    bool serve() override;

signals:
    void cancelClicked();

protected:
    explicit TransferWindow(QWidget* parent = nullptr);
    void closeEvent(QCloseEvent* event) override;
    void requestCancel();

    QLabel* progressLabel_ = nullptr;  // "ProgressLabel"
    QLabel* label_ = nullptr;          // "label"
    QProgressBar* progress_ = nullptr; // "Progress"
    QPushButton* cancel_ = nullptr;    // "Cancel"

private:
    bool cancelRequested_ = false;
    bool allowClose_ = false;
};

class DownloadForm final : public TransferWindow {
    Q_OBJECT
public:
    explicit DownloadForm(QWidget* parent = nullptr);
    void setTask(int64_t value, int64_t maximum) override;

private:
    QProgressBar* currentTask_ = nullptr;  // "CurrentTask"
};

class CompilerForm final : public TransferWindow {
    Q_OBJECT
public:
    explicit CompilerForm(QWidget* parent = nullptr);
};

}  // namespace kinovar::transfer
