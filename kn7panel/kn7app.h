#pragma once
// What KN7Panel's windows share: its device session under the KN7 link
// rules, the address and handle of its Ethernet link, and its reporter.
#include "common/engines/devicesession.h"
#include "commonui/windowreporter.h"
#include "kn7panel/wirepost.h"

namespace kinovar::kn7 {

class Kn7App {
public:
    Kn7App();
    Kn7App(const Kn7App&) = delete;
    Kn7App& operator=(const Kn7App&) = delete;

    DeviceSession& session() { return session_; }
    Kn7Shared& shared() { return shared_; }

private:
    WindowReporter reporter_;
    DeviceSession session_;
    Kn7Shared shared_;
};

}  // namespace kinovar::kn7
