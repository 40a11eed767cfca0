#pragma once
// The ProgTranslator window: the tools' progress window with the hidden
// step buttons. It owns one TranslatorRun, ticks it from StatusTimer
// (100 ms) and ends the program when the run has written its result. It
// never shows a message box.
#include "commonui/toolprogresswindow.h"
#include "progtranslator/translator_run.h"

class QTimer;

namespace kinovar {

class CompilerForm : public ToolProgressWindow, private RunView {
    Q_OBJECT
public:
    explicit CompilerForm(const std::string& toolFolder, QWidget* parent = nullptr);

    // Start-up; false when the run is already over (no setup file).
    bool start();
    // The run, read for the exit status once the event loop has ended.
    const TranslatorRun& run() const { return run_; }

private:
    void onTick();
    void onCancel();
    void onCloseBox();
    void endWhenFinished();

    // RunView
    void setLabel(const std::string& text) override;
    void refresh() override;
    void setProgressMaximum(int max) override;
    void setProgress(int value) override;
    void setTaskMaximum(int64_t max) override;
    void setTaskValue(int64_t value) override;
    void processEvents() override;

    TranslatorRun run_;
    QTimer* statusTimer_;
};

}  // namespace kinovar
