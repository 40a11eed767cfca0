/*
 * Sends a group of stop commands and gathers their failures into one message. runStopBatch turns
 * each status and reply into a line through stopFailureLine, where an empty line means the stop
 * was confirmed. The optional hold brackets the whole loop, and what it gives back at the end is
 * merged by StopBatchResult::text, which leaves out a notice that repeats a listed failure.
 */
#include "common/engines/session/stopbatch.h"

#include <algorithm>

#include "common/engines/session/notsent.h"

namespace kinovar {

std::string stopFailureLine(const std::string& command, int status, const std::string& reply)
{
    switch (outcomeOf(status)) {
    case SendOutcome::NotSent:
        return notSentText("", command);
    case SendOutcome::NoReply:
        return "No Reply to Command: " + command;
    case SendOutcome::LinkDown:
        return command + " could not be sent: the link is down.";
    case SendOutcome::Replied:
        break;
    }
    // An answered command fails only on a leading "?"; other replies, an empty one included, count
    // as confirmed.
    return isRefusal(reply) ? refusalText(command, reply) : std::string();
}

std::string refusalText(const std::string& command, const std::string& reply)
{
    return "The controller refused " + command + " (\"" + reply + "\").";
}

std::string StopBatchResult::text() const
{
    std::string text;
    for (const auto& line : failures)
        text += (text.empty() ? "" : "\r\n") + line;
    const auto named = [this](const std::string& notice) {
        if (std::find(failures.begin(), failures.end(), notice) != failures.end())
            return true;
        return std::any_of(failedCommands.begin(), failedCommands.end(), [&](const std::string& command) {
            // The ": " before the command keeps a short name from matching the tail of a longer
            // one. "No Reply to Command: ABORT" ends in ": ABORT" and is dropped when ABORT has
            // failed, with or without a final full stop.
            return notice.ends_with(": " + command) || notice.ends_with(": " + command + ".");
        });
    };
    if (!linkNotice.empty() && !named(linkNotice))
        text += (text.empty() ? "" : "\r\n") + linkNotice;
    return text;
}

StopBatchResult runStopBatch(const std::vector<std::string>& commands, const SendFn& send, const FailureHoldFn& hold)
{
    StopBatchResult result;
    // Has to come before the first send, or an early failure could take the link down and keep the
    // later stops from going out.
    if (hold)
        hold(true);
    for (const auto& command : commands) {
        std::string reply;
        const int status = send(command, reply);
        if (std::string line = stopFailureLine(command, status, reply); !line.empty()) {
            // Both lists grow together, so the same index gives a line and its command.
            result.failures.push_back(std::move(line));
            result.failedCommands.push_back(command);
        }
    }
    // Released after the loop, when the held failures can no longer block a stop.
    if (hold)
        result.linkNotice = hold(false);
    return result;
}

StopBatchResult runStopBatchThrough(const StopBatchFn& batch, const std::vector<std::string>& commands,
                                    const SendFn& send)
{
    return batch ? batch(commands, send) : runStopBatch(commands, send);
}

}  // namespace kinovar
