/*
 * Picks the version reply to show: the start-up one without a link, otherwise a fresh one, or
 * nothing on failure.
 */
#include "common/engines/session/aboutversion.h"

namespace kinovar {

std::optional<std::string> aboutVersionReply(bool linkUp, const std::optional<std::string>& startupReply,
                                             const SendFn& send)
{
    if (!linkUp)
        return startupReply;
    std::string reply;
    if (send("VER", reply) < 0)
        return std::nullopt;
    return reply;
}

}  // namespace kinovar
