#pragma once
// What the GUIs need to know of a controller family and its models, as plain
// data: the model word, the axes, how "ID" names a model, how the program
// memory is sized, what the firmware and the board allow, the stop list and
// the status poll. A family's entries live beside its GUI (kq7panel/kq7models.*);
// the functions here only read them.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/protocol/programtoolrules.h"
#include "common/protocol/statusdecode.h"

namespace kinovar {

// A firmware threshold that every firmware number meets.
inline constexpr int32_t kAnyFirmware = std::numeric_limits<int32_t>::min();

// Controls that a firmware gate can disable.
enum class GatedControl {
    Decel,     // Decel
    OnTheFly,  // TXPosition..TUPosition, Command18..21, Label55/56/60/61/62
    XThread,   // Command28
    Latches,   // Command13
    LowSpeedHoming,  // the L-/L+ and HL-/HL+ homing buttons
};

// The control stays enabled from this firmware on.
struct FirmwareGate {
    GatedControl control;
    int32_t minimum = 0;
};

// One line of the About box's list of features the firmware lacks: shown
// when the firmware is below `below`.
struct UnsupportedFeature {
    int32_t below = 0;
    std::string line;
};

// How one model's status poll differs from its family's schedule.
struct ModelPoll {
    int32_t holdtrueFrom = kAnyFirmware;  // Holdtrue state and delta read from this firmware on
    int analogInputs = 0;                 // AI1..AI<n> read in the analog step
    bool analogChecked = true;            // a failed analog read ends the step
    int digitalOutputs = 8;               // DO lamps painted from a "DO" reply
    std::vector<std::string> holdtrueTexts{};  // texts of the Holdtrue codes (HoldtrueCode)
};

struct ModelProfile {
    std::string modelName;               // "KVR-KQ7-SA"
    std::vector<std::string> idReplies;  // the "ID" replies that name this model
    // Program memory in lines; nothing: found by the family's memory probe.
    std::optional<int32_t> programLines;
    // Board I/O rules: DO5..DO8 grey and never toggled, analog inputs 2..8
    // disabled, no compiled-program view.
    bool boardModel = false;
    // Downloads, clears and uploads are bracketed by the memory-mode
    // commands ("SDM=2" before, "SDM=1" after).
    bool sdMemoryBracket = false;
    bool clearSpace = true;                        // the clear button is allowed
    std::vector<FirmwareGate> firmwareGates;       // gated controls not listed stay enabled
    int32_t readsIdLabelFrom = kAnyFirmware;       // start-up reads "ID" into the label
    int32_t readsDecelerationFrom = kAnyFirmware;  // start-up reads "DEC"
    std::vector<UnsupportedFeature> unsupported;   // About box list, in its order
    bool aboutNamesModel = true;                   // the About box has a "Model: " line
    ModelPoll poll;
};

// The family's memory probe: the first probe line, then a second one chosen
// by the first reply ('?' refuses the line), and the size from both replies.
struct MemoryProbe {
    std::string first;             // "SA1784"
    std::string secondIfRefused;   // "SA1529"
    std::string secondIfAccepted;  // "SA3229"
    // Lines by (first refused?, second refused?).
    int32_t refusedRefused = 0, refusedAccepted = 0, acceptedRefused = 0, acceptedAccepted = 0;
};

// How an item of the poll schedule is repeated when the schedule is built.
enum class PollRepeat {
    Once,
    PerAxis,         // '%' in the command is the axis letter
    PerAnalogInput,  // '%' in the command is the input number, 1..ModelPoll::analogInputs
};

// One command of a poll item and what fills the snapshot from its reply.
struct PollCommand {
    std::string command;
    StatusDecoder decoder;
};

// One item of a family's poll schedule. Step 0 is the fast series sent on
// every tick; steps 1..N are the slow rotation, one step per tick. A repeated
// item sends all its commands for the first axis (or input), then all for
// the next.
struct PollItem {
    int step = 0;
    std::vector<PollCommand> commands;
    PollRepeat repeat = PollRepeat::Once;
    bool holdtrue = false;  // read only where the model reads Holdtrue
    // A failed exchange ends the pass (or the step, which then runs again);
    // analog reads are checked only where ModelPoll::analogChecked says so.
    bool checked = true;
};

struct ModelFamily {
    std::string modelWord;      // begins a "DN" reply, lies in USB product strings
    // The word the USB device list looks for in product strings (empty: the
    // model word); a 2-axis edition lists its whole series.
    std::string usbFilterWord;
    std::string windowTitle;    // "KVR KQ7 Series GUI"
    std::string seriesTitle;    // "KQ7 Series Software"
    std::string axisLetters;    // "XYZU"
    std::vector<ModelProfile> models;
    // What applies while the connected model is none of `models` (an "ID"
    // reply the family does not know leaves the model name as it was).
    ModelProfile unlistedModel;
    MemoryProbe memoryProbe;
    std::vector<std::string> stopList;  // sent before the program memory changes
    FamilyToolRules toolRules;           // how programs go to the tools
    std::vector<PollItem> pollSchedule;
    int slowSteps = 0;                  // steps in the slow rotation
    // Position, encoder and speed lists longer than the axes end on the
    // last axis (StatusLayout::listRestToLastAxis).
    bool listRestToLastAxis = false;

    int axes() const { return int(axisLetters.size()); }
};

// ---------------------------------------------------------------- lookups

const ModelProfile* findModel(const ModelFamily& family, std::string_view modelName);
// The model's profile, or the family's unlistedModel.
const ModelProfile& profileOf(const ModelFamily& family, std::string_view modelName);

// What an "ID" reply says: the model it names, and its memory size unless the
// memory probe is to find it. Nothing for a reply that names no model.
struct Identification {
    std::string model;
    int32_t programLines = 0;
    bool needsProbe = false;
};
std::optional<Identification> identifyModel(const ModelFamily& family, std::string_view idReply);

// The probe sent after the first probe's reply.
std::string secondProbe(const MemoryProbe& probe, std::string_view firstReply);
// The memory size from the two probe replies.
int32_t probedProgramLines(const MemoryProbe& probe, std::string_view firstReply,
                           std::string_view secondReply);

// True when a "DN" reply (or any text) begins with the family's model word.
bool startsWithModelWord(const ModelFamily& family, std::string_view text);

// True when the model (by name) follows the board I/O rules.
bool isBoardModel(const ModelFamily& family, std::string_view modelName);
// True when the model's memory operations are bracketed by "SDM=2"/"SDM=1".
bool usesSdMemoryBracket(const ModelFamily& family, std::string_view modelName);

}  // namespace kinovar
