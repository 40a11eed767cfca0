/*
 * Opens and closes the session's TCP link and sends single commands through it, reporting in plain
 * numbers.
 */
#include "kn7panel/wirepost.h"

#include "common/engines/session/devicesession.h"
#include "kn7panel/kn7models.h"

namespace kinovar::kn7 {

namespace {
int32_t lastHandle = 0;
}

int32_t fnWirepostOpen(DeviceSession& session, int16_t port, const QString& address)
{
    session.LinkType = DeviceSession::LinkEthernet;
    session.IpAddress = address;
    // The port is tested before the cast, which would turn -1 into 65535.
    if (port <= 0 || !session.openTcpLink(static_cast<quint16>(port), kConnectTimeoutMs, kReplyTimeoutMs))
        return -1;
    // Counts successful openings, so a failed one uses up no number.
    return ++lastHandle;
}

int32_t fnWirepostClose(DeviceSession& session, int32_t)
{
    session.closeLink();
    return 0;
}

int16_t SendCommand(DeviceSession& session, const std::string& command, std::string& reply)
{
    reply.clear();
    return session.SendCommand(command, reply);
}

}  // namespace kinovar::kn7
