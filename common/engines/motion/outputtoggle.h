#pragma once
// Output lamps as switches: one click reads the group's mask, flips the
// clicked output's bit and writes the mask back.
#include <cstdint>
#include <string>

#include "common/engines/session/sendfn.h"
#include "common/protocol/modelprofile.h"

namespace kinovar {

enum class OutputGroup { Digital, Enable };  // "DO" (DO1..DO8) and "EO" (EO1..EO4)

int32_t outputBit(int output);        // output 1..8: 1, 2, 4, ..., 128
int32_t outputClearMask(int output);  // 255 minus the bit
// The mask after one click on the output.
int32_t toggledMask(int32_t mask, int output);
// A board model never toggles DO5 to DO8.
bool outputToggleAllowed(const ModelProfile& model, OutputGroup group, int output);

// A switch that writes one output alone: "DO3=0" when the output's lamp is
// lit, "DO3=1" when it is dark ("EO" for the enable outputs).
std::string outputSwitchCommand(OutputGroup group, int output, bool lit);

enum class ToggleResult { Written, NotAllowed, Failed, Unreadable, Refused };

// Runs one click: read "DO"/"EO", write "DO="/"EO=" with the new mask. The
// caller handles a failed exchange (Failed). A mask reply that is not a
// number writes nothing (Unreadable). A read or a write the controller
// refuses ("?") is Refused, and `refusal` (where given) gets the words for
// the operator; a refused write has not changed the output.
ToggleResult toggleOutput(const SendFn& send, const ModelProfile& model, OutputGroup group, int output,
                          std::string* refusal = nullptr);

}  // namespace kinovar
