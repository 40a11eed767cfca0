/*
 * Turns clicks on a two-axis motion screen into controller commands and decides what the operator
 * is told when one fails. The free functions build command text from ticks and boxes and send
 * nothing; the TwoAxisPanel methods do the sending. Outside stop, commands pass through checked,
 * which takes the panel link down when an exchange fails. A motion click runs in a fixed order:
 * Holdtrue test, command text, motionAllowed, speeds, then the move. stop drops those conditions
 * and runs its own batch, so that the stop is tried whatever the speeds did.
 */
#include "common/engines/motion/twoaxismotion.h"

#include "common/engines/session/notsent.h"
#include "common/protocol/statusdecode.h"
#include "common/util/bits.h"
#include "common/util/numtext.h"

namespace kinovar {

namespace {

const char* const kCommError = "Communication Error!";
const char* const kHoldtrueError = "Must clear Holdtrue error before moving";
const char* const kBadSpeeds = "The speed boxes must hold whole numbers.";

const char* letter(int axis) { return axis == 1 ? "Y" : "X"; }

// The box of an axis in a frame, as the operator finds it: the frame, the
// column and the row's axis ("On-The-Fly-Position: Position X").
std::string boxCaption(const char* frame, const char* column, int axis)
{
    return std::string(frame) + ": " + column + " " + letter(axis);
}

std::string targetCaption(AxisChoice choice)
{
    // Both and None share the last caption, since a command for both axes carries two targets and
    // no single box can be named.
    switch (choice) {
    case AxisChoice::X: return "Control: Target X";
    case AxisChoice::Y: return "Control: Target Y";
    default: return "Control: Target";
    }
}

// The negated value of a box, as a whole number.
std::optional<std::string> negated(const std::string& text)
{
    const auto v = parseInt32(text);
    if (!v)
        return std::nullopt;
    // Widened to 64 bits before the sign changes, because -2147483648 has no positive counterpart
    // in 32 bits. A box holding 250 gives "-250".
    return std::to_string(-int64_t{*v});
}

}  // namespace

AxisChoice axisChoice(bool x, bool y)
{
    if (x && y)
        return AxisChoice::Both;
    if (x)
        return AxisChoice::X;
    if (y)
        return AxisChoice::Y;
    return AxisChoice::None;
}

bool commandSendable(std::string_view command)
{
    // The explicit length 3 keeps the NUL in the search set; without it the literal would end
    // before the NUL and only CR and LF would be looked for. A command of 64 characters passes,
    // one of 65 does not.
    return command.size() <= 64 && command.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

bool holdtrueBlocksMotion(const std::string& slsX, const std::string& slsY)
{
    // The match is on the whole text, so an error name with anything around it does not block
    // motion. One axis in error blocks both.
    for (const std::string* box : {&slsX, &slsY})
        for (const char* error : {"ERR-LIM", "ERR-STALL", "ERR-ATMPT", "ERR-RANGE"})
            if (*box == error)
                return true;
    return false;
}

const std::vector<TwoAxisButton>& twoAxisMotionButtons()
{
    static const std::vector<TwoAxisButton> buttons = {
        {"JOGP", "J+", "J", '+'},          {"JOGN", "J-", "J", '-'},
        {"HOMEP", "H+", "H", '+'},         {"HOMEN", "H-", "H", '-'},
        {"HLHOMEPLUS", "HL+", "HL", '+'},  {"HLHOMEMINUS", "HL-", "HL", '-'},
        {"LHOMEPLUS", "L+", "L", '+'},     {"LHOMEMINUS", "L-", "L", '-'},
        {"ZHOMEPLUS", "ZH+", "ZH", '+'},   {"ZHOMEMINUS", "ZH-", "ZH", '-'},
        {"Command2", "Z+", "Z", '+'},      {"Command3", "Z-", "Z", '-'},
    };
    return buttons;
}

std::string buttonCommand(const TwoAxisButton& button, AxisChoice choice)
{
    // Stem and sign are stored apart because the axis letter goes between them: "HL" and '+' give
    // "HLX+" for X, but "HL+" when both axes are ticked. No tick gives an empty command, which
    // motionButton takes as the end of the click.
    switch (choice) {
    case AxisChoice::X: return std::string(button.stem) + "X" + button.sign;
    case AxisChoice::Y: return std::string(button.stem) + "Y" + button.sign;
    case AxisChoice::Both: return std::string(button.stem) + button.sign;
    case AxisChoice::None: break;
    }
    return {};
}

std::string moveCommand(AxisChoice choice, const std::string& x, const std::string& y)
{
    // The texts are pasted in unchecked: "100" and "200" for both axes give "I100:200". Only the
    // sendable test in motionAllowed looks at the result before it goes out.
    switch (choice) {
    case AxisChoice::X: return "X" + x;
    case AxisChoice::Y: return "Y" + y;
    case AxisChoice::Both: return "I" + x + ":" + y;
    case AxisChoice::None: break;
    }
    return {};
}

std::string stopCommand(bool abort, AxisChoice choice)
{
    const std::string stem = abort ? "ABORT" : "STOP";
    // No ticked axis falls in with Both, so unlike the motion commands a stop is never empty: it
    // becomes plain "STOP" or "ABORT".
    switch (choice) {
    case AxisChoice::X: return stem + "X";
    case AxisChoice::Y: return stem + "Y";
    default: return stem;
    }
}

std::optional<std::string> datumCommand(AxisChoice choice, const DatumView& view)
{
    if (choice == AxisChoice::None)
        return std::nullopt;
    // In ABS mode the datum is the absolute target 0. In INC mode it is reached by moving back the
    // distance shown, so X alone at 250 gives "X-250". With any other mode text there is no
    // command.
    if (view.moveMode == "ABS")
        return moveCommand(choice, "0", "0");
    if (view.moveMode != "INC")
        return std::nullopt;
    // The X status box alone picks the source for both axes: "NA" there selects the position
    // boxes, anything else the encoder boxes.
    const bool encoders = view.slsX != "NA";
    const auto x = negated(encoders ? view.encX : view.posX);
    const auto y = negated(encoders ? view.encY : view.posY);
    // Only a ticked axis needs a readable number. The empty fallback below therefore fills just
    // the argument that moveCommand ignores for this choice.
    if ((choice != AxisChoice::Y && !x) || (choice != AxisChoice::X && !y))
        return std::nullopt;
    return moveCommand(choice, x.value_or(""), y.value_or(""));
}

std::optional<std::vector<std::string>> speedParamCommands(TwoAxisSpeeds& speeds)
{
    std::vector<std::string> commands;
    // Pointers to the caller's boxes, so the "0" put into an empty one stays there after the call.
    // Filling is a pass of its own: every empty box is filled even when a box fails the number
    // check afterwards.
    const std::pair<std::string*, const char*> boxes[] = {
        {&speeds.high, "HSPD="}, {&speeds.low, "LSPD="}, {&speeds.accel, "ACC="}, {&speeds.decel, "DEC="}};
    for (auto& [box, prefix] : boxes)
        if (box->empty())
            *box = "0";
    for (auto& [box, prefix] : boxes) {
        if (!isNumeric(*box))
            return std::nullopt;
        // Fractions are accepted and rounded, halves to the even neighbour: "2.5" in the high box
        // becomes "HSPD=2" and "3.5" becomes "HSPD=4". One unusable box yields no commands at all,
        // so callers never send a partial set.
        const auto v = roundHalfEven32(leadingNumber(*box));
        if (!v)
            return std::nullopt;
        commands.push_back(prefix + std::to_string(*v));
    }
    return commands;
}

int32_t switchedOutputWord(int32_t word, int output, bool lampLit)
{
    // The lamp decides the direction, not the bit in the word. With word 5 and output 1, a lit
    // lamp gives 5 and 254, which is 4; a dark lamp gives 5 or 1, which leaves 5. The output must
    // be 1 to 8 for the clear mask to work.
    const int32_t bit = int32_t{1} << (output - 1);
    return lampLit ? BitAnd(word, 255 - bit) : BitOr(word, bit);
}

const std::vector<OutputCaption>& outputCaptions()
{
    static const std::vector<OutputCaption> captions = {
        {"Label20", "AI1", false, 2},        {"Label22", "AI2", false, 3},
        {"Label27", "mV", false, 7},         {"Label26", "High Speed", false, 6},
        {"Label29", "Accel", false, 8},      {"Label23", "X", true, 0},
        {"Label25", "Y", true, 1},
    };
    return captions;
}

// ---------------------------------------------------------------- exchanges

TwoAxisPanel::Outcome TwoAxisPanel::exchange(const std::string& command, std::string& reply,
                                             const std::string& caption)
{
    // Asked before the sendable test, so a closed screen neither sends nor shows a message.
    if (!alive())
        return Outcome::NotSent;
    if (!commandSendable(command)) {
        io_.show(notSentText(caption, command));
        return Outcome::NotSent;
    }
    // Callers reuse one string over several commands; without this an earlier reply could be read
    // as the answer to this one.
    reply.clear();
    switch (outcomeOf(io_.send(command, reply))) {
    case SendOutcome::Replied:
        return Outcome::Ok;
    case SendOutcome::NotSent:
        // Nothing went out and the link is as it was.
        if (alive())
            io_.show(notSentText(caption, command));
        return Outcome::NotSent;
    case SendOutcome::NoReply:
    case SendOutcome::LinkDown:
        break;
    }
    // No reply and a lost link count alike, and neither has been told yet: that is left to
    // failure(), which checked calls.
    return Outcome::Failed;
}

void TwoAxisPanel::failure()
{
    if (!alive())
        return;
    // The link goes down before the message is shown, so code that runs while the message is open
    // does not find it still up.
    io_.panelLinkDown();
    io_.show(kCommError);
}

bool TwoAxisPanel::checked(const std::string& command, std::string& reply, const std::string& caption)
{
    // True means only that a reply came, whatever it says: a refusal counts as true, and callers
    // that care must look at the reply. NotSent adds no message, because exchange has told the
    // operator or the screen is closed.
    switch (exchange(command, reply, caption)) {
    case Outcome::Ok: return true;
    case Outcome::Failed: failure(); return false;
    case Outcome::NotSent: return false;
    }
    return false;
}

// A reply other than "OK", as it came; an empty one (a USB reply is one)
// never makes an empty message box.
void TwoAxisPanel::showReply(const std::string& command, const std::string& reply)
{
    if (reply == "OK" || !alive())
        return;
    io_.show(reply.empty() ? "No Reply to Command: " + command : reply);
}

// ---------------------------------------------------------------- motion

bool TwoAxisPanel::SendSpeedParams(TwoAxisSpeeds& speeds)
{
    if (!io_.panelLinkUp())
        return false;
    const auto commands = speedParamCommands(speeds);
    if (!commands)
        return false;
    std::string reply;
    // The first failed exchange ends the loop and the remaining speeds stay unsent. A refused
    // speed does not end it, since the replies are not looked at.
    for (const std::string& c : *commands)
        if (!checked(c, reply))
            return false;
    return true;
}

void TwoAxisPanel::SendMoveCommand(const std::string& command, TwoAxisSpeeds& speeds, bool speedsFirst)
{
    // A speed that failed has been told and ends the click: the move is
    // not tried after it.
    if (speedsFirst && !SendSpeedParams(speeds))
        return;
    if (!alive())
        return;
    std::string reply;
    checked(command, reply);
}

bool TwoAxisPanel::motionAllowed(const std::string& command, TwoAxisSpeeds& speeds, const std::string& caption)
{
    if (!io_.panelLinkUp())
        return false;
    // Tested before any speed is sent, so that a target that cannot be sent does not leave new
    // speeds in the controller without the move.
    if (!commandSendable(command)) {
        io_.show(notSentText(caption, command));
        return false;
    }
    // A copy, because speedParamCommands writes "0" into empty boxes and a mere test should not
    // change the caller's.
    TwoAxisSpeeds probe = speeds;
    if (!speedParamCommands(probe)) {
        io_.show(kBadSpeeds);
        return false;
    }
    return true;
}

void TwoAxisPanel::motionButton(const TwoAxisButton& button, AxisChoice choice, const std::string& slsX,
                                const std::string& slsY, TwoAxisSpeeds& speeds)
{
    // Comes first, so the Holdtrue message appears even with no axis ticked or the link down.
    if (holdtrueBlocksMotion(slsX, slsY)) {
        io_.show(kHoldtrueError);
        return;
    }
    const std::string command = buttonCommand(button, choice);
    if (command.empty() || !motionAllowed(command, speeds))
        return;
    SendMoveCommand(command, speeds);
}

void TwoAxisPanel::move(AxisChoice choice, const std::string& x, const std::string& y, const std::string& slsX,
                        const std::string& slsY, TwoAxisSpeeds& speeds)
{
    if (holdtrueBlocksMotion(slsX, slsY)) {
        io_.show(kHoldtrueError);
        return;
    }
    const std::string command = moveCommand(choice, x, y);
    // No tick ends the click without a message. The caption is passed because typed target text
    // can make the command unsendable, and the operator is then told which box to look at.
    if (command.empty() || !motionAllowed(command, speeds, targetCaption(choice)))
        return;
    SendMoveCommand(command, speeds);
}

void TwoAxisPanel::datum(AxisChoice choice, const DatumView& view, const std::string& slsY, TwoAxisSpeeds& speeds)
{
    if (holdtrueBlocksMotion(view.slsX, slsY)) {
        io_.show(kHoldtrueError);
        return;
    }
    const auto command = datumCommand(choice, view);
    if (!command || !motionAllowed(*command, speeds))
        return;
    SendMoveCommand(*command, speeds);
}

void TwoAxisPanel::stop(bool abort, AxisChoice choice, TwoAxisSpeeds& speeds)
{
    // A stop goes out whatever the speed boxes hold, and whatever became of
    // the speeds: nothing is told before it has gone.
    std::vector<std::string> batch;
    TwoAxisSpeeds probe = speeds;
    // The speeds join the batch only when the link is up and all four boxes are usable. The probe
    // keeps the caller's boxes untouched otherwise, and the batch then holds the stop alone.
    if (io_.panelLinkUp() && speedParamCommands(probe))
        batch = *speedParamCommands(speeds);
    batch.push_back(stopCommand(abort, choice));
    // Speeds are told from the stop by position: with four speeds, calls 0 to 3 are speeds and
    // call 4 is the stop. This relies on the batch calling send once per command, in order.
    const size_t speedCount = batch.size() - 1;
    size_t sent = 0;
    bool speedsEnded = false, lost = false;
    const SendFn send = [&](const std::string& command, std::string& reply) {
        const bool speed = sent++ < speedCount;
        // After a lost speed the remaining speeds are skipped, which spares further waits, but the
        // stop has speed false and is still tried.
        if (!alive() || (speed && speedsEnded))
            return 0;  // not sent, and nothing to tell
        reply.clear();
        const int status = io_.send(command, reply);
        if (const SendOutcome outcome = outcomeOf(status);
            outcome == SendOutcome::NoReply || outcome == SendOutcome::LinkDown) {
            lost = true;
            speedsEnded = true;
        } else if (speed) {
            reply.clear();  // a refused speed passes unexamined
        }
        return status;
    };
    const StopBatchResult result = runStopBatchThrough(io_.stopBatch, batch, send);
    if (!alive())
        return;
    // Left until the batch has run, because taking the link down at the first loss could keep the
    // stop from going out. The message comes last and covers the whole batch.
    if (lost)
        io_.panelLinkDown();
    if (!result.stopped())
        io_.show(result.text());
}

void TwoAxisPanel::direct(const std::vector<std::string>& commands)
{
    std::string reply;
    // The first failed exchange drops the rest. From clearErrors, a lost "CLRX" means "CLRY" is
    // not sent, while a refused one lets it go.
    for (const std::string& c : commands)
        if (!checked(c, reply))
            return;
}

void TwoAxisPanel::clearErrors()
{
    if (!io_.panelLinkUp())
        return;
    direct({"CLRX", "CLRY"});
}

void TwoAxisPanel::speedEnter(const std::string& prefix, const std::string& text, const std::string& caption)
{
    if (!io_.panelLinkUp())
        return;
    std::string reply;
    checked(prefix + text, reply, caption);
}

// ---------------------------------------------------------------- on the fly, outputs

void TwoAxisPanel::setSpeed(int axis, std::string& accel, std::string& speed, bool asTyped)
{
    if (!io_.panelLinkUp())
        return;
    // With asTyped an empty box stays empty and the command ends at the equals sign. Otherwise the
    // box itself is changed to "0"; the speed box is filled only once "ACC=" has been exchanged,
    // so a failure there leaves it as it was.
    if (!asTyped && accel.empty())
        accel = "0";
    // The reply to "ACC=" is not examined; a lost one ends the handler.
    std::string reply;
    if (!checked("ACC=" + accel, reply, boxCaption("On-The-Fly-Speed", "Accel", axis)))
        return;
    if (!asTyped && speed.empty())
        speed = "0";
    const std::string command = std::string("SSPD") + letter(axis) + "=" + speed;
    if (checked(command, reply, boxCaption("On-The-Fly-Speed", "Speed", axis)))
        showReply(command, reply);
}

void TwoAxisPanel::setSspdm(int axis, const std::string& mode)
{
    if (!io_.panelLinkUp())
        return;
    std::string reply;
    const std::string command = std::string("SSPDM") + letter(axis) + "=" + mode;
    if (checked(command, reply))
        showReply(command, reply);
}

void TwoAxisPanel::setPosition(int axis, std::string& position)
{
    if (position.empty())
        position = "0";
    // The reply is not examined; a lost one takes the link down and is told.
    std::string reply;
    checked(std::string("T") + letter(axis) + position, reply, boxCaption("On-The-Fly-Position", "Position", axis));
}

void TwoAxisPanel::switchDigitalOutput(int output, bool lampLit)
{
    // Checked before the read, so a number out of range sends nothing and the shift in
    // switchedOutputWord stays between 0 and 7.
    if (output < 1 || output > 8)
        return;
    std::string reply;
    if (!checked("DO", reply))
        return;
    // A reply that is no number (a refusal, an empty reply) writes nothing:
    // "DO=0" would switch every other output off. A refusal is told, in the
    // words every main screen uses for a refused output.
    if (isRefusal(reply)) {
        showRefusal("DO", reply);
        return;
    }
    const auto word = replyInteger(reply);
    if (!word || !alive())
        return;
    // The word just read is the base, so the other outputs are written back as the controller
    // reported them.
    const std::string write = "DO=" + std::to_string(switchedOutputWord(*word, output, lampLit));
    if (checked(write, reply) && isRefusal(reply))
        showRefusal(write, reply);
}

void TwoAxisPanel::showRefusal(const std::string& command, const std::string& reply)
{
    if (alive())
        io_.show(refusalText(command, reply));
}

void TwoAxisPanel::switchEnableOutput(int axis, bool lampLit)
{
    std::string reply;
    // The command addresses one output alone, so no word has to be read first: a lit X lamp gives
    // "EOX=0".
    checked(std::string("EO") + letter(axis) + (lampLit ? "=0" : "=1"), reply);
}

std::string TwoAxisPanel::commandBox(const std::string& command)
{
    std::string reply;
    // An empty result stands for a failed exchange as well as for an empty reply; checked has
    // already dealt with the failure.
    if (!checked(command, reply, twoaxiscaption::kTerminal))
        return {};
    return reply;
}

}  // namespace kinovar
