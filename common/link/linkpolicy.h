#pragma once
// What one program expects of its link, as data: the pauses some commands
// need before their reply can be read, how long silence may last, how long a
// reply may grow, how replies are trimmed, what an empty reply means and what
// a failure does. Every link runs the same exchange code; programs differ
// only in the policy they hand it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace kinovar {

struct LinkPolicy {
    // RS-485: milliseconds to wait after writing a command before reading.
    int flashWritePauseMs = 200;   // exactly "STORE", or beginning with "DN=" or "Z"
    int runControlPauseMs = 300;   // holding "SR" (added to the one above)
    // RS-485: waits out one such pause of the given milliseconds (empty:
    // the calling thread sleeps).
    std::function<void(int ms)> waitPause;
    int readPauseMs = 1;           // the longest wait of one empty read
    int emptyReadLimit = 100;      // more empty reads in a row: no reply
    size_t replyCap = 4096;        // more characters without a CR: no reply
    // However its characters come, a reply must be whole within a time
    // limit from the end of the pause (serialReplyTimeLimitMs), so that a
    // line trickling characters without a CR fails within seconds. This is
    // the margin that limit keeps beyond what a slow but sound reply needs.
    int replyOverrunMs = 1000;
    bool dropStaleInput = false;   // bytes waiting before a command are dropped
    // A reply beginning with "#" loses "#" and the two-character device ID.
    bool stripDevicePrefix = false;
    // Replies are 6-byte records: zero bytes (USB) and CR (RS-485) among the
    // first six characters belong to the record.
    bool recordReplies = false;
    // An empty reply to a command not beginning with "SA" is a failure.
    bool emptyReplyFails = true;
    // What a failed exchange does beyond failing: nothing (the next command
    // is tried), take the link down (nothing more is sent until the link is
    // up again), or take it down and end the program.
    enum class OnFailure { KeepLink, TakeLinkDown, EndProgram };
    OnFailure onFailure = OnFailure::TakeLinkDown;
    // USB: a transfer the layer reports as failed is a failed exchange even
    // when the packet holds text (otherwise the reply decides).
    bool layerFailureFails = false;
    // While the link is down an exchange fails without sending (otherwise
    // it succeeds silently without sending, on the serial path).
    bool downLinkFails = false;

    // TCP: a command longer than this is refused without sending (0: no
    // limit), and so is one holding CR, LF or NUL when refuseLineBreaks.
    size_t commandLimit = 0;
    bool refuseLineBreaks = false;
    // TCP: a reply keeps at most this many characters (0: all of them).
    size_t replyLimit = 0;
    // TCP: milliseconds to wait after every exchange.
    int afterExchangePauseMs = 0;
    // With OnFailure::KeepLink on a TCP link: an exchange that brings no
    // reply (silence, an empty reply, a dropped connection) is told as this
    // text followed by the command and ".", once per outage; the first
    // reply with text ends the outage. Null: told as on other links.
    const char* noReplyNotice = nullptr;
};

// The RS-485 pause before the reply of `command` under `policy`. All
// comparisons are case-sensitive.
int serialCommandPauseMs(std::string_view command, const LinkPolicy& policy);

// How long the reading of one serial reply may last, from the end of the
// command's pause. The gaps between a reply's characters come from the
// controller, not from the wire, so the bound does not shrink as the baud
// rate rises: it lets a reply of kSlowReplyCharacters characters (and its
// CR) come with every gap as long as the silence allowance (emptyReadLimit
// reads of readPauseMs), adds the time replyCap characters of 10 bits take
// at 9600 baud (the slowest the programs offer) and replyOverrunMs, and is
// never longer than kNeverEndingReplyLimitMs, so that a reply that never
// ends fails within that.
constexpr int kSlowReplyCharacters = 80;
constexpr int64_t kNeverEndingReplyLimitMs = 25000;
int64_t serialReplyTimeLimitMs(const LinkPolicy& policy);

// Commands that read or write a stored program line ("SA...") may legally be
// answered with an empty line.
bool emptyReplyAllowed(std::string_view command);

}  // namespace kinovar
