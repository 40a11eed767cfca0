#pragma once
// A parameter window as data: which queries fill which controls and how a
// reply converts (the read), which commands the Down sequence sends from
// which controls and in what form (the write), and the model and firmware
// gates of both. A family's tables live beside its GUI (for KQ7Panel
// kq7panel/kq7params.*); the engine (paramengine.h) runs them.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace kinovar {

// The connected controller as the gates see it.
struct ParamContext {
    bool base = false;    // the family's plain model ("KVR-KQ7-SA")
    bool board = false;   // one of its board models
    int32_t firmware = 0;
    std::string versionText;  // the whole "VER" reply of the current read
};

inline constexpr int32_t kAnyFirmwareNumber = std::numeric_limits<int32_t>::min();

// When a step (or one bit of it) applies.
struct ParamGate {
    enum class Models { Any, Base, Board, NotBase, NotBoard };
    Models models = Models::Any;
    int32_t baseFrom = kAnyFirmwareNumber;  // on the base model: firmware from this on
    int32_t anyFrom = kAnyFirmwareNumber;   // on every model: firmware from this on
    std::string notVersion;                 // not when the version text is exactly this
    int32_t below = std::numeric_limits<int32_t>::max();  // on every model: firmware below this

    bool open(const ParamContext& c) const;
};

// How a reply fills its controls.
enum class ReadUse {
    Version,        // kept as the version text
    FirmwareVersion,  // kept as the version text; characters 2 to 4 set the firmware of the gates
    DeviceNumber,   // characters 4 and 5 select that entry of the list
    Text,           // the reply is the text of every target box
    IsOne,          // checked when the reply is exactly "1"
    EqualsOne,      // the reply as a number; checked when it is 1
    State,          // the reply as a whole number 0..2 is the box's state
    Mask,           // each target checked when its bit is in the number
    BaudCode,       // 1..5 select the rates, any other number the first
    SyncCondition,  // 1 "=", 2 ">", 3 "<", 4 "I" where offered; others leave it
    SyncEnable,     // checked when the number is 1 or 2
    NonZero,        // checked when the number is not 0
    DeviceIndex,    // character 4, or 4 and 5 when 4 is not "0", is the number 0..99 of the entry
};

struct ReadTarget {
    std::string control;
    int32_t bit = 0;  // Mask
    ParamGate gate{};  // Mask: the bit is read only where this opens
    // Mask on a list: the first of the list's targets whose bit is set (or
    // whose bit is 0) chooses its entry.
    std::string entry = {};
};

struct ReadStep {
    std::string query;
    ParamGate gate;
    ReadUse use = ReadUse::Text;
    std::vector<ReadTarget> targets;
    // Where the gate is shut on the base model: controls disabled, and
    // boxes set to "0".
    std::vector<std::string> disableWhenShut;
    std::vector<std::string> zeroWhenShut;
    // A reply beginning with "?" skips the steps marked `skippable` that
    // follow (the sync part when the firmware has no sync outputs).
    bool refusalSkips = false;
    bool skippable = false;
    // Where the gate is shut the query still goes out; its reply is unused.
    bool queryWhenShut = false;
    // False: an unusable reply (a refusal, or one not of its form) neither
    // stops the read nor is told (the control keeps its value); the read
    // then counts as incomplete. A lost reply ends any read.
    bool checked = true;
    // A check box whose state this read changes sends this command with "1"
    // or "0" at once (also when the operator clicks it); its result is not used.
    std::string onChange;
};

// The form of a box's text inside a command.
enum class NumberForm {
    Whole,    // digits with an optional minus sign, sent as typed
    Decimal,  // as Whole, with an optional decimal part, sent as typed
    Rounded,  // any decimal number, sent rounded half to even as a whole number
};

// One bit of a mask built from check boxes.
struct MaskBit {
    std::string control;
    int32_t value = 0;
    ParamGate gate;
    // A box that must be clear for this bit to be set; `conflictMessage` is
    // told when it is not, and the bit stays clear.
    std::string conflict;
    std::string conflictMessage;
    // The bit of a list's entry: set while the list `control` shows it.
    std::string entry = {};
};

