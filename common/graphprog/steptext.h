#pragma once
// The steps of a graphical program. A step exists only as its step text:
// the row shows it, the ".gpr" file stores it and the generator reads it.
// This unit builds a step text from the values of its step dialog,
// recognises the kind of a text and reads a text back into the values.
// Texts are 8-bit (Latin-1) bytes; the lines of one step are separated by
// a single CR.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace kinovar::graphprog {

inline constexpr char kStepLineBreak = '\r';

// The palette index of each kind (Delete is a tool, not a kind).
enum class StepKind : int16_t {
    SetSpeed = 0,
    Move = 1,
    JogHome = 2,
    Stop = 3,
    WaitMove = 4,
    Delay = 5,
    WaitInput = 6,
    CheckInput = 7,
    DigitalOut = 8,
    EnableOut = 9,
    Custom = 10,
    Circle = 12,
    Arc = 13,
};
inline constexpr int16_t kDeleteTool = 11;
inline constexpr int16_t kToolCount = 14;

// The palette index as a kind; nothing for the Delete tool and numbers
// outside the palette.
std::optional<StepKind> kindOfTool(int tool);

// The speed block of the moving kinds. UseGlobalSpd 1: the step uses the
// program's global speed (V31..V33) instead of its own three values.
struct SpeedValues {
    int32_t HighSpeed = 1000;
    int32_t LowSpeed = 100;
    int32_t Accel = 300;
    int32_t UseGlobalSpd = 1;
    bool operator==(const SpeedValues&) const = default;
};

// The values of each kind, named as its dialog names them.
struct SetSpeedValues {
    int32_t HighSpeed = 2000, LowSpeed = 200, Accel = 250;
    bool operator==(const SetSpeedValues&) const = default;
};
struct MoveValues {
    std::array<int32_t, 4> numericalPos{};  // X, Y, Z, U targets
    std::array<int32_t, 4> enabled{};       // non-zero: the axis moves
    SpeedValues speed;
    bool operator==(const MoveValues&) const = default;
};
struct JogValues {
    int16_t whichAxis = 0;  // 0 X .. 3 U
    int16_t whichDir = 1;   // 1 positive, anything else negative
    int16_t JogHome = 1;    // 1 jog, anything else home
    SpeedValues speed;
    bool operator==(const JogValues&) const = default;
};
struct StopValues {
    int16_t whichAxis = 0;  // 0 X .. 3 U, 4 all axes
    int16_t whichType = 1;  // 1 ramp stop, anything else immediate
    bool operator==(const StopValues&) const = default;
};
struct WaitMoveValues {
    int16_t whichAxis = 0;
    bool operator==(const WaitMoveValues&) const = default;
};
struct DelayValues {
    int32_t delayValue = 0;  // milliseconds
    bool operator==(const DelayValues&) const = default;
};
struct WaitInputValues {
    int16_t whichBit = 0;    // 0..7 for DI1..DI8
    int16_t whichState = 0;  // 1 on, anything else off
    bool operator==(const WaitInputValues&) const = default;
};
struct CheckInputValues {
    int16_t whichBit = 0;
    int16_t whichState = 0;
    int16_t moveType = 0;  // 0 Home +, 1 Home -, 2 Jog +, 3 Jog -, 4 Move, 5 Stop, 6 Abort
    int16_t whichAxis = 0;
    int32_t target = 0;
    int16_t StopPrevMove = 1;
    SpeedValues speed;
    bool operator==(const CheckInputValues&) const = default;
};
// whichBit counts from 1 on the way into the dialog (and out of reading),
// from 0 on the way out of the dialog (and into building).
struct DigitalOutValues {
    int16_t bitORport = 1;  // 1 one bit, 2 the whole port
    int16_t whichBit = 1;
    int16_t bitState = 1;   // 1 on, 0 off
    int16_t portVal = 0;
    bool operator==(const DigitalOutValues&) const = default;
};
struct EnableOutValues {
    int16_t whichBit = 1;   // the axis, counted as for DigitalOutValues
    int16_t bitState = 1;
    bool operator==(const EnableOutValues&) const = default;
};
struct CustomValues {
    std::string customText;         // each code line followed by ","
    std::string customDescription;
    bool operator==(const CustomValues&) const = default;
};
struct CircleValues {
    std::string MoveDir = "CW";
    int32_t XCenter = 0, YCenter = 0;
    SpeedValues speed;
    bool operator==(const CircleValues&) const = default;
};
struct ArcValues {
    std::string MoveDir = "CW";
    int32_t XCenter = 0, YCenter = 0;
    SpeedValues speed;
    int32_t ArcDegree = 0;  // thousandths of a degree
    bool operator==(const ArcValues&) const = default;
};

using StepValues = std::variant<SetSpeedValues, MoveValues, JogValues, StopValues, WaitMoveValues,
                                DelayValues, WaitInputValues, CheckInputValues, DigitalOutValues,
                                EnableOutValues, CustomValues, CircleValues, ArcValues>;

// The values an insert sets in the kind's dialog before it is shown.
// `last` holds what the dialog showed last; what the insert does not set
// keeps its value from there.
StepValues insertDefaults(StepKind kind, const StepValues* last = nullptr);

// Whether a step text is built for a new step or rebuilt from values read
// back from a step (readStepText): only a custom step's first line differs.
enum class StepBuild { Insert, Edit };

// The step text of the values (never fails; the values are not checked).
std::string buildStepText(const StepValues& values, StepBuild build = StepBuild::Insert);

// The kind by the leading words, compared in palette order; nothing for a
// text of no kind.
std::optional<StepKind> recogniseStep(std::string_view text);

// Reads a text of `kind` back into the values its dialog is loaded with.
// `last` gives the values of fields the text does not carry (the check
// step's target when its action has none). A field that is missing or does
// not read as a number reads as 0.
StepValues readStepText(std::string_view text, StepKind kind, const StepValues* last = nullptr);

// "X", "Y", "Z", "U" for 0..3.
std::string axisLetter(int axis);

}  // namespace kinovar::graphprog
