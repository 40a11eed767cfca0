#pragma once
// The one way the engines talk to the controller: one command, one reply
// line. The status follows the device link: negative is a failed exchange,
// anything else an answered one. A command the link refuses before it goes
// out (too long, or holding a line break) is kSendNotSent: nothing reached
// the controller, and the link and its state are as they were. A command
// met by a link already down (an earlier failure took it down, the device
// was lost, or the connection has gone) is kSendLinkDown: nothing went out,
// the reply is left as it was, and the failure that took the link down has
// been told.
#include <functional>
#include <string>

namespace kinovar {

using SendFn = std::function<int(const std::string& command, std::string& reply)>;

// What became of one command.
enum class SendOutcome {
    Replied,  // a reply came (it may be a refusal, "?")
    NoReply,  // the command went out, or may have, and no usable reply came
    NotSent,  // refused before it was sent; nothing reached the controller
    LinkDown, // the link was already down; nothing went out
};

// The status of a command refused before it was sent.
constexpr int kSendNotSent = -2;
// The status of a command met by a link already down.
constexpr int kSendLinkDown = -3;

constexpr SendOutcome outcomeOf(int status)
{
    return status >= 0                ? SendOutcome::Replied
           : status == kSendNotSent  ? SendOutcome::NotSent
           : status == kSendLinkDown ? SendOutcome::LinkDown
                                     : SendOutcome::NoReply;
}

// A reply that refuses the command ("?" first).
inline bool isRefusal(const std::string& reply) { return !reply.empty() && reply[0] == '?'; }

}  // namespace kinovar
