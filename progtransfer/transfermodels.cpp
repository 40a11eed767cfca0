/*
 * Maps a model name to its transfer rules and to its USB search code. Both lookups compare the
 * whole name exactly. An unknown name still gets usable rules, the defaults, but no USB code.
 */
#include "progtransfer/transfermodels.h"

#include <array>
#include <utility>

namespace kinovar::transfer {

namespace {

struct UsbCodes {
    std::string_view model;
    std::string_view download;  // download and clear; empty: none
    std::string_view upload;    // empty: none
};

constexpr std::array<UsbCodes, 13> kUsbCodes{{
    {"KVR-KQ7-SA", "KQ7", "KQ7"},
    {"KVR-KQ7-QZV", "KQ7", ""},
    {"KVR-KQ7-QZV-F", "KQ7", "KQ7"},
    {"KVR-KQ7-QZV-S", "", "KQ7"},
    {"KVR-KQ7-QZV-T", "", "KQ7"},
    {"KVR-LQ7-SA", "LQ7", "LQ7"},
    {"KVR-LF3-SA", "LF3", "LF3"},
    {"KVR-KW9-SA", "KW9", "KW9"},
    {"TRB-HZ2", "HZ2", "HZ2"},
    {"TRB-HZ3", "HZ3", "HZ3"},
    {"TRB-HP5", "HP5", "HP5"},
    {"QDL-GV8", "GV8", "GV8"},
    {"QDL-W-SA", "WSA", "WSA"},
}};

}  // namespace

ModelRules modelRules(std::string_view m)
{
    // Starts from the defaults of ModelRules, and each branch sets only what differs. A name
    // matched by no branch is a text model with 85 lines per page, padding, and an upload ended by
    // empty replies.
    ModelRules r;
    if (m == "KVR-KQ7-QZV") {
        r.binaryImage = true;
        r.clearWithBlanks = true;
        r.pagePadding = false;
    } else if (m == "KVR-KQ7-QZV-F") {
        r.binaryImage = true;
        r.clearWithBlanks = true;
        r.binaryReplies = true;
        r.uploadEnd = UploadEnd::RecordMarker;
    } else if (m == "KVR-KQ7-QZV-S") {
        r.binaryReplies = true;
        r.uploadEnd = UploadEnd::RecordMarker;
    } else if (m == "KVR-KQ7-QZV-T") {
        r.uploadEnd = UploadEnd::Blocks;
    } else if (m == "KVR-KN7-SA" || m == "QDL-ETH") {
        r.pageSize = 170;
    }
    return r;
}

std::optional<std::string> usbSearchCode(std::string_view modelName, Operation op)
{
    for (const auto& c : kUsbCodes) {
        if (c.model != modelName)
            continue;
        const std::string_view code = op == Operation::Upload ? c.upload : c.download;
        // An empty code means the model is listed but lacks this operation: "KVR-KQ7-QZV" has a
        // download code and no upload code. The caller sees the same result as for an unlisted
        // model.
        if (code.empty())
            return std::nullopt;
        return std::string(code);
    }
    return std::nullopt;
}

}  // namespace kinovar::transfer
