#pragma once
// The device link of a program-builder window (the graphical programmer,
// the DXF screen): at start-up the window binds the link (on RS-485 it
// opens the port itself and checks the "DN" reply for the model word) and
// identifies the controller (model, program-memory size, firmware); it
// sends through its own send routine, whose rules differ from the session's
// only as data (BuilderLinkRules); closing the window releases the device.
//
// The identification follows the family's data as the main control screen
// does: an "ID" reply the family lists names the model, and a model whose
// memory size is not fixed has it probed; so every model the main screen
// accepts gets a memory size here too.
#include <cstdint>
#include <string>

#include "common/engines/session/devicesession.h"

namespace kinovar {

struct ModelFamily;

struct BuilderLinkRules {
    // The window's own send rules (FormSendCommand).
    SessionPolicies exchange;
    // The graphical programmer sends "VER" once before "ID" (reply unused).
    bool versionBeforeId = true;
    // After a refused first probe the graphical programmer probes a second
    // line; the DXF screen takes the smallest size at once.
    bool secondProbeWhenRefused = true;
};

class BuilderLink {
public:
    BuilderLink(DeviceSession& session, const ModelFamily& family, BuilderLinkRules rules);

    DeviceSession& session() const { return session_; }
    const ModelFamily& family() const { return family_; }

    // One exchange under the window's own rules; a negative status is a
    // failure (the session has told the operator and taken the link down).
    int16_t FormSendCommand(const std::string& command, std::string& reply);

    // Binding and identification (the window's load). Nothing is sent when
    // the link is not up after the binding.
    void Startup();
    // The window's unload: the device is released (OpenComProcess).
    void Unload();

    // Program-memory lines found by the identification (0 until then).
    int32_t ProgramLines = 0;
    // False for the board models, which have no compiled-program view.
    bool viewAllowed() const;

private:
    bool untested(const std::string& command, std::string& reply);
    void tell(const QString& text);

    DeviceSession& session_;
    const ModelFamily& family_;
    BuilderLinkRules rules_;
};

}  // namespace kinovar
