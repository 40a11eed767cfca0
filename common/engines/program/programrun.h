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

namespace kinovar {

struct ProgramState {
    std::optional<std::string> index;   // the "SPC" reply
    std::optional<std::string> status;  // "Idle", "Running", "Paused", "Errored"; nothing: unchanged
    bool failed = false;                // an exchange failed; the rest of the poll was skipped
};

class ProgramRunControl {
public:
    ProgramRunControl(SendFn send, std::function<bool()> linkUp);

    // "SR=1", "SR=0", "SR=2", "SR=3"; status and reply are not used.
    void RunSAP() { sendUnchecked("SR=1"); }
    void StopSAP() { sendUnchecked("SR=0"); }
    void PauseSAP() { sendUnchecked("SR=2"); }
    void ContinueSAP() { sendUnchecked("SR=3"); }

    // One poll; nothing is sent while the link is down.
    ProgramState pollProgramState();

private:
    void sendUnchecked(const char* command);

    SendFn send_;
    std::function<bool()> linkUp_;
};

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
