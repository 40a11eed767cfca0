#pragma once
// The start-up of KW9Panel's main screen without widgets: the identity and
// speed reads, and the firmware gate that follows them. The screen paints
// the result.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "common/engines/session/sendfn.h"
#include "kw9panel/kw9models.h"

namespace kinovar {

struct Kw9StartupResult {
    bool panelLinkUp = false;
    bool timerOn = false;
    // Empty fields keep the design texts.
    std::optional<std::string> id, version, high, low, accel;
    int32_t firmware = 0;
    std::optional<Kw9Controls> controls;  // the gate, when it was applied
};

// `hasDevice`: a KW9 device is attached (HasUsbDevice). Without one nothing
// is sent. A failed exchange ends the start-up there: the link has told the
// operator, the screen stays without a controller and does not poll.
Kw9StartupResult runKw9Startup(const SendFn& send, bool hasDevice);

}  // namespace kinovar
