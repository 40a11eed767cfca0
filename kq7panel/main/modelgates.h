#pragma once
// Identification of a KQ7 controller and what its model and firmware allow
// on the main screen, as plain data.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kinovar {

inline constexpr const char* kModelKQ7SA = "KVR-KQ7-SA";
inline constexpr const char* kModelKQ7QZV = "KVR-KQ7-QZV";
inline constexpr const char* kModelKQ7QZVF = "KVR-KQ7-QZV-F";

bool isBoardModel(std::string_view model);

// What an "ID" reply says. needsProbe: the memory size is found by probing.
struct Identification {
    std::string model;
    int32_t programLines = 0;
    bool needsProbe = false;
};
// Nothing for a reply that names no known model (model and size unchanged).
std::optional<Identification> identifyModel(std::string_view idReply);

inline constexpr const char* kFirstProbe = "SA1784";
// The second probe after the first one's reply: "SA1529" or "SA3229".
std::string secondProbe(std::string_view firstReply);
// The memory size from the two probe replies (a "?" reply: no such line).
int32_t probedProgramLines(std::string_view firstReply, std::string_view secondReply);

// The number in characters 2 to 4 of a "VER" reply; nothing when they are
// not a number.
std::optional<int32_t> firmwareFromVersionReply(std::string_view reply);

// Controls the firmware and board model leave enabled; true is enabled.
struct ControlGates {
    bool decel = true;      // Decel
    bool onTheFly = true;   // TXPosition..TUPosition, Command18..21, Label55/56/60/61/62
    bool xThread = true;    // Command28
    bool latches = true;    // Command13
    bool analog = true;     // AI(1)..AI(7); AI(0) always stays
    bool view = true;       // ViewCompiled
    bool clearSpace = true; // clearSpace
    bool greyOutputs = false;  // DO5..DO8 painted grey and never toggled
    bool operator==(const ControlGates&) const = default;
};
ControlGates firmwareGates(std::string_view model, int32_t firmware);
// The firmware gates with the board-model gates applied after them.
ControlGates controlGates(std::string_view model, int32_t firmware);

// Start-up reads the "ID" label again and the deceleration.
bool readsIdLabel(std::string_view model, int32_t firmware);
bool readsDeceleration(std::string_view model, int32_t firmware);

// The About box text (lines separated by a lone CR).
std::string aboutText(std::string_view softwareVersion, std::string_view model, int32_t firmware);

}  // namespace kinovar
