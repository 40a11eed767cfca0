#pragma once
// KW9Panel's parameter window (SetupParam): the shared parameter window
// over the KW9 data, with its own "Store" button. The main screen's poll
// goes on while it is open.
#include "commonui/paramwindow.h"

namespace kinovar {

class SetupParam : public ParamWindow {
    Q_OBJECT
public:
    SetupParam(DeviceSession& session, QWidget* parent = nullptr);
};

}  // namespace kinovar
