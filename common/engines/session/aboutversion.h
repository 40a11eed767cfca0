#pragma once
// The "VER" reply shown by an About box that asks the controller for it.
#include <optional>
#include <string>

#include "common/engines/session/sendfn.h"

namespace kinovar {

// While the link is up the controller is asked again. With the link down
// nothing is sent: a send on a down link may return without a reply, and an
// empty reply would read as firmware 0 that lacks every feature. The reply
// start-up read is given instead. Null when the exchange fails, or when the
// link is down and start-up read no reply: the box then says the link is
// down rather than showing a version.
std::optional<std::string> aboutVersionReply(bool linkUp, const std::optional<std::string>& startupReply,
                                             const SendFn& send);

}  // namespace kinovar
