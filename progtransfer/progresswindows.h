#pragma once
// ProgTransfer's progress windows: DownloadForm for a download or a clear,
// CompilerForm for an upload. Both are the tools' progress window showing
// the stage, the command being sent (in the heading) and the progress; the
// close box is a Cancel. The work itself is done elsewhere.
#include "commonui/toolprogresswindow.h"
#include "progtransfer/transferjob.h"

namespace kinovar::transfer {

class TransferWindow : public ToolProgressWindow, public TransferProgress {
    Q_OBJECT
public:
    void setStage(const std::string& text) override;
    void setCommand(const std::string& command) override;
    void setTask(int64_t value, int64_t maximum) override;
    void setOverall(int64_t value, int64_t maximum) override;
    bool serve() override;

protected:
    TransferWindow(bool taskBar, QWidget* parent);
};

class DownloadForm final : public TransferWindow {
    Q_OBJECT
public:
    explicit DownloadForm(QWidget* parent = nullptr);
};

class CompilerForm final : public TransferWindow {
    Q_OBJECT
public:
    explicit CompilerForm(QWidget* parent = nullptr);
};

}  // namespace kinovar::transfer
