#pragma once
// Run control of a stored program from the program-builder windows (Run,
// Stop, Pause, Cont) and their poll of the program's state ("SPC" for the
// index, "SASTAT" for the state). Each goes through the window's own send
// routine and only while the link is up.
#include <functional>
#include <optional>
#include <string>

#include "common/engines/sendfn.h"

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

}  // namespace kinovar
