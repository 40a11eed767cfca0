/*
 * Brings a builder window's device link up and finds out which controller answers, storing model
 * name and firmware in the session and the memory size in ProgramLines. Startup is one chain in
 * which each step needs the link still up: port and "DN" on a link other than USB, then "ID", a
 * memory probe where the model needs one, and "VER". Its exchanges go through FormSendCommand, so
 * the window's own send rules apply throughout.
 */
#include "common/engines/builders/builderlink.h"

#include "common/engines/session/linkreporter.h"
#include "common/protocol/modelgates.h"
#include "common/protocol/modelprofile.h"
#include "common/util/latin1.h"

namespace kinovar {

namespace {

const char* const kPortNotAvailable =
    "Communication port not available!  Please select available communication port and try again.";

}  // namespace

BuilderLink::BuilderLink(DeviceSession& session, const ModelFamily& family, BuilderLinkRules rules)
    : session_(session), family_(family), rules_(std::move(rules))
{
}

int16_t BuilderLink::FormSendCommand(const std::string& command, std::string& reply)
{
    return session_.SendCommand(command, reply, rules_.exchange);
}

void BuilderLink::tell(const QString& text)
{
    if (!session_.reporter().programEnding())
        session_.reporter().tell(text);
}

// An exchange whose status the start-up does not test; false once the link
// is down (the failed exchange has said why) or the program is ending.
bool BuilderLink::untested(const std::string& command, std::string& reply)
{
    reply.clear();
    FormSendCommand(command, reply);
    return session_.LinkUp() && !session_.reporter().programEnding();
}

void BuilderLink::Startup()
{
    std::string reply;
    if (session_.LinkType != DeviceSession::LinkUsb) {
        if (!session_.openSerialLink()) {
            session_.setLinkUp(false);
            tell(QString::fromLatin1(kPortNotAvailable));
            return;
        }
        // Marked up first because the test after "DN" keeps the link only if it is still up and
        // the reply starts with the model word.
        session_.setLinkUp(true);
        untested("DN", reply);
        session_.setLinkUp(session_.LinkUp() && startsWithModelWord(family_, reply));
    }
    if (!session_.LinkUp())
        return;

    if (rules_.versionBeforeId && !untested("VER", reply))
        return;
    if (!untested("ID", reply))
        return;
    // An "ID" reply that names no model leaves ModelName and ProgramLines as they were, and the
    // start-up still goes on to "VER".
    if (const auto id = identifyModel(family_, reply)) {
        session_.ModelName = latin1Text(id->model);
        ProgramLines = id->programLines;
        if (id->needsProbe) {
            const MemoryProbe& probe = family_.memoryProbe;
            reply.clear();
            if (FormSendCommand(probe.first, reply) < 0) {
                session_.setLinkUp(false);
                tell(QStringLiteral("Communication Error!"));
                return;
            }
            // Copied because the second probe clears reply, and probedProgramLines needs both.
            const std::string first = reply;
            if (!first.empty() && first[0] == '?' && !rules_.secondProbeWhenRefused) {
                ProgramLines = probe.refusedRefused;
            } else {
                if (!untested(secondProbe(probe, first), reply))
                    return;
                ProgramLines = probedProgramLines(probe, first, reply);
            }
        }
    }

    if (!untested("VER", reply))
        return;
    // A version reply that yields no firmware takes the link down, even though the model may
    // already be stored.
    const auto firmware = firmwareFromVersionReply(reply);
    if (!firmware) {
        session_.setLinkUp(false);
        tell(QString::fromLatin1(kPortNotAvailable));
        return;
    }
    session_.FirmwareVersion = *firmware;
}

void BuilderLink::Unload() { session_.OpenComProcess(); }

bool BuilderLink::viewAllowed() const { return !isBoardModel(family_, latin1Bytes(session_.ModelName)); }

}  // namespace kinovar
