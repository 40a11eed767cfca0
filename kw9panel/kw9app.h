#pragma once
// What KW9Panel hands its shared windows: its device session under the KW9
// link rules (USB only), the KW9 family, and its main screen as the window
// the device choice opens.
#include "common/engines/session/devicesession.h"
#include "commonui/panelapp.h"
#include "commonui/windowreporter.h"

namespace kinovar {

class Kw9App {
public:
    Kw9App();
    Kw9App(const Kw9App&) = delete;
    Kw9App& operator=(const Kw9App&) = delete;

    DeviceSession& session() { return session_; }
    PanelApp& app() { return app_; }

private:
    WindowReporter reporter_;
    DeviceSession session_;
    PanelApp app_;
};

// The program: the device choice, then the main screen, until it closes.
int runKw9Panel(int argc, char** argv);

}  // namespace kinovar
