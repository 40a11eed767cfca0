/*
 * Turns button clicks of a motion screen into controller commands and carries them over a
 * synchronous link, one exchange at a time. The free functions build command texts from boxes and
 * ticked axes; the panel's methods check the input, send the speeds where needed, then the command
 * itself, and decide from each outcome whether the click goes on. A rules object sets how strict
 * the checks are and what a lost reply does. Stops take a path of their own, which collects
 * everything that went wrong and tells it after the last command.
 */
#include "common/engines/motion/motionpanel.h"

#include "common/engines/session/notsent.h"
#include "common/util/bits.h"

namespace kinovar {

// Writes "0" back into the caller's empty boxes, so the screen's values change along with the
// commands. DEC has to stay last, because speeds() removes the last entry when deceleration is not
// sent.
std::vector<std::string> speedCommands(SpeedBoxes& boxes)
{
    for (std::string* box : {&boxes.high, &boxes.low, &boxes.accel, &boxes.decel})
        if (box->empty())
            *box = "0";
    return {"HS=" + boxes.high, "LS=" + boxes.low, "ACC=" + boxes.accel, "DEC=" + boxes.decel};
}

// Built on the first call and kept for the life of the program, so a reference to an entry stays
// valid. An entry's texts surround the axis letter: "H" and "+0" give H, the letter, then +0.
const std::vector<AxisButton>& axisButtons()
{
    static const std::vector<AxisButton> buttons = {
        {"ABORT", "ISTOP", false, "ABORT", "", false, false, true, false, true},
        {"STOP", "RSTOP", false, "STOP", "", false, false, true, false, true},
        {"JOGPLUS", "JOG+", true, "J", "+", false, false},
        {"JOGMINUS", "JOG-", true, "J", "-", false, false},
        {"HOMEP", "H+", true, "H", "+0", false, false},
        {"HOMEN", "H-", true, "H", "-0", false, false},
        {"LHOMEP", "L+", true, "H", "+1", false, false},
        {"LHOMEN", "L-", true, "H", "-1", false, false},
        {"ZHOMEPLUS", "ZH+", true, "H", "+2", false, false},
        {"ZHOMEMINUS", "ZH-", true, "H", "-2", false, false},
        {"Command1", "Z+", true, "H", "+3", false, false},
        {"Command2", "Z-", true, "H", "-3", false, false},
        {"Command16", "HL+", true, "H", "+4", false, false},
        {"Command17", "HL-", true, "H", "-4", false, false},
        {"ClearError", "CLR ", false, "CLR", "", false, true},
        {"Command10", "RP", false, "P", "=0", false, true},
        {"Command11", "RE", false, "E", "=0", false, true},
        {"Command14", "SP", false, "P", "=", true, true},
        {"Command15", "SE", false, "E", "=", true, true},
    };
    return buttons;
}

// The target is added just for buttons that ask for one: "P" and "=" with target 500 give P, the
// letter, then =500. For other buttons the target passed in is ignored.
std::string axisCommand(const AxisButton& button, int axis, const std::string& target)
{
    std::string cmd = button.prefix + AxisLetter(axis) + button.suffix;
    if (button.withTarget)
        cmd += target;
    return cmd;
}

// All ticked axes share one command, in axis order, each letter followed directly by its target.
// With no axis ticked the result is empty, which absMove() takes as nothing to send.
std::string absMoveCommand(const AxisTicks& ticked, const AxisTexts& targets)
{
    std::string cmd;
    for (int axis = 0; axis < 4; ++axis)
        if (ticked[axis])
            cmd += AxisLetter(axis) + targets[axis];
    return cmd;
}

std::string datumCommand(const AxisTicks& ticked)
{
    std::string cmd;
    for (int axis = 0; axis < 4; ++axis)
        if (ticked[axis])
            cmd += AxisLetter(axis) + "0";
    return cmd;
}

std::string onTheFlyPositionCommand(int axis, const std::string& position)
{
    return "T" + AxisLetter(axis) + position;
}

std::string onTheFlySpeedCommand(int axis, const std::string& speed)
{
    return "SSPD" + AxisLetter(axis) + "=" + speed;
}

// Differs from the speed command by the M before the axis letter.
std::string onTheFlyModeCommand(int axis, const std::string& mode)
{
    return "SSPDM" + AxisLetter(axis) + "=" + mode;
}

// Accepts an optional minus and 1 to 10 digits. An empty text, a lone "-", "+5" and "1.5" all
// fail. The limit is on length, not on value, so 9999999999 passes.
bool isWholeNumberText(const std::string& text)
{
    const size_t digits = text.size() - (text.starts_with('-') ? 1 : 0);
    if (digits < 1 || digits > 10)
        return false;
    // Starts after the sign: "-12" has size 3 and two digits, so the check begins at index 1.
    for (size_t i = text.size() - digits; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

// The link is taken down before the box opens, so it is already down while the operator reads the
// message.
void MotionPanel::failure()
{
    if (!rules_.failureTakesLinkDown)
        return;  // the link has told the operator
    io_.linkDown();
    io_.show("Communication Error!");
}

// Sorts one exchange into the outcome its callers branch on. Any reply other than exactly "OK"
// counts as refused; replyTested decides just whether it is shown, so a caller can still stop on a
// refusal nobody saw. The caption names the box to correct when the link will not send the
// command.
MotionPanel::Outcome MotionPanel::exchange(const std::string& command, bool replyTested, const std::string& caption)
{
    std::string reply;
    switch (outcomeOf(io_.send(command, reply))) {
    case SendOutcome::NotSent:
        // Nothing went out: the link and the poll go on.
        io_.show(notSentText(caption, command));
        return Outcome::NotSent;
    case SendOutcome::NoReply:
        failure();
        return Outcome::Failed;
    case SendOutcome::LinkDown:
        // Nothing went out, and the failure that took the link down has
        // been told: the click ends without a word more.
        return Outcome::Failed;
    case SendOutcome::Replied:
        break;
    }
    if (reply != "OK") {
        if (replyTested)
            io_.show(reply);
        return Outcome::Refused;
    }
    return Outcome::Ok;
}

// Gives the message for the first bad field, or an empty text when all pass or the rule is off. It
// shows nothing, which lets stopButton() keep the message until its stops are out.
std::string MotionPanel::notWholeNumber(const std::vector<std::pair<std::string, std::string>>& named) const
{
    if (rules_.checkWholeNumbers)
        for (const auto& [name, value] : named)
            if (!isWholeNumberText(value))
                return name + " must be a whole number.";
    return {};
}

bool MotionPanel::wholeNumbers(const std::vector<std::pair<std::string, std::string>>& named)
{
    const std::string bad = notWholeNumber(named);
    if (bad.empty())
        return true;
    io_.show(bad);
    return false;
}

// Boxes of axes that are not ticked are left out, so stray text there does not block the click.
bool MotionPanel::targetsValid(const AxisTicks& ticked, const AxisTexts& targets)
{
    std::vector<std::pair<std::string, std::string>> named;
    for (int axis = 0; axis < 4; ++axis)
        if (ticked[axis])
            named.emplace_back("Target " + AxisLetter(axis), targets[axis]);
    return wholeNumbers(named);
}

std::vector<std::pair<std::string, std::string>> MotionPanel::speedFields(const SpeedBoxes& boxes) const
{
    std::vector<std::pair<std::string, std::string>> named = {
        {"High Speed", boxes.high}, {"Low Speed", boxes.low}, {"Accel", boxes.accel}};
    if (rules_.sendDecel)
        named.emplace_back("Decel", boxes.decel);
    return named;
}

// Invalid or unsendable speeds end the click under every rule; a lost reply ends it just where
// failureEnds() says so.
bool MotionPanel::speedsGoOn(SpeedBoxes& boxes)
{
    const Speeds sent = speeds(boxes);
    return sent == Speeds::Sent || (sent == Speeds::Failed && !failureEnds());
}

// Sends the speed commands in turn and reports the worst that happened. Under the whole-number
// rule an empty box makes the speeds invalid; without it, speedCommands() fills the box with "0".
// With quiet set, a command the link will not send is written to notSent instead of being shown.
MotionPanel::Speeds MotionPanel::speeds(SpeedBoxes& boxes, bool quiet, std::string* notSent)
{
    std::vector<std::string> commands;
    if (rules_.checkWholeNumbers) {
        // This check can open a box even when quiet is set; stopButton() runs the same check
        // beforehand, so bad speeds do not get this far on its path.
        if (!wholeNumbers(speedFields(boxes)))
            return Speeds::Invalid;
        commands = {"HS=" + boxes.high, "LS=" + boxes.low, "ACC=" + boxes.accel, "DEC=" + boxes.decel};
    } else {
        commands = speedCommands(boxes);
    }
    if (!rules_.sendDecel)
        commands.pop_back();
    // In the order of the commands, since both are read with the same index.
    static const char* const kCaptions[] = {"High Speed", "Low Speed", "Accel", "Decel"};
    Speeds result = Speeds::Sent;
    for (size_t i = 0; i < commands.size(); ++i) {
        // Asked before each command, because the exchange before it may have changed the answer.
        if (!usable())
            return Speeds::Failed;
        std::string reply;
        const int status = io_.send(commands[i], reply);
        if (outcomeOf(status) == SendOutcome::Replied)
            continue;  // the replies are not examined
        if (outcomeOf(status) == SendOutcome::NotSent) {
            const std::string text = notSentText(kCaptions[i], commands[i]);
            if (!quiet)
                io_.show(text);
            else if (notSent)
                *notSent = text;
            // Commands before this one have already gone out: if LS cannot be sent, HS has been
            // and ACC and DEC are not tried.
            return Speeds::NotSent;
        }
        // Stays failed even if later commands are answered, so the caller learns that one reply
        // was missing.
        result = Speeds::Failed;
        if (outcomeOf(status) == SendOutcome::LinkDown)
            return result;  // nothing more can go out; the link has told why
        if (failureEnds()) {
            // failure() can open a message box, which must not happen while stops are still to be
            // sent.
            if (!quiet)
                failure();
            return result;
        }
    }
    return result;
}

// True means that each command got a reply, not that the controller accepted the values, since
// speeds() does not examine replies.
bool MotionPanel::SendSpeedParams(SpeedBoxes& boxes)
{
    return usable() && speeds(boxes) == Speeds::Sent;
}

// Every ticked axis gets its stop, and the speeds their turn, before
// anything is told: a message box would hold the next stop back. The stops
// are one stop batch: a missing reply, a refusal ("?"), a stop the link
// cannot carry or one met by a link already down fails it, and everything
// that went wrong is told in one message after the last command. Each
// failed stop is named there whatever the link tells of its own: a link
// that tells an outage once may already have told it, and the operator
// must still learn that this stop did not reach the controller.
void MotionPanel::stopButton(const AxisButton& button, const AxisTicks& ticked, const AxisTexts& targets,
                             SpeedBoxes& boxes)
{
    // Without a holdLink callback this does nothing and gives an empty notice.
    const auto hold = [this](bool on) -> std::string { return io_.holdLink ? io_.holdLink(on) : std::string(); };
    hold(true);
    std::vector<std::string> told;
    const auto sendSpeeds = [&] {
        if (!button.speedsFirst)
            return;
        // Bad speeds are noted and skipped; the stops go out regardless.
        if (const std::string bad = notWholeNumber(speedFields(boxes)); !bad.empty()) {
            told.push_back(bad);
            return;
        }
        std::string notSent;
        if (speeds(boxes, true, &notSent) == Speeds::NotSent)
            told.push_back(notSent);
    };
    // An immediate button sends its stops first and its speeds after them; any other sends the
    // speeds first. Either way this comes before the message is put together.
    if (!button.immediate)
        sendSpeeds();
    std::vector<std::string> stops;
    for (int axis = 0; axis < 4; ++axis)
        if (ticked[axis])
            stops.push_back(axisCommand(button, axis, targets[axis]));
    std::vector<std::string> answers;  // a reply other than "OK" that is no refusal
    // Passes the status and reply on unchanged for runStopBatch() to judge, and on the way
    // collects odd answers that the batch would not count as failures.
    const SendFn send = [&](const std::string& command, std::string& reply) {
        const int status = io_.send(command, reply);
        if (status >= 0 && reply != "OK" && !isRefusal(reply) && button.replyTested)
            answers.push_back(reply);
        return status;
    };
    StopBatchResult result = runStopBatch(stops, send);
    if (button.immediate)
        sendSpeeds();
    // Released after the last command of either order, and set before text() is called, so that
    // the link's own notice can be part of the message.
    result.linkNotice = hold(false);
    std::string text = result.text();
    for (const auto& line : answers)
        text += (text.empty() ? "" : "\r\n") + line;
    for (const auto& line : told)
        text += (text.empty() ? "" : "\r\n") + line;
    // Nothing is told when every stop was answered "OK" and the speeds raised no message.
    if (text.empty())
        return;
    // The screen may have closed during the exchanges, so the panel's own box needs the screen
    // alive; tellStops gets the text either way.
    if (io_.tellStops)
        io_.tellStops(text);
    else if (io_.alive())
        io_.show(text);
}

void MotionPanel::axisButton(const AxisButton& button, const AxisTicks& ticked,
                             const AxisTexts& targets, SpeedBoxes& speeds)
{
    // A stop is tried even over a link that is down: each stop is then
    // told as not sent, so the operator knows to use the machine's own stop.
    if (button.stop) {
        if (io_.alive())
            stopButton(button, ticked, targets, speeds);
        return;
    }
    if (!usable())
        return;
    // All ticked targets are checked before anything is sent, so a bad one on the last axis does
    // not leave the first already commanded.
    if (button.withTarget && !targetsValid(ticked, targets))
        return;
    if (button.speedsFirst && !speedsGoOn(speeds))
        return;
    for (int axis = 0; axis < 4; ++axis) {
        if (!ticked[axis])
            continue;
        // A message box of an earlier axis may have outlived the screen.
        if (!usable())
            return;
        const Outcome out = exchange(axisCommand(button, axis, targets[axis]), button.replyTested,
                                     button.withTarget ? "Target " + AxisLetter(axis) : std::string());
        // A command the link will not send ends the click for the remaining axes. A refusal does
        // so unless the button goes on: if the first of three ticked axes is refused, the other
        // two get nothing.
        if (out == Outcome::NotSent || (out == Outcome::Failed && failureEnds()) ||
            (out == Outcome::Refused && !button.goOn))
            return;
    }
}

void MotionPanel::absMove(const AxisTicks& ticked, const AxisTexts& targets, SpeedBoxes& speeds)
{
    // The order matters: the targets are checked before the speeds go out, so a bad target leaves
    // the controller's speeds as they were.
    if (!usable() || !targetsValid(ticked, targets) || !speedsGoOn(speeds))
        return;
    const std::string cmd = absMoveCommand(ticked, targets);
    // With no axis ticked the speeds have still been sent by this point; just the move is left
    // out.
    if (cmd.empty())
        return;
    // Too long for the link: the longest target is the one to shorten.
    int longest = -1;
    // The first of equals wins: target lengths 3, 5 and 5 on the first three axes pick the second.
    // A command that is not empty means at least one ticked axis, so an index is found.
    for (int axis = 0; axis < 4; ++axis)
        if (ticked[axis] && (longest < 0 || targets[axis].size() > targets[longest].size()))
            longest = axis;
    exchange(cmd, true, "Target " + AxisLetter(longest));
}

void MotionPanel::datum(const AxisTicks& ticked, const std::string& moveModeShown,
                        SpeedBoxes& speeds)
{
    if (!usable() || !speedsGoOn(speeds))
        return;
    const std::string cmd = datumCommand(ticked);
    if (cmd.empty())
        return;
    // The datum is sent in ABS mode when the screen shows INC, and INC is restored afterwards. Any
    // other text shown leaves the mode alone.
    const bool switchBack = moveModeShown == "INC";
    if (switchBack)
        unchecked("ABS");
    // A refused or unsent datum does not return here, so the mode is still switched back to INC.
    if (exchange(cmd) == Outcome::Failed && failureEnds())
        return;
    if (switchBack && usable())
        unchecked("INC");
}

void MotionPanel::single(const std::string& command, const std::string& caption)
{
    if (usable())
        exchange(command, true, caption);
}

void MotionPanel::setSpeed(int axis, const std::string& acc, const std::string& speed)
{
    if (!usable())
        return;
    // Both values are checked before either goes out, so a bad speed does not leave a new
    // acceleration behind.
    if (!wholeNumbers({{"Acc " + AxisLetter(axis), acc}, {"Speed " + AxisLetter(axis), speed}}))
        return;
    // "ACC=" is not examined, but one the link cannot carry ends the click.
    const std::string accCommand = "ACC=" + acc;
    std::string reply;
    // A lost reply or a refusal of the acceleration does not stop the speed command, as long as
    // the panel is still usable.
    if (io_.send(accCommand, reply) == kSendNotSent) {
        io_.show(notSentText("Acc " + AxisLetter(axis), accCommand));
        return;
    }
    if (usable())
        exchange(onTheFlySpeedCommand(axis, speed), rules_.setSpeedShowsRefusal, "Speed " + AxisLetter(axis));
}

void MotionPanel::onTheFlyPosition(int axis, const std::string& position)
{
    if (usable() && wholeNumbers({{"Position " + AxisLetter(axis), position}}))
        exchange(onTheFlyPositionCommand(axis, position), true, "Position " + AxisLetter(axis));
}

void MotionPanel::onTheFlyMode(int axis, const std::string& mode)
{
    if (usable() && wholeNumbers({{"SSPDM " + AxisLetter(axis), mode}}))
        exchange(onTheFlyModeCommand(axis, mode), true, "SSPDM " + AxisLetter(axis));
}

// For commands whose reply does not matter to the click: a refusal or a lost reply passes without
// a word from here, and just a command the link would not send is shown. The empty caption leaves
// the command itself to be named.
void MotionPanel::unchecked(const std::string& command)
{
    if (!usable())
        return;
    std::string reply;
    if (io_.send(command, reply) == kSendNotSent)
        io_.show(notSentText("", command));
}

}  // namespace kinovar
