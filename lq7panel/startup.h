#pragma once
// The start-up of the 2-axis main screen without widgets: the exchanges of
// the edition's order, and what the screen shows afterwards. The screen
// opens the serial port first (on RS-485) and paints the result.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "common/engines/session/sendfn.h"
#include "lq7panel/twoaxisedition.h"

namespace kinovar {

struct StartupIo {
    SendFn send;
    // Some USB device's product string holds the model word.
    std::function<bool()> hasUsbDevice;
    bool serialLink = false;  // RS-485: "DN" must begin with the model word
};

// What the screen shows after start-up; an empty field keeps its design text.
struct StartupResult {
    bool panelLinkUp = true;
    bool timerOn = false;
    bool commError = false;  // "Communication Error!" is to be shown
    std::optional<std::string> id, version, high, low, accel, decel, sspdmX, sspdmY;
    std::optional<bool> eoxLit;
    int32_t firmware = 0;
    std::optional<TwoAxisControls> controls;  // the gates applied, if they were
    bool moveModeAbs = false;                 // "ABS" written into the "Move Mode" box
};

StartupResult runStartup(const TwoAxisEdition& edition, const StartupIo& io);

}  // namespace kinovar
