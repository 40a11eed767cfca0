#pragma once
// The ProgTranslator window: a progress display with Cancel. It owns one
// TranslatorRun, ticks it from StatusTimer (100 ms) and ends the program
// when the run has written its result. It never shows a message box.
#include <QWidget>

#include "progtranslator/translator_run.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace kinovar {

class CompilerForm : public QWidget, private RunView {
    Q_OBJECT
public:
    explicit CompilerForm(const std::string& toolFolder, QWidget* parent = nullptr);

    // Start-up; false when the run is already over (no setup file).
    bool start();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void onTick();
    void onCancel();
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
    QLabel* label_;
    QProgressBar* currentTask_;
    QProgressBar* progress_;
    QPushButton* cancel_;
    QTimer* statusTimer_;
    int64_t taskMax_ = 0;
    int taskScale_ = 1;
};

}  // namespace kinovar
