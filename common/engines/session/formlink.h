#pragma once
// The link of a secondary window: while the main screen's polling is
// paused, a window talks to the controller over a serial port of its own,
// opened on the session's settings (OpenFormPort), or over the session's
// USB device. Its exchange is the session's one exchange routine under the
// window's own link policy (FormSendCommand): the pauses, what a failure
// means and whether stale input is dropped are policy, not a second routine.
#include <memory>
#include <string>

#include "common/engines/session/devicesession.h"
#include "common/engines/session/sendfn.h"

namespace kinovar {

class SerialDeviceLink;
class UsbHandleLink;

class FormLink {
public:
    // `policies.serial` shapes the window's own port, `policies.usb` the
    // exchanges on the session's USB device.
    FormLink(DeviceSession& session, const SessionPolicies& policies);
    ~FormLink();
    FormLink(const FormLink&) = delete;
    FormLink& operator=(const FormLink&) = delete;

    // On an RS-485 link that is up, opens the window's own port on the
    // session's port, baud and device ID. False when it cannot be opened
    // (the reason is told); true otherwise, also where no port is needed.
    bool OpenFormPort();
    // Closes the window's port, if it is open.
    void closeFormPort();
    bool formPortOpen() const;
    // The window's own port (null on USB or before OpenFormPort).
    QSerialPort* formPort() const;

    // One exchange: negative on failure (USB: 1 on success; RS-485: 0).
    int16_t FormSendCommand(const std::string& command, std::string& reply);
    SendFn sendFn();
    // False for a command FormSendCommand would refuse without sending it.
    bool carries(const std::string& command) const;
    // A terminal's exchange on RS-485: the window's own port, and whatever
    // came back: a reply cut off by the time-out is the reply, and a port
    // failure gives what arrived before it, both without a message and
    // with the link left up. An empty line to a command not beginning with
    // "SA" still takes the link down ("No Response!"). Nothing is sent
    // while the link is down. On USB the same as FormSendCommand.
    void terminalExchange(const std::string& command, std::string& reply);

private:
    DeviceSession& session_;
    SessionPolicies policies_;
    std::unique_ptr<SerialDeviceLink> port_;
    std::unique_ptr<UsbHandleLink> usb_;
};

}  // namespace kinovar
