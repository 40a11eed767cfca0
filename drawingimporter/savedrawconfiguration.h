#pragma once
// DrawingImporter's only window: it shows the progress of the run, which its
// timer drives one stage per tick; nothing waits for the operator.
#include "drawingimporter/drawingconversion.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace kinovar {

class SaveDrawConfiguration : public QWidget, public ConversionView {
    Q_OBJECT
public:
    explicit SaveDrawConfiguration(const std::string& toolFolder, QWidget* parent = nullptr);

    void setStageText(const std::string& text) override;
    void setProgressMaximum(int maximum) override;
    void setProgressValue(int value) override;
    void repaint() override;

    const DrawingConversion& conversion() const { return conversion_; }

protected:
    // The close box does nothing while the run goes on (like Cancel): the
    // run always ends with its result in DXFConversionOut.prg.
    void closeEvent(QCloseEvent* event) override;

private slots:
    void Timer1_Timer();

private:
    DrawingConversion conversion_;
    QLabel* label_;
    QProgressBar* progress_;
    QPushButton* cancel_;
    QTimer* timer_;
    bool running_ = false;  // a stage is running (it may let events in)
};

}  // namespace kinovar
