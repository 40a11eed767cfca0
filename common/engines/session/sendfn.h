#pragma once
// The one way the engines talk to the controller: one command, one reply
// line. The status follows the device link: negative is a failed exchange,
// anything else an answered one.
#include <functional>
#include <string>

namespace kinovar {

using SendFn = std::function<int(const std::string& command, std::string& reply)>;

}  // namespace kinovar
