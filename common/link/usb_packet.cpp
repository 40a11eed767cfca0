/*
 * Converts between command or reply text and the fixed 64-byte packet.
 */
#include "common/link/usb_packet.h"

#include <algorithm>

namespace kinovar {

std::optional<UsbPacket> UsbCommandPacket(std::string_view command)
{
    if (command.size() > static_cast<size_t>(kUsbPacketSize))
        return std::nullopt;
    UsbPacket out{};
    std::copy(command.begin(), command.end(), out.begin());
    return out;
}

std::string UsbReplyText(const UsbPacket& in, bool recordReply)
{
    // Only the search skips six bytes, not the copy: 1 0 0 0 0 0 65 0 gives seven characters.
    const auto from = recordReply ? in.begin() + 6 : in.begin();
    const auto end = std::find(from, in.end(), uint8_t{0});
    return std::string(in.begin(), end);
}

}  // namespace kinovar
