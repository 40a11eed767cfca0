#pragma once
// SetupParam ("Setup Parameters") of the 2-axis GUI: the shared parameter
// window frame over the edition's tables, groups and file texts, talking
// over the GUI's one link while the main screen's polling goes on.
#include "commonui/paramwindow.h"
#include "lq7panel/twoaxisedition.h"

namespace kinovar {

class TwoAxisSetupParam : public ParamWindow {
    Q_OBJECT
public:
    TwoAxisSetupParam(const TwoAxisEdition& edition, DeviceSession& session, QWidget* parent = nullptr);
};

// The main screen's "Setup": the window shown modally.
void showTwoAxisSetupParam(const TwoAxisEdition& edition, DeviceSession& session, QWidget* owner);

}  // namespace kinovar
