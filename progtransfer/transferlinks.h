#pragma once
// The tool's three links: USB through KinovarCom (the device chosen by its
// product string), RS-485 frames on a serial port with the tool's own
// waits, and the controller's TCP framing.
#include "progtransfer/transferlink.h"

#include <memory>
#include <string>

namespace kinovar {
class KinovarComApi;
}

namespace kinovar::transfer {

struct LinkOpening {
    std::unique_ptr<TransferLink> link;
    std::string error;  // the reason when link is empty
};

// Opens the link the settings name. toolFolder is the tool's own folder
// (serial ports are looked up under its "ports" folder).
LinkOpening openTransferLink(const TransferSettings& settings, const std::string& toolFolder);

// The parts, for tests.
LinkOpening openUsbLink(const TransferSettings& settings, KinovarComApi& api);
LinkOpening openSerialLink(const TransferSettings& settings, const std::string& toolFolder);
LinkOpening openTcpLink(const TransferSettings& settings);

// The product strings' search: the lowest device index whose upper-cased
// product string holds the text; -1 when none does.
int findUsbDevice(KinovarComApi& api, const std::string& searchText);

// The reply text of a USB in packet: up to the first zero byte, where a
// binary record (binaryReplies) keeps zero bytes among its first six.
std::string usbReply(const unsigned char* in64, bool binaryReplies);

// Milliseconds the tool waits after writing a serial frame before reading:
// 200 for "STORE" or a command beginning with "DN=" or "Z", and another
// 1000 for a command holding "SR".
int transferSerialPauseMs(const std::string& command);

inline constexpr int kSerialEmptyReadLimit = 300;
// The longest serial reply taken; more characters without a CR are no reply.
inline constexpr size_t kSerialReplyLimit = 4096;
inline constexpr int kTcpConnectTimeoutMs = 3000;
inline constexpr int kTcpReplyTimeoutMs = 2000;

}  // namespace kinovar::transfer
