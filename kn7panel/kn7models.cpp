/*
 * Supplies the KN7 data that the shared session, motion, program and window code runs on, and
 * sends nothing itself. The family and its one profile are built together on first use and then
 * handed out by reference, so callers see the same objects for the life of the program. Link,
 * motion and program rules are instead returned by value, a fresh set for each call. Firmware
 * enters in two places, the gates in the profile and the argument of the motion rules, and both
 * compare with the same constant.
 */
#include "kn7panel/kn7models.h"

namespace kinovar::kn7 {

namespace {

ModelProfile makeProfile()
{
    ModelProfile m;
    m.modelName = kModelKN7SA;
    m.idReplies = {"Kinovar-KN7-SA"};
    m.programLines = kProgramLines;
    // The four gates share the constant that kn7MotionRules compares with, so the deceleration
    // control and the sending of "DEC=" change at the same firmware. Give one of them another
    // number and the two can disagree.
    m.firmwareGates = {{GatedControl::Decel, kFullFeatureFirmware},
                       {GatedControl::OnTheFly, kFullFeatureFirmware},
                       {GatedControl::LowSpeedHoming, kFullFeatureFirmware},
                       {GatedControl::XThread, kFullFeatureFirmware}};
    m.unsupported = {
        {219, " - Digital input polarity"},
        {219, " - Digital output polarity"},
        {219, " - Enable output polarity"},
        {219, " - Standalone error polarity"},
        {218, " - Low speed homing routine"},
        {218, " - Deceleration option for linear motion"},
        {218, " - Acceleration/deceleration for circular interpolation"},
        {218, " - On-the-fly position change"},
        {218, " - Multi-threading capabilities for standalone"},
        {218, " - Digital output configuration on boot-up"},
        {218, " - Enable output configuration on boot-up"},
    };
    m.aboutNamesModel = false;
    m.poll = {kAnyFirmware, 0, true, 8};
    return m;
}

ModelFamily makeFamily()
{
    ModelFamily f;
    f.modelWord = "KN7";
    f.windowTitle = kModelKN7SA;
    f.seriesTitle = "KVR-KN7-SA Software";
    f.axisLetters = "XYZU";
    f.models = {makeProfile()};
    // The list must be filled before this line, because front() on an empty vector is undefined. A
    // model that is not listed therefore gets the same rules as the KN7 profile.
    f.unlistedModel = f.models.front();
    // The four program threads and all motion stop before a transfer.
    f.stopList = {"SR0=0", "SR1=0", "SR2=0", "SR3=0", "ABORT"};
    f.listRestToLastAxis = true;

    using D = StatusDecoder;
    using R = PollRepeat;
    // Every tick: positions, encoders, speeds, motor status. Then one slow
    // step per tick: Holdtrue, deltas, sync outputs, nothing, the trigger
    // register, the program, the I/O lamps. Any missing reply ends the tick.
    f.pollSchedule = {
        {0, {{"PP", D::Position}, {"PE", D::Encoder}, {"PS", D::Speed}, {"MST", D::MotorStatus}},
         R::Once, false, true},
        {1, {{"SLS%", D::HoldtrueState}}, R::PerAxis, false, true},
        {2, {{"DX%", D::Delta}}, R::PerAxis, false, true},
        {3, {{"SYN%S", D::SyncState}}, R::PerAxis, false, true},
        {5, {{"TR", D::Tr}}, R::Once, false, true},
        {6, {{"SPC", D::ProgramIndex}, {"SASTAT", D::ProgramStatusCode}}, R::Once, false, true},
        {7, {{"EO", D::EnableOutputs}, {"DI", D::DigitalInputs}, {"DO", D::DigitalOutputs}},
         R::Once, false, true},
    };
    // This is the highest step number in the schedule above. Step 4 has no entry but still counts,
    // so the slow round is seven ticks and not six; an added step 8 would need this raised with
    // it.
    f.slowSteps = 7;
    return f;
}

}  // namespace

// The static is built by the first call, and the language makes that safe when threads race for
// it. It is const and lives until the program ends, so callers may keep the reference.
const ModelFamily& kn7Family()
{
    static const ModelFamily family = makeFamily();
    return family;
}

// Refers to the element inside the static family, not to a copy, so the reference stays good as
// long as the family does. makeFamily puts exactly one profile in the list, which front() relies
// on.
const ModelProfile& kn7Profile() { return kn7Family().models.front(); }

SessionPolicies kn7LinkPolicies()
{
    SessionPolicies p;
    p.tcp.onFailure = LinkPolicy::OnFailure::KeepLink;
    p.tcp.noReplyNotice = "Comm Error! No resposne to command: ";
    p.tcp.commandLimit = 64;
    p.tcp.refuseLineBreaks = true;
    p.tcp.replyLimit = 65;
    p.tcp.afterExchangePauseMs = 5;
    // Both copies come after the last tcp field is set. A tcp rule added below these lines would
    // not reach the serial and USB policies.
    p.serial = p.tcp;
    p.usb = p.tcp;
    return p;
}

// Takes the firmware as an argument because the rules depend on the connected controller: 217
// leaves sendDecel false, 218 sets it. The rules have to be asked for again when the firmware
// changes.
MotionRules kn7MotionRules(int32_t firmware)
{
    MotionRules r;
    r.checkWholeNumbers = true;
    r.sendDecel = firmware >= kFullFeatureFirmware;
    r.failureTakesLinkDown = false;
    r.setSpeedShowsRefusal = false;
    return r;
}

ProgramPanelRules kn7ProgramRules()
{
    ProgramPanelRules r;
    r.tools.wholeTextCompile = true;
    r.tools.stopBeforeUpload = true;
    r.tools.stopsMustBeOk = true;
    r.tools.ethernetToolPort = kSocketPort;
    r.tools.holdPollingFirst = true;
    r.files.openTitle = QStringLiteral("Open KVR Program");
    r.files.saveTitle = QStringLiteral("Save KVR Program As");
    r.files.filter = QStringLiteral("KVR Program Files (*.prg)");
    r.files.reportSaveFailure = true;
    r.view = CompiledView::Listing;
    r.linesStart = QString();
    r.linesPrefix = QString();
    r.keepLinesOnFailure = true;
    r.linesHeading = QStringLiteral("Lines");
    r.programHeading = QStringLiteral("Text Program");
    // The same 7650 that the profile carries as programLines, taken from one constant so that the
    // panel and the model cannot differ.
    r.memorySize = kProgramLines;
    r.runNeedsLink = false;
    r.stopSendsAbort = false;
    r.fileButtonColumns = 2;
    return r;
}

// The captions tell the rows apart better than the control names do: the ten H rows differ only in
// their suffix, from "+" and "-" up to "+4" and "-4". Rows with nine values leave the last field,
// stop, at its default, and only RSTOP and ISTOP set it. ISTOP alone is immediate, and only SP and
// SE take a target.
const std::vector<AxisButton>& kn7AxisButtons()
{
    // control, caption, speeds first, prefix, suffix, with target, go on,
    // reply tested, immediate, stop
    static const std::vector<AxisButton> buttons = {
        {"JOGPLUS", "JOG+", true, "J", "+", false, true, true, false},
        {"JOGMINUS", "JOG-", true, "J", "-", false, true, true, false},
        {"HOMEP", "H+", true, "H", "+", false, true, true, false},
        {"HOMEN", "H-", true, "H", "-", false, true, true, false},
        {"Command14", "L+", true, "H", "+1", false, true, true, false},
        {"Command13", "L-", true, "H", "-1", false, true, true, false},
        {"ZHOMEPLUS", "ZH+", true, "H", "+2", false, true, true, false},
        {"ZHOMEMINUS", "ZH-", true, "H", "-2", false, true, true, false},
        {"Command2", "Z+", true, "H", "+3", false, true, true, false},
        {"Command3", "Z-", true, "H", "-3", false, true, true, false},
        {"Command23", "HL+", true, "H", "+4", false, true, true, false},
        {"Command17", "HL-", true, "H", "-4", false, true, true, false},
        {"STOP", "RSTOP", true, "STOP", "", false, true, true, false, true},
        {"ABORT", "ISTOP", true, "ABORT", "", false, true, true, true, true},
        {"ClearError", "CLR ", false, "CLR", "", false, true, false, false},
        {"Command10", "RP", false, "P", "=0", false, true, false, false},
        {"Command11", "RE", false, "E", "=0", false, true, false, false},
        {"Command15", "SP", false, "P", "=", true, true, false, false},
        {"Command16", "SE", false, "E", "=", true, true, false, false},
    };
    return buttons;
}

}  // namespace kinovar::kn7
