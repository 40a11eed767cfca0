/*
 * Builds the text commands of a four-axis motion screen and sends them in a guarded order. The
 * free functions only build or judge strings; the MotionPanel methods then test usable(), check
 * the typed texts, send the speeds and last the command itself, giving up at the first step that
 * fails. The shared rules_ decide whether texts must be whole numbers, whether "DEC=" goes out,
 * and whether a failed exchange takes the link down. As a message can outlast the screen, usable()
 * or alive() is asked again between steps.
 */
#include "common/engines/motionpanel.h"

#include "common/util/bits.h"

namespace kinovar {

// Writes "0" back into the caller's empty boxes, so the screen can show what was sent. "DEC=" must
// stay last: SendSpeedParams drops it with pop_back().
std::vector<std::string> speedCommands(SpeedBoxes& boxes)
{
    for (std::string* box : {&boxes.high, &boxes.low, &boxes.accel, &boxes.decel})
        if (box->empty())
            *box = "0";
    return {"HS=" + boxes.high, "LS=" + boxes.low, "ACC=" + boxes.accel, "DEC=" + boxes.decel};
}

const std::vector<AxisButton>& axisButtons()
{
    // Rows are filled by position, so a changed field order in AxisButton could shift the flags
    // without an error. The homing rows share the prefix "H" and are told apart by the suffix,
    // "+0" to "+4" and "-0" to "-4".
    static const std::vector<AxisButton> buttons = {
        {"ABORT", "ISTOP", false, "ABORT", "", false, false},
        {"STOP", "RSTOP", false, "STOP", "", false, false},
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

// The target is ignored unless the button asks for it, which lets axisButton pass one for any
// button. Prefix "P", suffix "=" and target "500" give "P", the axis letter, then "=500".
std::string axisCommand(const AxisButton& button, int axis, const std::string& target)
{
    std::string cmd = button.prefix + AxisLetter(axis) + button.suffix;
    if (button.withTarget)
        cmd += target;
    return cmd;
}

// Joins the ticked axes in axis order without a separator: axes 0 and 2 at "100" and "-5" give
// letter, "100", letter, "-5" in one command. The text is empty when nothing is ticked, and
// absMove then sends no move.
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

std::string onTheFlyModeCommand(int axis, const std::string& mode)
{
    return "SSPDM" + AxisLetter(axis) + "=" + mode;
}

bool isWholeNumberText(const std::string& text)
{
    // An empty text has no leading minus, so the subtraction cannot go below zero. A lone "-"
    // leaves 0 digits and is refused below, as is "+5" for its sign.
    const size_t digits = text.size() - (text.starts_with('-') ? 1 : 0);
    if (digits < 1 || digits > 10)
        return false;
    for (size_t i = text.size() - digits; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

void MotionPanel::failure()
{
    if (!rules_.failureTakesLinkDown)
        return;  // the link has told the operator
    // The link goes down before the message, so events handled while the box is open already find
    // it down.
    io_.linkDown();
    io_.show("Communication Error!");
}

// A negative send result is Failed; a reply that is not exactly "OK" is Refused. Clearing
// replyTested only keeps the refusal off the screen, the caller still gets Refused.
MotionPanel::Outcome MotionPanel::exchange(const std::string& command, bool replyTested)
{
    std::string reply;
    if (io_.send(command, reply) < 0) {
        failure();
        return Outcome::Failed;
    }
    if (reply != "OK") {
        if (replyTested)
            io_.show(reply);
        return Outcome::Refused;
    }
    return Outcome::Ok;
}

// Stops at the first bad text, so the operator sees one message at most. With the rule off, even
// empty texts pass.
bool MotionPanel::wholeNumbers(const std::vector<std::pair<std::string, std::string>>& named)
{
    if (!rules_.checkWholeNumbers)
        return true;
    for (const auto& [name, value] : named) {
        if (!isWholeNumberText(value)) {
            io_.show(name + " must be a whole number.");
            return false;
        }
    }
    return true;
}

bool MotionPanel::targetsValid(const AxisTicks& ticked, const AxisTexts& targets)
{
    std::vector<std::pair<std::string, std::string>> named;
    for (int axis = 0; axis < 4; ++axis)
        if (ticked[axis])
            named.emplace_back("Target " + AxisLetter(axis), targets[axis]);
    return wholeNumbers(named);
}

bool MotionPanel::speedsValid(const SpeedBoxes& boxes)
{
    std::vector<std::pair<std::string, std::string>> named = {
        {"High Speed", boxes.high}, {"Low Speed", boxes.low}, {"Accel", boxes.accel}};
    // Decel is judged only when it will be sent.
    if (rules_.sendDecel)
        named.emplace_back("Decel", boxes.decel);
    return wholeNumbers(named);
}

bool MotionPanel::SendSpeedParams(SpeedBoxes& boxes)
{
    if (!usable())
        return false;
    std::vector<std::string> commands;
    // With the check on, an empty box is refused and the boxes stay as typed; with it off,
    // speedCommands turns empty boxes into "0".
    if (rules_.checkWholeNumbers) {
        if (!speedsValid(boxes))
            return false;
        commands = {"HS=" + boxes.high, "LS=" + boxes.low, "ACC=" + boxes.accel, "DEC=" + boxes.decel};
    } else {
        commands = speedCommands(boxes);
    }
    if (!rules_.sendDecel)
        commands.pop_back();
    for (const auto& cmd : commands) {
        std::string reply;
        // Only a failed exchange stops the series; a reply other than "OK" is not examined.
        if (io_.send(cmd, reply) < 0) {
            failure();
            return false;
        }
    }
    return true;
}

void MotionPanel::axisButton(const AxisButton& button, const AxisTicks& ticked,
                             const AxisTexts& targets, SpeedBoxes& speeds)
{
    if (!usable())
        return;
    if (button.immediate) {
        // The stops go out first; what they were answered is shown after.
        std::vector<std::string> refusals;
        for (int axis = 0; axis < 4 && usable(); ++axis) {
            if (!ticked[axis])
                continue;
            std::string reply;
            if (io_.send(axisCommand(button, axis, targets[axis]), reply) < 0) {
                failure();
                return;
            }
            if (reply != "OK" && button.replyTested)
                refusals.push_back(reply);
        }
        for (const auto& reply : refusals)
            if (io_.alive())
                io_.show(reply);
        // Here the speeds follow the commands instead of leading them, so a bad speed text cannot
        // hold the commands back.
        if (button.speedsFirst)
            SendSpeedParams(speeds);
        return;
    }
    // Targets are judged before the speeds go out, so a bad target sends nothing at all.
    if (button.withTarget && !targetsValid(ticked, targets))
        return;
    if (button.speedsFirst && !SendSpeedParams(speeds))
        return;
    for (int axis = 0; axis < 4; ++axis) {
        if (!ticked[axis])
            continue;
        // A message box of an earlier axis may have outlived the screen.
        if (!usable())
            return;
        const Outcome out = exchange(axisCommand(button, axis, targets[axis]), button.replyTested);
        // goOn lets the remaining axes follow a refusal, but a failed exchange ends the loop
        // regardless.
        if (out == Outcome::Failed || (out == Outcome::Refused && !button.goOn))
            return;
    }
}

void MotionPanel::absMove(const AxisTicks& ticked, const AxisTexts& targets, SpeedBoxes& speeds)
{
    if (!usable() || !targetsValid(ticked, targets) || !SendSpeedParams(speeds))
        return;
    const std::string cmd = absMoveCommand(ticked, targets);
    if (!cmd.empty())
        exchange(cmd);
}

void MotionPanel::datum(const AxisTicks& ticked, const std::string& moveModeShown,
                        SpeedBoxes& speeds)
{
    if (!usable() || !SendSpeedParams(speeds))
        return;
    const std::string cmd = datumCommand(ticked);
    if (cmd.empty())
        return;
    // The datum command is sent between "ABS" and "INC" when the screen shows INC. With axis 0
    // ticked the order is speeds, "ABS", axis letter with "0", "INC".
    const bool switchBack = moveModeShown == "INC";
    if (switchBack)
        unchecked("ABS");
    // A refused command goes on, so that "INC" is still restored.
    if (exchange(cmd) == Outcome::Failed)
        return;
    if (switchBack && usable())
        unchecked("INC");
}

void MotionPanel::single(const std::string& command)
{
    if (usable())
        exchange(command);
}

void MotionPanel::setSpeed(int axis, const std::string& acc, const std::string& speed)
{
    if (!usable())
        return;
    if (!wholeNumbers({{"Acc " + AxisLetter(axis), acc}, {"Speed " + AxisLetter(axis), speed}}))
        return;
    // The acceleration goes first and its reply is dropped; the speed command follows whatever the
    // answer was, provided the panel is still usable.
    unchecked("ACC=" + acc);
    if (usable())
        exchange(onTheFlySpeedCommand(axis, speed), rules_.setSpeedShowsRefusal);
}

void MotionPanel::onTheFlyPosition(int axis, const std::string& position)
{
    if (usable() && wholeNumbers({{"Position " + AxisLetter(axis), position}}))
        exchange(onTheFlyPositionCommand(axis, position));
}

void MotionPanel::onTheFlyMode(int axis, const std::string& mode)
{
    if (usable() && wholeNumbers({{"SSPDM " + AxisLetter(axis), mode}}))
        exchange(onTheFlyModeCommand(axis, mode));
}

// Drops both result and reply: a failure here shows no message and does not call failure().
void MotionPanel::unchecked(const std::string& command)
{
    if (!usable())
        return;
    std::string reply;
    io_.send(command, reply);
}

}  // namespace kinovar
