#pragma once
// Run control of a stored program from the program-builder windows (Run,
// Stop, Pause, Cont) and their poll of the program's state ("SPC" for the
// index, "SASTAT" for the state). Each goes through the window's own send
// routine and only while the link is up.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/engines/session/sendfn.h"
#include "common/engines/session/stopbatch.h"

namespace kinovar {

struct ProgramState {
    std::optional<std::string> index;   // the "SPC" reply
    std::optional<std::string> status;  // "Idle", "Running", "Paused", "Errored"; nothing: unchanged
    bool failed = false;                // an exchange failed; the rest of the poll was skipped
};

class ProgramRunControl {
public:
    // `tell` shows what the window's link does not tell itself: a command
    // refused before it was sent, the failures of Stop. Stop's batch runs
    // through `send` and `stopBatch` (nothing held without it).
    ProgramRunControl(SendFn send, std::function<bool()> linkUp, std::function<void(const std::string&)> tell = {},
                      StopBatchFn stopBatch = {});

    // "SR=1", "SR=2", "SR=3": the reply is not examined; a lost reply is
    // the link's to tell, a command refused before it was sent is told.
    void RunSAP() { sendUnchecked("SR=1"); }
    void PauseSAP() { sendUnchecked("SR=2"); }
    void ContinueSAP() { sendUnchecked("SR=3"); }
    // "SR=0" as a stop batch, whatever the connected flag says: a lost
    // reply or a refusal is told, and so is a stop the link cannot carry
    // (kSendLinkDown: nothing goes out).
    void StopSAP();

    // One poll; nothing is sent while the link is down.
    ProgramState pollProgramState();

private:
    void sendUnchecked(const char* command);

    SendFn send_;
    std::function<bool()> linkUp_;
    std::function<void(const std::string&)> tell_;
    StopBatchFn stopBatch_;
};

// The Stop of a main screen's program panel: "SR=0" and, `withAbort`,
// "ABORT", as one stop batch through `batch`.
struct ProgramStopOutcome {
    // What to show: each stop that failed (refusals included), then a reply
    // to "ABORT" that is neither "OK" nor a refusal, as it came. Empty when
    // the controller confirmed every stop.
    std::string message;
    bool replyLost = false;  // a stop went out and no reply came
    bool stopped = false;    // every stop was confirmed
};
ProgramStopOutcome stopProgram(const SendFn& send, bool withAbort, const StopBatchFn& batch);

// The program-state poll of a window that holds a socket of the request
// queue: two steps, program status ("SASTAT") then program line ("SPC"),
// one command a step, each reply painted as it comes.
const std::vector<std::string>& programPollCycle();
// What the reply to poll step `step` paints: step 0 the status text
// ("Idle", "Running", "Paused", "Errored"; empty for a number it does not
// name; nothing for a reply that is no number), step 1 the line as
// received. Nothing for any other step.
ProgramState programPollReply(int step, const std::string& reply);

}  // namespace kinovar
