/*
 * Describes the KW9 parameter window as tables for the shared parameter code: the controls, the
 * queries that fill them, the commands that write them back and the lines of the parameter layout.
 * The parts are joined only by control name, so a name in a read step, write step or layout line
 * must match one added in kw9ParamSheet, and the compiler will not notice a slip. Firmware gates
 * sit on whole steps and on single mask bits, and are judged against the number in
 * kw9ParamContext.
 */
#include "kw9panel/kw9params.h"

namespace kinovar {

namespace {

// A gate with only a lowest firmware number set; a default ParamGate{} is used where a step or bit
// has no such number.
ParamGate from(int32_t firmware)
{
    ParamGate g;
    g.anyFrom = firmware;
    return g;
}

// The order in both arrays fixes the mask values: entry i stands for bit 1 << i, so 1, 2, 4 and 8.
// Reordering the names would tie the check boxes to other bits of the controller.
const char* const kPolarity[] = {"OutputPolHigh", "EnablePolHigh", "InputPolHigh", "SAPolHigh"};
const char* const kAutoRun[] = {"Sload", "Sload1", "Sload2", "Sload3"};

MaskBit bit(const char* control, int32_t value, ParamGate gate = {})
{
    MaskBit b;
    b.control = control;
    b.value = value;
    b.gate = gate;
    return b;
}

// The value is the control's bit in a Mask step; Text steps leave it at 0.
ReadTarget target(const char* control, int32_t value = 0, ParamGate gate = {})
{
    ReadTarget t;
    t.control = control;
    t.bit = value;
    t.gate = gate;
    return t;
}

ReadStep readStep(const char* query, ParamGate gate, ReadUse use, std::vector<ReadTarget> targets,
                  std::vector<std::string> disableWhenShut = {})
{
    ReadStep r;
    r.query = query;
    r.gate = gate;
    r.use = use;
    r.targets = std::move(targets);
    r.disableWhenShut = std::move(disableWhenShut);
    return r;
}

WriteStep writeStep(WriteKind kind, ParamGate gate = {}, const char* command = "", const char* control = "")
{
    WriteStep w;
    w.kind = kind;
    w.gate = gate;
    w.command = command;
    w.control = control;
    w.form = NumberForm::Decimal;
    return w;
}

ParamTable makeTable()
{
    ParamTable t;
    t.modelWord = "KW9";
    t.baseModel = "KVR-KW9-SA";
    t.deviceIdControl = "DeviceName";
    t.deviceIdAsks = false;
    t.afterDown = {"Perform store to flash and power cycle to all parameters saved."};

    using U = ReadUse;
    // "VER" comes first because the gates of the later steps depend on the firmware number it
    // brings. A "SLOAD" value of 5 is 1 + 4 and stands for Sload and Sload2. The "SLOAD" step
    // itself has no gate, so Sload1 to Sload3 are listed for disabling under "LCA", which has the
    // same gate of 109 as their bits.
    t.read = {
        readStep("VER", {}, U::FirmwareVersion, {}),
        readStep("DN", {}, U::DeviceNumber, {target("DeviceName")}),
        readStep("POL", from(108), U::Mask,
                 {target("OutputPolHigh", 1), target("EnablePolHigh", 2), target("InputPolHigh", 4),
                  target("SAPolHigh", 8, from(114))},
                 {"OutputPolHigh", "EnablePolHigh", "InputPolHigh", "DOPol", "EOPol", "DIPol"}),
        readStep("DOBOOT", from(108), U::Text, {target("DOBOOT")}, {"DOBOOT", "DOBOOTLabel"}),
        readStep("EOBOOT", from(108), U::Text, {target("EOBOOT")}, {"EOBOOT", "EOBOOTLabel"}),
        readStep("SLOAD", {}, U::Mask,
                 {target("Sload", 1), target("Sload1", 2, from(109)), target("Sload2", 4, from(109)),
                  target("Sload3", 8, from(109))}),
        readStep("LCA", from(109), U::Text, {target("LCA")}, {"LCA", "LCALabel", "Sload1", "Sload2", "Sload3"}),
        readStep("HCA", from(109), U::Text, {target("HCA")}, {"HCA", "HCALabel"}),
    };

    // A value this firmware does not report is never written: its step is
    // skipped, and a mask keeps the controller's own bit for it.
    WriteStep autoRun = writeStep(WriteKind::PaddedMask, {}, "SLOAD=");
    // The current mask has to be read before the write, as it is the source of the bits that a
    // gate leaves out.
    autoRun.readFirst = "SLOAD";
    for (int i = 0; i < 4; ++i)
        autoRun.bits.push_back(bit(kAutoRun[i], 1 << i, i == 0 ? ParamGate{} : from(109)));
    WriteStep polarity = writeStep(WriteKind::PaddedMask, from(108), "POL=");
    polarity.readFirst = "POL";
    // The step as a whole is gated from 108, so only the last bit, SAPolHigh, needs a later gate
    // of its own.
    for (int i = 0; i < 4; ++i)
        polarity.bits.push_back(bit(kPolarity[i], 1 << i, i == 3 ? from(114) : ParamGate{}));
    t.down = {autoRun,
              writeStep(WriteKind::DeviceId),
              polarity,
              writeStep(WriteKind::BoxText, from(108), "DOBOOT=", "DOBOOT"),
              writeStep(WriteKind::BoxText, from(108), "EOBOOT=", "EOBOOT"),
              writeStep(WriteKind::BoxText, from(109), "LCA=", "LCA"),
              writeStep(WriteKind::BoxText, from(109), "HCA=", "HCA")};
    return t;
}

ParLine parLine(ParLine::Kind kind, const char* control = "")
{
    ParLine line;
    line.kind = kind;
    line.control = control;
    line.plain = true;
    return line;
}

ParLayout makeLayout()
{
    // The bits carry no gates here, so the layout is the same for every firmware. OutputPolHigh
    // and InputPolHigh together make 1 + 4 = 5.
    ParLine polarity = parLine(ParLine::Kind::Mask);
    for (int i = 0; i < 4; ++i)
        polarity.bits.push_back(bit(kPolarity[i], 1 << i));
    ParLayout layout = {polarity};
    for (const char* text : {"DeviceName", "DOBOOT", "EOBOOT", "LCA", "HCA"})
        layout.push_back(parLine(ParLine::Kind::Text, text));
    // The auto-run checks get a line each, although the controller takes them as one "SLOAD="
    // mask.
    for (const char* check : kAutoRun)
        layout.push_back(parLine(ParLine::Kind::Check, check));
    return layout;
}

}  // namespace

// Returns a new sheet on each call, while the table and the layout are built once and shared by
// reference.
ParamSheet kw9ParamSheet()
{
    ParamSheet s;
    s.addChoice("DeviceName");
    s.addText("DOBOOT", "0");
    s.addText("EOBOOT", "0");
    s.addText("LCA", "100");
    s.addText("HCA", "100");
    for (const char* name : kAutoRun)
        s.addCheck(name);
    for (const char* name : kPolarity)
        s.addCheck(name);
    // The labels are added because the read steps name most of them among the controls to disable
    // along with their box.
    for (const char* name : {"DOPol", "EOPol", "DIPol", "SAPolLabel", "DOBOOTLabel", "EOBOOTLabel", "LCALabel", "HCALabel"})
        s.addLabel(name);
    return s;
}

const ParamTable& kw9ParamTable()
{
    static const ParamTable table = makeTable();
    return table;
}

const ParLayout& kw9ParLayout()
{
    static const ParLayout layout = makeLayout();
    return layout;
}

ParamContext kw9ParamContext(int32_t firmware)
{
    ParamContext c;
    c.base = true;
    // This number decides which gates open: those for polarity and the boot outputs start at 108,
    // those for LCA, HCA and Sload1 to Sload3 at 109, and that for SAPolHigh at 114.
    c.firmware = firmware;
    return c;
}

}  // namespace kinovar
