/*
 * Describes the KQ7 parameter form as data: which controls it has, which device query fills each
 * one, which command writes it back and how its values are laid out line by line. The sheet, the
 * table and the layout refer to controls purely by name, so a name has to be spelled alike in all
 * three. Gates on the steps and bits decide what applies to a model and firmware, judged against
 * the context built by kq7ParamContext. Steps are kept in list order, and several depend on their
 * place in it.
 */
#include "kq7panel/kq7params.h"

#include "kq7panel/kq7models.h"
#include "common/protocol/modelprofile.h"

namespace kinovar {

namespace {

using Models = ParamGate::Models;
// Index 0 to 3 means X, Y, Z, U in this and the other axis tables below; the loops use one index
// across all of them, so their order must agree.
const char* const kAxis[] = {"X", "Y", "Z", "U"};

// Builds the name of an indexed control: idx("Sload", 2) gives "Sload(2)".
std::string idx(const std::string& name, int i) { return name + "(" + std::to_string(i) + ")"; }

// Puts the number in the base model's firmware floor and leaves anyFrom without a limit. Use
// anyFrom() below for a floor that is not tied to the base model.
ParamGate gate(Models m, int32_t baseFrom = kAnyFirmwareNumber) { return ParamGate{m, baseFrom, kAnyFirmwareNumber, {}}; }
ParamGate anyFrom(int32_t fw)
{
    ParamGate g;
    g.anyFrom = fw;
    return g;
}

// Joystick boxes by column, X to U.
const char* const kMaxSpeed[] = {"maxSpeedX", "maxSpeedY", "maxSpeedZ", "maxSpeedU"};
const char* const kDelta[] = {"deltaX", "deltaY", "deltaZ", "deltaU"};
const char* const kZeroTol[] = {"zeroTolX", "zeroTolY", "zeroTolZ", "zeroTolU"};
const char* const kNegOut[] = {"negOutX", "negOutY", "negOutZ", "negOutU"};
const char* const kNegIn[] = {"negInX", "negInY", "negInZ", "negInU"};
const char* const kPosIn[] = {"posInX", "posInY", "posInZ", "posInU"};
const char* const kPosOut[] = {"posOutX", "posOutY", "posOutZ", "posOutU"};
const char* const kEnable[] = {"enableX", "enableY", "enableZ", "enableU"};
const char* const kScv[] = {"scvx", "scvy", "scvz", "scvu"};
// These four lists also serve as the table's syncLists.
const char* const kSel[] = {"XSel", "YSel", "ZSel", "USel"};
const char* const kSyncPos[] = {"SyncPosX", "SyncPosY", "SyncPosZ", "SyncPosU"};
const char* const kSynTime[] = {"SynTimeX", "SynTimeY", "SynTimeZ", "SynTimeU"};
const char* const kSyncEnable[] = {"SyncEnableX", "SyncEnableY", "SyncEnableZ", "SyncEnableU"};

// One target with bit 0 and an open gate, for queries whose reply goes whole into a single
// control.
std::vector<ReadTarget> only(std::string control) { return {ReadTarget{std::move(control), 0, {}}}; }

// The axis letter sits in the middle: pol("Home", 0) gives "PolXHome".
std::string pol(const char* what, int axis) { return std::string("Pol") + kAxis[axis] + what; }

// The joystick text boxes in the order "JV1".."JV12", then "JL1".."JL16".
std::vector<std::string> jvBoxes()
{
    // Runs quantity by quantity, then axis by axis: JV1 to JV4 are the maximum speeds, JV5 to JV8
    // the deltas, JV9 to JV12 the zero tolerances. JV6 is therefore deltaY. Reading and writing
    // both number the boxes by their position here.
    std::vector<std::string> v;
    for (auto col : {kMaxSpeed, kDelta, kZeroTol})
        for (int a = 0; a < 4; ++a)
            v.emplace_back(col[a]);
    return v;
}
std::vector<std::string> jlBoxes()
{
    // The nesting is the reverse of jvBoxes: all four limits of one axis come before the next
    // axis. JL1 to JL4 belong to X, so JL7 is posInY.
    std::vector<std::string> v;
    for (int a = 0; a < 4; ++a)
        for (auto col : {kNegOut, kNegIn, kPosIn, kPosOut})
            v.emplace_back(col[a]);
    return v;
}

// Registers each control the table and the layout name. A control added to either of them needs an
// entry here too, with the kind that suits it: check, text, choice or label.
ParamSheet makeSheet()
{
    ParamSheet s;
    for (int a = 0; a < 4; ++a) {
        for (const char* what : {"Home", "Lim", "Alarm"})
            s.addCheck(pol(what, a));
        s.addCheck(kScv[a]);
        s.addCheck(idx("dir", a));
        s.addCheck(idx("EncPol", a));
        s.addCheck(idx("Sload", a));
        for (const char* box : {"HDTR", "HDTT", "HDTA", "HDTE"})
            s.addText(idx(box, a));
        s.addCheck(idx("HDTENA", a));
        s.addChoice(kSel[a]);
        s.addText(kSyncPos[a]);
        s.addText(kSynTime[a]);
        s.addCheck(kSyncEnable[a]);
        s.addText(idx("maxjoy", a));
        s.addText(idx("minjoy", a));
        s.addCheck(kEnable[a]);
    }
    for (const auto& b : jvBoxes())
        s.addText(b);
    for (const auto& b : jlBoxes())
        s.addText(b);
    for (const char* c : {"LimitPol", "DOPOL", "EOPOL", "DIPOL", "SAErrPol", "ignore", "iacc", "EDEC", "ES", "TCHE"})
        s.addCheck(c);
    for (int i = 0; i < 7; ++i)
        s.addCheck(idx("PollingMask", i));
    for (const char* t : {"DOBOOT", "EOBOOT", "CFGIO"})
        s.addText(t);
    s.addChoice("DeviceIDCombo");
    s.addChoice("baudCombo");
    // Labels hold no parameter. Most are here because the table greys them together with the box
    // they describe, such as Label51 with DOBOOT.
    for (const char* l : {"Label10", "Label46", "Label49", "Label50", "Label51", "Label52", "Label53", "Label56",
                          "Label57", "Label_DeviceName", "Label_Baud"})
        s.addLabel(l);
    return s;
}

// Builds the opening gates, the read steps and the write steps. The vectors are filled in the
// order in which the steps are meant to run.
ParamTable makeTable()
{
    ParamTable t;
    t.modelWord = "KQ7";
    t.baseModel = kModelKQ7SA;
    t.syncLists = {kSel[0], kSel[1], kSel[2], kSel[3]};
    t.syncEntries = {"=", "<", ">"};
    t.boardSyncEntry = "I";
    // The codes do not follow the order of syncEntries: "<" is the second entry but has code 3,
    // and ">" is the third but has code 2. Translate by text, not by list position.
    t.syncCodes = {{"=", 1}, {">", 2}, {"<", 3}, {"I", 4}};
    // Same order as the codes 1 to 5 that makeLayout gives these rates.
    t.baudRates = {"9600", "19200", "38400", "57600", "115200"};

    // ---- opening
    {
        // The largest int32 is a limit no firmware number gets past, so this gate and the board
        // gate below depend on the model alone. This one greys the settings that are read and
        // written on the board models only.
        OpeningGate notBoard{Models::NotBoard, std::numeric_limits<int32_t>::max(), {}};
        for (int i = 0; i < 7; ++i)
            notBoard.disable.push_back(idx("PollingMask", i));
        for (int a = 0; a < 4; ++a)
            notBoard.disable.push_back(pol("Lim", a));
        for (const char* c : {"CFGIO", "TCHE", "ES"})
            notBoard.disable.push_back(c);
        // The board models get the joystick boxes, EDEC and the single limit box greyed; their
        // read and write steps are for the base model.
        OpeningGate board{Models::Board, std::numeric_limits<int32_t>::max(), {}};
        for (const auto& b : jvBoxes())
            board.disable.push_back(b);
        for (const auto& b : jlBoxes())
            board.disable.push_back(b);
        for (int a = 0; a < 4; ++a) {
            board.disable.push_back(kEnable[a]);
            board.disable.push_back(idx("maxjoy", a));
            board.disable.push_back(idx("minjoy", a));
        }
        board.disable.push_back("EDEC");
        board.disable.push_back("LimitPol");
        // Slot 0 is left out because it works at any firmware. The 151 has to agree with the gates
        // on the SLOAD bits in the read and write lists.
        OpeningGate autoRun{Models::Base, 151,
                            {idx("Sload", 1), idx("Sload", 2), idx("Sload", 3), "Label46", "Label49", "Label50"}};
        // Besides greying the boxes, this keeps their bits from being written: the encoder steps
        // under Down carry skipWhenDisabled. The read uses the same 177.
        OpeningGate encoder{Models::Base, 177, {}};
        for (int a = 0; a < 4; ++a)
            encoder.disable.push_back(idx("EncPol", a));
        t.opening = {notBoard, board, autoRun, encoder};
    }

    // ---- the read
    auto& r = t.read;
    // Sets the four fields all steps need. The rarer ones are set through r.back() straight after
    // the push, so nothing may be inserted between a push and its r.back() lines.
    const auto step = [](std::string q, ParamGate g, ReadUse use, std::vector<ReadTarget> targets) {
        ReadStep s;
        s.query = std::move(q);
        s.gate = g;
        s.use = use;
        s.targets = std::move(targets);
        return s;
    };
    // Stands ahead of all the firmware-gated queries.
    r.push_back(step("VER", {}, ReadUse::Version, std::vector<ReadTarget>{}));
    r.push_back(step("DN", {}, ReadUse::DeviceNumber, only("DeviceIDCombo")));
    r.push_back(step("DIP", gate(Models::Any, 159), ReadUse::IsOne, only("DIPOL")));
    r.push_back(step("SAP", gate(Models::Any, 159), ReadUse::IsOne, only("SAErrPol")));
    r.push_back(step("IACC", gate(Models::Any, 136), ReadUse::EqualsOne, only("iacc")));
    r.back().disableWhenShut = {"iacc"};
    r.push_back(step("IERR", gate(Models::Any, 144), ReadUse::EqualsOne, only("ignore")));
    r.back().disableWhenShut = {"ignore"};
    r.push_back(step("DOBOOT", gate(Models::Any, 148), ReadUse::Text, only("DOBOOT")));
    // Below the floor the box is set to zero as well as greyed, so it does not keep an earlier
    // text.
    r.back().zeroWhenShut = {"DOBOOT"};
    r.back().disableWhenShut = {"DOBOOT", "Label51"};
    r.push_back(step("EOBOOT", gate(Models::Any, 149), ReadUse::Text, only("EOBOOT")));
    r.back().zeroWhenShut = {"EOBOOT"};
    // This shut gate also greys the EOPOL and DOPOL boxes. Their own queries follow with the same
    // 149 but no disable list, so the three floors have to change together.
    r.back().disableWhenShut = {"EOBOOT", "Label52", "DOPOL", "Label53", "EOPOL", "Label56"};
    r.push_back(step("EOP", gate(Models::Any, 149), ReadUse::State, only("EOPOL")));
    r.push_back(step("DOP", gate(Models::Any, 149), ReadUse::State, only("DOPOL")));
    r.push_back(step("EDEC", gate(Models::Base, 156), ReadUse::State, only("EDEC")));
    r.back().disableWhenShut = {"EDEC", "Label57"};
    r.push_back(step("DB", {}, ReadUse::BaudCode, only("baudCombo")));
    {
        // Slot i has bit value 1 << i: a reply of 5 is 4 + 1 and ticks slots 0 and 2. The gate
        // sits on the bits of slots 1 to 3 and not on the step, so slot 0 is still read below
        // firmware 151.
        std::vector<ReadTarget> sload{{idx("Sload", 0), 1, {}}};
        for (int i = 1; i < 4; ++i)
            sload.push_back({idx("Sload", i), 1 << i, gate(Models::Any, 151)});
        r.push_back(step("SLOAD", {}, ReadUse::Mask, sload));
    }
    // The PO word of each axis is asked for twice, here for direction (8) and encoder (16) and in
    // the next loop for home (1), alarm (2) and limit (4). A POX reply of 25 is 16 + 8 + 1, which
    // ticks EncPol(0), dir(0) and PolXHome.
    for (int a = 0; a < 4; ++a)
        r.push_back(step(std::string("PO") + kAxis[a], {}, ReadUse::Mask,
                         {{idx("dir", a), 8, {}}, {idx("EncPol", a), 16, anyFrom(177)}}));
    for (int a = 0; a < 4; ++a) {
        std::vector<ReadTarget> bits{{pol("Home", a), 1, {}}, {pol("Alarm", a), 2, {}},
                                     {pol("Lim", a), 4, gate(Models::NotBase)}};
        // The base model has one limit box for the four axes and takes it from the X word. The
        // opposite gates on the two targets for bit 4 let just one of them apply.
        if (a == 0)
            bits.push_back({"LimitPol", 4, gate(Models::Base)});
        r.push_back(step(std::string("PO") + kAxis[a], {}, ReadUse::Mask, bits));
    }
    for (int a = 0; a < 4; ++a)
        r.push_back(step(std::string("SCV") + kAxis[a], {}, ReadUse::EqualsOne, only(kScv[a])));
    for (int a = 0; a < 4; ++a) {
        const ParamGate g = gate(Models::Any, 139);
        r.push_back(step(std::string("SLR") + kAxis[a], g, ReadUse::Text, only(idx("HDTR", a))));
        r.push_back(step(std::string("SLT") + kAxis[a], g, ReadUse::Text, only(idx("HDTT", a))));
        r.push_back(step(std::string("SLA") + kAxis[a], g, ReadUse::Text, only(idx("HDTA", a))));
        r.push_back(step(std::string("SLE") + kAxis[a], g, ReadUse::Text, only(idx("HDTE", a))));
        // A mask on bit 1, not a comparison with 1, so higher bits in the reply do not affect the
        // box.
        r.push_back(step(std::string("SL") + kAxis[a], g, ReadUse::Mask, {{idx("HDTENA", a), 1, {}}}));
    }
    ParamGate joystick = gate(Models::Base, 138);
    // Shuts the joystick queries for this one version text, even though its model and firmware
    // number may pass the gate.
    joystick.notVersion = "V161QXT";
    {
        const auto jv = jvBoxes();
        // Box numbers start at 1 while the vector starts at 0.
        for (size_t i = 0; i < jv.size(); ++i)
            r.push_back(step("JV" + std::to_string(i + 1), joystick, ReadUse::Text, only(jv[i])));
        const auto jl = jlBoxes();
        for (size_t i = 0; i < jl.size(); ++i)
            r.push_back(step("JL" + std::to_string(i + 1), joystick, ReadUse::Text, only(jl[i])));
        std::vector<ReadTarget> je;
        for (int a = 0; a < 4; ++a)
            je.push_back({kEnable[a], 1 << a, {}});
        r.push_back(step("JE", joystick, ReadUse::Mask, je));
        // The voltage limits need a later firmware than the rest of the joystick, 144 against 138,
        // and so have a gate of their own with the same version exception.
        ParamGate volts = gate(Models::Base, 144);
        volts.notVersion = "V161QXT";
        for (int a = 0; a < 4; ++a) {
            r.push_back(step(std::string("JMAX") + kAxis[a], volts, ReadUse::Text, only(idx("maxjoy", a))));
            r.push_back(step(std::string("JMIN") + kAxis[a], volts, ReadUse::Text, only(idx("minjoy", a))));
        }
    }
    for (int a = 0; a < 4; ++a) {
        const std::string syn = std::string("SYN") + kAxis[a];
        r.push_back(step(syn + "C", {}, ReadUse::SyncCondition, only(kSel[a])));
        // The very first query, SYNXC, decides for the whole group: when it is refused, the 15
        // sync queries after it, from SYNXP to SYNUS, can be skipped. It therefore has to stay in
        // front of them.
        if (a == 0)
            r.back().refusalSkips = true;
        else
            r.back().skippable = true;
        r.push_back(step(syn + "P", {}, ReadUse::Text, only(kSyncPos[a])));
        r.back().skippable = true;
        r.push_back(step(syn + "T", {}, ReadUse::Text, only(kSynTime[a])));
        r.back().skippable = true;
        r.push_back(step(syn + "S", {}, ReadUse::SyncEnable, only(kSyncEnable[a])));
        r.back().skippable = true;
    }
    {
        // Seven boxes share one reply, with bit values 1 to 64: a PM reply of 65 ticks
        // PollingMask(0) and PollingMask(6).
        std::vector<ReadTarget> pm;
        for (int i = 0; i < 7; ++i)
            pm.push_back({idx("PollingMask", i), 1 << i, {}});
        r.push_back(step("PM", gate(Models::Board), ReadUse::Mask, pm));
        r.push_back(step("CFGIO", gate(Models::Board), ReadUse::Text, only("CFGIO")));
        r.push_back(step("ES", gate(Models::Board), ReadUse::State, only("ES")));
        r.push_back(step("TCHE", gate(Models::Board), ReadUse::State, only("TCHE")));
    }

    // ---- Down
    auto& d = t.down;
    // Each step carries one bit of an axis's PO word, so the same command turns up in several
    // steps: 1 for home, 2 for alarm, 4 for limit, 8 for direction and 16 for encoder.
    const auto polarity = [](int axis, const std::string& box, int32_t bit, ParamGate g = {}) {
        WriteStep w;
        w.kind = WriteKind::PolarityBit;
        w.gate = g;
        w.command = std::string("PO") + kAxis[axis];
        w.control = box;
        w.bit = bit;
        return w;
    };
    // Commands that take a value are passed with their "=" sign. Decimal is the default number
    // form; the boot-up outputs and CFGIO ask for Whole.
    const auto write = [](WriteKind kind, std::string command, std::string control, ParamGate g = {},
                          NumberForm form = NumberForm::Decimal) {
        WriteStep w;
        w.kind = kind;
        w.command = std::move(command);
        w.control = std::move(control);
        w.gate = g;
        w.form = form;
        return w;
    };
    // 1. limit polarity: one box on the base model, one per axis on the boards
    d.push_back(polarity(0, "LimitPol", 4, gate(Models::Base)));
    for (int a = 0; a < 4; ++a)
        d.push_back(polarity(a, pol("Lim", a), 4, gate(Models::Board)));
    // 2. auto-run slots
    {
        // The control name is empty because the bits name the boxes. Slots 0 and 2 ticked give 1 +
        // 4 = 5.
        WriteStep w = write(WriteKind::PaddedMask, "SLOAD=", {});
        w.bits.push_back({idx("Sload", 0), 1, {}, {}, {}});
        for (int i = 1; i < 4; ++i)
            w.bits.push_back({idx("Sload", i), 1 << i, gate(Models::Any, 151), {}, {}});
        d.push_back(w);
    }
    // 3., 4. home and alarm bits
    for (int a = 0; a < 4; ++a)
        d.push_back(polarity(a, pol("Home", a), 1));
    for (int a = 0; a < 4; ++a)
        d.push_back(polarity(a, pol("Alarm", a), 2));
    // 5. S-curve
    for (int a = 0; a < 4; ++a) {
        // The command that writes ends in "=", while readFirst is the same word without it, which
        // makes it the query.
        WriteStep w = write(WriteKind::ReadThenFlag, std::string("SCV") + kAxis[a] + "=", kScv[a]);
        w.readFirst = std::string("SCV") + kAxis[a];
        d.push_back(w);
    }
    // 6., 7. device number and baud rate
    d.push_back(write(WriteKind::DeviceId, "DN=", "DeviceIDCombo"));
    d.push_back(write(WriteKind::BaudRate, "DB=", "baudCombo"));
    // 8. the board models' polling selection and settings
    {
        WriteStep pm = write(WriteKind::PaddedMask, "PM=", {}, gate(Models::Board));
        for (int i = 0; i < 7; ++i)
            pm.bits.push_back({idx("PollingMask", i), 1 << i, {}, {}, {}});
        d.push_back(pm);
        d.push_back(write(WriteKind::BoxText, "CFGIO=", "CFGIO", gate(Models::Board), NumberForm::Whole));
        d.push_back(write(WriteKind::PaddedState, "ES=", "ES", gate(Models::Board)));
        d.push_back(write(WriteKind::PaddedState, "TCHE=", "TCHE", gate(Models::Board)));
    }
    // 9., 10. Holdtrue, IERR, IACC, boot-up outputs and polarities
    const auto holdtrue = [&](ParamGate g) {
        // Appends to the list at the moment it is called, so the place of the call fixes the order
        // of sending. Within an axis the enable flag SL follows the four values, so they are in
        // place before it changes.
        for (int a = 0; a < 4; ++a) {
            const std::string ax = kAxis[a];
            d.push_back(write(WriteKind::BoxText, "SLR" + ax + "=", idx("HDTR", a), g));
            d.push_back(write(WriteKind::BoxText, "SLT" + ax + "=", idx("HDTT", a), g));
            d.push_back(write(WriteKind::BoxText, "SLE" + ax + "=", idx("HDTE", a), g));
            d.push_back(write(WriteKind::BoxText, "SLA" + ax + "=", idx("HDTA", a), g));
            d.push_back(write(WriteKind::Flag, "SL" + ax + "=", idx("HDTENA", a), g));
        }
    };
    // The settings from here on are listed twice, once for models other than the base and once for
    // the base model. The two gates exclude each other, so a device gets one of the lists. The
    // first has no firmware floors.
    const ParamGate notBase = gate(Models::NotBase);
    holdtrue(notBase);
    d.push_back(write(WriteKind::Flag, "IERR=", "ignore", notBase));
    d.push_back(write(WriteKind::Flag, "IACC=", "iacc", notBase));
    d.push_back(write(WriteKind::BoxText, "DOBOOT=", "DOBOOT", notBase, NumberForm::Whole));
    d.push_back(write(WriteKind::BoxText, "EOBOOT=", "EOBOOT", notBase, NumberForm::Whole));
    d.push_back(write(WriteKind::Flag, "EOP=", "EOPOL", notBase));
    d.push_back(write(WriteKind::Flag, "DOP=", "DOPOL", notBase));
    d.push_back(write(WriteKind::Flag, "DIP=", "DIPOL", notBase));
    d.push_back(write(WriteKind::Flag, "SAP=", "SAErrPol", notBase));
    // Here each setting has its own floor. A base model with firmware 150 is sent Holdtrue, IERR,
    // IACC, DOBOOT, EOBOOT, EOP and DOP, but not EDEC (156) or DIP and SAP (159).
    holdtrue(gate(Models::Base, 139));
    d.push_back(write(WriteKind::Flag, "IERR=", "ignore", gate(Models::Base, 139)));
    d.push_back(write(WriteKind::Flag, "IACC=", "iacc", gate(Models::Base, 136)));
    d.push_back(write(WriteKind::BoxText, "DOBOOT=", "DOBOOT", gate(Models::Base, 148), NumberForm::Whole));
    d.push_back(write(WriteKind::BoxText, "EOBOOT=", "EOBOOT", gate(Models::Base, 149), NumberForm::Whole));
    d.push_back(write(WriteKind::Flag, "EOP=", "EOPOL", gate(Models::Base, 149)));
    d.push_back(write(WriteKind::Flag, "DOP=", "DOPOL", gate(Models::Base, 149)));
    d.push_back(write(WriteKind::Flag, "EDEC=", "EDEC", gate(Models::Base, 156)));
    d.push_back(write(WriteKind::Flag, "DIP=", "DIPOL", gate(Models::Base, 159)));
    d.push_back(write(WriteKind::Flag, "SAP=", "SAErrPol", gate(Models::Base, 159)));
    // 11. sync outputs
    for (int a = 0; a < 4; ++a) {
        // One step covers all four sync settings of an axis, so it names a list of controls in
        // place of one. Their order is condition, position, time, enable, the same as in the read.
        WriteStep w = write(WriteKind::SyncOutput, std::string("SYN") + kAxis[a], {});
        w.controls = {kSel[a], kSyncPos[a], kSynTime[a], kSyncEnable[a]};
        d.push_back(w);
    }
    // 12. direction, then encoder bits (nothing where the encoder boxes are disabled)
    for (int a = 0; a < 4; ++a)
        d.push_back(polarity(a, idx("dir", a), 8));
    for (int a = 0; a < 4; ++a) {
        d.push_back(polarity(a, idx("EncPol", a), 16));
        // Relies on the opening gate that greys these boxes below firmware 177 on the base model.
        d.back().skipWhenDisabled = true;
    }
    // 13. joystick (base model from firmware 138)
    {
        const ParamGate g = gate(Models::Base, 138);
        const auto jv = jvBoxes();
        for (size_t i = 0; i < jv.size(); ++i)
            d.push_back(write(WriteKind::BoxText, "JV" + std::to_string(i + 1) + "=", jv[i], g));
        const auto jl = jlBoxes();
        for (size_t i = 0; i < jl.size(); ++i)
            d.push_back(write(WriteKind::BoxText, "JL" + std::to_string(i + 1) + "=", jl[i], g));
        WriteStep je = write(WriteKind::PaddedMask, "JE=", {}, g);
        // Each enable bit names the Holdtrue box of the same axis as its conflict, with the
        // message that goes with it. With kEnable[1] and HDTENA(1) both ticked, the message is the
        // one for the Y-axis.
        for (int a = 0; a < 4; ++a)
            je.bits.push_back({kEnable[a], 1 << a, {}, idx("HDTENA", a),
                               std::string("Joystick control for the ") + kAxis[a] +
                                   "-axis cannot be enabled when Holdtrue is on!"});
        d.push_back(je);
        const ParamGate volts = gate(Models::Base, 144);
        for (int a = 0; a < 4; ++a) {
            d.push_back(write(WriteKind::BoxText, std::string("JMAX") + kAxis[a] + "=", idx("maxjoy", a), volts));
            d.push_back(write(WriteKind::BoxText, std::string("JMIN") + kAxis[a] + "=", idx("minjoy", a), volts));
        }
    }
    // 14. store
    d.push_back(write(WriteKind::Store, "STORE", {}));
    return t;
}

// The position in this list is the only thing that tells one line from the next, since no line has
// a number of its own. A line inserted in the middle moves all those after it, so the order is
// part of the format.
ParLayout makeLayout()
{
    ParLayout l;
    // These helpers fill the fields a line kind uses and leave the others empty: text and check
    // name one control, mask holds a list of bits.
    const auto text = [&](std::string c) { l.push_back({ParLine::Kind::Text, std::move(c), {}, {}, {}}); };
    const auto check = [&](std::string c) { l.push_back({ParLine::Kind::Check, std::move(c), {}, {}, {}}); };
    const auto mask = [&](std::vector<MaskBit> bits) { l.push_back({ParLine::Kind::Mask, {}, std::move(bits), {}, {}}); };
    const auto bit = [](std::string c, int32_t v, ParamGate g = {}) { return MaskBit{std::move(c), v, g, {}, {}}; };

    text("DeviceIDCombo");
    check("iacc");
    check("ignore");
    text("DOBOOT");
    text("EOBOOT");
    check("EOPOL");
    check("DOPOL");
    check("DIPOL");
    check("SAErrPol");
    check("EDEC");
    // The rate is kept as its code, not its text: 57600 becomes 4.
    l.push_back({ParLine::Kind::Code, "baudCombo", {},
                 {{"9600", 1}, {"19200", 2}, {"38400", 3}, {"57600", 4}, {"115200", 5}}, "9600"});
    // No gates on these bits, unlike the SLOAD steps of the table, so the line covers all four
    // slots whatever the firmware.
    mask({bit(idx("Sload", 0), 1), bit(idx("Sload", 1), 2), bit(idx("Sload", 2), 4), bit(idx("Sload", 3), 8)});
    for (int a = 0; a < 4; ++a) {
        // One line holds the five polarity bits of an axis: home, limit and direction ticked give
        // 1 + 4 + 8 = 13. For X the base model's LimitPol takes the place of PolXLim under the
        // same value 4, and their gates keep the two from both counting.
        std::vector<MaskBit> bits{bit(pol("Home", a), 1), bit(pol("Alarm", a), 2),
                                  bit(pol("Lim", a), 4, gate(Models::NotBase)), bit(idx("dir", a), 8),
                                  bit(idx("EncPol", a), 16)};
        if (a == 0)
            bits.push_back(bit("LimitPol", 4, gate(Models::Base)));
        mask(bits);
    }
    for (int a = 0; a < 4; ++a)
        check(kScv[a]);
    // Grouped by quantity, with the four axes inside each: HDTR(0) to HDTR(3), then HDTT(0) and so
    // on. The sheet and the device steps go axis by axis instead.
    for (const char* box : {"HDTR", "HDTT", "HDTA", "HDTE"})
        for (int a = 0; a < 4; ++a)
            text(idx(box, a));
    for (int a = 0; a < 4; ++a)
        check(idx("HDTENA", a));
    for (const auto& b : jvBoxes())
        text(b);
    for (const auto& b : jlBoxes())
        text(b);
    mask({bit(kEnable[0], 1), bit(kEnable[1], 2), bit(kEnable[2], 4), bit(kEnable[3], 8)});
    for (int a = 0; a < 4; ++a)
        text(idx("maxjoy", a));
    for (int a = 0; a < 4; ++a)
        text(idx("minjoy", a));
    for (int a = 0; a < 4; ++a) {
        // The same codes as syncCodes in makeTable; the two lists have to be changed together.
        l.push_back({ParLine::Kind::Code, kSel[a], {}, {{"=", 1}, {">", 2}, {"<", 3}, {"I", 4}}, {}});
        text(kSyncPos[a]);
        text(kSynTime[a]);
        check(kSyncEnable[a]);
    }
    // Seven separate lines, although the device takes these boxes as the one PM mask.
    for (int i = 0; i < 7; ++i)
        check(idx("PollingMask", i));
    text("CFGIO");
    check("ES");
    check("TCHE");
    return l;
}

}  // namespace

// Returns a new sheet on each call, so a form can change its own without touching another's. The
// table and the layout below are shared constants.
ParamSheet kq7ParamSheet() { return makeSheet(); }

const ParamTable& kq7ParamTable()
{
    // Built on the first call and kept until the program ends; the reference stays valid.
    static const ParamTable table = makeTable();
    return table;
}

const ParLayout& kq7ParLayout()
{
    static const ParLayout layout = makeLayout();
    return layout;
}

ParamContext kq7ParamContext(const std::string& modelName, int32_t firmware)
{
    ParamContext c;
    // An exact match on the full name, so a differently written one gets none of the base model's
    // gates.
    c.base = modelName == kModelKQ7SA;
    c.board = isBoardModel(kq7Family(), modelName);
    // Compared with the floors in the gates, so it has to be the device's plain firmware number,
    // such as 151.
    c.firmware = firmware;
    return c;
}

SessionPolicies kq7FormLinkPolicies()
{
    SessionPolicies p = kq7LinkPolicies();
    // Goes through pointers so that the three policies inside p are changed in place. Since p is a
    // copy, other windows keep their own rules. On USB this replaces EndProgram with taking the
    // link down, and the pause after a run-control command rises from 300 to 1000 ms on serial and
    // TCP.
    for (LinkPolicy* l : {&p.serial, &p.usb, &p.tcp}) {
        l->runControlPauseMs = 1000;
        l->dropStaleInput = true;
        l->onFailure = LinkPolicy::OnFailure::TakeLinkDown;
        l->layerFailureFails = true;
        l->downLinkFails = true;
    }
    return p;
}

}  // namespace kinovar
