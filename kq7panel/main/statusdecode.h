#pragma once
// Decoders of the 4-axis status replies. Each turns one reply (or one value
// of a ":" list) into what the main screen paints. A value that cannot be
// read yields either the screen's unknown text or nothing (std::nullopt),
// which means "leave the box as it is".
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

// Splits a value list at each ":"; the last value runs to the end.
std::vector<std::string> splitValues(std::string_view reply);

// The painting of one motor status word (MST values 1 to 4).
struct MotorStatus {
    std::string text;  // "Accelerating", ..., "Idle"
    bool alarm = false;
    bool plusLimit = false;
    bool minusLimit = false;
    bool home = false;
    bool operator==(const MotorStatus&) const = default;
};
MotorStatus decodeMotorStatus(int32_t word);

// "MST" values 5 to 9; each is nothing when its value is missing or not a number.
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

}  // namespace kinovar
