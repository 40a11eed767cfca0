#pragma once
// SetupParam ("Setup Parameters"): the KQ7 parameter window, the shared
// parameter window frame over the KQ7 tables, groups and file texts.
#include "commonui/paramwindow.h"

namespace kinovar {

class SetupParam : public ParamWindow {
    Q_OBJECT
public:
    SetupParam(DeviceSession& session, QWidget* parent = nullptr);
};

// What the main screen's "Setup" button does: nothing while the link is
// down; otherwise polling paused (the main port closed on RS-485), the
// window shown modally, polling resumed.
void showSetupParam(DeviceSession& session, QWidget* owner);

}  // namespace kinovar
