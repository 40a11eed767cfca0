/*
 * Turns a command and a policy into timing and reply rules: the pause, the overall time limit,
 * whether an empty answer is acceptable, and prefix trimming. The functions keep no state.
 */
#include "common/link/linkpolicy.h"

#include <algorithm>

#include "common/link/devicelink.h"

namespace kinovar {

int serialCommandPauseMs(std::string_view command, const LinkPolicy& policy)
{
    int ms = 0;
    if (command == "STORE" || command.starts_with("DN=") || command.starts_with("Z"))
        ms += policy.flashWritePauseMs;
    if (command.find("SR") != std::string_view::npos)
        ms += policy.runControlPauseMs;
    return ms;
}

int64_t serialReplyTimeLimitMs(const LinkPolicy& policy)
{
    constexpr int64_t kSlowestBaud = 9600;
    constexpr int64_t kBitsPerCharacter = 10;  // start bit, 8 data bits, stop bit
    const int64_t silence = static_cast<int64_t>(policy.emptyReadLimit) * policy.readPauseMs;
    // With the defaults, 100 ms of silence times 81 gives 8100 ms, 4096 characters take 4267 ms
    // (rounded up), and the 1000 ms margin makes 13367 ms, below the cap.
    const int64_t slowReply = silence * (kSlowReplyCharacters + 1);
    const int64_t transfer =
        (static_cast<int64_t>(policy.replyCap) * kBitsPerCharacter * 1000 + kSlowestBaud - 1) / kSlowestBaud;
    return std::min(slowReply + transfer + policy.replyOverrunMs, kNeverEndingReplyLimitMs);
}

bool emptyReplyAllowed(std::string_view command) { return command.starts_with("SA"); }

std::string stripReplyPrefix(std::string reply)
{
    // "#01OK" becomes "OK"; "#0", shorter than a full prefix, becomes empty.
    if (!reply.empty() && reply[0] == '#')
        reply.erase(0, std::min<size_t>(3, reply.size()));
    return reply;
}

}  // namespace kinovar
