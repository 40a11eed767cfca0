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
    case SendOutcome::Replied:
        break;
    }
    if (isRefusal(reply))
        return "The controller refused " + command + " (\"" + reply + "\").";
    return {};
}

std::string StopBatchResult::text() const
{
    std::string text;
    for (const auto& line : failures)
        text += (text.empty() ? "" : "\r\n") + line;
    if (!linkNotice.empty() && std::find(failures.begin(), failures.end(), linkNotice) == failures.end())
        text += (text.empty() ? "" : "\r\n") + linkNotice;
    return text;
}

StopBatchResult runStopBatch(const std::vector<std::string>& commands, const SendFn& send, const FailureHoldFn& hold)
{
    StopBatchResult result;
    if (hold)
        hold(true);
    for (const auto& command : commands) {
        std::string reply;
        const int status = send(command, reply);
        if (std::string line = stopFailureLine(command, status, reply); !line.empty())
            result.failures.push_back(std::move(line));
    }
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
