#pragma once
// The logic of the auxiliary windows that every GUI shows alike, free of
// widgets: which launcher may open its window, the terminal's log, the
// variables, latch and program-thread polls, the thread commands, and the
// replies that count as refusals. The windows (commonui/) only read their
// controls, call these and paint what comes back.
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/engines/session/sendfn.h"
#include "common/engines/session/stopbatch.h"
#include "common/protocol/modelgates.h"

namespace kinovar {

class DeviceSession;

// ---------------------------------------------------------------- launchers

enum class Launcher { Variables, Latches, Terminal, Setup, ArcCircle, Buffer, XThread };

// Whether the main screen's launcher opens its window: every launcher needs
// the link up except "X-Thread"; "Latches" and "X-Thread" also need the
// model's firmware gate.
bool launcherAllowed(Launcher launcher, bool linkUp, const ControlGates& gates);

// Runs `show` (a modal window) with the main screen's polling paused: on
// RS-485 the main port is closed meanwhile and reopened afterwards (only
// while the link is still up).
void runWithPollingPaused(DeviceSession& session, const std::function<void()>& show);

// ---------------------------------------------------------------- terminal

// The terminal's log and its Enter key. The log is CR LF text: on an
// addressed (RS-485) link a command reads ">@" + device number + command and
// an empty reply "<NO REPLY!"; on USB the command alone and "<" + reply.
// Prompted (a link whose ID box only shows the address): ">" + command, the
// reply alone (an empty line for an empty reply), and no device number.
class TerminalLog {
public:
    enum class Style { Usb, Addressed, Prompted };
    explicit TerminalLog(Style style) : style_(style) {}

    // The device number of the ID box as two digits: "7" gives "07"; empty
    // for anything but a whole number from 0 to 99.
    static std::optional<std::string> deviceNumber(const std::string& idText);

    // What Enter on a non-empty command does, given the ID box: the number
    // (empty: refused, nothing logged or sent) and the command entry.
    struct Entry {
        std::string number;
        std::string commandLine;  // with CR LF
    };
    std::optional<Entry> commandEntry(const std::string& command, const std::string& idText) const;
    // The reply entry, with CR LF.
    std::string replyEntry(const std::string& reply) const;

    // The bytes "Save" writes: CR LF after a last line without one, then a
    // final CR LF.
    static std::string savedBytes(const std::string& log);

private:
    Style style_;
};

// ---------------------------------------------------------------- polls

// The variables poll: one query a step, "V0" to "V<count-1>" in turn, then
// again from "V0".
class VariablePoll {
public:
    explicit VariablePoll(int count) : count_(count) {}
    static std::string query(int n) { return "V" + std::to_string(n); }
    struct Step {
        int index = 0;
        std::string reply;
        bool failed = false;
    };
    // One exchange; a failed one does not advance unless `advanceOnFailure`
    // (its reply is then empty).
    Step step(const SendFn& send, bool advanceOnFailure = false);

private:
    int count_;
    int next_ = 0;
};

// The latch state text: "0" OFF, "1" WAITING, "2" ON, else empty.
std::string LatchStatusText(const std::string& reply);

struct LatchRow {
    std::string status;    // LatchStatusText of the state reply
    std::string position;  // as replied
    std::string encoder;   // as replied
};
// One tick of the latch window: "LT" a "S", "LT" a "P", "LT" a "E" for each
// axis letter in turn. Rows filled up to the first failure; false then.
bool pollLatches(const SendFn& send, const std::string& axisLetters, std::vector<std::optional<LatchRow>>& rows);
// "LTX=1" / "LTX=0".
std::string latchEnableCommand(char axisLetter, bool on);

// The program-thread state text of a "SASTAT" reply: 0 "Idle", 1 "Running",
// 2 "Paused", 4 "Errored"; empty for any other reply (the box keeps its text).
std::string threadStatusText(const std::string& reply);

struct ThreadRow {
    std::optional<std::string> status;  // empty: leave the box as it is
    std::string counter;
};
// One tick of the thread window: "SASTAT" n then "SPC" n for each thread;
// `countersFirst`: every "SPC" n, then every "SASTAT" n. Rows filled up to
// the first failure (a row counts once both its replies came); false then.
// A link already down ends the tick there too, but is no failure of its own.
bool pollThreads(const SendFn& send, int threads, std::vector<std::optional<ThreadRow>>& rows,
                 bool countersFirst = false);

enum class ThreadAction { Run, Stop, Pause, Continue };
struct ThreadActionResult {
    bool failed = false;  // a reply was lost (or, outside a stop batch, a command not sent)
    std::string refusal;  // the first "?..." reply, if any (not for a stop batch)
    // A stop batch: what it tells (each stop that failed, refusals
    // included); empty when every stop was confirmed.
    std::string stopFailures;
};
// The commands of an action on thread n: "SR" n "=1" / "=0" / "=2" / "=3";
// Stop adds "ABORT", or with `abortAxes` (one axis letter a thread, "XYZU")
// "ABORT" and the thread's letter, which follows Pause too.
std::vector<std::string> threadActionCommands(int thread, ThreadAction action, const std::string& abortAxes = {});
// Whether the action's commands are a stop batch: Stop's always, Pause's
// where they end in the abort of the thread's axis.
bool threadActionStops(ThreadAction action, const std::string& abortAxes = {});
// Run, Cont and a Pause without an abort end at the first failed exchange.
// A stop batch goes out whole: every command whatever became of the one
// before.
ThreadActionResult threadAction(const SendFn& send, int thread, ThreadAction action,
                                const std::string& abortAxes = {}, const StopBatchFn& stopBatch = {});

}  // namespace kinovar
