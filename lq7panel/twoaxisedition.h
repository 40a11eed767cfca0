#pragma once
// The two editions of the 2-axis GUI as data: LQ7Panel and LF3Panel are one
// program built twice, each with its edition. An edition holds the family
// (model word, series word, titles, poll schedule and Holdtrue texts), the
// texts that name the program, the firmware gates of the main screen, the
// About list, the order of the main screen's start-up and the few handler
// behaviours in which the editions differ.
#include <cstdint>
#include <string>
#include <vector>

#include "common/engines/session/devicesession.h"
#include "common/protocol/modelprofile.h"

namespace kinovar {

// The order in which the main screen's start-up reads the controller.
enum class StartupOrder {
    Lq7,  // gates only after "VER"; "DEC" before "SSPDM"; nothing gated without a device
    Lf3,  // "SSPDM" before the speeds, gates after them (also without a device), "DEC" last
};

// The firmware from which each gated control of the main screen stays
// enabled (kAnyFirmware: never disabled).
struct TwoAxisGates {
    int32_t lHoming = kAnyFirmware;           // "L-", "L+", "HL-", "HL+"
    int32_t onTheFlyPosition = kAnyFirmware;  // the "On-The-Fly-Position" frame
    int32_t xThread = kAnyFirmware;           // "XThread"
    int32_t decel = kAnyFirmware;             // "Decel" and its box; "DEC" read from here on
};

// What the gates leave enabled at one firmware number.
struct TwoAxisControls {
    bool lHoming = true;
    bool onTheFlyPosition = true;
    bool xThread = true;
    bool decel = true;
    bool operator==(const TwoAxisControls&) const = default;
};
TwoAxisControls twoAxisControls(const TwoAxisGates& gates, int32_t firmware);

// Where the editions' parameter windows differ: the firmware from which
// each group of parameters exists, the controls the opening disables, the
// default texts, the order of the homing commands and how the device
// number is chosen.
struct TwoAxisParamGates {
    int32_t bootFrom = 118;            // "DOBOOT", "EOBOOT", "IERR"
    int32_t homingFrom = 119;          // "LCAX".."HCA", "RZ", "EDEC"
    int32_t autoRunWordReadFrom = 122; // "SLOAD" read as two bits
    int32_t autoRunWordWriteFrom = 119;
    int32_t ioPolarityFrom = kAnyFirmware;     // the "DO", "EO", "DI" polarity boxes
    int32_t errorPolarityFrom = kAnyFirmware;  // the "SA Err" polarity box
    std::string bootDefault = "0";
    std::string homingDefault = "100";
    std::vector<std::string> homingReads;   // in the order sent
    std::vector<std::string> homingWrites;  // the boxes, in the order written
    // Below homingFrom: the homing boxes disabled (and set to "0" when
    // `zeroShut`); the boot boxes likewise below bootFrom.
    std::vector<std::string> homingShut;
    bool zeroShut = false;
    // The "DN" reply's number and the file's line 5 choose the entry by its
    // number ("7" chooses "07"); otherwise by the two characters.
    bool deviceNumberAsIndex = false;
};

struct TwoAxisEdition {
    std::string programName;      // "LQ7Panel"
    ModelFamily family;           // model word "LQ7", USB filter word "Q7", ...
    std::string modelName;        // "KVR-LQ7-SA"
    std::string softwareVersion;  // "116": CommType's "V116" and the main caption
    std::string mainCaption;      // "KVR-LQ7-SA V116"
    // About box.
    std::string guiVersionLine;       // "GUI Version: V114"
    std::string firmwareLinePrefix;   // "Firmware Version " + the "VER" reply
    int32_t unsupportedHeaderBelow;   // the header and an empty line below this firmware
    std::vector<UnsupportedFeature> unsupported;
    // Main screen.
    StartupOrder startup = StartupOrder::Lq7;
    TwoAxisGates gates;
    std::string decelDefault;      // design text of the "Decel" box
    bool analogEditable = false;   // AI1, AI2 take typing (the poll overwrites it)
    bool moveModeEditable = true;  // the "Move Mode" box takes typing
    // "Set Speed": true sends empty boxes as they are; false writes "0" first.
    bool setSpeedAsTyped = false;
    // Link choice.
    int usbTimeoutMs = 1000;
    std::string searchNotFoundMessage;
    // Parameter window.
    TwoAxisParamGates params;
};

const TwoAxisEdition& lq7Edition();
const TwoAxisEdition& lf3Edition();

// The link rules of both editions: on RS-485 200 ms after "STORE", "DN=..."
// and "Z...", 300 ms after a command holding "SR", 100 empty reads of 1 ms,
// an empty reply (not to "SA...") fails and takes the link down; on USB an
// empty reply is a reply and a failed transfer takes the link down.
SessionPolicies twoAxisLinkPolicies();

// The About box text of `edition` for a "VER" reply, lines ended by CR LF.
std::string twoAxisAboutText(const TwoAxisEdition& edition, const std::string& versionReply);

}  // namespace kinovar
