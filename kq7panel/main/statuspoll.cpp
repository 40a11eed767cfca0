/*
 * Runs one pass of the status poll: it sends the fast commands in order, decodes each reply into a
 * fresh snapshot, then does one step of the slow rotation. The command string is the key
 * throughout, since decodeReply picks the target field from the same text that fastCommands or
 * slowCommands produced; a new command needs an entry on both sides. The step number is the only
 * state kept between passes, and it moves on only when a slow step finishes.
 */
#include "kq7panel/main/statuspoll.h"

#include "common/util/bits.h"

namespace kinovar {

namespace {

const char* const kModelSA = "KVR-KQ7-SA";

int axisOf(char letter)
{
    // Callers must test for -1 before using the result as an array index.
    switch (letter) {
    case 'X': return 0;
    case 'Y': return 1;
    case 'Z': return 2;
    case 'U': return 3;
    default: return -1;
    }
}

bool startsWith(const std::string& s, const char* prefix)
{
    return s.rfind(prefix, 0) == 0;
}

void paintList(const std::string& reply, std::array<StatusSnapshot::Text, 4>& boxes)
{
    const auto values = splitValues(reply);
    // A short list leaves the remaining axes unset, so "10:20" fills X and Y only; values past the
    // fourth are dropped.
    for (size_t i = 0; i < boxes.size() && i < values.size(); ++i)
        boxes[i] = values[i];
}

void paintMst(const std::string& reply, StatusSnapshot& snap)
{
    const auto values = splitValues(reply);
    // Counts from 1, as the positions in the reply do. The view points into the local list, so it
    // must not be kept after this function.
    auto value = [&](size_t n) -> std::string_view {
        return n <= values.size() ? std::string_view(values[n - 1]) : std::string_view();
    };
    // An unreadable word leaves just its own axis unset; the other axes are still decoded.
    for (size_t axis = 0; axis < 4 && axis < values.size(); ++axis)
        if (const auto word = replyInteger(values[axis]))
            snap.motor[axis] = decodeMotorStatus(*word);
    if (values.size() >= 5) snap.bufferMode = bufferModeText(value(5));
    if (values.size() >= 6) snap.bufferStart = bufferCountText(value(6));
    if (values.size() >= 7) snap.bufferEnd = bufferCountText(value(7));
    if (values.size() >= 8) snap.bufferAvailable = bufferCountText(value(8));
    if (values.size() >= 9) snap.moveMode = moveModeText(value(9));
}

template <size_t N>
void paintLamps(const std::optional<std::array<bool, N>>& lamps, size_t count,
                std::array<StatusSnapshot::Lamp, N>& dest)
{
    // An unreadable mask changes no lamp. With count below N the lamps from count onward stay
    // unset and are not painted.
    if (!lamps)
        return;
    for (size_t i = 0; i < count && i < N; ++i)
        dest[i] = (*lamps)[i];
}

}  // namespace

bool readsHoldtrue(const PollContext& ctx)
{
    return !(ctx.model == kModelSA && ctx.firmware < 136);
}

std::vector<std::string> fastCommands(const PollContext& ctx)
{
    std::vector<std::string> cmds;
    // With these reads the series has 16 commands, without them 8.
    if (readsHoldtrue(ctx)) {
        for (int axis = 0; axis < 4; ++axis) {
            cmds.push_back("SLS" + AxisLetter(axis));
            cmds.push_back("DX" + AxisLetter(axis));
        }
    }
    for (int axis = 0; axis < 4; ++axis)
        cmds.push_back("SYN" + AxisLetter(axis) + "S");
    for (const char* c : {"PP", "PE", "PS", "MST"})
        cmds.emplace_back(c);
    return cmds;
}

std::vector<std::string> slowCommands(int step, const PollContext& ctx)
{
    switch (step) {
    case 1: return {"TR"};
    case 2: return {"SPC", "SASTAT"};
    case 4:
        if (ctx.model == kModelSA)
            return {"AI1", "AI2", "AI3", "AI4", "AI5", "AI6", "AI7", "AI8"};
        return {"AI1"};
    case 5: return {"EO", "DI", "DO"};
    // Step 3 lands here and sends nothing, yet it still takes a pass, so a full rotation lasts
    // five passes.
    default: return {};
    }
}

void decodeReply(const std::string& command, const std::string& reply, const PollContext& ctx,
                 StatusSnapshot& snap)
{
    // The length tests keep the letter index inside the string and tell the per-axis commands from
    // others with the same start.
    if (startsWith(command, "SLS") && command.size() == 4) {
        const int axis = axisOf(command[3]);
        if (axis >= 0) snap.holdtrue[axis] = holdtrueText(reply);
    } else if (startsWith(command, "DX") && command.size() == 3) {
        const int axis = axisOf(command[2]);
        if (axis >= 0) snap.delta[axis] = reply;
    } else if (startsWith(command, "SYN") && command.size() == 5) {
        const int axis = axisOf(command[3]);
        // ProcessSync turns a "?" reply into the empty text, which would blank the box; skipping
        // it keeps the last state shown.
        if (axis >= 0 && !startsWith(reply, "?")) snap.sync[axis] = ProcessSync(reply);
    } else if (command == "PP") {
        paintList(reply, snap.position);
    } else if (command == "PE") {
        paintList(reply, snap.encoder);
    } else if (command == "PS") {
        paintList(reply, snap.speed);
    } else if (command == "MST") {
        paintMst(reply, snap);
    } else if (command == "TR") {
        snap.tr = reply;
    } else if (command == "SPC") {
        snap.programIndex = reply;
    } else if (command == "SASTAT") {
        if (auto text = programStatusText(reply)) snap.programStatus = std::move(text);
    } else if (startsWith(command, "AI") && command.size() == 3 && command[2] >= '1' && command[2] <= '8') {
        // The digit test keeps the index within 0 to 7: "AI8" goes to entry 7.
        snap.analog[command[2] - '1'] = reply;
    } else if (command == "EO") {
        paintLamps(maskLamps<4>(reply), 4, snap.enableOutput);
    } else if (command == "DI") {
        paintLamps(maskLamps<8>(reply), 8, snap.digitalInput);
    } else if (command == "DO") {
        // The board models leave DO5 to DO8 alone.
        paintLamps(maskLamps<8>(reply), ctx.model == kModelSA ? 8 : 4, snap.digitalOutput);
    }
}

PassResult StatusPoller::runPass(const SendFn& send, const PollContext& ctx)
{
    PassResult result;
    std::string reply;
    for (const auto& cmd : fastCommands(ctx)) {
        // Clearing keeps the previous command's answer from being decoded under this command's
        // name.
        reply.clear();
        ++result.exchanges;
        // A failure here returns before the slow step, so the rotation does not move. What was
        // decoded so far stays in the snapshot, and exchanges includes the failed one.
        if (send(cmd, reply) < 0) {
            result.failed = true;
            result.failedCommand = cmd;
            return result;
        }
        decodeReply(cmd, reply, ctx, result.snapshot);
    }
    // The returned flag is not needed, because a failure is already recorded in result.
    PollSlowStatus(send, ctx, result);
    return result;
}

bool StatusPoller::PollSlowStatus(const SendFn& send, const PollContext& ctx, PassResult& result)
{
    // The list is built once from the current step, before step_ can change.
    const auto cmds = slowCommands(step_, ctx);
    // The single analog read of the board models and the three I/O reads of
    // step 5 are not checked (a failed one paints like an unreadable reply);
    // a failed exchange anywhere else ends the step where it is, so it runs
    // again.
    const bool checked = step_ != 5 && !(step_ == 4 && ctx.model != kModelSA);
    std::string reply;
    for (const auto& cmd : cmds) {
        reply.clear();
        ++result.exchanges;
        const int status = send(cmd, reply);
        if (status < 0 && checked) {
            result.failed = true;
            result.failedCommand = cmd;
            return false;
        }
        // An unchecked failure also arrives here. If send left the reply empty, AI1 stores an
        // empty text, while EO, DI and DO leave their lamps unset.
        decodeReply(cmd, reply, ctx, result.snapshot);
    }
    // Reached only when the step was not cut short: if AI3 fails in step 4, the next slow step
    // starts again at AI1. After 5 the rotation returns to 1.
    step_ = step_ >= 5 ? 1 : step_ + 1;
    return true;
}

}  // namespace kinovar
