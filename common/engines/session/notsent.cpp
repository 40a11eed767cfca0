/*
 * Builds the operator's message for an unsent command by looking at the command text itself: a
 * line-break character gives one reason, and anything else is put down to length.
 */
#include "common/engines/session/notsent.h"

#include <string_view>

namespace kinovar {

std::string notSentReason(const std::string& caption, const std::string& command)
{
    // The explicit length 3 keeps the NUL in the searched set; without it the view would end
    // before the NUL.
    const bool lineBreak = command.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos;
    const std::string what = caption.empty() ? "The command " + command : "The value in \"" + caption + "\"";
    return what + (lineBreak ? " holds a line break" : " is too long for one command to the controller");
}

std::string notSentText(const std::string& caption, const std::string& command)
{
    return notSentReason(caption, command) + ", so it was not sent.";
}

}  // namespace kinovar
