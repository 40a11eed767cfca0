/*
 * Reads the controller once when the main screen opens and collects what to show in a
 * StartupResult, without touching widgets. A serial link is first checked by its model word, then
 * the edition's order runs small steps that each send commands and store replies. The first failed
 * judged exchange stops the sequence; values read before it stay in the result.
 */
#include "lq7panel/startup.h"

#include "common/engines/motion/twoaxismotion.h"
#include "common/protocol/modelgates.h"
#include "common/protocol/modelprofile.h"

namespace kinovar {

namespace {

// The reply member holds the last judged answer and is cleared by the next send, so callers copy
// it before asking again.
class Exchanges {
public:
    Exchanges(const StartupIo& io, StartupResult& r) : io_(io), r_(r) {}
    // One judged exchange; a failure ends the start-up with the message.
    bool send(const std::string& command)
    {
        reply.clear();
        if (io_.send(command, reply) >= 0)
            return true;
        r_.panelLinkUp = false;
        r_.commError = true;
        return false;
    }
    void sendUnjudged(const std::string& command)
    {
        // A local buffer keeps the judged reply untouched.
        std::string ignored;
        io_.send(command, ignored);
    }
    std::string reply;

private:
    const StartupIo& io_;
    StartupResult& r_;
};

// "POLX", then "POLX+" followed by its reply (the second not judged). A
// reply that would make the second command something else (a line break,
// too long) is not sent back.
bool polarity(Exchanges& x)
{
    if (!x.send("POLX"))
        return false;
    if (commandSendable("POLX+" + x.reply))
        x.sendUnjudged("POLX+" + x.reply);
    return true;
}

bool eox(Exchanges& x, StartupResult& r)
{
    if (!x.send("EOX"))
        return false;
    // A reply that is not a number counts as 0, so the lamp goes dark rather than keeping its
    // design state.
    r.eoxLit = replyInteger(x.reply).value_or(0) == 1;
    return true;
}

bool speeds(Exchanges& x, StartupResult& r)
{
    if (!x.send("HSPD"))
        return false;
    r.high = x.reply;
    if (!x.send("LSPD"))
        return false;
    r.low = x.reply;
    if (!x.send("ACC"))
        return false;
    r.accel = x.reply;
    return true;
}

bool sspdm(Exchanges& x, StartupResult& r)
{
    if (!x.send("SSPDMX"))
        return false;
    r.sspdmX = x.reply;
    if (!x.send("SSPDMY"))
        return false;
    r.sspdmY = x.reply;
    return true;
}

bool identity(Exchanges& x, StartupResult& r)
{
    if (!x.send("ID"))
        return false;
    r.id = x.reply;
    if (!x.send("VER"))
        return false;
    // An unreadable version becomes firmware 0, which fails every numbered gate.
    r.firmware = firmwareFromVersionReply(x.reply).value_or(0);
    r.version = x.reply;
    return true;
}

void lq7Order(const TwoAxisEdition& e, Exchanges& x, StartupResult& r)
{
    if (!identity(x, r))
        return;
    // Set before the remaining exchanges, so the gates hold even if one of them fails. At firmware
    // 118 decel is off, "DEC" is skipped and its box keeps the design text.
    r.controls = twoAxisControls(e.gates, r.firmware);
    if (!x.send("DN") || !polarity(x) || !eox(x, r) || !speeds(x, r))
        return;
    if (r.controls->decel) {
        if (!x.send("DEC"))
            return;
        r.decel = x.reply;
    }
    if (!sspdm(x, r))
        return;
    r.timerOn = true;
    r.moveModeAbs = true;
}

void lf3Order(const TwoAxisEdition& e, Exchanges& x, StartupResult& r, bool device)
{
    if (device) {
        if (!identity(x, r) || !x.send("DN") || !polarity(x) || !eox(x, r) || !sspdm(x, r) ||
            !speeds(x, r))
            return;
        r.timerOn = true;
    }
    // Without a device firmware is still 0, so the LF3 gates switch all four controls off.
    r.controls = twoAxisControls(e.gates, r.firmware);
    if (r.controls->decel && device) {
        if (!x.send("DEC"))
            return;
        r.decel = x.reply;
    }
    r.moveModeAbs = true;
}

}  // namespace

StartupResult runStartup(const TwoAxisEdition& edition, const StartupIo& io)
{
    StartupResult r;
    Exchanges x(io, r);
    if (io.serialLink) {
        std::string reply;
        io.send("DN", reply);
        if (!startsWithModelWord(edition.family, reply))
            r.panelLinkUp = false;
    }
    // panelLinkUp starts true, so device is false just when the serial check failed and no USB
    // device is found.
    const bool device = io.hasUsbDevice() || r.panelLinkUp;
    if (edition.startup == StartupOrder::Lq7) {
        if (!device) {
            r.moveModeAbs = true;
            return r;
        }
        lq7Order(edition, x, r);
    } else {
        lf3Order(edition, x, r, device);
    }
    return r;
}

}  // namespace kinovar
