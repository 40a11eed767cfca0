/*
 * Describes the KN7 parameters as four pieces that refer to each other by control name: the sheet
 * of controls, the table of reads and writes, the file layout and the firmware context. A name
 * such as "HDTR(2)" must be spelled alike in all of them, which is why they build it through one
 * helper. The table and the layout are built once and shared, while each caller gets its own sheet
 * to hold values. The firmware gates in the table are judged against the context, so one table
 * serves every firmware.
 */
#include "kn7panel/kn7params.h"

#include <string>

namespace kinovar::kn7 {

namespace {

// The position here is the axis index in the control names: index 2 is "Z" in a command and "(2)"
// in a control.
const char* const kLetters[] = {"X", "Y", "Z", "U"};

// Gives "PolHome(0)" for "PolHome" and 0. The result is a lookup key, so a space or other change
// in its form breaks the match with the sheet.
std::string idx(const char* name, int i) { return std::string(name) + "(" + std::to_string(i) + ")"; }

ParamGate from(int32_t firmware)
{
    ParamGate g;
    g.anyFrom = firmware;
    return g;
}

// The bits of an axis's polarity word that the window shows.
std::vector<MaskBit> polarityBits(int a)
{
    // The read, the Down sequence and the file layout all take their bits from this function, so a
    // change here reaches all three. Bit value 4 is listed for axis 0 only. A Y word of 13 (8 + 4
    // + 1) thus maps to dir(1) and PolHome(1), and its 4 is a hidden bit.
    std::vector<MaskBit> bits = {{idx("PolHome", a), 1, {}, {}, {}}, {idx("PolAlarm", a), 2, {}, {}, {}}};
    if (a == 0)
        bits.push_back({"LimitPol", 4, {}, {}, {}});
    bits.push_back({idx("dir", a), 8, {}, {}, {}});
    return bits;
}

// Entry i gets the bit value 1 << i, so entries 0 to 3 stand for 1, 2, 4 and 8.
std::vector<MaskBit> fourBits(const char* name, ParamGate upperGate = {})
{
    std::vector<MaskBit> bits;
    for (int i = 0; i < 4; ++i)
        bits.push_back({idx(name, i), 1 << i, i == 0 ? ParamGate{} : upperGate, {}, {}});
    return bits;
}

ParamTable makeTable()
{
    ParamTable t;
    t.modelWord = "KN7";
    t.baseModel = "KVR-KN7-SA";
    t.deviceIdControl.clear();
    t.baudControl.clear();
    t.storeJudgesReply = true;
    t.readGoesOn = true;
    t.refuseUnloaded = true;
    t.syncEntries = {"=", "<", ">"};
    // The codes do not follow the order of the entries above: "<" is second in the list but has
    // code 3. Look the code up by its text and never take it from the list position. makeLayout
    // repeats the same pairs for the file.
    t.syncCodes = {{"=", 1}, {">", 2}, {"<", 3}};
    for (int a = 0; a < 4; ++a)
        t.syncLists.push_back(idx("SSel", a));
    // At firmware 220 the first group is open and the second is not, so EOPOL(0) can be used while
    // EOPOL(1) to EOPOL(3) cannot.
    t.opening = {
        {ParamGate::Models::Base, kParamFirmware,
         {"DOPOL", "DIP", "EOPOL(0)", "SAPOL", "Sload(1)", "Sload(2)", "Sload(3)", "DOBOOT", "EOBOOT", "edec"}},
        {ParamGate::Models::Base, kEnablePolarityFirmware, {"EOPOL(1)", "EOPOL(2)", "EOPOL(3)"}},
    };

    // ---- the read: 55 queries whatever the firmware
    auto read = [&](std::string query, ReadUse use, std::vector<ReadTarget> targets, ParamGate gate = {}) {
        ReadStep s;
        s.query = std::move(query);
        s.use = use;
        s.targets = std::move(targets);
        s.gate = gate;
        // A shut gate stops the reply from being used, not the query from being sent. This keeps
        // the number of queries at 55 for every firmware.
        s.queryWhenShut = true;
        t.read.push_back(std::move(s));
    };
    // One reply fills two controls. The user may edit IPAddr, while IPAddrRead keeps the address
    // as it was read, for the "IP=" step of the Down sequence.
    read("IP", ReadUse::Text, {{"IPAddr"}, {"IPAddrRead"}});
    read("IACC", ReadUse::EqualsOne, {{"iacc"}});
    read("IERR", ReadUse::EqualsOne, {{"ignore"}});
    // A reply of 5 (4 + 1) has the bits of Sload(0) and Sload(2). Below 218 only Sload(0) takes
    // its bit, since the other three targets are gated.
    read("SLOAD", ReadUse::Mask,
         {{"Sload(0)", 1}, {"Sload(1)", 2, from(kParamFirmware)}, {"Sload(2)", 4, from(kParamFirmware)},
          {"Sload(3)", 8, from(kParamFirmware)}});
    for (int a = 0; a < 4; ++a) {
        std::vector<ReadTarget> bits;
        for (const auto& b : polarityBits(a))
            bits.push_back({b.control, b.value});
        read(std::string("PO") + kLetters[a], ReadUse::Mask, bits);
    }
    // Each prefix takes the axis letter at its end, so "SLR" gives SLRX to SLRU and the bare "SL"
    // gives SLX to SLU. Six prefixes on four axes make 24 queries. The two that fill check boxes,
    // scv and HDTENA, are compared with one, and the others are taken as text.
    const std::pair<const char*, const char*> perAxis[] = {
        {"SCV", "scv"}, {"SLR", "HDTR"}, {"SLT", "HDTT"}, {"SLA", "HDTA"}, {"SLE", "HDTE"}, {"SL", "HDTENA"}};
    for (auto [query, control] : perAxis)
        for (int a = 0; a < 4; ++a)
            read(query + std::string(kLetters[a]),
                 std::string(control) == "scv" || std::string(control) == "HDTENA" ? ReadUse::EqualsOne
                                                                                    : ReadUse::Text,
                 {{idx(control, a)}});
    const std::tuple<const char*, ReadUse, const char*> sync[] = {{"C", ReadUse::SyncCondition, "SSel"},
                                                                  {"P", ReadUse::Text, "SyncPos"},
                                                                  {"T", ReadUse::Text, "SynTime"},
                                                                  {"S", ReadUse::SyncEnable, "SyncEnable"}};
    // The suffix is the outer loop, so the queries run SYNXC, SYNYC, SYNZC, SYNUC before the first
    // SYNXP.
    for (auto [suffix, use, control] : sync)
        for (int a = 0; a < 4; ++a)
            read("SYN" + std::string(kLetters[a]) + suffix, use, {{idx(control, a)}});
    const ParamGate gated = from(kParamFirmware);
    read("DOP", ReadUse::State, {{"DOPOL"}}, gated);
    read("DIP", ReadUse::State, {{"DIP"}}, gated);
    read("EOP", ReadUse::Mask, {{"EOPOL(0)", 1}, {"EOPOL(1)", 2}, {"EOPOL(2)", 4}, {"EOPOL(3)", 8}}, gated);
    read("SAP", ReadUse::State, {{"SAPOL"}}, gated);
    read("DOBOOT", ReadUse::Text, {{"DOBOOT"}}, gated);
    read("EOBOOT", ReadUse::Text, {{"EOBOOT"}}, gated);
    read("EDEC", ReadUse::State, {{"edec"}}, gated);

    // ---- Down: 55 commands from 218 on (48 below), plus the read of each
    // polarity word, whose hidden bits are kept
    auto down = [&](WriteKind kind, std::string command, std::string control, ParamGate gate = {}) -> WriteStep& {
        WriteStep s;
        s.kind = kind;
        s.command = std::move(command);
        s.control = std::move(control);
        s.gate = gate;
        t.down.push_back(std::move(s));
        // The reference points into a vector that still grows, so it is good only until the next
        // call of down. Finish setting a step before adding another.
        return t.down.back();
    };
    down(WriteKind::Mask, "SLOAD=", "").bits = fourBits("Sload");
    down(WriteKind::FlagNotClear, "IERR=", "ignore");
    down(WriteKind::PaddedState, "DOP=", "DOPOL", gated);
    down(WriteKind::Flag, "DIP=", "DIP", gated);
    down(WriteKind::Mask, "EOP=", "", gated).bits = fourBits("EOPOL");
    down(WriteKind::Flag, "SAP=", "SAPOL", gated);
    down(WriteKind::FlagNotClear, "IACC=", "iacc");
    down(WriteKind::IpAddress, "IP=", "IPAddr").readFirst = "IPAddrRead";
    down(WriteKind::BoxText, "DOBOOT=", "DOBOOT", gated).form = NumberForm::Whole;
    down(WriteKind::BoxText, "EOBOOT=", "EOBOOT", gated).form = NumberForm::Whole;
    down(WriteKind::FlagNotClear, "EDEC=", "edec", gated);
    for (int a = 0; a < 4; ++a) {
        const std::string l = kLetters[a];
        // The command has no "=" because the word is read by this same text before it is written
        // back.
        down(WriteKind::PolarityWord, "PO" + l, "").bits = polarityBits(a);
        down(WriteKind::Flag, "SCV" + l + "=", idx("scv", a));
        down(WriteKind::BoxText, "SLR" + l + "=", idx("HDTR", a));
        down(WriteKind::BoxText, "SLT" + l + "=", idx("HDTT", a));
        down(WriteKind::BoxText, "SLA" + l + "=", idx("HDTA", a));
        down(WriteKind::BoxText, "SLE" + l + "=", idx("HDTE", a));
        down(WriteKind::Flag, "SL" + l + "=", idx("HDTENA", a));
        // One step stands for the four SYN commands of an axis. With the 11 general commands and 7
        // others per axis, that makes 11 + 28 + 16 = 55.
        WriteStep& s = down(WriteKind::SyncOutput, "SYN" + l, "");
        // The order is condition, position, time, enable, the same as the C, P, T, S order of the
        // read.
        s.controls = {idx("SSel", a), idx("SyncPos", a), idx("SynTime", a), idx("SyncEnable", a)};
        s.syncAsTyped = true;
        s.form = NumberForm::Whole;
    }
    return t;
}

// The order of these calls is the order of the lines in a ".par" file, so moving, adding or
// dropping one changes the layout that saved files follow. The 57 lines are 11 single values, 5
// masks, 24 axis values, 16 sync values and the address.
ParLayout makeLayout()
{
    using K = ParLine::Kind;
    ParLayout l;
    auto line = [&](K kind, std::string control) { l.push_back({kind, std::move(control), {}, {}, {}}); };
    line(K::Check, "iacc");
    line(K::Check, "ignore");
    line(K::Text, "DOBOOT");
    line(K::Text, "EOBOOT");
    for (int i = 0; i < 4; ++i)
        line(K::Check, idx("EOPOL", i));
    line(K::Check, "DOPOL");
    line(K::Check, "SAPOL");
    line(K::Check, "edec");
    l.push_back({K::Mask, "", fourBits("Sload"), {}, {}});
    for (int a = 0; a < 4; ++a)
        l.push_back({K::Mask, "", polarityBits(a), {}, {}});
    for (const char* name : {"scv", "HDTR", "HDTT", "HDTA", "HDTE", "HDTENA"})
        for (int a = 0; a < 4; ++a)
            line(std::string(name) == "scv" || std::string(name) == "HDTENA" ? K::Check : K::Text, idx(name, a));
    for (int a = 0; a < 4; ++a) {
        l.push_back({K::Code, idx("SSel", a), {}, {{"=", 1}, {">", 2}, {"<", 3}}, {}});
        line(K::Text, idx("SyncPos", a));
        line(K::Text, idx("SynTime", a));
        line(K::Check, idx("SyncEnable", a));
    }
    line(K::Text, "IPAddr");
    return l;
}

}  // namespace

ParamSheet kn7ParamSheet()
{
    ParamSheet s;
    for (const char* name : {"LimitPol", "DOPOL", "DIP", "SAPOL", "ignore", "iacc", "edec"})
        s.addCheck(name);
    for (int a = 0; a < 4; ++a) {
        for (const char* name : {"PolHome", "PolAlarm", "scv", "dir", "EOPOL", "Sload", "HDTENA", "SyncEnable"})
            s.addCheck(idx(name, a));
        for (const char* name : {"HDTR", "HDTT", "HDTA", "HDTE", "SyncPos", "SynTime"})
            s.addText(idx(name, a));
        s.addChoice(idx("SSel", a), {"=", "<", ">"});
        // The selection comes after the choice and its entries have been added, and "=" has to be
        // one of them.
        s.select(idx("SSel", a), "=");
    }
    s.addText("DOBOOT");
    s.addText("EOBOOT");
    s.addText("IPAddr", "");
    s.addLabel("IPAddrRead");
    return s;
}

const ParamTable& kn7ParamTable()
{
    static const ParamTable table = makeTable();
    return table;
}

const ParLayout& kn7ParLayout()
{
    static const ParLayout layout = makeLayout();
    return layout;
}

// The firmware is copied in, so a context does not follow a later change of the session's version.
ParamContext kn7ParamContext(int32_t firmware)
{
    ParamContext c;
    c.base = true;  // one model: the firmware gates apply to it
    c.firmware = firmware;
    return c;
}

}  // namespace kinovar::kn7
