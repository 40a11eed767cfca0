#pragma once
// RS-485 links: the one exchange of a command frame and its CR-ended reply
// on a serial port, and the device link that owns such a port.
#include <QSerialPort>

#include <memory>

#include "common/link/devicelink.h"

namespace kinovar {

// Writes "@" + address + command + CR, waits the policy's pause for the
// command, then reads one character at a time up to CR. It gives up after
// more than policy.emptyReadLimit empty reads in a row, when the reply
// would grow past policy.replyCap characters, or when the reading outlasts
// serialReplyTimeLimitMs (a line that keeps sending
// must not hold the program); each is NoReply, with what came so far. A
// port that fails or is closed is PortError with the port's description.
ExchangeResult rs485Exchange(QSerialPort& port, std::string_view address, std::string_view command,
                       const LinkPolicy& policy);

class SerialDeviceLink final : public DeviceLink {
public:
    // Configures the port from the settings (port number, baud, the EXE
    // folder's ports/ map); open() opens it.
    SerialDeviceLink(const LinkSettings& settings, LinkPolicy policy);
    ~SerialDeviceLink() override;

    // False when the port cannot be opened; errorText() says why.
    bool open();
    QSerialPort& port() { return *port_; }

    LinkKind kind() const override { return LinkKind::Serial; }
    ExchangeResult exchange(std::string_view command) override;
    void release() override;
    bool retake() override { return open(); }
    bool isOpen() const override { return port_->isOpen(); }
    QString errorText() const override;

private:
    std::unique_ptr<QSerialPort> port_;
    std::string address_;
};

}  // namespace kinovar
