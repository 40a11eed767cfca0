/*
 * Builds the list of status queries for one model and runs it pass by pass. buildPollSchedule
 * expands each table item into ready commands, either in the fast list or in one slow step;
 * runPass sends the fast list and then PollSlowStatus sends the current step. Replies are decoded
 * into one snapshot. The state kept between passes is the step number and the busy flag.
 */
#include "common/engines/polling/statuspoll.h"

#include "common/engines/session/reentryguard.h"

#include <algorithm>

namespace kinovar {

namespace {

// Replaces the first "%" only; a pattern without one is returned unchanged. "AI%" with "2" gives
// "AI2".
std::string withIndex(const std::string& pattern, const std::string& text)
{
    std::string command = pattern;
    if (const size_t at = command.find('%'); at != std::string::npos)
        command.replace(at, 1, text);
    return command;
}

void expand(const PollItem& item, const ModelFamily& family, const ModelProfile& model,
            std::vector<ScheduleEntry>& out)
{
    const bool analog = item.repeat == PollRepeat::PerAnalogInput;
    // An analog exchange is checked only when both the item and the model ask for it.
    const bool checked = item.checked && (!analog || model.poll.analogChecked);
    auto add = [&](int index, const std::string& text) {
        for (const PollCommand& c : item.commands)
            out.push_back({withIndex(c.command, text), c.decoder, index, checked});
    };
    switch (item.repeat) {
    case PollRepeat::Once:
        add(-1, {});
        break;
    case PollRepeat::PerAxis:
        for (int axis = 0; axis < family.axes(); ++axis)
            add(axis, std::string(1, family.axisLetters[axis]));
        break;
    case PollRepeat::PerAnalogInput:
        for (int input = 0; input < model.poll.analogInputs; ++input)
            add(input, std::to_string(input + 1));
        break;
    }
}

}  // namespace

PollSchedule buildPollSchedule(const ModelFamily& family, std::string_view modelName,
                               int32_t firmware)
{
    const ModelProfile& model = profileOf(family, modelName);
    PollSchedule schedule;
    // At least one step is kept, possibly empty, so that PollSlowStatus has a valid slot to index.
    schedule.slow.resize(size_t(std::max(family.slowSteps, 1)));
    schedule.layout = {family.axes(), model.poll.digitalOutputs, model.poll.holdtrueTexts,
                       family.listRestToLastAxis};
    const bool holdtrue = firmware >= model.poll.holdtrueFrom;
    for (const PollItem& item : family.pollSchedule) {
        if (item.holdtrue && !holdtrue)
            continue;
        if (item.step == 0)
            expand(item, family, model, schedule.fast);
        else if (item.step <= int(schedule.slow.size()))
            expand(item, family, model, schedule.slow[size_t(item.step - 1)]);
    }
    return schedule;
}

bool StatusPoller::runPassUnlessBusy(const SendFn& send, const PollSchedule& schedule,
                                     const std::function<void(const PassResult&)>& then)
{
    ReentryGuard guard(busy_);
    if (!guard.entered())
        return false;
    // The guard is still held while `then` runs, so a message box opened there cannot start a
    // second pass.
    then(runPass(send, schedule));
    return true;
}

PassResult StatusPoller::runPass(const SendFn& send, const PollSchedule& schedule)
{
    PassResult result;
    std::string reply;
    for (const ScheduleEntry& e : schedule.fast) {
        // Cleared each time so that an unchecked failure cannot decode the previous entry's reply
        // as its own.
        reply.clear();
        ++result.exchanges;
        if (send(e.command, reply) < 0 && e.checked) {
            result.failed = true;
            result.failedCommand = e.command;
            // Returning here skips the slow step, so the rotation does not advance on a failed
            // fast series.
            return result;
        }
        decodeStatus(e.decoder, e.index, reply, schedule.layout, result.snapshot);
    }
    PollSlowStatus(send, schedule, result);
    return result;
}

// An unchecked exchange that fails is painted like an unreadable reply; a
// checked one ends the step where it is, so that it runs again.
bool StatusPoller::PollSlowStatus(const SendFn& send, const PollSchedule& schedule,
                                  PassResult& result)
{
    const int steps = int(schedule.slow.size());
    // A step left over from a longer schedule may exceed this one, so it starts again at 1.
    if (step_ < 1 || step_ > steps)
        step_ = 1;
    std::string reply;
    for (const ScheduleEntry& e : schedule.slow[size_t(step_ - 1)]) {
        reply.clear();
        ++result.exchanges;
        if (send(e.command, reply) < 0 && e.checked) {
            result.failed = true;
            result.failedCommand = e.command;
            return false;
        }
        decodeStatus(e.decoder, e.index, reply, schedule.layout, result.snapshot);
    }
    // Reached only when the step ran to its end; with 3 steps the order is 1, 2, 3, 1.
    step_ = step_ >= steps ? 1 : step_ + 1;
    return true;
}

}  // namespace kinovar
