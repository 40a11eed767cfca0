#pragma once
// The status poll without widgets: a schedule built from the family's poll
// table for one model and firmware (the fast series sent on every tick and
// the slow rotation, one step per tick), and the poller that runs it and
// decodes every reply into a snapshot for the screen to paint.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/engines/session/sendfn.h"
#include "common/protocol/modelprofile.h"
#include "common/protocol/statusdecode.h"

namespace kinovar {

// One exchange of the schedule. `index` is the axis or analog input the
// decoder fills (-1 for none).
struct ScheduleEntry {
    std::string command;
    StatusDecoder decoder;
    int index = -1;
    bool checked = true;  // a failed exchange ends the pass or the step
};

struct PollSchedule {
    std::vector<ScheduleEntry> fast;
    std::vector<std::vector<ScheduleEntry>> slow;  // slow[0] is step 1
    StatusLayout layout;
};

// The schedule of `modelName` (the family's unlisted model when it names
// none of its models) at `firmware`.
PollSchedule buildPollSchedule(const ModelFamily& family, std::string_view modelName,
                               int32_t firmware);

struct PassResult {
    StatusSnapshot snapshot;   // everything received before the pass ended
    bool failed = false;       // an exchange failed; the pass stopped there
    std::string failedCommand;
    int exchanges = 0;
};

// One pass of the fast series followed by one slow step. The caller decides
// whether a pass may run (link up, polling not suspended) and reports a
// failure; the poller only keeps the step of the slow rotation.
class StatusPoller {
public:
    int SlowPollStep() const { return step_; }
    void resetRotation() { step_ = 1; }
    PassResult runPass(const SendFn& send, const PollSchedule& schedule);
    // One pass whose result `then` takes, unless an earlier pass of this
    // poller has not ended yet (a message box shown from inside it runs a
    // nested event loop in which the poll timer fires again): false when
    // nothing ran.
    bool runPassUnlessBusy(const SendFn& send, const PollSchedule& schedule,
                           const std::function<void(const PassResult&)>& then);

private:
    bool PollSlowStatus(const SendFn& send, const PollSchedule& schedule, PassResult& result);
    int16_t step_ = 1;
    bool busy_ = false;
};

}  // namespace kinovar
