/*
 * Carries one command to a USB device and turns the packet that comes back into a status and reply
 * text. Both link classes run the same exchange function on their own handle and policy, and the
 * device link also closes and reopens the handle it owns.
 */
#include "common/link/usb_link.h"

#include "common/link/kinovarcom_api.h"
#include "common/link/usb_packet.h"

namespace kinovar {

ExchangeResult usbExchange(KinovarComApi& api, int32_t handle, std::string_view command,
                     const LinkPolicy& policy)
{
    ExchangeResult x;
    const auto packet = UsbCommandPacket(command);
    if (!packet) {
        x.status = ExchangeStatus::TooLong;
        return x;
    }
    UsbPacket in{};
    const int32_t result = api.sendRecv(handle, packet->data(), kUsbPacketSize, kUsbPacketSize, in.data());
    x.layerResult = result;
    x.reply = UsbReplyText(in, policy.recordReplies);
    if (policy.stripDevicePrefix)
        x.reply = stripReplyPrefix(std::move(x.reply));
    // Zero is the layer's failure result. It is tested before the empty reply, so a failed
    // transfer stays UsbFailed even when no text came back.
    if (result == 0)
        x.status = ExchangeStatus::UsbFailed;
    else if (x.reply.empty() && policy.emptyReplyFails && !emptyReplyAllowed(command))
        x.status = ExchangeStatus::EmptyReply;
    else
        x.status = ExchangeStatus::Ok;
    return x;
}

UsbDeviceLink::UsbDeviceLink(KinovarComApi& api, int32_t deviceIndex, int32_t handle, LinkPolicy policy)
    : DeviceLink(policy), api_(api), deviceIndex_(deviceIndex), handle_(handle)
{
}

UsbDeviceLink::~UsbDeviceLink() { release(); }

size_t UsbDeviceLink::maxCommandLength() const { return kUsbPacketSize; }

size_t UsbHandleLink::maxCommandLength() const { return kUsbPacketSize; }

ExchangeResult UsbDeviceLink::exchange(std::string_view command)
{
    return usbExchange(api_, handle_, command, policy());
}

void UsbDeviceLink::release()
{
    if (!open_)
        return;
    // Cleared before the close, so a release followed by the destructor closes the handle once.
    open_ = false;
    api_.close(handle_);
}

bool UsbDeviceLink::retake()
{
    int32_t handle = handle_;
    open_ = api_.open(deviceIndex_, handle) != 0;
    // Stored even when the open failed; open_ tells whether the handle is usable.
    handle_ = handle;
    return open_;
}

}  // namespace kinovar
