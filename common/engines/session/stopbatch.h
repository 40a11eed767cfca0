#pragma once
// A stop batch: commands whose job is to stop motion or a program ("SR=0"
// then "ABORT", the thread stops before a download, the per-axis stops).
// Every command of the batch goes out whatever became of the ones before
// it: a lost reply, a refusal, or the link marked down by an earlier failure
// of the same batch. A refusal ("?") is a failure here even where the reply
// of the same command is not examined elsewhere: the operator must know
// that a stop was refused, and so is a stop met by a link already down. What
// went wrong is told once, after the last command, naming each command that
// failed, whether or not the link has told an outage of its own.
#include <functional>
#include <string>
#include <vector>

#include "common/engines/session/sendfn.h"

namespace kinovar {

struct StopBatchResult {
    // One line per stop that failed, naming its command.
    std::vector<std::string> failures;
    // The commands of those lines.
    std::vector<std::string> failedCommands;
    // What the link had to say of its failures (held to the end), if any.
    std::string linkNotice;
    bool stopped() const { return failures.empty(); }
    // The one message of the batch: the failures, then the link's notice
    // where it says more than they do (a notice of no reply to a stop
    // already named says nothing more). Empty when every stop was confirmed.
    std::string text() const;
};

// Runs a stop batch through `send`: a session's (DeviceSession::
// stopBatchFn) holds the link's failures to the batch's end.
using StopBatchFn = std::function<StopBatchResult(const std::vector<std::string>& commands, const SendFn& send)>;

// Holds a link's failures over a batch (true) and lets them take effect
// (false), giving back what the link would have told meanwhile.
using FailureHoldFn = std::function<std::string(bool hold)>;

// Sends every command of the batch through `send`, each after the one
// before whatever became of it; `hold`, where given, keeps the link's
// failures from taking effect (link down, device released, program ended)
// until the last command has gone out.
StopBatchResult runStopBatch(const std::vector<std::string>& commands, const SendFn& send,
                             const FailureHoldFn& hold = {});

// The batch through `batch` where one is given, otherwise runStopBatch
// over `send` with nothing held.
StopBatchResult runStopBatchThrough(const StopBatchFn& batch, const std::vector<std::string>& commands,
                                    const SendFn& send);

// The line of one failed stop.
std::string stopFailureLine(const std::string& command, int status, const std::string& reply);
// The words for a command the controller refused: "The controller refused
// DO ("?").".
std::string refusalText(const std::string& command, const std::string& reply);

}  // namespace kinovar
