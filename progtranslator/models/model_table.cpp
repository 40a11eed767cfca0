/*
 * Works out which opcode number each command slot has on a given controller model. A model name
 * and firmware number pick one branch, a single bit. slotDefs() gives every slot a common number,
 * presence() says which slots that branch has, and exceptionsFor() replaces the numbers that
 * differ there. OpcodeTable::forModel() applies them in that order and stores the numbers as text
 * under one-letter-prefixed keys, which get() and filledSlots() read back. The static tables are
 * built on first use and not changed afterwards. The model tests at the end stand alone and
 * compare exact names.
 */
#include "progtranslator/models/model_table.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace kinovar {

namespace {

// One bit per opcode branch, so that a presence() row can name several branches with an OR and
// forModel() can test its own with an AND. A branch is not the same as a model: two models may
// share one, and one model may fall into either of two by firmware.
enum Branch : uint32_t {
    KQ7 = 1u << 0,
    KQ7P = 1u << 1,
    QZV = 1u << 2,
    KN7 = 1u << 3,
    KN7P = 1u << 4,
    KW9 = 1u << 5,
    LQ7 = 1u << 6,  // KVR-LQ7-SA and KVR-LF3-SA
    HP5 = 1u << 7,
    HZ3 = 1u << 8,
    TETH = 1u << 9,
    HZ2 = 1u << 10,
    HP6 = 1u << 11,
    R11 = 1u << 12,
    R17 = 1u << 13,
    GV8 = 1u << 14,
    QETH = 1u << 15,
    WSA = 1u << 16,
};
// Bits 0 to 16 set, 0x1FFFF, which matches WSA as the highest bit. A further branch needs the
// shift raised to 18, or the rows written with ALL, including the "ALL & ~(...)" ones, will not
// reach it. It also needs a case in exceptionsFor() if its numbers differ, and a line in
// selectBranch().
constexpr uint32_t ALL = (1u << 17) - 1;

// The letters are the ones used after the colon in "NAME:f", and formFromLetter() turns them back.
// The two functions have to change together, since filledSlots() recovers the form from the stored
// letter.
char formLetter(SlotForm f)
{
    switch (f) {
    case SlotForm::Plain: return 'p';
    case SlotForm::Operand: return 'o';
    case SlotForm::Number: return 'n';
    case SlotForm::Variable: return 'v';
    }
    // Reached only by a value outside the four enumerators, which then counts as Plain.
    return 'p';
}

// Builds the map key as the form letter followed by the name, so the forms of one name stay apart:
// the Operand form of DO is "oDO" and its Number form "nDO". The letter is always exactly one
// character, which is what lets filledSlots() split the key again without a separator.
std::string key(SlotForm f, std::string_view name)
{
    std::string k(1, formLetter(f));
    k.append(name);
    return k;
}

struct SlotDef {
    std::string name;
    SlotForm form;
    // Number used by every branch that has the slot, unless exceptionsFor() replaces it for that
    // branch. Zero is a real number here, as ABORT shows.
    int common;
};

// The common numbering of every slot.
const std::vector<SlotDef>& slotDefs()
{
    // The lambda runs once, on the first call, and the vector then lives to the end of the
    // program, so callers may keep the reference.
    static const std::vector<SlotDef> defs = [] {
        std::vector<SlotDef> d;
        // Adds up to three forms of one name in the order operand, number, variable. A negative
        // number means that the form does not exist, so onv("X", -1, 179, 180) adds no operand
        // slot for X. The test is for at least 0 because 0 is a usable number.
        auto onv = [&](const char* n, int o, int nu, int v) {
            if (o >= 0) d.push_back({n, SlotForm::Operand, o});
            if (nu >= 0) d.push_back({n, SlotForm::Number, nu});
            if (v >= 0) d.push_back({n, SlotForm::Variable, v});
        };
        auto p = [&](const char* n, int v) { d.push_back({n, SlotForm::Plain, v}); };
        auto o = [&](const char* n, int v) { d.push_back({n, SlotForm::Operand, v}); };
        auto nu = [&](const char* n, int v) { d.push_back({n, SlotForm::Number, v}); };
        // Speeds and ramps.
        onv("HSPD", 83, 84, 85);
        onv("HSPDX", 9, 10, 11);
        onv("HSPDY", 25, 26, 27);
        onv("HSPDZ", 28, 29, 30);
        onv("HSPDU", 34, 35, 36);
        onv("LSPD", 127, 128, 129);
        onv("LSPDX", 37, 38, 39);
        onv("LSPDY", 43, 44, 45);
        onv("LSPDZ", 46, 47, 48);
        onv("LSPDU", 52, 53, 54);
        onv("ACC", 1, 2, 3);
        onv("ACCX", 55, 56, 57);
        onv("ACCY", 65, 66, 67);
        onv("ACCZ", 68, 69, 70);
        onv("ACCU", 86, 87, 88);
        // The common numbers are not unique: DEC, HSPDU and TPI all carry 34, 35 and 36. A branch
        // that has DEC beside one of the others moves DEC through its exceptions, for example to
        // 95, 96, 97 on KQ7P beside HSPDU and to 68, 69, 70 on LQ7 beside TPI. Check such overlaps
        // before giving a branch another slot.
        onv("DEC", 34, 35, 36);
        onv("DECX", 98, 99, 100);
        onv("DECY", 196, 197, 198);
        onv("DECZ", 199, 200, 201);
        onv("DECU", 202, 203, 204);
        onv("SSPDX", -1, 168, 242);
        onv("SSPDY", -1, 169, 243);
        onv("SSPDZ", -1, 170, 244);
        onv("SSPDU", -1, 171, 245);
        onv("SSPDM", -1, 131, 132);
        // Other parameters.
        nu("TOC", 17);
        onv("TPE", 52, 53, 54);
        onv("TPO", 46, 47, 48);
        onv("TPI", 34, 35, 36);
        onv("DL", 62, 63, 64);
        onv("SCV", -1, 166, 167);
        nu("EDIO", 10);
        nu("BDT", 11);
        // APAR1 to APAR7 take 4 to 10. The joined name is a temporary, but SlotDef copies it into
        // its own string before the statement ends, so passing c_str() is sound here and in the
        // loops below.
        for (int i = 1; i <= 7; ++i)
            nu(("APAR" + std::to_string(i)).c_str(), 3 + i);
        // Listed rather than computed because the run is broken: KPAR4 is 255, not 242.
        static const int kpar[7] = {239, 240, 241, 255, 243, 244, 245};
        for (int i = 1; i <= 7; ++i)
            nu(("KPAR" + std::to_string(i)).c_str(), kpar[i - 1]);
        // CPAR1 to CPAR8 take 62 to 69.
        for (int i = 1; i <= 8; ++i)
            nu(("CPAR" + std::to_string(i)).c_str(), 61 + i);
        // Drive settings.
        nu("DRVMS", 5);
        onv("DRVIT", -1, 6, 91);
        onv("DRVIC", -1, 7, 89);
        onv("DRVRC", -1, 8, 87);
        // Moves.
        onv("X", -1, 179, 180);
        onv("Y", -1, 184, 185);
        onv("Z", -1, 189, 190);
        onv("U", -1, 194, 195);
        // T shares 181 and 182 with PY. Presence gives T to HP5 alone, which has no PY, so the two
        // do not meet in one branch.
        onv("T", -1, 181, 182);
        p("ABS", 246);
        p("INC", 247);
        onv("IX", -1, 103, 108);
        onv("IY", -1, 104, 109);
        onv("IZ", -1, 105, 110);
        onv("IU", -1, 106, 111);
        p("I", 107);
        onv("ARC1", -1, 112, 114);
        onv("ARC2", -1, 113, 115);
        onv("ARC3", -1, 116, 117);
        onv("ARC4", -1, 221, 222);
        p("ARC", 118);
        p("CIR", 130);
        // Stops and jog.
        p("ABORT", 0);
        p("STOP", 172);
        onv("STOP", -1, 173, 174);
        p("JOG", 119);
        p("JOGX-", 123);
        // Homing.
        static const char* ax = "XYZU";
        // The axis index is the offset, in the order X, Y, Z, U: HOMEX+ to HOMEU+ are 95 to 98 and
        // HOMEX- to HOMEU- are 99 to 102.
        for (int i = 0; i < 4; ++i) {
            const std::string a(1, ax[i]);
            p(("HOME" + a + "+").c_str(), 95 + i);
            p(("HOME" + a + "-").c_str(), 99 + i);
        }
        p("HOME", 241);
        // The X entries, and Y in the first two tables, stand outside the runs of the other axes,
        // so these are tables and not a base plus an index. On KW9 the exceptions for X and Y
        // close the gap: HLHOMEX+ and HLHOMEY+ become 229 and 230, followed by the common 231 and
        // 232 for Z and U.
        static const int hlp[4] = {100, 224, 231, 232}, hlm[4] = {101, 228, 235, 236};
        static const int lp[4] = {125, 222, 223, 224}, lm[4] = {124, 226, 227, 228};
        for (int i = 0; i < 4; ++i) {
            const std::string a(1, ax[i]);
            p(("HLHOME" + a + "+").c_str(), hlp[i]);
            p(("HLHOME" + a + "-").c_str(), hlm[i]);
            p(("LHOME" + a + "+").c_str(), lp[i]);
            p(("LHOME" + a + "-").c_str(), lm[i]);
            p(("ZHOME" + a + "+").c_str(), 204 + i);
            p(("ZHOME" + a + "-").c_str(), 208 + i);
            p(("ZOME" + a + "+").c_str(), 196 + i);
            p(("ZOME" + a + "-").c_str(), 200 + i);
        }
        p("ECLEAR", 15);
        // Outputs and inputs.
        onv("DO", 32, 41, 50);
        onv("DO<n>", 33, 42, 51);
        onv("EO", 59, 60, 61);
        onv("EO<n>", 62, 63, 64);
        o("DI", 23);
        o("DI<n>", 24);
        o("AI", 238);
        onv("PWM", 20, 21, 22);
        // Position registers.
        onv("PX", 176, 177, 178);
        onv("PY", 181, 182, 183);
        onv("PZ", 186, 187, 188);
        onv("PU", 191, 192, 193);
        onv("EX", 71, 72, 73);
        onv("EY", 74, 75, 76);
        onv("EZ", 77, 78, 79);
        onv("EU", 80, 81, 82);
        // Status operands.
        for (int i = 0; i < 4; ++i) {
            const std::string a(1, ax[i]);
            o(("PS" + a).c_str(), 161 + i);
            o(("MST" + a).c_str(), 145 + i);
            o(("MIO" + a).c_str(), 251 + i);
        }
        o("TR", 248);
        o("BUFA", 220);
        o("RWSTAT", 254);
        o("SLS", 16);
        o("LTS", 144);
        o("LTE", 142);
        o("LTP", 143);
        // Device number and synchronisation.
        onv("DN", 22, 20, 21);
        p("SYNON", 230);
        p("SYNOFF", 231);
        onv("SYNCFG", 232, 233, 234);
        onv("SYNPOS", -1, 236, 237);
        o("SYNSTAT", 238);
        onv("SYNTIME", 49, 31, 40);
        // Joystick.
        onv("JOYENA", -1, 4, 5);
        nu("JOYENA2", 214);
        onv("JOYHS", -1, 6, 7);
        onv("JOYDEL", -1, 17, 18);
        onv("JOYTOL", -1, 19, 20);
        onv("JOYNO", -1, 21, 22);
        onv("JOYNI", -1, 229, 230);
        onv("JOYPI", -1, 231, 232);
        onv("JOYPO", -1, 233, 234);
        // Program and storage.
        p("SR", 58);
        p("STORE", 255);
        p("RW", 253);
        p("SL", 90);
        p("LT", 140);
        p("BUFON", 13);
        p("BUFOFF", 14);
        p("ISTART", 218);
        return d;
    }();
    return defs;
}

// Which branches fill which slots. A bare name takes every form of the
// family; "NAME:f" one form (f one of p o n v).
struct Presence {
    // A name that matches no slot in slotDefs() is skipped without an error by forModel(), so a
    // misspelling here shows up only as an absent slot.
    std::vector<std::string> slots;
    // OR of the Branch bits that have all the slots in this row.
    uint32_t branches;
};

const std::vector<Presence>& presence()
{
    // Rows only add slots and none takes one away, so their order does not matter. Forms are named
    // separately where branches differ in them: HP6 and R11 have DN as operand and number but not
    // as variable, hence the two DN rows, and HP6 alone adds the number and variable forms of STOP
    // to the plain one that all branches have.
    static const std::vector<Presence> table = {
        {{"HSPD", "LSPD", "ACC", "X", "DO", "DO<n>", "EO", "EO<n>", "DI", "DI<n>", "MSTX", "ABORT", "STOP:p", "PX",
          "STORE", "JOG", "ECLEAR", "ABS", "INC", "SR", "TOC"},
         ALL},
        {{"PSX"}, ALL & ~(HZ2 | WSA)},
        {{"EX"}, ALL & ~(KW9 | HZ2 | HP6 | WSA)},
        {{"HOMEX+", "HOMEX-"}, KQ7 | KN7 | KW9 | LQ7 | HP5 | HZ3 | TETH | HZ2 | R11 | R17 | GV8 | QETH | WSA},
        {{"SSPDX", "SSPDM", "SCV", "SL", "SLS"},
         KQ7 | KQ7P | QZV | KN7 | KN7P | LQ7 | HP5 | HZ3 | TETH | R17 | GV8 | QETH},
        {{"DN:o", "DN:n"}, KQ7P | QZV | KW9 | LQ7 | HP5 | HZ3 | HZ2 | HP6 | R11 | R17 | GV8 | WSA},
        {{"DN:v"}, KQ7P | QZV | KW9 | LQ7 | HP5 | HZ3 | HZ2 | R17 | GV8 | WSA},
        {{"HLHOMEX+", "HLHOMEX-", "LHOMEX+", "LHOMEX-"},
         KW9 | LQ7 | HP5 | HZ3 | TETH | HZ2 | R11 | R17 | GV8 | QETH | WSA},
        {{"DEC"}, KQ7P | QZV | KN7P | LQ7 | HP5 | HZ3 | TETH | R17 | GV8 | QETH},
        {{"SYNON", "SYNOFF", "SYNCFG", "SYNPOS", "SYNSTAT", "LT", "LTS", "LTE", "LTP"},
         KQ7 | KQ7P | QZV | KN7 | KN7P | HP5 | HZ3 | TETH | R17 | GV8 | QETH},
        {{"SYNTIME"}, KQ7 | KQ7P | QZV | KN7 | KN7P | HP5 | HZ3 | TETH | GV8 | QETH},
        {{"JOGX-"}, HP5 | HZ3 | TETH | HZ2 | HP6 | R11 | R17 | GV8 | QETH | WSA},
        {{"ZHOMEX+", "ZHOMEX-", "ZOMEX+", "ZOMEX-"}, KQ7 | KN7 | LQ7 | HP5 | HZ3 | TETH | R17 | GV8 | QETH},
        {{"AI", "JOYENA:n", "JOYHS", "JOYDEL", "JOYTOL", "JOYNO", "JOYNI", "JOYPI", "JOYPO"},
         KQ7 | KQ7P | QZV | LQ7 | HP5 | HZ3 | TETH},
        {{"JOYENA:v"}, KQ7 | KQ7P | QZV | LQ7},
        {{"JOYENA2"}, HP5 | HZ3 | TETH},
        {{"HSPDX", "HSPDY", "LSPDX", "LSPDY", "ACCX", "ACCY", "Y", "PY", "MSTY", "PSY", "I", "IX", "IY"},
         KQ7 | KQ7P | QZV | KN7 | KN7P | KW9 | LQ7},
        {{"EY", "SSPDY"}, KQ7 | KQ7P | QZV | KN7 | KN7P | LQ7},
        {{"HSPDZ", "HSPDU", "LSPDZ", "LSPDU", "ACCZ", "ACCU", "Z", "U", "PZ", "PU", "MSTZ", "MSTU", "PSZ", "PSU",
          "TR", "IZ", "IU"},
         KQ7 | KQ7P | QZV | KN7 | KN7P | KW9},
        {{"EZ", "EU", "SSPDZ", "SSPDU", "ARC", "CIR", "ARC1", "ARC2", "ARC3", "ARC4"},
         KQ7 | KQ7P | QZV | KN7 | KN7P},
        {{"DECX", "DECY"}, KQ7P | QZV | KN7P | LQ7},
        {{"DECZ", "DECU", "HOME"}, KQ7P | QZV | KN7P},
        {{"HOMEY+", "HOMEY-"}, KQ7 | KN7 | KW9 | LQ7},
        {{"HOMEZ+", "HOMEU+", "HOMEZ-", "HOMEU-"}, KQ7 | KN7 | KW9},
        {{"ZHOMEY+", "ZHOMEY-", "ZOMEY+", "ZOMEY-"}, KQ7 | KN7 | LQ7},
        {{"ZHOMEZ+", "ZHOMEZ-", "ZHOMEU+", "ZHOMEU-", "ZOMEZ+", "ZOMEZ-", "ZOMEU+", "ZOMEU-"}, KQ7 | KN7},
        {{"HLHOMEY+", "HLHOMEY-", "LHOMEY+", "LHOMEY-"}, KW9 | LQ7},
        {{"HLHOMEZ+", "HLHOMEZ-", "HLHOMEU+", "HLHOMEU-", "LHOMEZ+", "LHOMEZ-", "LHOMEU+", "LHOMEU-", "MIOX", "MIOY",
          "MIOZ", "MIOU"},
         KW9},
        {{"DRVIT:n", "DRVIC:n", "DRVRC:n"}, HP5 | R17 | GV8 | QETH | WSA},
        {{"DRVIT:v", "DRVIC:v", "DRVRC:v"}, WSA},
        {{"DRVMS"}, HP5 | GV8 | QETH},
        {{"EDIO"}, HP5 | HZ3 | GV8},
        {{"RW", "RWSTAT"}, HP5 | HZ3 | GV8 | QETH},
        {{"TPE", "TPO", "TPI"}, LQ7},
        {{"BUFON", "BUFOFF", "BUFA", "PWM", "ISTART"}, QZV},
        {{"BDT", "APAR1", "APAR2", "APAR3", "APAR4", "APAR5", "APAR6", "APAR7", "KPAR1", "KPAR2", "KPAR3", "KPAR4",
          "KPAR5", "KPAR6", "KPAR7", "CPAR1", "CPAR2", "CPAR3", "CPAR4", "CPAR5", "CPAR6", "CPAR7", "CPAR8"},
         HZ3},
        {{"T"}, HP5},
        {{"STOP:n", "STOP:v"}, HP6},
        {{"DL"}, R11},
    };
    return table;
}

// A number that differs from the common one: slot "NAME:f" and its number.
struct Exception {
    // The colon and form letter are required here, unlike in Presence: forModel() reads the letter
    // straight after the colon and has no case for a bare name.
    std::string slot;
    int number;
};

using Exceptions = std::vector<Exception>;

// Writes the exceptions for one name in the same operand, number, variable order as the common
// table. A negative number leaves that form out: onvEx("DN", 6, 7, -1) yields "DN:o" 6 and "DN:n"
// 7 and nothing for the variable form.
Exceptions onvEx(const char* name, int o, int n, int v)
{
    Exceptions e;
    const std::string base(name);
    auto add = [&](char f, int num) {
        if (num >= 0)
            e.push_back({base + ":" + f, num});
    };
    add('o', o);
    add('n', n);
    add('v', v);
    return e;
}

// Keeps the order of the parts. forModel() applies the list from front to back, so if a slot came
// twice the later number would win; a derived list can therefore override its base by being joined
// after it.
Exceptions join(std::initializer_list<Exceptions> parts)
{
    Exceptions all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Base of the KQ7, KQ7P, QZV, KN7 and KN7P lists, so a change here reaches five branches. TOC is
// left to the callers because it differs: 237 for the KQ7 group and 94 for the KN7 pair.
Exceptions kq7Common()
{
    return join({{{"STOP:p", 8}, {"SYNON:p", 134}, {"SYNOFF:p", 136}},
                 onvEx("SYNCFG", 251, 249, 250),
                 onvEx("SYNPOS", -1, 252, 253),
                 {{"SYNSTAT:o", 12}, {"SLS:o", 89}, {"LT:p", 91}, {"LTS:o", 92}, {"LTE:o", 93}, {"LTP:o", 94}}});
}

// Numbers that HP5, HZ3 and TETH have in common; each adds its own STORE, SL and SR. JOYENA2 needs
// no entry, since its common 214 already follows the 213 given to JOYENA here.
Exceptions hp5Shared()
{
    return join({{{"AI:o", 201}},
                 onvEx("SSPDM", -1, 249, 248),
                 onvEx("SYNTIME", 250, 251, 252),
                 {{"JOYENA:n", 213}},
                 onvEx("JOYHS", -1, 215, 216),
                 onvEx("JOYDEL", -1, 217, 218),
                 onvEx("JOYTOL", -1, 219, 220),
                 onvEx("JOYNO", -1, 221, 222),
                 onvEx("JOYNI", -1, 223, 224),
                 onvEx("JOYPI", -1, 225, 226),
                 onvEx("JOYPO", -1, 227, 228)});
}

// Expects exactly one branch bit. A combined mask, or 0, matches no case and gets the empty list,
// which leaves the common numbers in force.
const Exceptions& exceptionsFor(uint32_t b)
{
    static const Exceptions kq7 = join({kq7Common(), {{"TOC:n", 237}}});
    // Copies kq7, so it has to be defined after it; kn7p depends on kn7 in the same way. DEC and
    // DN are added here because plain KQ7 has neither slot.
    static const Exceptions kq7p = join({kq7, onvEx("DEC", 95, 96, 97), onvEx("DN", 205, 206, 207)});
    static const Exceptions kn7 = join({kq7Common(), {{"TOC:n", 94}}});
    static const Exceptions kn7p = join({kn7, onvEx("DEC", 121, 122, 123), onvEx("DECX", 124, 125, 126),
                                         onvEx("DECY", 172, 173, 174), onvEx("DECZ", 235, 236, 237),
                                         onvEx("DECU", 239, 240, 241), {{"HOME:p", 120}}});
    static const Exceptions kw9 = join({{{"STOP:p", 8},
                                         {"STORE:p", 250},
                                         {"HLHOMEX+:p", 229},
                                         {"HLHOMEX-:p", 233},
                                         {"HLHOMEY+:p", 230},
                                         {"HLHOMEY-:p", 234},
                                         {"LHOMEX-:p", 225},
                                         {"LHOMEX+:p", 221}},
                                        onvEx("DN", 4, 5, 6),
                                        {{"SR:p", 17}, {"TOC:n", 7}}});
    static const Exceptions lq7 = join({onvEx("DEC", 68, 69, 70), onvEx("DECX", 77, 78, 79), onvEx("DECY", 86, 87, 88),
                                        {{"STOP:p", 8},
                                         {"STORE:p", 250},
                                         {"HLHOMEX+:p", 223},
                                         {"HLHOMEX-:p", 227},
                                         {"LHOMEX-:p", 225},
                                         {"LHOMEX+:p", 221},
                                         {"SL:p", 251},
                                         {"SLS:o", 255}},
                                        onvEx("DN", 89, 90, 91),
                                        {{"SR:p", 28}, {"TOC:n", 58}}});
    static const Exceptions hp5 = join({hp5Shared(), {{"STORE:p", 4}, {"SL:p", 9}, {"SR:p", 14}}});
    // EDIO has to move on this branch: its common number 10 is also that of APAR7, and HZ3 is the
    // one branch with both. TETH has the same STORE, SL, SR and TOC but no EDIO slot.
    static const Exceptions hz3 =
        join({hp5Shared(), {{"EDIO:n", 14}, {"STORE:p", 12}, {"SL:p", 13}, {"SR:p", 17}, {"TOC:n", 18}}});
    static const Exceptions teth = join({hp5Shared(), {{"STORE:p", 12}, {"SL:p", 13}, {"SR:p", 17}, {"TOC:n", 18}}});
    static const Exceptions hz2 = join({{{"STORE:p", 250}, {"LHOMEX-:p", 103}, {"LHOMEX+:p", 102}},
                                        onvEx("DN", 7, 8, 9),
                                        {{"SR:p", 17}, {"TOC:n", 10}}});
    // LSPD is the odd one in this list: operand 87, number 86, variable 88, so the first two run
    // opposite to the usual order.
    static const Exceptions hp6 = join({onvEx("LSPD", 87, 86, 88),
                                        {{"STORE:p", 248}},
                                        onvEx("DN", 6, 7, -1),
                                        {{"SR:p", 4}, {"TOC:n", 5}}});
    static const Exceptions r11 = join({{{"STORE:p", 248},
                                         {"HLHOMEX+:p", 102},
                                         {"HLHOMEX-:p", 103},
                                         {"LHOMEX-:p", 101},
                                         {"LHOMEX+:p", 100}},
                                        onvEx("DN", 6, 7, -1),
                                        {{"SR:p", 4}, {"TOC:n", 5}}});
    // LHOMEX- is 100 and LHOMEX+ is 101 here, the reverse of R11, while HLHOMEX+ and HLHOMEX-
    // agree with it. Entries cannot be copied from one list to the other unchecked.
    static const Exceptions r17 = join({onvEx("DEC", 11, 12, 13),
                                        {{"DRVIT:n", 7},
                                         {"DRVIC:n", 8},
                                         {"DRVRC:n", 9},
                                         {"STORE:p", 250},
                                         {"HLHOMEX+:p", 102},
                                         {"HLHOMEX-:p", 103},
                                         {"LHOMEX-:p", 100},
                                         {"LHOMEX+:p", 101}},
                                        onvEx("SSPDM", -1, 249, 248),
                                        onvEx("SCV", -1, 5, 6),
                                        {{"SL:p", 10}, {"SR:p", 14}}});
    static const Exceptions gv8 = join({{{"STORE:p", 4}},
                                        onvEx("SSPDM", -1, 249, 248),
                                        onvEx("SYNTIME", 250, 251, 252),
                                        {{"SL:p", 9}, {"SR:p", 14}}});
    // DRVIT, DRVIC and DRVRC run downwards as 7, 6, 5, whereas HP5 and GV8 keep the common 6, 7,
    // 8.
    static const Exceptions qeth = join({{{"DRVMS:n", 4}, {"DRVIT:n", 7}, {"DRVIC:n", 6}, {"DRVRC:n", 5}, {"STORE:p", 12}},
                                         onvEx("SSPDM", -1, 249, 248),
                                         onvEx("SYNTIME", 250, 251, 252),
                                         {{"SL:p", 13}, {"SR:p", 14}}});
    // Only the number forms of the drive settings are replaced. With the common variable forms
    // they make pairs: DRVIT 90 and 91, DRVIC 88 and 89, DRVRC 86 and 87.
    static const Exceptions wsa = join({{{"DRVIT:n", 90},
                                         {"DRVIC:n", 88},
                                         {"DRVRC:n", 86},
                                         {"STORE:p", 248},
                                         {"LHOMEX-:p", 103},
                                         {"LHOMEX+:p", 102}},
                                        onvEx("DN", 7, 8, 9),
                                        {{"SR:p", 17}, {"TOC:n", 10}}});
    static const Exceptions none;
    switch (b) {
    case KQ7: return kq7;
    case KQ7P:
    // QZV takes the KQ7P numbers unchanged; what sets it apart are the extra slots that presence()
    // gives it, such as BUFON and PWM.
    case QZV: return kq7p;
    case KN7: return kn7;
    case KN7P: return kn7p;
    case KW9: return kw9;
    case LQ7: return lq7;
    case HP5: return hp5;
    case HZ3: return hz3;
    case TETH: return teth;
    case HZ2: return hz2;
    case HP6: return hp6;
    case R11: return r11;
    case R17: return r17;
    case GV8: return gv8;
    case QETH: return qeth;
    case WSA: return wsa;
    default: return none;
    }
}

// Inverse of formLetter(). Any letter other than o, n or v counts as Plain, so a mistyped letter
// in a table is not reported but read as the plain form.
SlotForm formFromLetter(char c)
{
    switch (c) {
    case 'o': return SlotForm::Operand;
    case 'n': return SlotForm::Number;
    case 'v': return SlotForm::Variable;
    default: return SlotForm::Plain;
    }
}

// The bit drives the table lookups; the name is the text stored in OpcodeTable::branch. It points
// to a string literal and so stays valid.
struct BranchChoice {
    uint32_t bit;
    const char* name;
};

// Matches the whole model name, case included. Firmware matters for two models only: KVR-KQ7-SA
// turns from KQ7 to KQ7P at 156, so 155 is still KQ7, and KVR-KN7-SA turns from KN7 to KN7P at
// 218. An unknown model gives bit 0 and an empty name, which forModel() takes as no table.
BranchChoice selectBranch(std::string_view model, int32_t firmware)
{
    if (model == "KVR-KQ7-SA")
        return firmware >= 156 ? BranchChoice{KQ7P, "KQ7+"} : BranchChoice{KQ7, "KQ7"};
    if (model == "KVR-KQ7-QZV-F" || model == "KVR-KQ7-QZV-S" || model == "KVR-KQ7-QZV-T" || model == "KVR-KQ7-QZV")
        return {QZV, "QZV"};
    if (model == "KVR-KN7-SA")
        return firmware >= 218 ? BranchChoice{KN7P, "KN7+"} : BranchChoice{KN7, "KN7"};
    if (model == "KVR-KW9-SA") return {KW9, "KW9"};
    if (model == "KVR-LQ7-SA" || model == "KVR-LF3-SA") return {LQ7, "LQ7/LF3"};
    if (model == "TRB-HP5") return {HP5, "HP5"};
    if (model == "TRB-HZ3") return {HZ3, "HZ3"};
    if (model == "TRB-ETH-E") return {TETH, "TRB-ETH"};
    if (model == "TRB-HZ2") return {HZ2, "HZ2"};
    if (model == "TRB-HP6-CNV") return {HP6, "HP6"};
    if (model == "QDL-R-SA-11") return {R11, "R11"};
    if (model == "QDL-R-SA-17/23") return {R17, "R17"};
    if (model == "QDL-GV8") return {GV8, "GV8"};
    if (model == "QDL-ETH") return {QETH, "QDL-ETH"};
    if (model == "QDL-W-SA") return {WSA, "W-SA"};
    return {0, ""};
}

// get() returns a reference, so the empty answer needs an object that outlives the call.
const std::string& emptyText()
{
    static const std::string e;
    return e;
}

}  // namespace

// Lists every slot of the common table in its order, whatever the model, so it can name slots that
// a given table does not fill. filledSlots() gives the ones a table has.
const std::vector<OpcodeSlot>& OpcodeTable::allSlots()
{
    static const std::vector<OpcodeSlot> all = [] {
        std::vector<OpcodeSlot> v;
        for (const auto& d : slotDefs())
            v.push_back({d.name, d.form});
        return v;
    }();
    return all;
}

// For KVR-KQ7-SA with firmware 160 the branch is KQ7P: the plain STOP first gets the common 172
// and then 8, and the DEC operand 34 and then 95. With firmware 155 the branch is KQ7, STOP is
// again 8, and DEC is absent because no row grants it.
OpcodeTable OpcodeTable::forModel(std::string_view model, int32_t firmware)
{
    OpcodeTable t;
    const BranchChoice b = selectBranch(model, firmware);
    t.branch = b.name;
    // An unknown model leaves the table without slots, so get() answers every question with the
    // empty text.
    if (b.bit == 0)
        return t;
    // These two branches have the per-axis HOME slots but no plain HOME slot. For the others the
    // member keeps its default.
    if (b.bit == KQ7 || b.bit == KN7)
        t.combinedHomeOpcode = 0;

    // Present slots with their common numbers.
    std::unordered_map<std::string, int> common;
    // Index of the common numbers by key, needed because presence() names slots by text. emplace()
    // keeps the first entry, so a slot defined twice would take its earlier number.
    for (const auto& d : slotDefs())
        common.emplace(key(d.form, d.name), d.common);
    for (const auto& pr : presence()) {
        if ((pr.branches & b.bit) == 0)
            continue;
        for (const auto& s : pr.slots) {
            const auto colon = s.find(':');
            // A name with a colon stands for one form: "DN:o" becomes the key "oDN" and leaves the
            // number and variable forms alone.
            if (colon != std::string::npos) {
                const std::string k = key(formFromLetter(s[colon + 1]), std::string_view(s).substr(0, colon));
                if (auto it = common.find(k); it != common.end())
                    t.slots_[k] = std::to_string(it->second);
                continue;
            }
            // A bare name tries all four forms and takes those that the common table defines. "X"
            // therefore fills the number form with 179 and the variable form with 180, and the
            // other two lookups find nothing.
            for (SlotForm f : {SlotForm::Plain, SlotForm::Operand, SlotForm::Number, SlotForm::Variable}) {
                const std::string k = key(f, s);
                if (auto it = common.find(k); it != common.end())
                    t.slots_[k] = std::to_string(it->second);
            }
        }
    }
    // The branch's own numbers, for the slots it has.
    for (const auto& e : exceptionsFor(b.bit)) {
        const std::string_view s(e.slot);
        const auto colon = s.find(':');
        const std::string k = key(formFromLetter(s[colon + 1]), s.substr(0, colon));
        if (auto it = t.slots_.find(k); it != t.slots_.end())
            it->second = std::to_string(e.number);
    }
    return t;
}

// Returns the number as text, or the empty text when the model has no such slot; the caller tells
// the two apart by emptiness, since 0 is a valid number. The reference points into this table and
// must not be used after the table is gone.
const std::string& OpcodeTable::get(std::string_view name, SlotForm form) const
{
    if (slots_.empty())
        return emptyText();
    const auto it = slots_.find(key(form, name));
    return it == slots_.end() ? emptyText() : it->second;
}

// Undoes key(): the first character gives the form and the rest the name. The order is that of the
// map, not that of allSlots(), so callers should not rely on it.
std::vector<OpcodeSlot> OpcodeTable::filledSlots() const
{
    std::vector<OpcodeSlot> out;
    for (const auto& [k, v] : slots_)
        out.push_back({k.substr(1), formFromLetter(k[0])});
    return out;
}

bool IsKW9Model(std::string_view m) { return m == "KVR-KW9-SA"; }

// KVR-KW9-SA is not included and has its own test above. KVR-KQ7-QZV-T also yields false, although
// selectBranch() puts it in the QZV branch.
bool IsFourAxisModel(std::string_view m)
{
    return m == "KVR-KN7-SA" || m == "KVR-KQ7-SA" || m == "KVR-KQ7-QZV-S" || m == "KVR-KQ7-QZV-F" ||
           m == "KVR-KQ7-QZV";
}

// The same two models that share the LQ7 branch.
bool IsTwoAxisModel(std::string_view m) { return m == "KVR-LQ7-SA" || m == "KVR-LF3-SA"; }

bool IsSingleAxisModel(std::string_view m)
{
    return m == "TRB-HZ3" || m == "TRB-HP5" || m == "TRB-HP6-CNV" || m == "QDL-R-SA-11" || m == "QDL-R-SA-17/23" ||
           m == "QDL-GV8" || m == "QDL-ETH" || m == "TRB-ETH-E";
}

// The two models whose branches have no PSX slot; IsSingleAxisModel() is false for both, so code
// meant for either group has to ask both functions.
bool IsOtherSingleAxisModel(std::string_view m) { return m == "TRB-HZ2" || m == "QDL-W-SA"; }

// Takes in the QZV models except KVR-KQ7-QZV-T, which UsesRecordLines() picks out instead, so at
// most one of the two is true for a model.
bool UsesCompiledImage(std::string_view m)
{
    return m == "KVR-KQ7-QZV-F" || m == "KVR-KQ7-QZV-S" || m == "KVR-KQ7-QZV";
}

bool UsesRecordLines(std::string_view m) { return m == "KVR-KQ7-QZV-T"; }

}  // namespace kinovar
