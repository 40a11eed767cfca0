/*
 * Turns the values of the control boxes into KW9 command strings and sends them through the
 * functions in io_. A motion command passes through preamble, which checks the three speeds, sends
 * them as typed and again as whole numbers, and lets the command follow only if each exchange
 * succeeded. Stops take their own path without speeds. An axis of 0 means none is chosen, and
 * handlers that need an axis then send nothing.
 */
#include "kw9panel/kw9motion.h"

#include "common/engines/motion/outputtoggle.h"
#include "common/engines/session/notsent.h"
#include "common/protocol/statusdecode.h"

namespace kinovar {

namespace {

const char* const kBadSpeeds =
    "High Speed, Low Speed and Acceleration must be whole numbers of 1 or more. Nothing was sent.";

// The captions of the boxes the commands are built from.
const char* const kHighSpeed = "High Speed";
const char* const kLowSpeed = "Low Speed";
const char* const kAcceleration = "Acceleration";
const char* const kPosition = "Position";

// An empty box is read as 0 and so fails, as does text that is not a number.
bool atLeastOne(const std::string& text)
{
    const auto v = replyInteger(text.empty() ? std::string("0") : text);
    return v && *v >= 1;
}

}  // namespace

const std::vector<Kw9MotionButton>& kw9MotionButtons()
{
    // The caption and the command differ for the low-speed buttons: "HL-" with axis X sends
    // "HLHOMEX-".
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

bool Kw9Motion::sendFrom(const char* caption, const std::string& command)
{
    std::string reply;
    const int status = io_.send(command, reply);
    // NotSent is the one failure told here, since the command never reached the link; after other
    // failures the caller only learns false.
    if (outcomeOf(status) == SendOutcome::NotSent) {
        io_.show(notSentText(caption, command));
        return false;
    }
    return status >= 0;
}

bool Kw9Motion::SendSpeedParams(Kw9Speeds& speeds)
{
    for (std::string* box : {&speeds.high, &speeds.low, &speeds.accel})
        if (box->empty())
            *box = "0";
    const std::pair<const char*, const std::string*> order[] = {
        {"HSPD=", &speeds.high}, {"LSPD=", &speeds.low}, {"ACC=", &speeds.accel}};
    // Each box is checked just before its own command. With high "1000" and low "0", "HSPD=1000"
    // has already gone out when the low speed ends the loop, so a caller that wants all or nothing
    // must run speedsValid first, as preamble does.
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
    // Speeds 1000, 100 and 300 give "HSPD=1000", "LSPD=100", "ACC=300" here and the same three
    // again from SendSpeedParams: six exchanges before the motion command.
    const std::pair<const char*, std::string> typed[] = {
        {kHighSpeed, "HSPD=" + speeds.high}, {kLowSpeed, "LSPD=" + speeds.low}, {kAcceleration, "ACC=" + speeds.accel}};
    for (const auto& [caption, command] : typed)
        if (!sendFrom(caption, command))
            return false;
    return SendSpeedParams(speeds);
}

void Kw9Motion::motionButton(const Kw9MotionButton& button, char axis, Kw9Speeds& speeds)
{
    // The axis is tested first, so without one not even the speeds are sent.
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
    // Parsed before the preamble, so a bad target stops the move while nothing has been sent.
    // Target "-500" on X ends as "X-500".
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
    // The speeds are already out when the mode is looked at; a mode other than these two adds no
    // move.
    if (moveMode == "ABS") {
        send(std::string(1, axis) + "0");
    } else if (moveMode == "INC") {
        // Widened to 64 bits before the sign is turned, so the lowest 32-bit value cannot
        // overflow. Position "250" on X sends "X-250".
        if (const auto v = replyInteger(position))
            send(std::string(1, axis) + std::to_string(-int64_t(*v)));
    }
}

// Leaves the speed boxes alone, so a bad value in them cannot hold up a stop. Aborting Y sends
// "ABORTY".
void Kw9Motion::stop(bool abort, char axis)
{
    if (axis == 0)
        return;
    const std::vector<std::string> stops{(abort ? "ABORT" : "STOP") + std::string(1, axis)};
    const StopBatchResult result = runStopBatchThrough(io_.stopBatch, stops, io_.sendStop ? io_.sendStop : io_.send);
    if (!result.stopped())
        io_.show(result.text());
}

void Kw9Motion::moveMode(bool absolute) { send(absolute ? "ABS" : "INC"); }

void Kw9Motion::resetPosition(char axis)
{
    if (axis != 0)
        send("P" + std::string(1, axis) + "=0");
}

void Kw9Motion::setPosition(char axis, const std::string& target)
{
    // The target is not parsed here: it goes out exactly as typed, unlike in move.
    if (axis != 0)
        sendFrom(kPosition, "P" + std::string(1, axis) + "=" + target);
}

void Kw9Motion::speedEnter(const std::string& prefix, const std::string& text)
{
    // The prefix picks only the caption for a message; a prefix other than the first two is named
    // as the acceleration box.
    const char* caption = prefix == "HSPD=" ? kHighSpeed : prefix == "LSPD=" ? kLowSpeed : kAcceleration;
    sendFrom(caption, prefix + text);
}

void Kw9Motion::switchOutput(bool enable, int output, bool lit)
{
    // `lit` is the state before the click; a stale value would ask for the state the output
    // already has.
    send(outputSwitchCommand(enable ? OutputGroup::Enable : OutputGroup::Digital, output, lit));
}

}  // namespace kinovar
