#pragma once
// The drawing set-up window's fields as texts: filled from the drawing
// values, written to screensetup.txt as typed, and checked before saving.
#include <optional>
#include <string>
#include <vector>

#include "common/files/screensetup.h"

namespace kinovar {

struct DrawSetupFields {
    std::string XStroke;       // A: Max Stroke Length
    std::string PulseFactor;   // C: "Pulses"
    std::string LengthFactor;  // D: "Length"
    bool mm = true;            // E: 1 mm, else inch
    std::string HSPD, LSPD, ACC;  // H, L, G
    bool operator==(const DrawSetupFields&) const = default;
};

// Each value in its shortest decimal form; E of 1 chooses mm, any other
// value inch.
DrawSetupFields drawSetupFields(const DrawSetup& setup);

// The unit word shown beside the stroke length.
inline const char* unitWord(bool mm) { return mm ? "mm" : "inch"; }

// The eight lines of screensetup.txt, each the letter and the field's text
// as typed: A, B (the stroke length again), C, D, "E1" or "E2", H, L, G.
std::vector<std::string> drawSetupFileLines(const DrawSetupFields& fields);

// Why the fields may not be saved: a stroke length, pulses or length that
// reads as 0 would leave the drawing without a scale. Empty when they may.
std::optional<std::string> drawSetupRefusal(const DrawSetupFields& fields);

}  // namespace kinovar
