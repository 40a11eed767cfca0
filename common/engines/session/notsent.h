#pragma once
// The words for a command the link refused before sending it (too long for
// one command, or holding a line break), built here only, so that every
// window names the box the operator typed into by the caption shown beside
// it and says why.
#include <string>

namespace kinovar {

// "The value in "<caption>" is too long for one command to the controller"
// or "... holds a line break"; with no caption the command itself is named.
std::string notSentReason(const std::string& caption, const std::string& command);
// The whole message: the reason and ", so it was not sent."
std::string notSentText(const std::string& caption, const std::string& command);

}  // namespace kinovar
