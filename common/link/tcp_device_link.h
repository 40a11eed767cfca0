#pragma once
// The device link over the controller's TCP framing (see tcp_link.h).
#include <memory>

#include "common/link/devicelink.h"
#include "common/link/tcp_link.h"

namespace kinovar {

class TcpDeviceLink final : public DeviceLink {
public:
    TcpDeviceLink(QString host, quint16 port, int connectTimeoutMs, int replyTimeoutMs, LinkPolicy policy);

    // False when no connection stands within the time-out; errorText() says why.
    bool open();

    LinkKind kind() const override { return LinkKind::Ethernet; }
    size_t maxCommandLength() const override
    {
        return policy().commandLimit > 0 ? policy().commandLimit : DeviceLink::maxCommandLength();
    }
    ExchangeResult exchange(std::string_view command) override;
    void release() override { tcp_.close(); }
    bool retake() override { return open(); }
    bool isOpen() const override { return tcp_.isConnected(); }
    QString errorText() const override { return tcp_.errorText(); }

private:
    TcpLink tcp_;
    QString host_;
    quint16 port_;
    int connectTimeoutMs_;
    int replyTimeoutMs_;
};

}  // namespace kinovar
