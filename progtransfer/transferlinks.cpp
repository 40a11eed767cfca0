#include "progtransfer/transferlinks.h"

#include "common/link/kinovarcom_api.h"
#include "common/link/serial_frame.h"
#include "common/link/serial_port.h"
#include "common/link/tcp_link.h"
#include "common/link/usb_packet.h"
#include "kinovarcom/kinovarcom.h"

#include <QSerialPort>
#include <QThread>

#include <algorithm>
#include <cctype>

namespace kinovar::transfer {

std::string stripReplyPrefix(std::string reply)
{
    if (!reply.empty() && reply[0] == '#')
        reply.erase(0, std::min<size_t>(3, reply.size()));
    return reply;
}

std::string usbReply(const unsigned char* in, bool binaryReplies)
{
    std::string reply;
    for (int i = 0; i < kUsbPacketSize; ++i) {
        if (in[i] == 0 && !(binaryReplies && i < 6))
            break;
        reply += static_cast<char>(in[i]);
    }
    return reply;
}

int transferSerialPauseMs(const std::string& command)
{
    int ms = 0;
    if (command == "STORE" || command.starts_with("DN=") || command.starts_with("Z"))
        ms += 200;
    if (command.find("SR") != std::string::npos)
        ms += 1000;
    return ms;
}

int findUsbDevice(KinovarComApi& api, const std::string& searchText)
{
    int32_t count = 0;
    if (api.getNumDevices(count) != 1)
        return -1;
    for (int32_t i = 0; i < count; ++i) {
        unsigned char buffer[KINOVARCOM_PRODUCT_BUFFER] = {};
        api.getProductString(i, buffer, 0);
        buffer[KINOVARCOM_PRODUCT_BUFFER - 1] = 0;
        std::string product(reinterpret_cast<const char*>(buffer));
        if (product.size() > 256)
            product.resize(256);
        std::transform(product.begin(), product.end(), product.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        if (product.find(searchText) != std::string::npos)
            return i;
    }
    return -1;
}

namespace {

std::string oneLine(std::string text)
{
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    return text;
}

// ---- USB ----------------------------------------------------------------

class UsbLink final : public TransferLink {
public:
    UsbLink(KinovarComApi& api, int32_t handle, bool binaryReplies)
        : api_(api), handle_(handle), binaryReplies_(binaryReplies)
    {
    }
    ~UsbLink() override { api_.close(handle_); }
    LinkKind kind() const override { return LinkKind::Usb; }
    size_t maxCommandLength() const override { return kUsbPacketSize; }

    Exchange exchange(const std::string& command) override
    {
        Exchange x;
        const auto packet = UsbCommandPacket(command);
        if (!packet) {
            x.error = "Command string overflow! Command: " + command;
            return x;
        }
        unsigned char in[kUsbPacketSize + 1] = {};
        if (api_.sendRecv(handle_, packet->data(), kUsbPacketSize, kUsbPacketSize, in) == 0) {
            x.error = "USB exchange failed! Command: " + command;
            return x;
        }
        x.ok = true;
        x.reply = stripReplyPrefix(usbReply(in, binaryReplies_));
        return x;
    }

private:
    KinovarComApi& api_;
    int32_t handle_;
    bool binaryReplies_;
};

// ---- RS-485 -------------------------------------------------------------

class SerialLink final : public TransferLink {
public:
    SerialLink(std::unique_ptr<QSerialPort> port, std::string address, bool binaryFraming)
        : port_(std::move(port)), address_(std::move(address)), binaryFraming_(binaryFraming)
    {
    }
    ~SerialLink() override
    {
        if (port_->isOpen())
            port_->close();
    }
    LinkKind kind() const override { return LinkKind::Serial; }

    Exchange exchange(const std::string& command) override
    {
        Exchange x;
        if (!linkUp_) {
            x.error = "Communication Error! Command: " + command;
            return x;
        }
        auto controlFault = [&] {
            linkUp_ = false;
            x.error = "Communication Error! " + oneLine(serialErrorText(*port_).toStdString())
                    + " Command: " + command;
            return x;
        };
        // Bytes left from an earlier reply must not answer this command.
        if (port_->bytesAvailable() > 0)
            port_->readAll();
        const std::string frame = SerialCommandFrame(address_, command);
        if (!writeSerialBytes(*port_, QByteArray(frame.data(), static_cast<qsizetype>(frame.size()))))
            return controlFault();
        if (const int pause = transferSerialPauseMs(command); pause > 0)
            QThread::msleep(static_cast<unsigned long>(pause));

        SerialCharReader reader(*port_, 1);
        std::string reply;
        int empty = 0;
        for (;;) {
            char c = 0;
            const auto r = reader.read(c);
            if (r == SerialCharReader::Result::Error)
                return controlFault();
            if (r == SerialCharReader::Result::Empty) {
                if (++empty > kSerialEmptyReadLimit) {
                    linkUp_ = false;
                    x.error = "No Reply to Command: " + command;
                    return x;
                }
                continue;
            }
            empty = 0;
            if (c == '\r' && (!binaryFraming_ || reply.size() == 6))
                break;
            // Characters that never end in a CR are no reply: a line that
            // keeps sending must not hold the tool for ever.
            if (reply.size() >= kSerialReplyLimit) {
                linkUp_ = false;
                x.error = "No Reply to Command: " + command;
                return x;
            }
            reply += c;
        }
        reply = stripReplyPrefix(std::move(reply));
        if (reply.empty() && !emptyReplyAllowed(command)) {
            linkUp_ = false;
            x.error = "No Response! Command: " + command;
            return x;
        }
        x.ok = true;
        x.reply = std::move(reply);
        return x;
    }

private:
    std::unique_ptr<QSerialPort> port_;
    std::string address_;
    bool binaryFraming_;
    bool linkUp_ = true;
};

// ---- TCP ----------------------------------------------------------------

class TcpTransferLink final : public TransferLink {
public:
    explicit TcpTransferLink(std::unique_ptr<TcpLink> tcp) : tcp_(std::move(tcp)) {}
    LinkKind kind() const override { return LinkKind::Ethernet; }

    Exchange exchange(const std::string& command) override
    {
        Exchange x;
        const auto r = tcp_->request(command, kTcpReplyTimeoutMs);
        switch (r.status) {
        case TcpLink::Status::NotConnected:
            x.error = "Could not open TCP/IP socket! Command: " + command;
            return x;
        case TcpLink::Status::NoReply:
            x.error = "No Reply to Command: " + command;
            return x;
        case TcpLink::Status::Reply:
            break;
        }
        x.ok = true;
        x.reply = r.reply;
        x.nulEnded = r.nulEnded;
        return x;
    }

private:
    std::unique_ptr<TcpLink> tcp_;
};

}  // namespace

LinkOpening openUsbLink(const TransferSettings& s, KinovarComApi& api)
{
    LinkOpening o;
    const std::string notFound = "Could not find USB device!";
    const auto code = usbSearchCode(s.modelName,
                                    s.operation == Operation::Upload ? Operation::Upload : Operation::Download);
    if (!code) {
        o.error = notFound;
        return o;
    }
    if (!api.load()) {
        o.error = notFound + " " + oneLine(api.loadError());
        return o;
    }
    const int index = findUsbDevice(api, *code + s.deviceAddress);
    if (index < 0) {
        o.error = notFound;
        return o;
    }
    api.setTimeouts(1000, 1000);
    int32_t handle = 1;
    if (api.open(index, handle) == 0) {
        o.error = notFound;
        return o;
    }
    o.link = std::make_unique<UsbLink>(api, handle, modelRules(s.modelName).binaryReplies);
    return o;
}

LinkOpening openSerialLink(const TransferSettings& s, const std::string& toolFolder)
{
    LinkOpening o;
    auto port = std::make_unique<QSerialPort>();
    configureSerialPort(*port, s.port, s.baud, QString::fromStdString(toolFolder));
    if (!openSerialPort(*port)) {
        o.error = "Could not open serial port!";
        return o;
    }
    const bool binaryFraming = modelRules(s.modelName).binaryReplies && s.operation == Operation::Upload;
    o.link = std::make_unique<SerialLink>(std::move(port), s.deviceAddress, binaryFraming);
    return o;
}

LinkOpening openTcpLink(const TransferSettings& s)
{
    LinkOpening o;
    auto tcp = std::make_unique<TcpLink>();
    if (!tcp->open(QString::fromStdString(s.deviceIp), static_cast<quint16>(s.port), kTcpConnectTimeoutMs)) {
        o.error = "Could not open TCP/IP socket!";
        return o;
    }
    o.link = std::make_unique<TcpTransferLink>(std::move(tcp));
    return o;
}

LinkOpening openTransferLink(const TransferSettings& s, const std::string& toolFolder)
{
    switch (s.link) {
    case LinkKind::Usb:
        return openUsbLink(s, KinovarComApi::instance());
    case LinkKind::Serial:
        return openSerialLink(s, toolFolder);
    case LinkKind::Ethernet:
        return openTcpLink(s);
    case LinkKind::None:
        break;
    }
    return LinkOpening{nullptr, "Unknown communication method!"};
}

}  // namespace kinovar::transfer
