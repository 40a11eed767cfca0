/*
 * Builds the command texts for the terminal, variable, latch and thread windows and turns the
 * device's replies into text and table rows. Device traffic goes through a send function handed in
 * by the caller, which fills a reply and returns a status, negative on failure. The latch and
 * thread polls empty the caller's rows first and fill each one as its replies come in, so an empty
 * row means "not read this time". Thread actions build their commands first, then go out either
 * one by one or, when they stop motion, through the stop batch.
 */
#include "common/engines/auxwindows/auxwindows.h"

#include <cctype>

#include "common/engines/session/devicesession.h"

namespace kinovar {

// The XThread launcher depends on its gate alone, even with the link down. Latches need both link
// and gate, and every other launcher needs just the link.
bool launcherAllowed(Launcher launcher, bool linkUp, const ControlGates& gates)
{
    switch (launcher) {
    case Launcher::XThread:
        return gates.xThread;
    case Launcher::Latches:
        return linkUp && gates.latches;
    default:
        return linkUp;
    }
}

void runWithPollingPaused(DeviceSession& session, const std::function<void()>& show)
{
    // Polling stays paused only while show runs, so show has to block for as long as the window
    // needs the link to itself.
    session.PausePolling();
    show();
    session.ResumePolling();
}

// ---------------------------------------------------------------- terminal

std::optional<std::string> TerminalLog::deviceNumber(const std::string& idText)
{
    // Blanks around the number are allowed, as a number box reads them.
    const auto b = idText.find_first_not_of(' ');
    if (b == std::string::npos)
        return std::nullopt;
    // Only spaces are trimmed, so a tab fails the digit test below. " 7 " becomes "7" and is
    // returned as "07".
    const std::string t = idText.substr(b, idText.find_last_not_of(' ') - b + 1);
    if (t.empty() || t.size() > 2)
        return std::nullopt;
    // The cast matters because isdigit is undefined for negative char values.
    for (char c : t)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    return t.size() == 1 ? "0" + t : t;
}

std::optional<TerminalLog::Entry> TerminalLog::commandEntry(const std::string& command,
                                                            const std::string& idText) const
{
    // The prompted style ignores idText and leaves the entry's number empty.
    if (style_ == Style::Prompted)
        return Entry{{}, ">" + command + "\r\n"};
    const auto number = deviceNumber(idText);
    if (!number)
        return std::nullopt;
    Entry e;
    e.number = *number;
    // With the addressed style, id "7" and command "PX" give ">@07PX". The remaining style logs
    // the bare command but still needs a valid id.
    e.commandLine = (style_ == Style::Addressed ? ">@" + *number + command : command) + "\r\n";
    return e;
}

std::string TerminalLog::replyEntry(const std::string& reply) const
{
    if (style_ == Style::Prompted)
        return reply + "\r\n";
    // Only the addressed style marks an empty reply. The remaining style writes a bare "<" line
    // for it.
    if (style_ == Style::Addressed && reply.empty())
        return "<NO REPLY!\r\n";
    return "<" + reply + "\r\n";
}

std::string TerminalLog::savedBytes(const std::string& log)
{
    // The result ends in a blank line: an unfinished last line is closed first, and an empty log
    // becomes two line ends.
    std::string out = log;
    if (out.empty() || out.back() != '\n')
        out += "\r\n";
    return out + "\r\n";
}

// ---------------------------------------------------------------- polls

VariablePoll::Step VariablePoll::step(const SendFn& send, bool advanceOnFailure)
{
    Step s;
    // Taken before next_ moves, so the index names the variable this reply belongs to.
    s.index = next_;
    if (send(query(next_), s.reply) < 0) {
        s.failed = true;
        // next_ stays put, so the next step asks for the same variable again.
        if (!advanceOnFailure)
            return s;
        s.reply.clear();
    }
    // Wraps to the first variable after the last: with a count of 3 the order is 0, 1, 2, 0. The
    // count must not be 0.
    next_ = (next_ + 1) % count_;
    return s;
}

std::string LatchStatusText(const std::string& reply)
{
    if (reply == "0")
        return "OFF";
    if (reply == "1")
        return "WAITING";
    if (reply == "2")
        return "ON";
    return {};
}

bool pollLatches(const SendFn& send, const std::string& axisLetters, std::vector<std::optional<LatchRow>>& rows)
{
    rows.assign(axisLetters.size(), std::nullopt);
    for (size_t i = 0; i < axisLetters.size(); ++i) {
        const std::string lt = std::string("LT") + axisLetters[i];
        LatchRow row;
        std::string reply;
        if (send(lt + "S", reply) < 0)
            return false;
        row.status = LatchStatusText(reply);
        reply.clear();
        if (send(lt + "P", reply) < 0)
            return false;
        row.position = reply;
        reply.clear();
        if (send(lt + "E", reply) < 0)
            return false;
        row.encoder = reply;
        // Stored only once all three replies are in, so a failure leaves this axis and the later
        // ones empty while earlier rows stay.
        rows[i] = row;
    }
    return true;
}

std::string latchEnableCommand(char axisLetter, bool on)
{
    return std::string("LT") + axisLetter + (on ? "=1" : "=0");
}

std::string threadStatusText(const std::string& reply)
{
    // The reply taken as a whole number; anything else keeps the box.
    if (reply == "0")
        return "Idle";
    if (reply == "1")
        return "Running";
    if (reply == "2")
        return "Paused";
    if (reply == "4")
        return "Errored";
    return {};
}

bool pollThreads(const SendFn& send, int threads, std::vector<std::optional<ThreadRow>>& rows, bool countersFirst)
{
    rows.assign(static_cast<size_t>(threads), std::nullopt);
    // A link already down ends the tick quietly: nothing went out, nothing
    // was read, and the loss of the link has been told.
    bool linkDown = false;
    const auto read = [&](const std::string& command, std::string& reply) {
        const int status = send(command, reply);
        // Holds the outcome of the latest send, so returning it after a failed read gives true for
        // a lost link and false for any other failure.
        linkDown = outcomeOf(status) == SendOutcome::LinkDown;
        return status >= 0;
    };
    if (countersFirst) {
        // Counters are collected aside, and a row is published only when its status follows. A
        // failure among the counters therefore leaves every row empty.
        std::vector<ThreadRow> got(static_cast<size_t>(threads));
        for (int n = 0; n < threads; ++n)
            if (!read("SPC" + std::to_string(n), got[static_cast<size_t>(n)].counter))
                return linkDown;
        for (int n = 0; n < threads; ++n) {
            std::string reply;
            if (!read("SASTAT" + std::to_string(n), reply))
                return linkDown;
            if (auto text = threadStatusText(reply); !text.empty())
                got[static_cast<size_t>(n)].status = text;
            rows[static_cast<size_t>(n)] = got[static_cast<size_t>(n)];
        }
        return true;
    }
    for (int n = 0; n < threads; ++n) {
        ThreadRow row;
        std::string reply;
        if (!read("SASTAT" + std::to_string(n), reply))
            return linkDown;
        if (auto text = threadStatusText(reply); !text.empty())
            row.status = text;
        reply.clear();
        if (!read("SPC" + std::to_string(n), reply))
            return linkDown;
        row.counter = reply;
        rows[static_cast<size_t>(n)] = row;
    }
    return true;
}

std::vector<std::string> threadActionCommands(int thread, ThreadAction action, const std::string& abortAxes)
{
    const char* value = action == ThreadAction::Run     ? "1"
                        : action == ThreadAction::Stop  ? "0"
                        : action == ThreadAction::Pause ? "2"
                                                        : "3";
    std::vector<std::string> commands{"SR" + std::to_string(thread) + "=" + value};
    if (!threadActionStops(action, abortAxes))
        return commands;
    std::string abort = "ABORT";
    // The axis letter wraps around the list: thread 3 with "XY" takes index 3 % 2 = 1, giving
    // "ABORTY". Without letters a bare "ABORT" goes out.
    if (!abortAxes.empty())
        abort += abortAxes.at(static_cast<size_t>(thread) % abortAxes.size());
    commands.push_back(std::move(abort));
    return commands;
}

bool threadActionStops(ThreadAction action, const std::string& abortAxes)
{
    // Both the command list and the sending route ask this, so an ABORT is present exactly when
    // the batch is used.
    return action == ThreadAction::Stop || (action == ThreadAction::Pause && !abortAxes.empty());
}

ThreadActionResult threadAction(const SendFn& send, int thread, ThreadAction action, const std::string& abortAxes,
                                const StopBatchFn& stopBatch)
{
    ThreadActionResult r;
    const std::vector<std::string> commands = threadActionCommands(thread, action, abortAxes);
    if (threadActionStops(action, abortAxes)) {
        // Passes each status through unchanged and only notes a missing reply, so a link that is
        // down does not set failed.
        const SendFn noting = [&](const std::string& command, std::string& reply) {
            const int status = send(command, reply);
            r.failed = r.failed || outcomeOf(status) == SendOutcome::NoReply;
            return status;
        };
        r.stopFailures = runStopBatchThrough(stopBatch, commands, noting).text();
        return r;
    }
    for (const std::string& command : commands) {
        std::string reply;
        const int status = send(command, reply);
        if (outcomeOf(status) == SendOutcome::LinkDown)
            return r;  // nothing went out, and the loss of the link has been told
        if (status < 0) {
            r.failed = true;
            return r;
        }
        // A refusal arrives with a successful status, so it is reported apart from failed.
        if (r.refusal.empty() && isRefusal(reply))
            r.refusal = reply;
    }
    return r;
}

}  // namespace kinovar
