/*
 * Describes the KW9 controller as plain data for the shared session, poll and program code.
 * makeKw9 fills one ModelFamily with the model, the stop list and the poll schedule; kw9Family
 * keeps it for the life of the program, and the firmware gates and the About text are worked out
 * from its first model. The link and tool rules are built afresh on each call.
 */
#include "kw9panel/kw9models.h"

#include "common/protocol/modelgates.h"

namespace kinovar {

namespace {

constexpr int32_t kGatesFrom = 109;

ModelFamily makeKw9()
{
    ModelFamily f;
    f.modelWord = "KW9";
    f.windowTitle = kKw9MainCaption;
    f.seriesTitle = "KW9 Series Software";
    f.axisLetters = "XYZU";

    ModelProfile sa;
    sa.modelName = kModelKW9SA;
    sa.idReplies = {"Kinovar-KW9-SA"};
    sa.programLines = kKw9ProgramLines;
    sa.firmwareGates = {{GatedControl::LowSpeedHoming, kGatesFrom}, {GatedControl::XThread, kGatesFrom}};
    sa.unsupported = {
        {109, " - Standalone Multi-Threading Capability."},
        {109, " - HL+/- Commands."},
        {109, " - L+/- Commands."},
        {108, " - Windows 64-bit Compatiblity."},
        {108, " - Enable Output Polarity."},
        {108, " - Digital Input Polarity."},
        {108, " - DO Configuration at Boot Up."},
        {108, " - EO Configuration at Boot Up."},
        {107, " - Digital Output Polarity."},
    };
    sa.poll.digitalOutputs = 4;
    // This line and the next copy sa, so the whole profile has to be set above them; a field
    // changed later would reach neither. The list must keep at least one model, because
    // kw9Controls and kw9AboutText take its front().
    f.models = {sa};
    f.unlistedModel = sa;
    // Before the program memory changes every program thread is stopped
    // (the clear too: a running thread must not execute memory being erased).
    f.stopList = {"SR0=0", "SR1=0", "SR2=0", "SR3=0"};
    // No "VER:" for the translator; "LIN:", a blank and the size for a
    // download or clear; the line count from CompileOut.txt.
    f.toolRules.sendsFirmware = false;
    f.toolRules.memorySizeAfterBlank = true;
    f.toolRules.countsCompileOutLines = true;

    // One tick: 22 exchanges, each judged.
    using D = StatusDecoder;
    using R = PollRepeat;
    // Four single queries, four queries repeated for the axes X, Y, Z and U, and two more give 4 +
    // 4 * 4 + 2 = 22 exchanges.
    f.pollSchedule = {
        {0, {{"DO", D::DigitalOutputs}, {"EO", D::EnableOutputs}, {"DI", D::DigitalInputs}, {"MM", D::MoveMode}}},
        {0, {{"P%", D::AxisPosition}}, R::PerAxis},
        {0, {{"S%", D::AxisSpeed}}, R::PerAxis},
        {0, {{"MIO%", D::AxisLimits}}, R::PerAxis},
        {0, {{"MST%", D::AxisMotionState}}, R::PerAxis},
        {0, {{"SASTAT", D::ProgramStatus}, {"SPC", D::ProgramIndex}}},
    };
    f.slowSteps = 0;
    return f;
}

}  // namespace

const ModelFamily& kw9Family()
{
    static const ModelFamily family = makeKw9();
    return family;
}

SessionPolicies kw9LinkPolicies()
{
    SessionPolicies p;
    p.usb.emptyReplyFails = false;
    p.usb.onFailure = LinkPolicy::OnFailure::TakeLinkDown;
    // Copied after usb is filled in, so the three links follow the same rules.
    p.serial = p.usb;
    p.tcp = p.usb;
    return p;
}

ProgramToolRules kw9ProgramRules()
{
    ProgramToolRules r;
    r.fixedPort = "1";
    r.fixedBaud = "9600";
    r.releasePauseMs = 100;
    return r;
}

Kw9Controls kw9Controls(int32_t firmware)
{
    const ControlGates g = firmwareGates(kw9Family().models.front(), firmware);
    return {g.lowSpeedHoming, g.xThread};
}

std::string kw9AboutText(const std::string& versionReply)
{
    // A reply that yields no number counts as firmware 0, lower than every number in the list,
    // while the heading still shows the reply as received.
    const int32_t firmware = firmwareFromVersionReply(versionReply).value_or(0);
    return unsupportedListText(std::string("GUI Version: ") + kKw9GuiVersion, "Firmware Version: " + versionReply,
                               kGatesFrom, kw9Family().models.front().unsupported, firmware);
}

}  // namespace kinovar
