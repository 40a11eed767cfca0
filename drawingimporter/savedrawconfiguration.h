#pragma once
// DrawingImporter's only window: the tools' progress window showing the
// run, which its timer drives one stage per tick; nothing waits for the
// operator. Cancel has no action, and the close box does nothing while the
// run goes on: the run always ends with its result in DXFConversionOut.prg.
#include "commonui/toolprogresswindow.h"
#include "drawingimporter/drawingconversion.h"

class QTimer;

namespace kinovar {

class SaveDrawConfiguration : public ToolProgressWindow, public ConversionView {
    Q_OBJECT
public:
    explicit SaveDrawConfiguration(const std::string& toolFolder, QWidget* parent = nullptr);

    void setStageText(const std::string& text) override;
    void setProgressMaximum(int maximum) override;
    void setProgressValue(int value) override;
    void repaint() override;

    const DrawingConversion& conversion() const { return conversion_; }

private slots:
    void Timer1_Timer();

private:
    DrawingConversion conversion_;
    QTimer* timer_;
    bool running_ = false;  // a stage is running (it may let events in)
};

}  // namespace kinovar
