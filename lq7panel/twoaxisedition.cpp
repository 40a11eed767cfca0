/*
 * Builds the data that makes one program into two editions, and the small functions that interpret
 * it. A shared family is filled first, then each edition adds its own texts, gates and parameter
 * rules, overriding the family where it differs. The finished editions are built once and handed
 * out by reference; the gate and About functions compare a firmware number with their thresholds,
 * and the link rules are the same for both.
 */
#include "lq7panel/twoaxisedition.h"

#include "common/protocol/modelgates.h"

namespace kinovar {

namespace {

// The family both editions share; the edition adds its words and texts.
ModelFamily twoAxisFamily(const std::string& word, const std::string& seriesWord,
                          const std::string& code13)
{
    ModelFamily f;
    f.modelWord = word;
    f.usbFilterWord = seriesWord;
    f.windowTitle = "KVR " + word + " Series GUI";
    f.seriesTitle = word + " Series Software";
    f.axisLetters = "XY";

    ModelProfile sa;
    sa.modelName = "KVR-" + word + "-SA";
    sa.idReplies = {"Kinovar-" + word + "-SA"};
    sa.programLines = 1275;
    sa.poll.analogInputs = 2;
    // The position in this list is the code, counted from 0, so code13 has to stay the fourteenth
    // entry. Inserting a text earlier would shift the meaning of those after it.
    sa.poll.holdtrueTexts = {"IDLE",     "MOVING",   "CORRECTING", "STOPPING", "ABORTING",
                             "JOGGING",  "HOMING",   "Z-HOMING",   "ERR-RANGE", "ERR-ATMPT",
                             "ERR-STALL", "ERR-LIM", "NA",         code13};
    f.models = {sa};
    // Copied once sa.poll is complete, so an unlisted model polls with the same two analog inputs
    // and Holdtrue texts.
    f.unlistedModel.poll = sa.poll;
    f.stopList = {"SR0=0", "SR1=0", "SR2=0", "SR3=0"};
    f.toolRules.sendsFirmware = false;
    f.toolRules.countsCompileOutLines = true;
    f.toolRules.memorySizeAfterBlank = true;
    f.toolRules.clearStopList = std::vector<std::string>{"SR0=0", "SR1=0"};
    f.toolRules.boxTextLimit = false;

    // One tick sends all 21 commands; delta and move mode are not judged.
    using D = StatusDecoder;
    using R = PollRepeat;
    // The count is 2 analog inputs, 2 enable outputs, DI and DO, 4 readings for each of 2 axes, 2
    // SLS, SASTAT, 2 deltas, SPC and MM: 2+2+2+8+2+1+2+1+1 = 21. The last flag of an entry says
    // whether its exchange is judged.
    f.pollSchedule = {
        {0, {{"AI%", D::AnalogValue}}, R::PerAnalogInput, false, true},
        {0, {{"EO%", D::AxisEnableOutput}}, R::PerAxis, false, true},
        {0, {{"DI", D::DigitalInputs}, {"DO", D::DigitalOutputs}}, R::Once, false, true},
        {0, {{"P%", D::AxisPosition}, {"E%", D::AxisEncoder}, {"PS%", D::AxisSpeed},
             {"MST%", D::AxisMotorStatus}},
         R::PerAxis, false, true},
        {0, {{"SLS%", D::HoldtrueCode}}, R::PerAxis, false, true},
        {0, {{"SASTAT", D::ProgramStatus}}, R::Once, false, true},
        {0, {{"DX%", D::Delta}}, R::PerAxis, false, false},
        {0, {{"SPC", D::ProgramIndex}}, R::Once, false, true},
        {0, {{"MM", D::MoveMode}}, R::Once, false, false},
    };
    f.slowSteps = 0;
    return f;
}

TwoAxisEdition makeLq7()
{
    TwoAxisEdition e;
    e.programName = "LQ7Panel";
    e.family = twoAxisFamily("LQ7", "Q7", "L-HOMING");
    e.modelName = "KVR-LQ7-SA";
    e.softwareVersion = "116";
    e.mainCaption = "KVR-LQ7-SA V116";
    e.guiVersionLine = "GUI Version: V114";
    e.firmwareLinePrefix = "Firmware Version ";
    // Equal to the highest number in the list below, as in the LF3 edition. A new entry with a
    // higher number needs this raised too, or firmware between the two would get no header.
    e.unsupportedHeaderBelow = 121;
    e.unsupported = {
        {121, " - Standalone multi-threading Capability."},
        {119, " - HL+/- Commands."},
        {119, " - L+/- Commands."},
        {119, " - On-The-Fly Position Change Operation."},
        {119, " - Deceleration Parameter."},
        {118, " - Windows 64-bit Compatiblity."},
        {118, " - Enable Output Polarity."},
        {118, " - Digital Output Polarity."},
        {118, " - Digital Input Polarity."},
        {118, " - Direction Polarity."},
        {118, " - EO Configuration at Boot Up."},
        {116, " - DO Configuration at Boot Up."},
    };
    e.startup = StartupOrder::Lq7;
    // Positional, in the field order of TwoAxisGates: L homing, on-the-fly position, XThread,
    // decel. Firmware 119 thus gets on-the-fly position and decel but not XThread, which needs
    // 121.
    e.gates = {kAnyFirmware, 119, 121, 119};
    e.decelDefault = "300";
    e.analogEditable = false;
    e.moveModeEditable = true;
    e.setSpeedAsTyped = false;
    e.searchNotFoundMessage = "Device not found!  Please check wiring and power inputs";
    // A reference into e, so the lines below fill the edition itself. Gates not set here keep the
    // defaults of TwoAxisParamGates, such as homing from 119, which are the LQ7 values.
    TwoAxisParamGates& p = e.params;
    p.homingReads = {"HCAX", "LCAX", "HCAY", "LCAY", "LCA", "HCA"};
    p.homingWrites = {"LCAX", "LCAY", "LCA", "HCAX", "HCAY", "HCA"};
    // Labels are listed beside their boxes so that both are disabled together.
    p.homingShut = {"LCAX", "HCAX", "LCAY", "HCAY", "LCA", "HCA", "LabelLCA", "LabelHCA", "LabelHomeX",
                    "LabelHomeY", "LabelGlobal", "RZ", "LabelRZ", "EnaDec", "LabelEnaDec"};
    return e;
}

TwoAxisEdition makeLf3()
{
    TwoAxisEdition e;
    e.programName = "LF3Panel";
    e.family = twoAxisFamily("LF3", "F3", "LHOMING");
    // Replaces the four-entry list of the shared family, so it must come after the family is
    // assigned.
    e.family.stopList = {"SR0=0", "SR1=0"};
    e.modelName = "KVR-LF3-SA";
    e.softwareVersion = "115";
    e.mainCaption = "KVR-LF3-SA V115";
    e.guiVersionLine = "GUI Version: V114";
    e.firmwareLinePrefix = "Firmware Version: ";
    e.unsupportedHeaderBelow = 119;
    e.unsupported = {
        {119, " - Standalone error polarity"},
        {117, " - Timeout watchdog (TOC command)"},
        {115, " - Standalone multi-threading Capability."},
        {115, " - HL+/- Commands."},
        {115, " - L+/- Commands."},
        {115, " - On-The-Fly Position Change Operation."},
        {115, " - Deceleration Parameter."},
        {114, " - Windows 64-bit Compatiblity."},
        {114, " - Enable Output Polarity."},
        {114, " - Digital Output Polarity."},
        {114, " - Digital Input Polarity."},
        {114, " - Direction Polarity."},
        {114, " - EO Configuration at Boot Up."},
        {114, " - DO Configuration at Boot Up."},
    };
    e.startup = StartupOrder::Lf3;
    // Decel starts one firmware later than the rest: at 115 the first three controls are enabled,
    // while "Decel" stays disabled and start-up does not send "DEC".
    e.gates = {115, 115, 115, 116};
    e.decelDefault = "1000";
    e.analogEditable = true;
    e.moveModeEditable = false;
    e.setSpeedAsTyped = true;
    e.searchNotFoundMessage = "Device not found!  Please check wiring and power inputs.";
    TwoAxisParamGates& p = e.params;
    // Unlike LQ7, this edition replaces each firmware threshold of the parameter window, so
    // changing a default in the struct does not affect it.
    p.bootFrom = 114;
    p.homingFrom = 115;
    p.autoRunWordReadFrom = 115;
    p.autoRunWordWriteFrom = 115;
    p.ioPolarityFrom = 114;
    p.errorPolarityFrom = 119;
    p.bootDefault = "??";
    p.homingDefault = "Text1";
    p.homingReads = {"HCAX", "LCAX", "HCAY", "LCAY", "HCA", "LCA"};
    p.homingWrites = {"LCAX", "LCAY", "HCAX", "HCAY", "HCA", "LCA"};
    // The global pair stays enabled and keeps its text.
    p.homingShut = {"LCAX", "HCAX", "LCAY", "HCAY", "LabelLCA", "LabelHCA", "LabelHomeX", "LabelHomeY",
                    "RZ", "LabelRZ", "EnaDec", "LabelEnaDec", "Sload1", "LabelAutoRun1"};
    p.zeroShut = true;
    p.deviceNumberAsIndex = true;
    return e;
}

}  // namespace

// The results are listed in the field order of TwoAxisControls. They are all bool, so a swapped
// pair would still compile and gate the wrong control. The threshold itself counts as supported:
// 119 passes a gate of 119.
TwoAxisControls twoAxisControls(const TwoAxisGates& gates, int32_t firmware)
{
    return {firmware >= gates.lHoming, firmware >= gates.onTheFlyPosition, firmware >= gates.xThread,
            firmware >= gates.decel};
}

// Built on the first call and kept until the program ends, which lets the application and main
// screen hold plain references to it.
const TwoAxisEdition& lq7Edition()
{
    static const TwoAxisEdition edition = makeLq7();
    return edition;
}

const TwoAxisEdition& lf3Edition()
{
    static const TwoAxisEdition edition = makeLf3();
    return edition;
}

SessionPolicies twoAxisLinkPolicies()
{
    SessionPolicies p;
    p.serial.flashWritePauseMs = 200;
    p.serial.runControlPauseMs = 300;
    p.serial.readPauseMs = 1;
    // With 1 ms between reads, 100 empty reads give up after roughly 100 ms of silence.
    p.serial.emptyReadLimit = 100;
    p.serial.emptyReplyFails = true;
    p.serial.onFailure = LinkPolicy::OnFailure::TakeLinkDown;
    p.usb.emptyReplyFails = false;
    p.usb.onFailure = LinkPolicy::OnFailure::TakeLinkDown;
    // A copy, so the serial rules must be complete by now; one set after this line would not reach
    // TCP.
    p.tcp = p.serial;
    return p;
}

// The reply is used twice: as received in the firmware line, and parsed to a number for the list.
// If it cannot be parsed, the number is 0, which lies below the header threshold of both editions.
std::string twoAxisAboutText(const TwoAxisEdition& edition, const std::string& versionReply)
{
    return unsupportedListText(edition.guiVersionLine, edition.firmwareLinePrefix + versionReply,
                               edition.unsupportedHeaderBelow, edition.unsupported,
                               firmwareFromVersionReply(versionReply).value_or(0));
}

}  // namespace kinovar
