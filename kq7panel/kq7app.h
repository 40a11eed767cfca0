#pragma once
// What KQ7Panel hands its shared windows: its device session under the KQ7
// link rules, the KQ7 family, its texts and its launcher.
#include "common/engines/session/devicesession.h"
#include "commonui/panelapp.h"
#include "commonui/windowreporter.h"

namespace kinovar {

inline constexpr const char* kKq7SoftwareVersion = "147";

class Kq7App {
public:
    Kq7App();
    Kq7App(const Kq7App&) = delete;
    Kq7App& operator=(const Kq7App&) = delete;

    DeviceSession& session() { return session_; }
    PanelApp& app() { return app_; }

private:
    WindowReporter reporter_;
    DeviceSession session_;
    PanelApp app_;
};

}  // namespace kinovar
