/*
 * Fills the constant tables that describe the KQ7 models and the link rules their windows use.
 * makeKq7Family sets up one profile per model, copies them into the family and adds the poll
 * schedule; kq7Family builds that once and hands out the same object. The link functions instead
 * return fresh copies by value: the two builder links start from kq7LinkPolicies and then set only
 * what differs, so a change there reaches both.
 */
#include "kq7panel/kq7models.h"

namespace kinovar {

namespace {

ModelFamily makeKq7Family()
{
    ModelFamily f;
    f.modelWord = "KQ7";
    f.windowTitle = "KVR KQ7 Series GUI";
    f.seriesTitle = "KQ7 Series Software";
    f.axisLetters = "XYZU";

    ModelProfile sa;
    sa.modelName = kModelKQ7SA;
    sa.idReplies = {"Kinovar-KQ7-ZQ8", "Kinovar-KQ7-SA"};
    // Each control has its own firmware number: 150 is past the 147 for Latches but short of the
    // 151 for XThread.
    sa.firmwareGates = {{GatedControl::Decel, 156},
                        {GatedControl::OnTheFly, 156},
                        {GatedControl::XThread, 151},
                        {GatedControl::Latches, 147}};
    sa.readsIdLabelFrom = 144;
    sa.readsDecelerationFrom = 156;
    sa.unsupported = {
        {159, " - Standalone error polarity"},
        {159, " - Digital input polarity"},
        {156, " - Low speed homing routine"},
        {156, " - Deceleration option for linear motion"},
        {156, " - Acceleration/deceleration for circular interpolation"},
        {155, " - Standalone commands [SLE] and [SLT]"},
        {152, " - 64-bit compatibility"},
        {151, " - Multi-threading support for standalone"},
        {149, " - Enable output configuration on boot-up (EOBOOT)"},
        {149, " - Digital output polarity (DOP)"},
        {149, " - Enable output poalrity (EOP)"},
        {148, " - Digital output configuration on boot-up (DOBOOT)"},
        {147, " - Latch support"},
        {155, " - Larger radius for circular interpolation"},
    };
    sa.poll = {136, 8, true, 8};

    ModelProfile qzv;
    qzv.modelName = kModelKQ7QZV;
    qzv.idReplies = {"Kinovar-KQ7-QZV"};
    qzv.programLines = 8388607;
    qzv.boardModel = true;
    qzv.sdMemoryBracket = true;
    qzv.clearSpace = false;
    qzv.firmwareGates = {{GatedControl::Decel, 104}, {GatedControl::OnTheFly, 104}};
    qzv.poll = {kAnyFirmware, 1, false, 4};

    // Starts as a full copy of qzv, so the board flag, firmware gates and poll settings carry
    // over. Anything set on qzv after this point would not reach it.
    ModelProfile qzvf = qzv;
    qzvf.modelName = kModelKQ7QZVF;
    qzvf.idReplies = {"Kinovar-KQ7-QZV-F"};
    qzvf.programLines = 1275;
    qzvf.sdMemoryBracket = false;
    qzvf.clearSpace = true;

    f.models = {sa, qzv, qzvf};
    // A model the family does not list keeps the later firmware gate and
    // polls like the board models, but follows no board rule.
    f.unlistedModel.firmwareGates = qzv.firmwareGates;
    f.unlistedModel.poll = qzv.poll;
    f.memoryProbe = {"SA1784", "SA1529", "SA3229", 1275, 1530, 1785, 3230};
    f.stopList = {"SR0=0", "SR1=0", "SR2=0", "SR3=0"};

    using D = StatusDecoder;
    using R = PollRepeat;
    // The first number is the slow step an entry belongs to, with 0 for the fast series.
    f.pollSchedule = {
        // The fast series: Holdtrue state and delta axis by axis, then sync,
        // positions, encoders, speeds and the motor status words.
        {0, {{"SLS%", D::Holdtrue}, {"DX%", D::Delta}}, R::PerAxis, true, true},
        {0, {{"SYN%S", D::Sync}}, R::PerAxis, false, true},
        {0, {{"PP", D::Position}, {"PE", D::Encoder}, {"PS", D::Speed}, {"MST", D::MotorStatus}},
         R::Once, false, true},
        // The slow rotation, one step per tick (step 3 reads nothing).
        {1, {{"TR", D::Tr}}, R::Once, false, true},
        {2, {{"SPC", D::ProgramIndex}, {"SASTAT", D::ProgramStatus}}, R::Once, false, true},
        {4, {{"AI%", D::Analog}}, R::PerAnalogInput, false, true},
        {5, {{"EO", D::EnableOutputs}, {"DI", D::DigitalInputs}, {"DO", D::DigitalOutputs}},
         R::Once, false, false},
    };
    // Has to stay level with the highest step number used in the schedule.
    f.slowSteps = 5;
    return f;
}

}  // namespace

const ModelFamily& kq7Family()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const ModelFamily family = makeKq7Family();
    return family;
}

SessionPolicies kq7LinkPolicies()
{
    SessionPolicies p;
    p.serial.flashWritePauseMs = 200;
    p.serial.runControlPauseMs = 300;
    p.serial.readPauseMs = 1;
    p.serial.emptyReadLimit = 100;
    p.serial.onFailure = LinkPolicy::OnFailure::TakeLinkDown;
    p.usb.onFailure = LinkPolicy::OnFailure::EndProgram;
    // Copies the serial rules as they stand here, so it has to follow the last serial setting.
    p.tcp = p.serial;
    return p;
}

BuilderLinkRules kq7GraphicalProgrammerLink()
{
    BuilderLinkRules rules;
    rules.exchange = kq7LinkPolicies();
    // Only the serial pause changes; TCP holds its own copy and stays at 300 ms.
    rules.exchange.serial.runControlPauseMs = 1000;
    rules.versionBeforeId = true;
    rules.secondProbeWhenRefused = true;
    return rules;
}

BuilderLinkRules kq7DxfScreenLink()
{
    BuilderLinkRules rules;
    rules.exchange = kq7LinkPolicies();
    rules.versionBeforeId = false;
    rules.secondProbeWhenRefused = false;
    return rules;
}

}  // namespace kinovar
