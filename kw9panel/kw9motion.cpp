#include "kw9panel/kw9motion.h"

#include "common/engines/motion/outputtoggle.h"
#include "common/engines/motion/twoaxismotion.h"
#include "common/protocol/statusdecode.h"

namespace kinovar {

namespace {

const char* const kBadSpeeds =
    "High Speed, Low Speed and Acceleration must be whole numbers of 1 or more. Nothing was sent.";

bool atLeastOne(const std::string& text)
{
    const auto v = replyInteger(text.empty() ? std::string("0") : text);
    return v && *v >= 1;
}

}  // namespace

const std::vector<Kw9MotionButton>& kw9MotionButtons()
{
    static const std::vector<Kw9MotionButton> buttons = {
        {"JOGMinus", "JOG-", "JOG", '-', false},       {"JOGPlus", "JOG+", "JOG", '+', false},
        {"HOMEMinus", "HOME-", "HOME", '-', false},    {"HOMEPlus", "HOME+", "HOME", '+', false},
        {"LHOMEMinus", "L-", "LHOME", '-', true},      {"LHOMEPlus", "L+", "LHOME", '+', true},
        {"HLHOMEMinus", "HL-", "HLHOME", '-', true},   {"HLHOMEPlus", "HL+", "HLHOME", '+', true},
    };
    return buttons;
}

// One exchange whose reply is not examined; false when it failed (the link
// has told the operator) or the command cannot be carried.
bool Kw9Motion::send(const std::string& command)
{
    std::string reply;
    return io_.send(command, reply) >= 0;
}

bool Kw9Motion::SendSpeedParams(Kw9Speeds& speeds)
{
    for (std::string* box : {&speeds.high, &speeds.low, &speeds.accel})
        if (box->empty())
            *box = "0";
    const std::pair<const char*, const std::string*> order[] = {
        {"HSPD=", &speeds.high}, {"LSPD=", &speeds.low}, {"ACC=", &speeds.accel}};
    for (auto [prefix, box] : order) {
        const auto v = replyInteger(*box);
        if (!v || *v < 1)
            return false;
        if (!send(prefix + std::to_string(*v)))
            return false;
    }
    return true;
}

bool Kw9Motion::speedsValid(const Kw9Speeds& speeds)
{
    if (atLeastOne(speeds.high) && atLeastOne(speeds.low) && atLeastOne(speeds.accel))
        return true;
    io_.show(kBadSpeeds);
    return false;
}

// The speeds as typed, then as whole numbers. The boxes are checked first:
// a move never goes out on a speed the controller would not take.
bool Kw9Motion::preamble(Kw9Speeds& speeds)
{
    if (!speedsValid(speeds))
        return false;
    for (const std::string& command : {"HSPD=" + speeds.high, "LSPD=" + speeds.low, "ACC=" + speeds.accel})
        if (!commandSendable(command) || !send(command))
            return false;
    return SendSpeedParams(speeds);
}

void Kw9Motion::motionButton(const Kw9MotionButton& button, char axis, Kw9Speeds& speeds)
{
    if (axis == 0 || !preamble(speeds))
        return;
    send(button.stem + std::string(1, axis) + button.sign);
}

void Kw9Motion::move(char axis, std::string& target, Kw9Speeds& speeds)
{
    if (axis == 0)
        return;
    if (target.empty())
        target = "0";
    const auto v = replyInteger(target);
    if (!v) {
        io_.show("The target position must be a whole number. Nothing was sent.");
        return;
    }
    if (!preamble(speeds))
        return;
    send(std::string(1, axis) + std::to_string(*v));
}

void Kw9Motion::datum(char axis, const std::string& moveMode, const std::string& position, Kw9Speeds& speeds)
{
    if (axis == 0 || !preamble(speeds))
        return;
    if (moveMode == "ABS") {
        send(std::string(1, axis) + "0");
    } else if (moveMode == "INC") {
        if (const auto v = replyInteger(position))
            send(std::string(1, axis) + std::to_string(-int64_t(*v)));
    }
}

void Kw9Motion::stop(bool abort, char axis)
{
    if (axis != 0)
        send((abort ? "ABORT" : "STOP") + std::string(1, axis));
}

void Kw9Motion::moveMode(bool absolute) { send(absolute ? "ABS" : "INC"); }

void Kw9Motion::resetPosition(char axis)
{
    if (axis != 0)
        send("P" + std::string(1, axis) + "=0");
}

void Kw9Motion::setPosition(char axis, const std::string& target)
{
    const std::string command = "P" + std::string(1, axis) + "=" + target;
    if (axis != 0 && commandSendable(command))
        send(command);
}

void Kw9Motion::speedEnter(const std::string& prefix, const std::string& text)
{
    if (commandSendable(prefix + text))
        send(prefix + text);
}

void Kw9Motion::switchOutput(bool enable, int output, bool lit)
{
    send(outputSwitchCommand(enable ? OutputGroup::Enable : OutputGroup::Digital, output, lit));
}

}  // namespace kinovar
