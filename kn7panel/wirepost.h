#pragma once
// KN7Panel's synchronous Ethernet link (the "Wirepost" layer): opening and
// closing the controller's TCP link and one exchange, over the device
// session's TCP link under KN7Panel's link rules (kn7LinkPolicies). The
// framing is the controller's TCP framing (common/link/tcp_link.h).
#include <QString>

#include <cstdint>
#include <string>

namespace kinovar {
class DeviceSession;
}

namespace kinovar::kn7 {

// What KN7Panel's windows share besides the session: the address and port
// from the connection dialog and the handle of the open link.
struct Kn7Shared {
    QString DeviceIP;
    QString SocketPort;
    int32_t EthernetHandle = -1;
};

// Connects to `address`:`port`; a handle, or -1 when no connection stands.
// The session's LinkUp is not touched.
int32_t fnWirepostOpen(DeviceSession& session, int16_t port, const QString& address);
// Releases the link so that another client can connect.
int32_t fnWirepostClose(DeviceSession& session, int32_t handle);

// The one send routine of KN7Panel: the reply, or the empty text when none
// came. 0 for a reply; -1 for a missing reply, told once per outage;
// kSendNotSent for a command longer than 64 characters or holding CR, LF or
// NUL, refused unsent and told by no one (the caller names its box).
int16_t SendCommand(DeviceSession& session, const std::string& command, std::string& reply);

}  // namespace kinovar::kn7
