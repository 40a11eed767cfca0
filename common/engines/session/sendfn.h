#pragma once
// The one way the engines talk to the controller: one command, one reply
// line. The status follows the device link: negative is a failed exchange,
// anything else an answered one. A command the link refuses before it goes
// out (too long, or holding a line break) is kSendNotSent: nothing reached
// the controller, and the link and its state are as they were.
#include <functional>
#include <string>

namespace kinovar {

using SendFn = std::function<int(const std::string& command, std::string& reply)>;

// What became of one command.
enum class SendOutcome {
    Replied,  // a reply came (it may be a refusal, "?")
    NoReply,  // the command went out, or may have, and no usable reply came
    NotSent,  // refused before it was sent; nothing reached the controller
};

// The status of a command refused before it was sent.
constexpr int kSendNotSent = -2;

constexpr SendOutcome outcomeOf(int status)
{
    return status >= 0 ? SendOutcome::Replied
                       : status == kSendNotSent ? SendOutcome::NotSent : SendOutcome::NoReply;
}

// A reply that refuses the command ("?" first).
inline bool isRefusal(const std::string& reply) { return !reply.empty() && reply[0] == '?'; }

}  // namespace kinovar
