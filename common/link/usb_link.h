#pragma once
// USB links: the one exchange of a 64-byte command packet and its reply
// packet through the KinovarCom layer, and the device link over an open
// device handle.
#include <cstdint>
#include <functional>

#include "common/link/devicelink.h"

namespace kinovar {

class KinovarComApi;

// A command longer than a packet is TooLong and not sent. A transfer the
// layer reports as failed is UsbFailed, with whatever text the in packet
// holds; an empty reply is EmptyReply where the policy says so.
ExchangeResult usbExchange(KinovarComApi& api, int32_t handle, std::string_view command,
                     const LinkPolicy& policy);

class UsbDeviceLink final : public DeviceLink {
public:
    // Takes over a device the caller has opened (handle from the layer's
    // open of device `deviceIndex`); closes it when destroyed.
    UsbDeviceLink(KinovarComApi& api, int32_t deviceIndex, int32_t handle, LinkPolicy policy);
    ~UsbDeviceLink() override;

    int32_t handle() const { return handle_; }

    LinkKind kind() const override { return LinkKind::Usb; }
    size_t maxCommandLength() const override;
    ExchangeResult exchange(std::string_view command) override;
    void release() override;
    // Opens the device again; the layer may hand out another handle.
    bool retake() override;
    bool isOpen() const override { return open_; }

private:
    KinovarComApi& api_;
    int32_t deviceIndex_;
    int32_t handle_;
    bool open_ = true;
};

// A link over a device another link owns: exchanges on whatever handle
// `handle` holds at the time, under its own policy; never opens or closes
// the device. It is open while the owner's device is: `ownerOpen` asks the
// owner at each call.
class UsbHandleLink final : public DeviceLink {
public:
    UsbHandleLink(KinovarComApi& api, const int32_t& handle, std::function<bool()> ownerOpen, LinkPolicy policy)
        : DeviceLink(policy), api_(api), handle_(handle), ownerOpen_(std::move(ownerOpen))
    {
    }
    LinkKind kind() const override { return LinkKind::Usb; }
    size_t maxCommandLength() const override;
    ExchangeResult exchange(std::string_view command) override
    {
        return usbExchange(api_, handle_, command, policy());
    }
    void release() override {}
    bool retake() override { return true; }
    bool isOpen() const override { return ownerOpen_(); }

private:
    KinovarComApi& api_;
    const int32_t& handle_;
    std::function<bool()> ownerOpen_;
};

}  // namespace kinovar
