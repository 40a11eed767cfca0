#pragma once
// The hand-motion, on-the-fly and output controls of a 2-axis main screen
// without widgets: the command each control sends for the chosen axes, and
// the rules of a click (Holdtrue guard, speeds first, what a failure does).
// The screen reads its boxes into plain values, calls one handler and
// paints back the boxes the handler changed.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/engines/session/sendfn.h"
#include "common/engines/session/stopbatch.h"

namespace kinovar {

// The axes a pair of check boxes chooses.
enum class AxisChoice { None, X, Y, Both };
AxisChoice axisChoice(bool x, bool y);

// A command the link may carry: at most 64 characters, no CR, LF or NUL.
bool commandSendable(std::string_view command);

// True when either Holdtrue box shows one of the four error texts.
bool holdtrueBlocksMotion(const std::string& slsX, const std::string& slsY);

// A button that sends one command per choice: the stem, the axis letter for
// one axis, then the sign ("HLX+"; both axes "HL+").
struct TwoAxisButton {
    const char* control;  // objectName
    const char* caption;
    const char* stem;
    char sign;
};
const std::vector<TwoAxisButton>& twoAxisMotionButtons();
std::string buttonCommand(const TwoAxisButton& button, AxisChoice choice);  // empty for None

// The move to the target boxes: "X" + x, "Y" + y, "I" + x + ":" + y.
std::string moveCommand(AxisChoice choice, const std::string& x, const std::string& y);
// "ABORT"/"STOP" with the axis letter; no axis or both: the plain command.
std::string stopCommand(bool abort, AxisChoice choice);

// What the return to zero reads of the status boxes.
struct DatumView {
    std::string moveMode;  // the "Move Mode" box
    std::string slsX;      // X's Holdtrue box: "NA" takes the positions, else the encoders
    std::string posX, posY, encX, encY;
};
// "X0"/"Y0"/"I0:0" in ABS; in INC the negated position (or encoder count)
// as a number, "X500" for -500. Nothing for no axis, another mode, or a
// source box that is not a whole number.
std::optional<std::string> datumCommand(AxisChoice choice, const DatumView& view);

// The speed boxes of the "Control" frame.
struct TwoAxisSpeeds {
    std::string high, low, accel, decel;
};
// Empty boxes become "0"; each box rounded to a whole number (halves to
// even) after "HSPD=", "LSPD=", "ACC=", "DEC=". Nothing when a box is not a
// number or its value does not fit 32 bits (the boxes are then as typed,
// empty ones "0").
std::optional<std::vector<std::string>> speedParamCommands(TwoAxisSpeeds& speeds);

// The new output word of a click on output n (1..8): on when its lamp is
// unlit (OR with the bit), off when lit (AND with 255 minus the bit).
int32_t switchedOutputWord(int32_t word, int output, bool lampLit);

// A caption label that switches an output as its lamp's label does.
struct OutputCaption {
    const char* label;    // objectName
    const char* caption;
    bool enable;          // an enable output (axis) rather than a digital one
    int output;           // digital 1..8, or axis 0 (X) / 1 (Y)
};
const std::vector<OutputCaption>& outputCaptions();

// What a handler needs of its screen. show() may run a nested event loop;
// alive() then tells whether the screen is still open.
struct TwoAxisIo {
    SendFn send;
    std::function<bool()> panelLinkUp;
    std::function<void()> panelLinkDown;
    std::function<void(const std::string&)> show;
    std::function<bool()> alive;
    // Optional: runs a stop batch through the given send, every command
    // going out whatever became of the one before, with the link's failures
    // held to its end. Without it the batch runs over `send` as it is.
    StopBatchFn stopBatch;
};

// The captions the operator sees beside the boxes whose text goes into a
// command, as a refusal before sending names them.
namespace twoaxiscaption {
inline constexpr const char* kHighSpeed = "Control: High Speed";
inline constexpr const char* kLowSpeed = "Control: Low Speed";
inline constexpr const char* kAccel = "Control: Accel";
inline constexpr const char* kTerminal = "Terminal";
}  // namespace twoaxiscaption

class TwoAxisPanel {
public:
    explicit TwoAxisPanel(TwoAxisIo io) : io_(std::move(io)) {}

    // Motion buttons (jog, homing, Z), the move button and "DAT": the guard,
    // then nothing unless the link is up and the speeds are whole numbers,
    // then the speeds and the command.
    void motionButton(const TwoAxisButton& button, AxisChoice choice, const std::string& slsX,
                      const std::string& slsY, TwoAxisSpeeds& speeds);
    void move(AxisChoice choice, const std::string& x, const std::string& y, const std::string& slsX,
              const std::string& slsY, TwoAxisSpeeds& speeds);
    void datum(AxisChoice choice, const DatumView& view, const std::string& slsY, TwoAxisSpeeds& speeds);
    // "ISTOP" (abort) and "RSTOP": never refused; the speeds go first only
    // while the link is up and they are whole numbers. One stop batch: the
    // stop goes out whatever became of the speeds (which end at the first
    // one without a reply, and whose refusals pass unexamined); a lost
    // reply or a refused stop is told once, at the end, naming the command.
    void stop(bool abort, AxisChoice choice, TwoAxisSpeeds& speeds);

    // "ABS", "INC", "RP", "RE": each command checked, stopping at a failure.
    void direct(const std::vector<std::string>& commands);
    // "CLR": "CLRX", "CLRY" while the link is up.
    void clearErrors();
    // Enter in a speed box: prefix + text as typed, link up only. The reply
    // is not examined; a lost one takes the link down and is told.
    void speedEnter(const std::string& prefix, const std::string& text, const std::string& caption);

    // On-the-fly: "Set Speed" (axis 0 X, 1 Y; asTyped leaves empty boxes
    // empty), "Set SSPDM", "Set Position". A lost reply to "ACC=" ends Set
    // Speed; a reply other than "OK" is shown (an empty one by the command).
    void setSpeed(int axis, std::string& accel, std::string& speed, bool asTyped);
    void setSspdm(int axis, const std::string& mode);
    void setPosition(int axis, std::string& position);
    // Outputs: a digital output by read-modify-write of "DO" (a refused
    // read or write is told), an enable output by "EOX=1"/"EOX=0".
    void switchDigitalOutput(int output, bool lampLit);
    void switchEnableOutput(int axis, bool lampLit);
    // The command box: one command, its reply (empty when nothing came).
    // A lost reply takes the link down and is told.
    std::string commandBox(const std::string& command);

    bool SendSpeedParams(TwoAxisSpeeds& speeds);
    void SendMoveCommand(const std::string& command, TwoAxisSpeeds& speeds, bool speedsFirst = true);

private:
    enum class Outcome { Ok, Failed, NotSent };
    // A command refused before it is sent is told by `caption`, the box
    // its text came from.
    Outcome exchange(const std::string& command, std::string& reply, const std::string& caption = {});
    // False: failed (link down, told) or not sent (told).
    bool checked(const std::string& command, std::string& reply, const std::string& caption = {});
    void failure();
    void showReply(const std::string& command, const std::string& reply);
    // "The controller refused DO ("?")."
    void showRefusal(const std::string& command, const std::string& reply);
    bool alive() const { return io_.alive(); }
    bool motionAllowed(const std::string& command, TwoAxisSpeeds& speeds, const std::string& caption = {});

    TwoAxisIo io_;
};

}  // namespace kinovar
