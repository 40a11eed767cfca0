#pragma once
// ArcCirc ("Arc / Circle"): one arc or one full circle of X and Y about a
// centre, in the direction chosen; the speeds are those the main screen
// sent before opening it. Typed values must be whole numbers.
#include "common/engines/session/windowlink.h"
#include "commonui/arccircframe.h"

namespace kinovar {

class ArcCirc : public ArcCircFrame {
    Q_OBJECT
public:
    ArcCirc(DeviceSession& session, QWidget* parent = nullptr);
    ~ArcCirc() override;
    void Command1_Click();  // Perform Arc Move
    void RunSAP_Click();    // Perform Circle Move
    void done(int result) override;

private:
    // `caption`: the row a command too long for the link is told by.
    void perform(const std::optional<std::string>& command, const QString& caption);

    WindowLink link_;
};

}  // namespace kinovar
