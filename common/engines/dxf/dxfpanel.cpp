/*
 * Reads and commands the controller for the DXF screen, and turns replies into values ready to
 * paint. pollDxfPanel() makes a whole round in one call, while DxfSocketPoll yields one command
 * per step and decodes its reply later; both fill a DxfPanelStatus. Between socket steps only
 * UseEncoderPosition is kept. Homing, abort and the double-click move send their own commands and
 * report replies or failures through the show callback or their result.
 */
#include "common/engines/dxf/dxfpanel.h"

#include "common/dxf/dxfnumber.h"
#include "common/dxf/previewpointer.h"
#include "common/engines/program/programrun.h"
#include "common/engines/session/notsent.h"

namespace kinovar {

namespace {

// The value of one ":" field as a number of pulses.
std::optional<double> fieldNumber(const std::vector<std::string>& fields, size_t i)
{
    // A reply with too few fields gives nullopt here rather than a read past the end of the
    // vector.
    return i < fields.size() ? parseDxfNumber(fields[i]) : std::nullopt;
}

}  // namespace

// Returns at the first checked failure with failed set; the fields filled before it stay valid and
// can still be painted.
DxfPanelStatus pollDxfPanel(const SendFn& send, int32_t firmwareVersion, const DrawSetup& s,
                            bool paintUpperOutputs)
{
    DxfPanelStatus st;
    std::string reply;
    auto checked = [&](const std::string& command) {
        reply.clear();
        if (send(command, reply) < 0) {
            st.failed = true;
            return false;
        }
        return true;
    };
    auto unchecked = [&](const std::string& command) {
        // Emptied first so that a failed exchange, which is ignored here, cannot leave the
        // previous command's reply to be decoded as this one's.
        reply.clear();
        send(command, reply);
    };

    if (!checked("SASTAT"))
        return st;
    st.programStatus = programStatusText(reply);
    if (!checked("SPC"))
        return st;
    st.programIndex = reply;

    // Stays 0 on older firmware, or when the reply holds no integer, so the position is then read
    // with "PP".
    int32_t closedLoop = 0;
    if (firmwareVersion >= 139) {
        unchecked("SLX");
        closedLoop = replyInteger(reply).value_or(0);
    }
    if (!checked(closedLoop == 1 ? "PE" : "PP"))
        return st;
    const auto position = splitValues(reply);
    const auto x = fieldNumber(position, 0);
    const auto y = fieldNumber(position, 1);

    if (!checked("V1"))
        return st;
    // Set even when the reply holds no integer, which counts as not down; DxfSocketPoll leaves the
    // field empty in that case.
    st.penDown = replyInteger(reply) == 1;
    if (x && y) {
        const double perPulse = s.D / s.C;  // drawing units per pulse
        st.markerLeft = *x * s.D / s.C / s.A * 5000 - 50;
        st.markerTop = 5000 - *y * s.D / s.C / s.A * 5000 - 50;
        st.px = formatGeneral15(*x * perPulse);
        st.py = formatGeneral15(*y * perPulse);
    }

    if (!checked("PS"))
        return st;
    const auto speeds = splitValues(reply);
    // A missing speed becomes an empty text, not an empty optional, so its old value is blanked
    // rather than kept.
    st.sx = speeds.size() > 0 ? speeds[0] : std::string();
    st.sy = speeds.size() > 1 ? speeds[1] : std::string();

    if (!checked("MST"))
        return st;
    const auto words = splitValues(reply);
    for (size_t axis = 0; axis < 2 && axis < words.size(); ++axis)
        if (const auto word = replyInteger(words[axis]))
            st.motor[axis] = decodeMotorStatus(*word);

    unchecked("EO");
    if (const auto lamps = maskLamps<8>(reply)) {
        st.enable[0] = (*lamps)[0];
        st.enable[1] = (*lamps)[1];
    }
    unchecked("DI");
    st.inputs = maskLamps<8>(reply);
    unchecked("DO");
    if (const auto lamps = maskLamps<8>(reply))
        for (size_t i = 0; i < 8; ++i)
            if (i < 4 || paintUpperOutputs)
                st.outputs[i] = (*lamps)[i];
    return st;
}

std::string DxfSocketPoll::command(int step) const
{
    static const char* const kCommands[kSteps] = {"SASTAT", "SLX", nullptr, "V1", "MST",
                                                  "EO",     "DI",  "DO",    "PS", "SPC"};
    // Must come before the table lookup: the entry for step 2 is null, and a std::string cannot be
    // built from it.
    if (step == 2)
        return UseEncoderPosition ? "PE" : "PP";
    return step >= 0 && step < kSteps ? kCommands[step] : std::string();
}

DxfPanelStatus DxfSocketPoll::reply(int step, const std::string& reply, const DrawSetup& s)
{
    DxfPanelStatus st;
    switch (step) {
    case 0:
        st.programStatus = programStatusCodeText(reply);
        break;
    case 1:
        // Kept for step 2, so "SLX" has to be answered before the position is asked for. Any text
        // but "0" selects "PE", whereas pollDxfPanel() requires the integer 1.
        UseEncoderPosition = reply != "0";
        break;
    case 2: {
        const auto fields = splitValues(reply);
        const auto x = fieldNumber(fields, 0);
        const auto y = fieldNumber(fields, 1);
        // Both coordinates are needed: if one is unreadable, neither the texts nor the marker
        // change.
        if (!x || !y || s.C == 0 || s.A == 0)
            break;
        const double ux = *x * s.D / s.C, uy = *y * s.D / s.C;  // drawing units
        st.px = formatGeneral15(ux);
        st.py = formatGeneral15(uy);
        // With D = 1, C = 1000 and A = 10, a reply of 2000 for both axes gives ux = uy = 2, so
        // left = 1000 - 50 = 950 and top = -1000 + 5000 - 50 = 3950. The vertical axis is flipped:
        // a larger y gives a smaller top.
        st.markerLeft = ux / s.A * 5000 - 50;
        st.markerTop = -(uy / s.A * 5000) + 5000 - 50;
        break;
    }
    case 3:
        // An unreadable reply leaves penDown empty, so the marker keeps its state.
        if (const auto v = parseDxfNumber(reply))
            st.penDown = *v == 1;
        break;
    case 4: {
        const auto words = splitValues(reply);
        for (size_t axis = 0; axis < 2 && axis < words.size(); ++axis)
            if (const auto word = replyInteger(words[axis]))
                st.motor[axis] = decodeMotorStatus(*word);
        break;
    }
    case 5:
        if (const auto lamps = maskLamps<8>(reply)) {
            st.enable[0] = (*lamps)[0];
            st.enable[1] = (*lamps)[1];
        }
        break;
    case 6:
        st.inputs = maskLamps<8>(reply);
        break;
    case 7:
        if (const auto lamps = maskLamps<8>(reply))
            for (size_t i = 0; i < 8; ++i)
                st.outputs[i] = (*lamps)[i];
        break;
    case 8: {
        const auto speeds = splitValues(reply);
        st.sx = speeds.size() > 0 ? speeds[0] : std::string();
        st.sy = speeds.size() > 1 ? speeds[1] : std::string();
        break;
    }
    case 9:
        st.programIndex = reply;
        break;
    default:
        break;
    }
    return st;
}

bool homeAxes(const SendFn& send, bool x, bool y, const ShowFn& show)
{
    for (const auto& [wanted, command] : {std::pair{x, "HX-"}, std::pair{y, "HY-"}}) {
        if (!wanted)
            continue;
        std::string reply;
        if (send(command, reply) < 0)
            return false;
        // A reply other than "OK" does not end the loop: after a refused "HX-", "HY-" is still
        // sent if wanted.
        if (reply != "OK")
            show(reply);
    }
    return true;
}

bool abortProgramAndMotion(const SendFn& send, const StopBatchFn& stopBatch, const ShowFn& show)
{
    const ProgramStopOutcome stop = stopProgram(send, true, stopBatch);
    if (!stop.message.empty())
        show(stop.message);
    return stop.stopped;
}

MoveOutcome doubleClickMove(const SendFn& send, const StopBatchFn& stopBatch, const DrawSetup& s, double X,
                            double Y, const ShowFn& show)
{
    std::string reply;
    const int state = send("SASTAT", reply);
    if (outcomeOf(state) == SendOutcome::NoReply || outcomeOf(state) == SendOutcome::LinkDown)
        return MoveOutcome::Failed;
    if (outcomeOf(state) == SendOutcome::NotSent) {
        show(notSentText("", "SASTAT"));
        return MoveOutcome::Told;
    }
    const auto running = parseDxfNumber(reply);
    // A reply that is no number counts as busy too, so an unclear state never leads to a move.
    if (!running || *running != 0)
        return MoveOutcome::Busy;
    // Worked out before "ABORT" is sent, so a click without a usable target leaves the
    // controller's motion alone.
    const auto target = pointerTarget(s, X, Y);
    if (!target)
        return MoveOutcome::NoTarget;

    // Any stop that did not succeed, even for want of a reply, ends as Told, because its text has
    // been shown; a lost reply to the other commands ends as Failed.
    if (const StopBatchResult stop = runStopBatchThrough(stopBatch, {"ABORT"}, send); !stop.stopped()) {
        show(stop.text());
        return MoveOutcome::Told;
    }
    const std::string move = "X" + std::to_string(target->first) + "Y" + std::to_string(target->second);
    // The move comes last so that the speeds and acceleration are sent before it, and so that
    // reply holds the move's answer after the loop. A target of 1200 and -300 is sent as
    // "X1200Y-300".
    for (const std::string& command : {"HS=" + formatGeneral15(s.H), "LS=" + formatGeneral15(s.L),
                                       "ACC=" + formatGeneral15(s.G), move}) {
        reply.clear();
        switch (outcomeOf(send(command, reply))) {
        case SendOutcome::NoReply:
        case SendOutcome::LinkDown:
            return MoveOutcome::Failed;
        case SendOutcome::NotSent:
            show(notSentText("", command));
            return MoveOutcome::Told;
        case SendOutcome::Replied:
            break;
        }
    }
    // Tests the move's reply only; the earlier ones were overwritten in the loop.
    if (isRefusal(reply)) {
        show(reply);
        return MoveOutcome::Told;
    }
    return MoveOutcome::Sent;
}

}  // namespace kinovar
