/*
 * Runs a transfer one command at a time over the link, for writing a plan or for reading a program
 * back. Both loops give the window a turn, send a command, check the reply and move the progress
 * on. They end early on a cancel, a link error or a refusal, and success is set only at the very
 * end.
 */
#include "progtransfer/transferjob.h"

#include <chrono>

namespace kinovar::transfer {

namespace {

// Pending events run every so many lines, and at least this often, so the
// window repaints and Cancel is served on a slow link too.
constexpr auto kServeInterval = std::chrono::milliseconds(50);

class ServeClock {
public:
    explicit ServeClock(TransferProgress& p) : progress_(p) {}
    // False once cancelled.
    bool tick(int64_t n, int64_t every)
    {
        // Serves when n is a multiple of `every` or 50 ms have passed. n = 0 is a multiple, so a
        // Cancel made before the first command stops the work with nothing sent.
        const auto now = std::chrono::steady_clock::now();
        if (n % every != 0 && now - last_ < kServeInterval)
            return true;
        last_ = now;
        return progress_.serve();
    }

private:
    TransferProgress& progress_;
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

// Returns a fresh outcome, so the exchange count and any lines read so far are dropped.
Outcome cancelled()
{
    Outcome o;
    o.cancelled = true;
    return o;
}

}  // namespace

Outcome runWrites(TransferLink& link, const WritePlan& plan, TransferProgress& progress, bool isClear)
{
    Outcome o;
    ServeClock clock(progress);
    const int64_t total = plan.size();
    progress.setStage(isClear ? "Erasing flash memory..." : "Downloading new code...");
    progress.setTask(0, total);
    for (int64_t i = 0; i < total; ++i) {
        // Reached only when the plan has padding after the program. A clear has a programCount of
        // 0 and would match at once, hence the isClear test.
        if (!isClear && i == plan.programCount()) {
            progress.setOverall(800, 1000);
            progress.setStage("Clearing current page...");
        }
        if (!clock.tick(i, 100))
            return cancelled();
        const std::string command = plan.command(i);
        progress.setCommand(command);
        const Exchange x = link.exchange(command);
        ++o.exchanges;
        if (!x.ok) {
            o.error = x.error;
            return o;
        }
        // The exchange itself worked here; a leading "?" is the controller refusing the command,
        // and the remaining lines are not sent.
        if (!x.reply.empty() && x.reply[0] == '?') {
            o.error = "Command refused: " + command + " Reply: " + x.reply;
            return o;
        }
        progress.setTask(i + 1, total);
    }
    // Catches a Cancel made since the last tick, even though every command has gone out by now.
    if (!progress.serve())
        return cancelled();
    progress.setOverall(1000, 1000);
    o.success = true;
    return o;
}

Outcome runUpload(TransferLink& link, UploadSequence& sequence, TransferProgress& progress,
                  int programLines)
{
    Outcome o;
    ServeClock clock(progress);
    progress.setStage("Uploading the program...");
    progress.setOverall(0, programLines);
    const bool tcp = link.kind() == LinkKind::Ethernet;
    while (!sequence.done()) {
        const int64_t n = sequence.line();
        if (!clock.tick(n, 1000))
            return cancelled();
        const std::string command = sequence.command();
        progress.setCommand(command);
        const Exchange x = link.exchange(command);
        ++o.exchanges;
        if (!x.ok) {
            o.error = x.error;
            o.lines.clear();
            return o;
        }
        // Not every reply has to yield a line. On a failure the lines gathered so far are cleared,
        // so a partial program is not returned.
        if (auto line = sequence.accept(x.reply, x.nulEnded))
            o.lines.push_back(std::move(*line));
        if (sequence.failed()) {
            o.error = sequence.error();
            o.lines.clear();
            return o;
        }
        progress.setOverall(tcp ? sequence.linesRead() : n / 2, programLines);
    }
    if (!progress.serve())
        return cancelled();
    progress.setOverall(static_cast<int64_t>(programLines * 0.6), programLines);
    o.success = true;
    return o;
}

}  // namespace kinovar::transfer
