#pragma once
// The GUIs' reporter: a failure is told in a message box over the active
// window, and the program ends by the ordered shutdown of its windows.
#include "common/engines/session/linkreporter.h"

namespace kinovar {

class WindowReporter : public LinkReporter {
public:
    void tell(const QString& text) override;
    void endProgram() override;
    bool programEnding() const override;
};

}  // namespace kinovar
