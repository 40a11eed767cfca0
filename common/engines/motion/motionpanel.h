#pragma once
// The hand-motion buttons of a main screen without widgets: the commands
// each button sends and the order, refusal and failure rules of a click.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "common/engines/session/sendfn.h"
#include "common/engines/session/stopbatch.h"

namespace kinovar {

using AxisTicks = std::array<bool, 4>;          // SelectX..SelectU
using AxisTexts = std::array<std::string, 4>;   // one text box per axis X, Y, Z, U

// The speed boxes Hspd, Lspd, Accel, Decel.
struct SpeedBoxes {
    std::string high, low, accel, decel;
};
// Empty boxes become "0"; the four commands "HS=", "LS=", "ACC=", "DEC=".
std::vector<std::string> speedCommands(SpeedBoxes& boxes);

// A button that sends one command per ticked axis.
struct AxisButton {
    const char* control;   // objectName
    const char* caption;
    bool speedsFirst;
    const char* prefix;    // command = prefix + axis letter + suffix (+ target)
    const char* suffix;
    bool withTarget;       // the axis's Target box follows the suffix
    bool goOn;             // a refusal moves on to the next axis
    bool replyTested = true;  // a reply other than "OK" is shown
    // An immediate stop: its commands go out before the speeds.
    bool immediate = false;
    // A stop: every ticked axis gets its command whatever became of the one
    // before (a refusal, a failed exchange, speeds that failed or are not
    // whole numbers); what went wrong is told once, after the last one.
    bool stop = false;
};
const std::vector<AxisButton>& axisButtons();
std::string axisCommand(const AxisButton& button, int axis, const std::string& target);

// "X1000Z1000" from the ticked axes and their targets; empty when none ticked.
std::string absMoveCommand(const AxisTicks& ticked, const AxisTexts& targets);
// "X0Y0" for the ticked axes; empty when none ticked.
std::string datumCommand(const AxisTicks& ticked);
// "TX" + position, ...
std::string onTheFlyPositionCommand(int axis, const std::string& position);
// "SSPDX=" + speed, ...; "SSPDMX=" + mode, ...
std::string onTheFlySpeedCommand(int axis, const std::string& speed);
std::string onTheFlyModeCommand(int axis, const std::string& mode);

// True for an optional "-" followed by one to ten digits, nothing else.
bool isWholeNumberText(const std::string& text);

// How a program's motion buttons differ, as data. The defaults are KQ7Panel's.
struct MotionRules {
    // Every box whose text goes into a command must hold a whole number
    // before anything is sent (otherwise empty speed boxes become "0").
    bool checkWholeNumbers = false;
    bool sendDecel = true;  // the speeds end with "DEC="
    // A failed exchange takes the link down and shows "Communication
    // Error!"; otherwise the link has told the operator and the click ends.
    bool failureTakesLinkDown = true;
    bool setSpeedShowsRefusal = true;  // "Set Speed" shows a refused "SSPD"
};

// Runs the clicks. The screen supplies the link and its message box; show()
// may run a nested event loop, after which alive() tells whether the screen
// is still open (a closed screen sends nothing more).
struct MotionIo {
    SendFn send;
    std::function<bool()> linkUp;
    std::function<void()> linkDown;
    std::function<void(const std::string&)> show;
    std::function<bool()> alive;
    // Optional: holds the link's failures over a stop's commands (true)
    // and then lets them take effect (false), giving back what the link
    // would have told instead of telling it, so that a stop click tells
    // everything in one message.
    FailureHoldFn holdLink;
    // Optional: tells that one message; it may come after the held
    // failures have started the program's end, when show() says nothing
    // more. show() where not given.
    std::function<void(const std::string&)> tellStops;
};

class MotionPanel {
public:
    explicit MotionPanel(MotionIo io, MotionRules rules = {}) : io_(std::move(io)), rules_(rules) {}

    // True when all four speed commands were exchanged. Where a failure
    // keeps the link up, every speed command is tried.
    bool SendSpeedParams(SpeedBoxes& boxes);
    void axisButton(const AxisButton& button, const AxisTicks& ticked, const AxisTexts& targets,
                    SpeedBoxes& speeds);
    void absMove(const AxisTicks& ticked, const AxisTexts& targets, SpeedBoxes& speeds);
    void datum(const AxisTicks& ticked, const std::string& moveModeShown, SpeedBoxes& speeds);
    // One command whose refusal is shown and whose failure drops the link;
    // `caption` names the box its value came from, for a command the link
    // cannot carry (nothing is then sent and the operator is told).
    void single(const std::string& command, const std::string& caption = {});
    // "Set Speed": "ACC=" unchecked, then the on-the-fly speed checked.
    void setSpeed(int axis, const std::string& acc, const std::string& speed);
    // A command whose reply and status are not examined.
    void unchecked(const std::string& command);
    // "TX" + position and "SSPDMX=" + mode, shown when refused; the value
    // is checked first where the rules ask for whole numbers.
    void onTheFlyPosition(int axis, const std::string& position);
    void onTheFlyMode(int axis, const std::string& mode);

private:
    enum class Outcome { Ok, Refused, Failed, NotSent };
    enum class Speeds { Sent, Failed, Invalid, NotSent };
    // The speed commands; told nothing of a failure when `quiet` (a value
    // the link cannot carry is then put in `notSent`). A speed that cannot
    // be sent ends them whatever the rules say of failures.
    Speeds speeds(SpeedBoxes& boxes, bool quiet = false, std::string* notSent = nullptr);
    // What a failure ends: the click, where it takes the link down.
    bool failureEnds() const { return rules_.failureTakesLinkDown; }
    void stopButton(const AxisButton& button, const AxisTicks& ticked, const AxisTexts& targets,
                    SpeedBoxes& speeds);
    // One command; `caption` names the box a command the link cannot carry
    // came from (empty: the command itself is named).
    Outcome exchange(const std::string& command, bool replyTested = true, const std::string& caption = {});
    void failure();
    // False (and the operator told which box) when a value is not a whole
    // number where the rules ask for one.
    bool wholeNumbers(const std::vector<std::pair<std::string, std::string>>& named);
    std::string notWholeNumber(const std::vector<std::pair<std::string, std::string>>& named) const;
    bool targetsValid(const AxisTicks& ticked, const AxisTexts& targets);
    std::vector<std::pair<std::string, std::string>> speedFields(const SpeedBoxes& boxes) const;
    // The speeds before a move: false when they end the click.
    bool speedsGoOn(SpeedBoxes& boxes);
    bool usable() const { return io_.alive() && io_.linkUp(); }
    MotionIo io_;
    MotionRules rules_;
};

}  // namespace kinovar
