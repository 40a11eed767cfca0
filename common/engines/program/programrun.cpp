/*
 * Sends commands to the controller's program and reads its state through a send function supplied
 * by the caller. Stops go out as a batch whose result gives both the verdict and the text to show.
 * Polling has two forms: pollProgramState sends both queries itself, while programPollCycle lists
 * the commands and programPollReply decodes each reply by its position in that list.
 */
#include "common/engines/program/programrun.h"

#include "common/engines/session/notsent.h"
#include "common/protocol/statusdecode.h"

namespace kinovar {

ProgramRunControl::ProgramRunControl(SendFn send, std::function<bool()> linkUp,
                                     std::function<void(const std::string&)> tell, StopBatchFn stopBatch)
    : send_(std::move(send)), linkUp_(std::move(linkUp)), tell_(std::move(tell)), stopBatch_(std::move(stopBatch))
{
}

// Does nothing while the link is down; otherwise only a NotSent outcome is told, and the reply
// text is dropped.
void ProgramRunControl::sendUnchecked(const char* command)
{
    if (!linkUp_())
        return;
    std::string reply;
    if (outcomeOf(send_(command, reply)) == SendOutcome::NotSent && tell_)
        tell_(notSentText("", command));
}

void ProgramRunControl::StopSAP()
{
    // Not held back by the connected flag: the link decides. The stop goes
    // out wherever it can reach the controller (over USB while the device
    // is open), and is told as not sent where it cannot (a link that is
    // down answers kSendLinkDown and reopens nothing).
    const std::vector<std::string> stops{"SR=0"};
    const StopBatchResult result = runStopBatchThrough(stopBatch_, stops, send_);
    if (!result.stopped() && tell_)
        tell_(result.text());
}

ProgramStopOutcome stopProgram(const SendFn& send, bool withAbort, const StopBatchFn& batch)
{
    ProgramStopOutcome out;
    std::vector<std::string> stops{"SR=0"};
    if (withAbort)
        stops.emplace_back("ABORT");
    std::string abortReply;
    // Wraps send so that one lost reply anywhere in the batch keeps replyLost set, and ABORT's
    // answer is kept for the message.
    const SendFn noting = [&](const std::string& command, std::string& reply) {
        const int status = send(command, reply);
        out.replyLost = out.replyLost || outcomeOf(status) == SendOutcome::NoReply;
        if (command == "ABORT" && status >= 0)
            abortReply = reply;
        return status;
    };
    const StopBatchResult result = runStopBatchThrough(batch, stops, noting);
    out.stopped = result.stopped();
    out.message = result.text();
    // An unexpected ABORT answer is added to the message only; stopped keeps the batch's verdict.
    if (!abortReply.empty() && abortReply != "OK" && !isRefusal(abortReply))
        out.message += (out.message.empty() ? "" : "\r\n") + abortReply;
    return out;
}

ProgramState ProgramRunControl::pollProgramState()
{
    ProgramState state;
    if (!linkUp_())
        return state;
    std::string reply;
    if (send_("SPC", reply) < 0) {
        state.failed = true;
        return state;
    }
    state.index = reply;
    // Cleared so that the SPC answer cannot be decoded as a status.
    reply.clear();
    if (send_("SASTAT", reply) < 0) {
        state.failed = true;
        return state;
    }
    state.status = programStatusText(reply);
    return state;
}

const std::vector<std::string>& programPollCycle()
{
    // The order is tied to the step numbers in programPollReply: 0 is SASTAT, 1 is SPC.
    static const std::vector<std::string> cycle = {"SASTAT", "SPC"};
    return cycle;
}

ProgramState programPollReply(int step, const std::string& reply)
{
    // One step fills one field, so the caller has to combine both; any other step gives a default
    // state.
    ProgramState state;
    if (step == 0)
        state.status = programStatusCodeText(reply);
    else if (step == 1)
        state.index = reply;
    return state;
}

}  // namespace kinovar
