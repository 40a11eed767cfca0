/*
 * Asks for identity, version, speeds and then the version again, and at the first failed send
 * returns the replies so far with both flags false.
 */
#include "kw9panel/kw9startup.h"

#include "common/protocol/modelgates.h"

namespace kinovar {

Kw9StartupResult runKw9Startup(const SendFn& send, bool hasDevice)
{
    Kw9StartupResult r;
    if (!hasDevice)
        return r;
    std::string reply;
    auto ask = [&](const char* command, std::optional<std::string>& into) {
        reply.clear();
        if (send(command, reply) < 0)
            return false;
        into = reply;
        return true;
    };
    std::optional<std::string> gateReply;
    // The second VER goes into gateReply, so a failure there leaves r.version filled but controls
    // empty.
    if (!ask("ID", r.id) || !ask("VER", r.version) || !ask("HSPD", r.high) || !ask("LSPD", r.low) ||
        !ask("ACC", r.accel) || !ask("VER", gateReply))
        return r;
    // CheckFirmware reads the version once more.
    r.firmware = firmwareFromVersionReply(*gateReply).value_or(0);
    r.controls = kw9Controls(r.firmware);
    r.panelLinkUp = true;
    r.timerOn = true;
    return r;
}

}  // namespace kinovar
