#pragma once
// The USB wire form of one command exchange: the command text itself,
// zero-filled to 64 bytes, with no header, length, address, checksum or
// line end; the reply is the text of the 64 bytes read back, up to the
// first 0 byte.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kinovar {

constexpr int kUsbPacketSize = 64;
using UsbPacket = std::array<uint8_t, kUsbPacketSize>;

// The out packet of a command; empty when the command is longer than 64
// characters (such a command is never sent).
std::optional<UsbPacket> UsbCommandPacket(std::string_view command);

// The reply text of an in packet: bytes 0 onward up to, not including, the
// first 0 byte; all 64 bytes when none is 0. A 6-byte record reply
// (recordReply) keeps zero bytes among its first six.
std::string UsbReplyText(const UsbPacket& in, bool recordReply = false);

}  // namespace kinovar
