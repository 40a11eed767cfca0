#pragma once
// The settings ProgTransfer reads from progtransfer_setup.txt in its own
// folder, and their checks. A bad value is refused before the link is
// opened, so nothing reaches the controller.
#include "common/link/devicelink.h"
#include "common/protocol/toolcontract.h"
#include "progtransfer/transfermodels.h"

#include <optional>
#include <string>

namespace kinovar {
class ToolSetupFile;
}

namespace kinovar::transfer {

using kinovar::LinkKind;

inline constexpr const char* kSetupFileName = tools::kTransferSetup;
inline constexpr const char* kDownloadResultName = tools::kDownloadOut;
inline constexpr const char* kUploadResultName = tools::kUploadOut;

// The raw values as the setup file gives them ("absent" stays empty).
struct TransferSetup {
    Operation operation = Operation::None;
    LinkKind link = LinkKind::None;
    std::string lines;          // "LIN"
    std::string port;           // "POR"
    std::string baud;           // "BAU"
    std::string deviceAddress;  // "DEV"
    std::string deviceIp;       // "IPA"
    std::string toolFile;       // "FIL"
    std::string modelName;      // "MOD"
};

// Applies the lines in order: keys and fixed values compared exactly, a
// later line overriding an earlier one, an unknown "OPE" or "COM" value
// leaving the earlier setting.
TransferSetup parseTransferSetup(const ToolSetupFile& file);

// The checked settings an operation runs with.
struct TransferSettings {
    Operation operation = Operation::None;
    LinkKind link = LinkKind::None;
    int programLines = 0;
    int port = 0;
    int baud = 0;
    std::string deviceAddress;
    std::string deviceIp;
    std::string toolFile;  // a plain file name in the tool folder (download only)
    std::string modelName;
};

struct SetupCheck {
    std::optional<TransferSettings> settings;
    std::string error;  // the reason when settings is empty
};

// Checks what the operation and link need: "LIN" a whole number from 1,
// "POR" 1 to 15 on serial (1 to 65535 on Ethernet), "BAU" a whole number
// above 0 and "DEV" two digits on serial, "IPA" present on Ethernet.
// The download file ("FIL") is checked separately by the download.
SetupCheck checkTransferSetup(const TransferSetup& setup);

// The download file: "FIL" must name a plain file in the tool folder (no
// folder part, no wildcard); empty when it does, else the reason.
// The full path is folder + "/" + name.
std::string checkDownloadFileName(const std::string& name, const std::string& toolFolder);

}  // namespace kinovar::transfer
