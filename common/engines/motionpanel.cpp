#include "common/engines/motionpanel.h"

#include "common/util/bits.h"

namespace kinovar {

std::vector<std::string> speedCommands(SpeedBoxes& boxes)
{
    for (std::string* box : {&boxes.high, &boxes.low, &boxes.accel, &boxes.decel})
        if (box->empty())
            *box = "0";
    return {"HS=" + boxes.high, "LS=" + boxes.low, "ACC=" + boxes.accel, "DEC=" + boxes.decel};
}

const std::vector<AxisButton>& axisButtons()
{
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

std::string axisCommand(const AxisButton& button, int axis, const std::string& target)
{
    std::string cmd = button.prefix + AxisLetter(axis) + button.suffix;
    if (button.withTarget)
        cmd += target;
    return cmd;
}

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

MotionPanel::Outcome MotionPanel::exchange(const std::string& command)
{
    std::string reply;
    if (io_.send(command, reply) < 0) {
        io_.linkDown();
        io_.show("Communication Error!");
        return Outcome::Failed;
    }
    if (reply != "OK") {
        io_.show(reply);
        return Outcome::Refused;
    }
    return Outcome::Ok;
}

bool MotionPanel::SendSpeedParams(SpeedBoxes& boxes)
{
    if (!usable())
        return false;
    for (const auto& cmd : speedCommands(boxes)) {
        std::string reply;
        if (io_.send(cmd, reply) < 0) {
            io_.linkDown();
            io_.show("Communication Error!");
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
    if (button.speedsFirst && !SendSpeedParams(speeds))
        return;
    for (int axis = 0; axis < 4; ++axis) {
        if (!ticked[axis])
            continue;
        // A message box of an earlier axis may have outlived the screen.
        if (!usable())
            return;
        const Outcome out = exchange(axisCommand(button, axis, targets[axis]));
        if (out == Outcome::Failed || (out == Outcome::Refused && !button.goOn))
            return;
    }
}

void MotionPanel::absMove(const AxisTicks& ticked, const AxisTexts& targets, SpeedBoxes& speeds)
{
    if (!usable() || !SendSpeedParams(speeds))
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
    const bool switchBack = moveModeShown == "INC";
    if (switchBack)
        unchecked("ABS");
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
    unchecked("ACC=" + acc);
    if (usable())
        exchange(onTheFlySpeedCommand(axis, speed));
}

void MotionPanel::unchecked(const std::string& command)
{
    if (!usable())
        return;
    std::string reply;
    io_.send(command, reply);
}

}  // namespace kinovar
