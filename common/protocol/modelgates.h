#pragma once
// What a model and its firmware allow on a main screen, and the About box
// text, from the family's profile data.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/protocol/modelprofile.h"

namespace kinovar {

// The number in characters 2 to 4 of a "VER" reply; nothing when they are
// not a number.
std::optional<int32_t> firmwareFromVersionReply(std::string_view reply);

// Controls the firmware and board model leave enabled; true is enabled.
struct ControlGates {
    bool decel = true;      // Decel
    bool onTheFly = true;   // TXPosition..TUPosition, Command18..21, Label55/56/60/61/62
    bool xThread = true;    // Command28
    bool latches = true;    // Command13
    bool lowSpeedHoming = true;  // L-/L+ and HL-/HL+
    bool analog = true;     // AI(1)..AI(7); AI(0) always stays
    bool view = true;       // ViewCompiled
    bool clearSpace = true; // clearSpace
    bool greyOutputs = false;  // DO5..DO8 painted grey and never toggled
    bool operator==(const ControlGates&) const = default;
};
ControlGates firmwareGates(const ModelProfile& model, int32_t firmware);
// The firmware gates with the board-model gates applied after them.
ControlGates controlGates(const ModelProfile& model, int32_t firmware);

// Start-up reads the "ID" label again and the deceleration.
bool readsIdLabel(const ModelProfile& model, int32_t firmware);
bool readsDeceleration(const ModelProfile& model, int32_t firmware);

// The About box text (lines separated by a lone CR); `modelName` is the
// name shown, `model` the profile whose list of unsupported features applies.
std::string aboutText(std::string_view softwareVersion, std::string_view modelName,
                      const ModelProfile& model, int32_t firmware);

// The About box of the USB GUIs, lines ended by CR LF: the GUI version line,
// the firmware line, then below `headerBelow` the header and an empty line,
// then every feature whose threshold the firmware is below.
std::string unsupportedListText(const std::string& guiLine, const std::string& firmwareLine,
                                int32_t headerBelow, const std::vector<UnsupportedFeature>& unsupported,
                                int32_t firmware);

}  // namespace kinovar