enum class WriteKind {
    PolarityBit,  // read `command`, set or clear `bit` from `control`, write it back
    ReadThenFlag, // read `readFirst` (reply unused), then the flag
    Flag,         // `command` + "1" or "0" from the check box `control`
    BoxText,      // `command` + the text of `control` in `form`
    PaddedMask,   // `command` + " " + the sum of `bits`
    PaddedState,  // `command` + " " + the state of the check box `control`
    DeviceId,     // the device-number question and "DN=" + word + number
    BaudRate,     // the baud question and "DB=" + code
    SyncOutput,   // `command` "SYNX": condition, position, pulse, on/off
    Store,        // "STORE": the last step
    Mask,         // `command` + the sum of `bits`, no blank
    FlagNotClear, // `command` + "1" when the box is set or greyed, else "0"
    // Read `command`, then `command` + "=" + the word with the bits of
    // `bits` from their boxes and every other bit as the controller has it.
    PolarityWord,
    // `command` + the address in `control`: only a valid IPv4 address that
    // differs from the one read (`readFirst` names the field that holds
    // it), after the operator confirms it.
    IpAddress,
    Query,        // `command` alone (its reply is not used)
    Switch,       // `command` when the check box `control` is set, else `offCommand`
    DeviceName,   // "DN=" + word + the device number, only while two digits are selected
};

struct WriteStep {
    WriteKind kind = WriteKind::Flag;
    ParamGate gate;
    std::string command;
    std::string control;
    NumberForm form = NumberForm::Decimal;
    int32_t bit = 0;                    // PolarityBit
    bool skipWhenDisabled = false;      // PolarityBit: nothing while the box is disabled
    // ReadThenFlag; PaddedMask: when a bit's gate is shut, the word is read
    // with this first and the controller's own value of that bit is kept.
    std::string readFirst;
    std::vector<MaskBit> bits;          // PaddedMask
    // SyncOutput: condition list, position box, pulse box, enable box.
    std::vector<std::string> controls;
    // SyncOutput: position and pulse sent as typed (in `form`), not rounded.
    bool syncAsTyped = false;
    std::string offCommand;  // Switch
};

// The sync condition list's texts and their codes.
struct SyncCode {
    std::string text;
    int32_t code;
};

// Controls an opening disables: on the models named, and on the base
// model only below `baseBelow` when that is set.
struct OpeningGate {
    ParamGate::Models models = ParamGate::Models::Any;
    int32_t baseBelow = std::numeric_limits<int32_t>::max();
    std::vector<std::string> disable;
};

struct ParamTable {
    std::string modelWord;  // "KQ7": the device name is the word and two digits
    std::string baseModel;  // "KVR-KQ7-SA"
    std::vector<OpeningGate> opening;
    std::vector<std::string> syncLists;    // "XSel".."USel"
    std::vector<std::string> syncEntries;  // "=", "<", ">" on every model
    std::string boardSyncEntry;            // "I", offered on the board models
    std::vector<ReadStep> read;
    std::vector<WriteStep> down;
    std::vector<SyncCode> syncCodes;                 // "=" 1, ">" 2, "<" 3, "I" 4
    std::vector<std::string> baudRates;              // code 1 is the first
    std::string deviceIdControl = "DeviceIDCombo";  // empty: none
    // DeviceId: asks first and sends only a changed number (otherwise it
    // sends "DN=" + word + number as it stands, reply not examined).
    bool deviceIdAsks = true;
    // A Down without a "STORE" step ends, after its last step, with
    // "Downloaded!" and these messages.
    std::vector<std::string> afterDown;
    std::string baudControl = "baudCombo";          // empty, or not in the window: none
    // The read goes on past a missing or unusable reply (the control keeps
    // its value; the unusable ones are told at the end).
    bool readGoesOn = false;
    // Down and Store refuse until the values came from the controller or a
    // parameter file (otherwise Down asks).
    bool refuseUnloaded = false;
    // StoreFlash judges the reply: "OK" is told "Flash written!", anything
    // else "Error setting flash!" (otherwise only a failed exchange is told).
    bool storeJudgesReply = false;
    // The device number list shows its first entry until a read or a file
    // chooses one (false: none).
    bool deviceIdPreselected = true;
    // Down as one command per step, without read-modify-writes: the first
    // failure (a lost reply, a refusal) ends it, and its message names the
    // failure and every command not sent; nothing is stored ("STORE" is its
    // own button); "Downloaded!" only when every command was answered and
    // accepted.
    bool downByProcedures = false;
};

// True for a dotted IPv4 address: four numbers 0 to 255 of one to three digits.
bool isIpv4Address(const std::string& text);

// True when the whole text is a number of that form ("12", "-3", "0.25").
bool isNumberOfForm(const std::string& text, NumberForm form);

}  // namespace kinovar
