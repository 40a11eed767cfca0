/*
 * Builds the parameter window's data from an edition: a sheet of controls, a table of read and
 * Down steps with firmware gates, and the line order of the ".par" file. Nothing here talks to a
 * controller; the functions only assemble lists for other code to carry out. Control names tie the
 * three together, so a name in a step or a file line has to match one the sheet adds. The small
 * helpers each fill one gate, bit or step, and polarityMask serves the reading, the writing and
 * the file alike. The functions ending in "Of" build each edition's table or layout once and keep
 * it.
 */
#include "lq7panel/twoaxisparams.h"

#include <map>

namespace kinovar {

namespace {

using Names = std::vector<std::string>;

// Boxes that start without a default. DOBOOT, EOBOOT and the homing boxes are not listed here
// because the sheet adds them with a default taken from the edition.
const Names kTexts = {"ClosedRatio", "ClosedRatioY", "ClosedLoopMax", "ClosedLoopMaxY", "ClosedLoopTolerance",
                      "ClosedLoopToleranceY", "ClosedLoopError", "ClosedLoopErrorY", "JoyMaxSpdX", "JoyMaxSpdY",
                      "JoyMaxDeltaX", "JoyMaxDeltaY", "JoyZeroTolX", "JoyZeroTolY", "NegOuterX", "NegInnerX",
                      "PosInnerX", "PosOuterX", "NegOuterY", "NegInnerY", "PosInnerY", "PosOuterY"};
const Names kChecks = {"DirPolHigh", "DirPolHighY", "PulsePolHigh", "Check4", "HomePolHigh", "HomePolHighY",
                       "ZIndexPolHigh", "ZIndexPolHighY", "scvx", "scvy", "LimitPolHigh", "DOPOL", "EOPOL",
                       "DIPOL", "SAErrPolHigh", "Sload", "Sload1", "RZ", "ignore", "EnaDec", "ClosedLoopEnable",
                       "ClosedLoopEnableY", "JoyEn"};
const Names kLabels = {"LabelDO", "LabelEO", "LabelDI", "LabelSAErr", "LabelDOBoot", "LabelEOBoot",
                       "LabelAutoRun0", "LabelAutoRun1", "LabelLCA", "LabelHCA", "LabelHomeX", "LabelHomeY",
                       "LabelGlobal", "LabelRZ", "LabelIgnore", "LabelEnaDec", "LabelPolX", "LabelPolY",
                       "LabelHoldX", "LabelHoldY", "LabelJoyX", "LabelJoyY"};
const Names kHoming = {"LCAX", "HCAX", "LCAY", "HCAY", "LCA", "HCA"};
// The order is part of the protocol: entries 0 to 5 become JV1 to JV6 and entries 6 to 13 become
// JL1 to JL8, for reading and for writing, and the ".par" lines follow it too. Moving or inserting
// a name shifts the commands of those after it.
const Names kJoystick = {"JoyMaxSpdX", "JoyMaxSpdY", "JoyMaxDeltaX", "JoyMaxDeltaY", "JoyZeroTolX", "JoyZeroTolY",
                         "NegOuterX", "NegInnerX", "PosInnerX", "PosOuterX", "NegOuterY", "NegInnerY", "PosInnerY",
                         "PosOuterY"};

// The bits of the polarity word of X (axis 0) or Y, with the encoder list's
// entries in the order they are tested.
struct Bit {
    const char* control;
    int32_t value;
};
// X's word also holds the polarities that have no Y control, so Y has only four bits. 256 and 512
// are left out because they belong to the encoder list, which polarityMask adds. With only
// DirPolHigh and LimitPolHigh ticked, X's check boxes make 2 + 64 = 66.
std::vector<Bit> polarityBits(int axis)
{
    if (axis == 0)
        return {{"PulsePolHigh", 1}, {"DirPolHigh", 2},  {"HomePolHigh", 32}, {"LimitPolHigh", 64},
                {"ZIndexPolHigh", 128}, {"DIPOL", 1024}, {"DOPOL", 2048}, {"EOPOL", 4096}, {"SAErrPolHigh", 8192}};
    return {{"Check4", 1}, {"DirPolHighY", 2}, {"HomePolHighY", 32}, {"ZIndexPolHighY", 128}};
}
const char* encoderOf(int axis) { return axis == 0 ? "Encoder" : "EncoderY"; }

// An empty entry stands for a check box; otherwise the bit belongs to that entry of a choice list.
MaskBit maskBit(std::string control, int32_t value, std::string entry = {})
{
    MaskBit b;
    b.control = std::move(control);
    b.value = value;
    b.entry = std::move(entry);
    return b;
}

// The controller's word shows "4X" before "2X"; a file's shows "2X" first.
std::vector<MaskBit> polarityMask(int axis, bool twoFirst)
{
    std::vector<MaskBit> bits;
    for (const Bit& b : polarityBits(axis))
        bits.push_back(maskBit(b.control, b.value));
    const std::string list = encoderOf(axis);
    // "1X" has the value 0 and so adds no bit to the word; it stays last in both orders. A word of
    // 768 holds both 256 and 512, which is the case where the order of the other two counts.
    const MaskBit two = maskBit(list, 256, "2X"), four = maskBit(list, 512, "4X"), one = maskBit(list, 0, "1X");
    if (twoFirst)
        bits.insert(bits.end(), {two, four, one});
    else
        bits.insert(bits.end(), {four, two, one});
    return bits;
}

// Used with below() on the same firmware number to pick between two forms of one command, as for
// SLOAD.
ParamGate from(int32_t firmware)
{
    ParamGate g;
    g.anyFrom = firmware;
    return g;
}
ParamGate below(int32_t firmware)
{
    ParamGate g;
    g.below = firmware;
    return g;
}

// Makes a step with a single target whose bit is 0 and whose entry is empty. Steps that need a
// bit, several targets or controls to disable get them afterwards through r.back(). `checked` is
// false for reads whose result is not examined.
ReadStep read(std::string query, ReadUse use, std::string control, bool checked = true, ParamGate gate = {})
{
    ReadStep s;
    s.query = std::move(query);
    s.use = use;
    s.targets = {ReadTarget{std::move(control), 0, {}}};
    s.checked = checked;
    s.gate = gate;
    return s;
}

// Mask bits and the off command are not set here; the caller adds them to d.back() right after the
// push.
WriteStep write(WriteKind kind, std::string command, std::string control, ParamGate gate = {})
{
    WriteStep w;
    w.kind = kind;
    w.command = std::move(command);
    w.control = std::move(control);
    w.gate = gate;
    return w;
}

// The box a homing command reads or writes: "LCAX" is the box "LCAX".
const std::string& homingBox(const std::string& command) { return command; }

}  // namespace

ParamSheet twoAxisParamSheet(const TwoAxisEdition& edition)
{
    const TwoAxisParamGates& p = edition.params;
    ParamSheet sheet;
    for (const auto& name : kTexts)
        sheet.addText(name);
    sheet.addText("DOBOOT", p.bootDefault);
    sheet.addText("EOBOOT", p.bootDefault);
    for (const auto& name : kHoming)
        sheet.addText(name, p.homingDefault);
    for (const auto& name : kChecks)
        sheet.addCheck(name);
    // Both lists start on "1X", the entry with the value 0, which agrees with a polarity word that
    // has neither encoder bit set.
    for (const char* list : {"Encoder", "EncoderY"}) {
        sheet.addChoice(list, {"1X", "2X", "4X"});
        sheet.select(list, "1X");
    }
    sheet.addChoice("DeviceName");
    for (const auto& name : kLabels)
        sheet.addLabel(name);
    return sheet;
}

// The order of the pushes is the order of the steps. Lines that use r.back() or d.back() complete
// the step pushed just before, so a new push must not come between the two.
ParamTable twoAxisParamTable(const TwoAxisEdition& edition)
{
    const TwoAxisParamGates& p = edition.params;
    ParamTable t;
    t.modelWord = edition.family.modelWord;
    t.baseModel = edition.modelName;
    t.deviceIdControl = "DeviceName";
    t.deviceIdPreselected = false;
    t.downByProcedures = true;

    // An edition that sets no firmware limit gets no opening gate, and these controls are then
    // left as the sheet made them.
    if (p.ioPolarityFrom != kAnyFirmware)
        t.opening.push_back({ParamGate::Models::Base, p.ioPolarityFrom,
                             {"EOPOL", "LabelEO", "DOPOL", "LabelDO", "DIPOL", "LabelDI", "DOBOOT", "EOBOOT",
                              "ignore", "LabelIgnore"}});
    if (p.errorPolarityFrom != kAnyFirmware)
        t.opening.push_back({ParamGate::Models::Base, p.errorPolarityFrom, {"SAErrPolHigh", "LabelSAErr"}});

    // The boot states and "Ignore Error", whose results are not examined.
    auto& r = t.read;
    r.push_back(read("DOBOOT", ReadUse::Text, "DOBOOT", false, from(p.bootFrom)));
    // The first of the three boot reads carries the disable list for the whole group. That is
    // enough because all three share the same gate and are shut together.
    r.back().disableWhenShut = {"DOBOOT", "LabelDOBoot", "EOBOOT", "LabelEOBoot", "ignore", "LabelIgnore"};
    if (p.zeroShut)
        r.back().zeroWhenShut = {"DOBOOT", "EOBOOT"};
    r.push_back(read("EOBOOT", ReadUse::Text, "EOBOOT", false, from(p.bootFrom)));
    r.push_back(read("IERR", ReadUse::State, "ignore", false, from(p.bootFrom)));
    // Homing, "Return to Zero" and "Enable Decel", not examined either.
    for (const auto& command : p.homingReads) {
        // The homing group works like the boot group: its first read carries the controls to
        // disable. If the edition lists no homing reads, the loop adds no step and homingShut is
        // not used.
        const bool first = command == p.homingReads.front();
        r.push_back(read(command, ReadUse::Text, homingBox(command), false, from(p.homingFrom)));
        if (first) {
            r.back().disableWhenShut = p.homingShut;
            if (p.zeroShut)
                r.back().zeroWhenShut = {"LCAX", "HCAX", "LCAY", "HCAY"};
        }
    }
    r.push_back(read("RZ", ReadUse::State, "RZ", false, from(p.homingFrom)));
    r.push_back(read("EDEC", ReadUse::State, "EnaDec", false, from(p.homingFrom)));
    // The auto-run slots: one flag, or two bits from the word firmware on.
    r.push_back(read("SLOAD", ReadUse::NonZero, "Sload", true, below(p.autoRunWordReadFrom)));
    // On this firmware a reply of 2 ticks only Sload1 and a reply of 3 ticks both boxes. Where the
    // gate is shut there is only one slot, so the second box and its label are disabled.
    r.push_back(read("SLOAD", ReadUse::Mask, "Sload", true, from(p.autoRunWordReadFrom)));
    r.back().targets = {{"Sload", 1, {}}, {"Sload1", 2, {}}};
    r.back().disableWhenShut = {"Sload1", "LabelAutoRun1"};
    r.push_back(read("DN", p.deviceNumberAsIndex ? ReadUse::DeviceIndex : ReadUse::DeviceNumber, "DeviceName"));
    for (const char* axis : {"X", "Y"}) {
        const std::string a = axis;
        // Adding 32 turns the ASCII capital into its small letter: 'X' is 88 and becomes 120, 'x'.
        // The query is then "SCVX" while the control is "scvx", as spelled in kChecks.
        r.push_back(read("SCV" + a, ReadUse::EqualsOne, "scv" + std::string(1, char(a[0] + 32))));
        r.back().onChange = "SCV" + a + "=";
    }
    for (const char* axis : {"X", "Y"}) {
        // The commands name both axes but the controls mark only Y: "SLRX" fills ClosedRatio and
        // "SLRY" fills ClosedRatioY.
        const std::string a = axis, y = a == "Y" ? "Y" : "";
        r.push_back(read("SLR" + a, ReadUse::Text, "ClosedRatio" + y));
        r.push_back(read("SLT" + a, ReadUse::Text, "ClosedLoopTolerance" + y));
        r.push_back(read("SLA" + a, ReadUse::Text, "ClosedLoopMax" + y));
        r.push_back(read("SLE" + a, ReadUse::Text, "ClosedLoopError" + y));
        r.push_back(read("SL" + a, ReadUse::Mask, "ClosedLoopEnable" + y));
        // read() leaves the target's bit at 0, so the mask step has to be given the bit to test.
        r.back().targets.front().bit = 1;
    }
    // Entry 5 gives JV6, entry 6 gives JL1 and entry 13 gives JL8. The Down loop uses the same
    // arithmetic and has to stay in step with this one.
    for (size_t i = 0; i < kJoystick.size(); ++i)
        r.push_back(read(i < 6 ? "JV" + std::to_string(i + 1) : "JL" + std::to_string(i - 5), ReadUse::Text,
                         kJoystick[i]));
    r.push_back(read("JS", ReadUse::EqualsOne, "JoyEn", false));
    for (int axis = 0; axis < 2; ++axis) {
        ReadStep pol = read(axis == 0 ? "POLX" : "POLY", ReadUse::Mask, "");
        // Drops the nameless target that read() put in, so that only the polarity bits remain.
        pol.targets.clear();
        for (const MaskBit& b : polarityMask(axis, false)) {
            pol.targets.push_back({b.control, b.value, {}});
            pol.targets.back().entry = b.entry;
        }
        r.push_back(pol);
    }

    // Down: the procedures in their order, then the gated values; the
    // first failure of any of them ends it.
    auto& d = t.down;
    // The write has a firmware limit of its own, apart from the read's, so an edition may read
    // SLOAD as a word on firmware where it still writes a flag. A Query step stores nothing from
    // the window, but if it fails the write after it is not sent.
    d.push_back(write(WriteKind::Query, "SLOAD", "", below(p.autoRunWordWriteFrom)));
    d.push_back(write(WriteKind::FlagNotClear, "SLOAD=", "Sload", below(p.autoRunWordWriteFrom)));
    d.push_back(write(WriteKind::PaddedMask, "SLOAD=", "", from(p.autoRunWordWriteFrom)));
    // The same bit values as in the read: both boxes ticked make 1 + 2 = 3.
    d.back().bits = {maskBit("Sload", 1), maskBit("Sload1", 2)};
    d.push_back(write(WriteKind::Query, "SCVX", ""));
    d.push_back(write(WriteKind::FlagNotClear, "SCVX=", "scvx"));
    d.push_back(write(WriteKind::Query, "SCVX", ""));
    d.push_back(write(WriteKind::Query, "SCVY", ""));
    d.push_back(write(WriteKind::Flag, "SCVY=", "scvy"));
    d.push_back(write(WriteKind::DeviceName, "DN=", "DeviceName"));
    for (size_t i = 0; i < kJoystick.size(); ++i)
        d.push_back(write(WriteKind::BoxText, (i < 6 ? "JV" + std::to_string(i + 1) : "JL" + std::to_string(i - 5)) + "=",
                          kJoystick[i]));
    // This step has two whole commands instead of a value after "=": JO when the box is ticked, JF
    // when it is not. The state is read back with JS.
    d.push_back(write(WriteKind::Switch, "JO", "JoyEn"));
    d.back().offCommand = "JF";
    // The enable flag goes out after the axis's four values, so they have been written by the time
    // "SLX=" or "SLY=" is sent.
    for (const char* axis : {"X", "Y"}) {
        const std::string a = axis, y = a == "Y" ? "Y" : "";
        d.push_back(write(WriteKind::BoxText, "SLR" + a + "=", "ClosedRatio" + y));
        d.push_back(write(WriteKind::BoxText, "SLT" + a + "=", "ClosedLoopTolerance" + y));
        d.push_back(write(WriteKind::BoxText, "SLE" + a + "=", "ClosedLoopError" + y));
        d.push_back(write(WriteKind::BoxText, "SLA" + a + "=", "ClosedLoopMax" + y));
        d.push_back(write(WriteKind::Flag, "SL" + a + "=", "ClosedLoopEnable" + y));
    }
    // Takes the bits from the same list and in the same order as the POLX and POLY reads, so a bit
    // added to polarityBits reaches both directions.
    for (int axis = 0; axis < 2; ++axis) {
        d.push_back(write(WriteKind::Mask, axis == 0 ? "POLX=" : "POLY=", ""));
        d.back().bits = polarityMask(axis, false);
    }
    // From here on each write has the gate of its matching read, so older firmware is not sent
    // commands it was not asked about either.
    d.push_back(write(WriteKind::BoxText, "DOBOOT=", "DOBOOT", from(p.bootFrom)));
    d.push_back(write(WriteKind::BoxText, "EOBOOT=", "EOBOOT", from(p.bootFrom)));
    d.push_back(write(WriteKind::Flag, "IERR=", "ignore", from(p.bootFrom)));
    for (const auto& box : p.homingWrites)
        d.push_back(write(WriteKind::BoxText, box + "=", box, from(p.homingFrom)));
    d.push_back(write(WriteKind::Flag, "RZ=", "RZ", from(p.homingFrom)));
    d.push_back(write(WriteKind::Flag, "EDEC=", "EnaDec", from(p.homingFrom)));
    return t;
}

// Each call of `line` adds one file line, so their order is the file's order, and an added line
// moves all later ones. The count is 2 masks, 2 checks, the device name, 2 boot states, 2 slots, 6
// homing boxes, 3 checks, 10 closed-loop lines, 14 joystick boxes and JoyEn: 43.
ParLayout twoAxisParLayout(const TwoAxisEdition& edition)
{
    ParLayout layout;
    auto line = [&](ParLine::Kind kind, const std::string& control) {
        ParLine l;
        l.kind = kind;
        l.control = control;
        l.plain = true;
        layout.push_back(l);
    };
    for (int axis = 0; axis < 2; ++axis) {
        line(ParLine::Kind::Mask, "");
        layout.back().bits = polarityMask(axis, true);
    }
    line(ParLine::Kind::Check, "scvx");
    line(ParLine::Kind::Check, "scvy");
    line(edition.params.deviceNumberAsIndex ? ParLine::Kind::DeviceIndex : ParLine::Kind::Text, "DeviceName");
    line(ParLine::Kind::Text, "DOBOOT");
    line(ParLine::Kind::Text, "EOBOOT");
    line(ParLine::Kind::Check, "Sload");
    line(ParLine::Kind::Check, "Sload1");
    // The file's order differs from that of kHoming, so that list cannot be used here.
    for (const char* box : {"LCAX", "LCAY", "LCA", "HCAX", "HCAY", "HCA"})
        line(ParLine::Kind::Text, box);
    for (const char* box : {"RZ", "ignore", "EnaDec"})
        line(ParLine::Kind::Check, box);
    for (const std::string y : {"", "Y"}) {
        for (const char* box : {"ClosedRatio", "ClosedLoopTolerance", "ClosedLoopMax", "ClosedLoopError"})
            line(ParLine::Kind::Text, box + y);
        line(ParLine::Kind::Check, "ClosedLoopEnable" + y);
    }
    for (const auto& box : kJoystick)
        line(ParLine::Kind::Text, box);
    line(ParLine::Kind::Check, "JoyEn");
    return layout;
}

// The key is the edition's address, not its content: an edition has to stay at its address, and
// changing it after the first call does not change the table. The returned reference stays valid
// as other editions are added, because std::map does not move its elements.
const ParamTable& twoAxisParamTableOf(const TwoAxisEdition& edition)
{
    static std::map<const TwoAxisEdition*, ParamTable> tables;
    auto it = tables.find(&edition);
    if (it == tables.end())
        it = tables.emplace(&edition, twoAxisParamTable(edition)).first;
    return it->second;
}

// Follows the same rules as twoAxisParamTableOf but has its own map, so either can be called
// first.
const ParLayout& twoAxisParLayoutOf(const TwoAxisEdition& edition)
{
    static std::map<const TwoAxisEdition*, ParLayout> layouts;
    auto it = layouts.find(&edition);
    if (it == layouts.end())
        it = layouts.emplace(&edition, twoAxisParLayout(edition)).first;
    return it->second;
}

// `base` is set because the opening gates ask for the base model; the firmware number then
// decides.
ParamContext twoAxisParamContext(int32_t firmware)
{
    ParamContext c;
    c.base = true;
    c.firmware = firmware;
    return c;
}

}  // namespace kinovar
