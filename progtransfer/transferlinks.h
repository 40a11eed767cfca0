#pragma once
// The tool's three links: USB through KinovarCom (the device chosen by its
// product string), RS-485 frames on a serial port with the tool's own
// waits, and the controller's TCP framing.
#include "common/link/linkpolicy.h"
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

// The tool's link rules: it waits 200 ms after "STORE" or a command
// beginning with "DN=" or "Z" and another 1000 ms after one holding "SR",
// allows 300 empty reads, drops stale input and the "#" device prefix, and
// reads 6-byte records where the model stores them.
LinkPolicy transferLinkPolicy(LinkKind kind, bool recordReplies);

inline constexpr int kTcpConnectTimeoutMs = 3000;
inline constexpr int kTcpReplyTimeoutMs = 2000;

}  // namespace kinovar::transfer
