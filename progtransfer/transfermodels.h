#pragma once
// What the model string ("MOD:") changes in the transfer: the USB search
// code of each operation, the compiled-file form, the clear and padding
// rules, the reply framing and the end rules of an upload.
#include <optional>
#include <string>
#include <string_view>

namespace kinovar::transfer {

enum class Operation { None, Download, Clear, Upload };

// How an upload over serial or USB decides where the program ends.
enum class UploadEnd {
    EmptyReply,     // text models: the first empty reply ends it
    RecordMarker,   // "$$$$$$" or six blanks ends it
    Blocks,         // four blocks, each ended by "XX..", "$$$$$$" or six blanks
};

struct ModelRules {
    bool binaryImage = false;       // the compiled file is a sequence of 8-byte records
    bool clearWithBlanks = false;   // a clear writes six blanks instead of nothing
    bool pagePadding = true;        // a download pads its last page with blank lines
    bool binaryReplies = false;     // replies are 6-byte records (zero bytes and CR inside)
    UploadEnd uploadEnd = UploadEnd::EmptyReply;
    int pageSize = 85;              // lines per program-memory page
};

ModelRules modelRules(std::string_view modelName);

// The code searched for in the USB product strings; empty when the model
// has no USB device for that operation (download and clear share a list).
std::optional<std::string> usbSearchCode(std::string_view modelName, Operation op);

// The upload's head of table records on the block model, read but not written,
// and the starts of its four blocks.
inline constexpr int kBlockHeadLines = 36;
inline constexpr int kBlockStarts[4] = {0, 0x200000, 0x400000, 0x600000};

inline const std::string kBlankLine = "      ";   // six blanks
inline const std::string kEndRecord = "$$$$$$";

}  // namespace kinovar::transfer
