#pragma once
// What a 2-axis GUI hands its shared windows: its device session under the
// 2-axis link rules, its edition's family and texts, and its main screen as
// the window the link choice opens.
#include "common/engines/session/devicesession.h"
#include "commonui/panelapp.h"
#include "commonui/windowreporter.h"
#include "lq7panel/twoaxisedition.h"

namespace kinovar {

class TwoAxisApp {
public:
    explicit TwoAxisApp(const TwoAxisEdition& edition);
    TwoAxisApp(const TwoAxisApp&) = delete;
    TwoAxisApp& operator=(const TwoAxisApp&) = delete;

    DeviceSession& session() { return session_; }
    PanelApp& app() { return app_; }

private:
    const TwoAxisEdition& edition_;
    WindowReporter reporter_;
    DeviceSession session_;
    PanelApp app_;
};

// The program: the start window of the edition, until the program ends.
int runTwoAxisPanel(int argc, char** argv, const TwoAxisEdition& edition);

}  // namespace kinovar
