#pragma once
// One link to a controller, whatever carries it: a command goes out, its
// reply line comes back. A link is opened by its kind (USB device, serial
// port, TCP socket), can be released for a child tool that needs the device
// and retaken afterwards, and reports every failure to its caller as a
// status; it never shows anything to the operator.
#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/link/linkpolicy.h"

namespace kinovar {

enum class LinkKind { None = 0, Usb = 1, Serial = 2, Ethernet = 3 };

// Where a link goes, as the start-up windows and setup files give it.
struct LinkSettings {
    LinkKind kind = LinkKind::None;
    int port = 0;                // serial port number 1..15, or the TCP port
    int baud = 0;                // serial baud rate
    std::string deviceAddress;   // RS-485 device ID "00".."99"
    int32_t usbDeviceIndex = 0;  // USB device number
    QString host;                // controller's IP address
    QString exeFolder;           // folder whose ports/ map names the serial ports
};

enum class ExchangeStatus {
    Ok,            // a reply came (it may be empty where the policy allows)
    TooLong,       // the command does not fit the link (nothing sent)
    PortError,     // the port or device failed or is closed
    UsbFailed,     // the USB layer reported a failed transfer
    NoReply,       // silence, or a reply that never ended
    EmptyReply,    // an empty reply where the policy makes that a failure
    NotConnected,  // the socket is not connected, or dropped
};

struct ExchangeResult {
    ExchangeStatus status = ExchangeStatus::NoReply;
    std::string reply;   // the reply, or what came before a failure
    std::string why;     // PortError: the port's own description
    bool nulEnded = false;  // TCP: the reply was ended by a NUL byte
    int32_t layerResult = 0;  // USB: what the layer's transfer call returned
    bool ok() const { return status == ExchangeStatus::Ok; }
};

class DeviceLink {
public:
    explicit DeviceLink(LinkPolicy policy) : policy_(policy) {}
    virtual ~DeviceLink() = default;
    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;

    virtual LinkKind kind() const = 0;
    // The longest command the link carries.
    virtual size_t maxCommandLength() const { return static_cast<size_t>(-1); }
    // False for a command the link refuses without sending it: too long,
    // or holding CR, LF or NUL where the policy refuses line breaks.
    bool carries(std::string_view command) const
    {
        return command.size() <= maxCommandLength() &&
               !(policy_.refuseLineBreaks &&
                 command.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos);
    }
    // One command and its reply. The link does not keep a "down" state of
    // its own: the caller decides what a failure means for the session.
    virtual ExchangeResult exchange(std::string_view command) = 0;
    // Hands the device over (closes the port, socket or USB handle) and takes
    // it back. retake() is false when the device cannot be reopened;
    // errorText() then says why.
    virtual void release() = 0;
    virtual bool retake() = 0;
    virtual bool isOpen() const = 0;
    virtual QString errorText() const { return {}; }

    const LinkPolicy& policy() const { return policy_; }
    // A window with its own send routine exchanges under its own rules.
    void setPolicy(const LinkPolicy& policy) { policy_ = policy; }

private:
    LinkPolicy policy_;
};

// A reply that begins with "#" loses its first three characters ("#" and a
// two-character device ID); any other reply stays as it is.
std::string stripReplyPrefix(std::string reply);

}  // namespace kinovar
