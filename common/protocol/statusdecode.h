#pragma once
// Decoders of the status replies. Each turns one reply (or one value of a
// ":" list) into what a main screen paints. A value that cannot be read
// yields either the screen's unknown text or nothing (std::nullopt), which
// means "leave the box as it is".
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kinovar {

// A reply read as an integer: a decimal number with blanks around it allowed,
// rounded half to even; nothing when it is not a number or exceeds 32 bits.
std::optional<int32_t> replyInteger(std::string_view text);

// Holdtrue state text of an "SLS" reply: "IDLE" .. "ERR-LIMIT", "NA" for any
// other code and for a reply that is not a number.
std::string holdtrueText(std::string_view reply);

// Sync-output state of a "SYN" reply: 0 "OFF", 1 "WAITING", 2 "TRIGGERED",
// every other number (and a non-number) the empty text.
std::string ProcessSync(std::string_view reply);

// The Holdtrue state table that names 0..12 ("IDLE" .. "ERR-LIM", 12 "NA"):
// any other number gives the empty text, a reply that is not a number
// nothing.
std::optional<std::string> holdtrueStateText(std::string_view reply);
// ProcessSync, except that a reply that is not a number gives nothing.
std::optional<std::string> syncStateText(std::string_view reply);
// "SASTAT" as programStatusText, except that a number it does not name
// gives the empty text.
std::optional<std::string> programStatusCodeText(std::string_view reply);

// Splits a value list at each ":"; the last value runs to the end.
std::vector<std::string> splitValues(std::string_view reply);

// The painting of one motor status word (one per axis at the head of "MST").
struct MotorStatus {
    std::string text;  // "Accelerating", ..., "Idle"
    bool alarm = false;
    bool plusLimit = false;
    bool minusLimit = false;
    bool home = false;
    bool index = false;  // the encoder's index input (2-axis words)
    bool operator==(const MotorStatus&) const = default;
};
MotorStatus decodeMotorStatus(int32_t word);
// The status word of one axis of a 2-axis controller ("MSTX", "MSTY"): the
// text is "IDLE", then each set bit of 1 "ACCEL", 2 "DECEL", 4 "CONST",
// 128 "+LIM ERR", 256 "-LIM ERR" in turn replaces it (the last one wins);
// lamps: 16 plus limit, 32 minus limit, 64 home, 512 index.
MotorStatus decodeAxisMotorStatus(int32_t word);

// The text of a Holdtrue state code from a table of codes 0..n-1; nothing
// for a code outside the table and for a reply that is not a number.
std::optional<std::string> holdtrueCodeText(std::string_view reply,
                                            const std::vector<std::string>& texts);

// The five "MST" values after the motor words; each is nothing when its
// value is missing or not a number.
std::optional<std::string> bufferModeText(std::string_view value);     // "ON" / "OFF"
std::optional<std::string> bufferCountText(std::string_view value);    // decimal integer
std::optional<std::string> moveModeText(std::string_view value);       // "ABS" / "INC"

// "SASTAT": "Idle", "Running", "Paused", "Errored"; nothing for other codes.
std::optional<std::string> programStatusText(std::string_view reply);

// Lamps of an I/O mask ("EO", "DI", "DO"): lamp i is bit 2^i. Nothing when
// the reply is not a number.
template <size_t N>
std::optional<std::array<bool, N>> maskLamps(std::string_view reply);
extern template std::optional<std::array<bool, 4>> maskLamps<4>(std::string_view);
extern template std::optional<std::array<bool, 8>> maskLamps<8>(std::string_view);

// The limit and home inputs of one axis ("MIOX"): bit 2 the plus limit,
// bit 1 the minus limit, bit 4 home.
struct LimitLamps {
    bool plusLimit = false;
    bool minusLimit = false;
    bool home = false;
    bool operator==(const LimitLamps&) const = default;
};
std::optional<LimitLamps> limitLamps(std::string_view reply);
// The motion state of one axis ("MSTX" on KW9): 0 "Idle", 1 "Constant",
// 3 "Accel", 5 "Decel"; nothing for any other reply.
std::optional<std::string> motionStateText(std::string_view reply);

// ---------------------------------------------------------------- snapshot

inline constexpr int kMaxAxes = 4;

// What one pass of the status poll read, for the screen to paint. A field
// left empty (nullopt) is not painted, so its box keeps what it showed.
struct StatusSnapshot {
    using Text = std::optional<std::string>;
    using Lamp = std::optional<bool>;
    std::array<Text, kMaxAxes> holdtrue, delta, sync, position, encoder, speed;
    std::array<std::optional<MotorStatus>, kMaxAxes> motor;
    Text bufferMode, bufferStart, bufferEnd, bufferAvailable, moveMode;
    Text tr, programIndex, programStatus;
    std::array<Text, 8> analog;
    std::array<Lamp, 4> enableOutput;
    std::array<Lamp, 8> digitalInput, digitalOutput;
    // Axis words read one command each (KW9): the limit and home lamps of
    // "MIO" and the motion state text of "MST".
    std::array<std::optional<LimitLamps>, kMaxAxes> limits;
    std::array<Text, kMaxAxes> motionState;
};

// What one status command fills in the snapshot.
enum class StatusDecoder {
    Holdtrue, Delta, Sync,                      // one axis each
    Position, Encoder, Speed, MotorStatus,      // one value per axis
    Tr, ProgramIndex, ProgramStatus,
    Analog,                                     // one input each
    EnableOutputs, DigitalInputs, DigitalOutputs,
    // One command per axis or input, one whole number each (2-axis):
    AnalogValue,                                // AI box: the reply's integer value
    AxisEnableOutput,                           // enable lamp: bit 1
    AxisPosition, AxisEncoder, AxisSpeed,       // the reply's integer value
    AxisMotorStatus,                            // decodeAxisMotorStatus
    HoldtrueCode,                               // StatusLayout::holdtrueTexts
    MoveMode,                                   // "INC" unless the value is 0
    // The stricter forms: a reply that is not a number paints nothing, a
    // number the table does not name paints the empty text.
    HoldtrueState, SyncState, ProgramStatusCode,  // the first two one axis each
    // One command per axis (KW9): limitLamps and motionStateText.
    AxisLimits, AxisMotionState,
};

// The shape of the replies: how many axes the lists and "MST" carry, and how
// many DO lamps a "DO" reply paints.
struct StatusLayout {
    int axes = kMaxAxes;
    int digitalOutputs = 8;
    std::vector<std::string> holdtrueTexts{};  // HoldtrueCode: the text of code i
    // Position, encoder and speed lists: every value after the last axis's
    // goes to the last axis in turn, so it shows the list's last value.
    bool listRestToLastAxis = false;
};

// Paints one reply into the snapshot. `index` is the axis (0 = X) of the
// per-axis decoders and the input (0 = AI1) of Analog; out of range, nothing
// is painted.
void decodeStatus(StatusDecoder decoder, int index, std::string_view reply,
                  const StatusLayout& layout, StatusSnapshot& snap);

}  // namespace kinovar
