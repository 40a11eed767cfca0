/*
 * Turns the checked settings into an open link that speaks one interface, whatever the medium.
 * openTransferLink picks an opener by link kind. Each opener builds a device link with the policy
 * for its medium and, once that is open, wraps it in an adapter that owns it. The adapter passes
 * commands through and turns a failed status into text ending with the command. When an opener
 * fails, the link comes back empty and the reason is set, so callers test the link before using
 * it.
 */
#include "progtransfer/transferlinks.h"

#include "common/link/kinovarcom_api.h"
#include "common/link/serial_link.h"
#include "common/link/tcp_device_link.h"
#include "common/link/usb_link.h"
#include "kinovarcom/kinovarcom.h"

#include <algorithm>
#include <cctype>

namespace kinovar::transfer {

// The search text is compared as given while the product string is upper-cased, so it must already
// be in upper case. A failed device count and a search without a match both give -1.
int findUsbDevice(KinovarComApi& api, const std::string& searchText)
{
    int32_t count = 0;
    if (api.getNumDevices(count) != 1)
        return -1;
    for (int32_t i = 0; i < count; ++i) {
        // Zero-filled so that an entry for which nothing is written reads as an empty string. The
        // forced zero in the last byte keeps the string construction inside the buffer even when
        // the text fills it.
        unsigned char buffer[KINOVARCOM_PRODUCT_BUFFER] = {};
        api.getProductString(i, buffer, 0);
        buffer[KINOVARCOM_PRODUCT_BUFFER - 1] = 0;
        std::string product(reinterpret_cast<const char*>(buffer));
        if (product.size() > 256)
            product.resize(256);
        // The lambda takes unsigned char because std::toupper is undefined for negative values,
        // which a plain char above 127 can be.
        std::transform(product.begin(), product.end(), product.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        if (product.find(searchText) != std::string::npos)
            return i;
    }
    return -1;
}

LinkPolicy transferLinkPolicy(LinkKind kind, bool recordReplies)
{
    LinkPolicy p;
    p.flashWritePauseMs = 200;
    p.runControlPauseMs = 1000;
    p.emptyReadLimit = 300;
    p.dropStaleInput = true;
    p.recordReplies = recordReplies;
    switch (kind) {
    case LinkKind::Serial:
        p.stripDevicePrefix = true;
        p.emptyReplyFails = true;
        // With this setting the adapter refuses every later command after one failure. KeepLink
        // lets the next command be tried on the same link.
        p.onFailure = LinkPolicy::OnFailure::TakeLinkDown;
        break;
    case LinkKind::Usb:
        p.stripDevicePrefix = true;
        p.emptyReplyFails = false;
        p.onFailure = LinkPolicy::OnFailure::KeepLink;
        break;
    case LinkKind::Ethernet:
    case LinkKind::None:
        p.emptyReplyFails = false;
        p.onFailure = LinkPolicy::OnFailure::KeepLink;
        break;
    }
    return p;
}

namespace {

// Keeps a multi-line reason on one line of text. Each character is replaced singly, so "\r\n"
// becomes two blanks and the length stays the same.
std::string oneLine(std::string text)
{
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    return text;
}

// The tool's side of a device link: each failure becomes the tool's text,
// which names the command.
class DeviceTransferLink final : public TransferLink {
public:
    explicit DeviceTransferLink(std::unique_ptr<DeviceLink> link) : link_(std::move(link)) {}
    LinkKind kind() const override { return link_->kind(); }
    size_t maxCommandLength() const override { return link_->maxCommandLength(); }

    Exchange exchange(const std::string& command) override
    {
        Exchange x;
        // Once up_ is false it is not set again, so each later command fails here without reaching
        // the device. A new link has to be opened to go on.
        if (!up_) {
            x.error = "Communication Error! Command: " + command;
            return x;
        }
        ExchangeResult r = link_->exchange(command);
        if (r.ok()) {
            x.ok = true;
            x.reply = std::move(r.reply);
            x.nulEnded = r.nulEnded;
            return x;
        }
        if (link_->policy().onFailure != LinkPolicy::OnFailure::KeepLink)
            up_ = false;
        // The parts join into one sentence, which is why each failure text ends with a blank:
        // NoReply on "SA12" gives "No Reply to Command: SA12".
        x.error = failureText(r) + "Command: " + command;
        return x;
    }

private:
    static std::string failureText(const ExchangeResult& r)
    {
        switch (r.status) {
        case ExchangeStatus::TooLong: return "Command string overflow! ";
        case ExchangeStatus::UsbFailed: return "USB exchange failed! ";
        case ExchangeStatus::PortError: return "Communication Error! " + oneLine(r.why) + " ";
        case ExchangeStatus::NoReply: return "No Reply to ";
        case ExchangeStatus::EmptyReply: return "No Response! ";
        case ExchangeStatus::NotConnected: return "Could not open TCP/IP socket! ";
        case ExchangeStatus::Ok: break;
        }
        return {};
    }

    std::unique_ptr<DeviceLink> link_;
    bool up_ = true;
};

LinkOpening opened(std::unique_ptr<DeviceLink> link)
{
    LinkOpening o;
    o.link = std::make_unique<DeviceTransferLink>(std::move(link));
    return o;
}

}  // namespace

LinkOpening openUsbLink(const TransferSettings& s, KinovarComApi& api)
{
    LinkOpening o;
    const std::string notFound = "Could not find USB device!";
    // Clear has no code of its own and uses the download one. A model without a code for the
    // operation stops here, before the library is loaded.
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
    // The address is appended directly to the code: "KQ7" with address "05" searches for "KQ705".
    // The library must be loaded before this call.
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
    // The handle from open goes to the device link together with the index, so the link can only
    // be built after open has succeeded.
    return opened(std::make_unique<UsbDeviceLink>(
        api, index, handle, transferLinkPolicy(LinkKind::Usb, modelRules(s.modelName).binaryReplies)));
}

LinkOpening openSerialLink(const TransferSettings& s, const std::string& toolFolder)
{
    LinkSettings settings;
    settings.kind = LinkKind::Serial;
    settings.port = s.port;
    settings.baud = s.baud;
    settings.deviceAddress = s.deviceAddress;
    settings.exeFolder = QString::fromStdString(toolFolder);
    // Only an upload reads records back; a download's replies are plain.
    const bool records = modelRules(s.modelName).binaryReplies && s.operation == Operation::Upload;
    auto link = std::make_unique<SerialDeviceLink>(settings, transferLinkPolicy(LinkKind::Serial, records));
    // The link is opened before it is wrapped. On failure the unique_ptr destroys it on return,
    // and the caller gets only the reason.
    if (!link->open())
        return LinkOpening{nullptr, "Could not open serial port!"};
    return opened(std::move(link));
}

LinkOpening openTcpLink(const TransferSettings& s)
{
    // The cast to 16 bits relies on checkTransferSetup having limited the port to 1 to 65535;
    // 65536 would wrap to 0.
    auto link = std::make_unique<TcpDeviceLink>(QString::fromStdString(s.deviceIp), static_cast<quint16>(s.port),
                                                 kTcpConnectTimeoutMs, kTcpReplyTimeoutMs,
                                                 transferLinkPolicy(LinkKind::Ethernet, false));
    if (!link->open())
        return LinkOpening{nullptr, "Could not open TCP/IP socket!"};
    return opened(std::move(link));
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
    // The setup check lets a link kind of None pass, so settings without a usable "COM" value are
    // reported here.
    return LinkOpening{nullptr, "Unknown communication method!"};
}

}  // namespace kinovar::transfer
