/*
 * Points the reply sinks at the session's firmware version and the move feed, both owned here.
 */
#include "kn7panel/kn7app.h"

#include "kn7panel/kn7models.h"

namespace kinovar::kn7 {

Kn7App::Kn7App() : session_(reporter_, kn7LinkPolicies())
{
    session_.ModelName = QString::fromLatin1(kModelKN7SA);
    sinks_.firmwareVersion = &session_.FirmwareVersion;
    sinks_.buffer = &feed_;
}

}  // namespace kinovar::kn7
