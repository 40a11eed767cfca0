#include "common/engines/program/programrun.h"

#include "common/protocol/statusdecode.h"

namespace kinovar {

ProgramRunControl::ProgramRunControl(SendFn send, std::function<bool()> linkUp)
    : send_(std::move(send)), linkUp_(std::move(linkUp))
{
}

void ProgramRunControl::sendUnchecked(const char* command)
{
    if (!linkUp_())
        return;
    std::string reply;
    send_(command, reply);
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
    static const std::vector<std::string> cycle = {"SASTAT", "SPC"};
    return cycle;
}

ProgramState programPollReply(int step, const std::string& reply)
{
    ProgramState state;
    if (step == 0)
        state.status = programStatusCodeText(reply);
    else if (step == 1)
        state.index = reply;
    return state;
}

}  // namespace kinovar
