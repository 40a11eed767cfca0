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

bool emptyReplyAllowed(std::string_view command) { return command.starts_with("SA"); }

std::string stripReplyPrefix(std::string reply)
{
    if (!reply.empty() && reply[0] == '#')
        reply.erase(0, std::min<size_t>(3, reply.size()));
    return reply;
}

}  // namespace kinovar
