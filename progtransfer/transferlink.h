#pragma once
// One command exchange with the controller, whatever the link. Each link
// applies its own framing, waits and reply rules; a failed exchange comes
// back with the reason, which names the command.
#include "common/link/devicelink.h"
#include "progtransfer/transfersetup.h"

#include <cstddef>
#include <string>

namespace kinovar::transfer {

struct Exchange {
    bool ok = false;
    std::string reply;
    std::string error;  // the reason when !ok
    // TCP only: the reply was ended by a NUL byte (counts as one more
    // character where an upload judges a reply's length).
    bool nulEnded = false;
};

class TransferLink {
public:
    virtual ~TransferLink() = default;
    virtual LinkKind kind() const = 0;
    // The longest command the link carries (64 on USB).
    virtual size_t maxCommandLength() const { return static_cast<size_t>(-1); }
    virtual Exchange exchange(const std::string& command) = 0;
};

}  // namespace kinovar::transfer
