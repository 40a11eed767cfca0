#pragma once
// SetupParam ("Setup Parameters"): the KN7 parameter window, the shared
// parameter window frame over the KN7 tables, groups and file texts, sending
// through the main screen's Ethernet link.
#include "commonui/paramwindow.h"

namespace kinovar::kn7 {

class SetupParam : public ParamWindow {
    Q_OBJECT
public:
    SetupParam(DeviceSession& session, QWidget* parent = nullptr);
};

}  // namespace kinovar::kn7
