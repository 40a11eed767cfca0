// Decoder of compiled lines back into program statements.
//
// The compiled lines are read strictly one after another; no jump is
// followed. A statement that the generator spread over several lines is
// recognised at its last line, which looks back at the lines before it for
// its operands (at most four). Command lines ("&" opcode "$" argument) are
// decoded by the first slot of the model's opcode table, in a fixed order,
// that holds the same opcode text; marker lines ("AM", "JW3$2", "XX", ...)
// by their first characters. Lines that only carry operands, values or jump
// distances give no statement of their own.
//
// A line that cannot be decoded at all (a command line without "$", an
// argument that is read as a number but is none, a statement whose look-back
// would reach before the first line) stops the decoding: decompileDone stays
// false and decompileMsg names the compiled line, so the run ends as a failed
// decompile rather than writing a shortened program.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/util/bits.h"
#include "common/util/numtext.h"
#include "progtranslator/language/decompile_decoder.h"
#include "progtranslator/language/stages.h"

namespace kinovar {

namespace {

constexpr const char* kSeparator = ";*************************";           // ";" and 25 "*"
constexpr const char* kTeachSeparator = ";*****************************";  // ";" and 29 "*"
constexpr const char* kLineBreak = "\r\n";

// What a command line's statement looks like, once its slot is known.
enum class Cmd : uint8_t {
    Eq,            // keyword "=" a
    EqV,           // keyword "=V" a
    Word,          // keyword alone, the argument ignored
    Prefix,        // keyword a ("X" a, "TV" a)
    Lt,            // LT
    SynOnOff,      // SYNON, SYNOFF
    SynCfg,        // SYNCFG number
    SynCfgV,       // SYNCFG variable
    SynPos,        // SYNPOS number
    SynPosV,       // SYNPOS variable
    SynTime,       // SYNTIME number
    SynTimeV,      // SYNTIME variable
    Sspdm,         // SSPDM number
    SspdmV,        // SSPDM variable
    Sl,            // SL
    AbortStop,     // ABORT, STOP (plain)
    Sr,            // SR
    LoMid,         // keyword lo "=" value (DO<n>, PWM, EO<n>)
    LoMidV,        // keyword lo "=V" value
    Joy,           // JOYxx number
    JoyV,          // JOYxx variable
    Scv,           // SCV number
    ScvV,          // SCV variable
    HomeCombined,  // the combined home
    Jog,           // JOG
    Eclear,        // ECLEAR
    Arc,           // ARC
    Cir,           // CIR
    Move,          // the interpolated move
};

struct CommandEntry {
    std::string keyword;
    Cmd kind;
};

// How an operand line reads inside an expression or a condition.
enum class Opd : uint8_t {
    Word,        // keyword alone
    WithArg,     // keyword a ("DO" a, "DI" a, "AI" a, "EO" a)
    SynStat,     // SYNSTAT with the axis of n on 4-axis models
    WithAxisOfN  // keyword A(n) (SLS, LTS, LTE, LTP)
};

struct OperandEntry {
    std::string keyword;
    Opd kind;
};

// Raised for a line that cannot be decoded; index is the compiled line.
struct DecodeFault {
    int64_t index;
    std::string reason;
};

// A parsed command line.
struct CommandLine {
    std::string_view opcode;
    std::string_view arg;
};

// Slot lookup by opcode text. Every filled slot holds its opcode as plain
// decimal text ("0" to "255"); an empty slot matches only an empty opcode
// text. The first slot added for an opcode keeps it.
template <typename Entry>
class OpcodeIndex {
public:
    void add(const std::string& opcode, Entry entry)
    {
        if (opcode.empty()) {
            if (!empty_)
                empty_ = std::move(entry);
            return;
        }
        const int v = plainOpcode(opcode);
        if (v >= 0 && !byNumber_[static_cast<size_t>(v)])
            byNumber_[static_cast<size_t>(v)] = std::move(entry);
    }

    const Entry* find(std::string_view opcode) const
    {
        if (opcode.empty())
            return empty_ ? &*empty_ : nullptr;
        const int v = plainOpcode(opcode);
        if (v < 0 || !byNumber_[static_cast<size_t>(v)])
            return nullptr;
        return &*byNumber_[static_cast<size_t>(v)];
    }

    // The value of a text that is exactly the decimal form of 0..255 (no
    // sign, no leading zero), else -1: only such a text can equal a slot.
    static int plainOpcode(std::string_view t)
    {
        if (t.empty() || t.size() > 3 || (t.size() > 1 && t[0] == '0'))
            return -1;
        int v = 0;
        for (char c : t) {
            if (c < '0' || c > '9')
                return -1;
            v = v * 10 + (c - '0');
        }
        return v <= 255 ? v : -1;
    }

private:
    std::array<std::optional<Entry>, 256> byNumber_{};
    std::optional<Entry> empty_;
};

bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// The translator's own axis letter: 0..3 "X" "Y" "Z" "U", anything else "?".
std::string_view axisOf(int32_t k)
{
    switch (k) {
    case 0: return "X";
    case 1: return "Y";
    case 2: return "Z";
    case 3: return "U";
    default: return "?";
    }
}

// Fields of a numeric argument.
int32_t lo(int32_t n) { return BitAnd(n, 255); }
int32_t mid(int32_t n) { return BitAnd(ShiftRight(n, 8), 255); }
int32_t top(int32_t n) { return BitAnd(ShiftRight(n, 16), 255); }
int32_t plo(int32_t n) { return n & 255; }
int32_t sh(int32_t n) { return ShiftRight(n, 8); }
int32_t rnd(int32_t n) { return *roundHalfEven32(static_cast<double>(n) / 256.0); }
// The value of a packed argument (value shifted left by 8, a small index in
// the low byte). The generator shifts without masking, so a value of 256 or
// more comes back whole; for smaller ones this equals the second byte.
int32_t packedValue(int32_t n) { return n >= 0 ? sh(n) : mid(n); }
// "+" when the direction byte is 1.
std::string_view direction(int32_t n) { return mid(n) == 1 ? "+" : "-"; }

std::string num(int32_t v) { return std::to_string(v); }

// A line as it may be shown in a message: control bytes become "?" and a
// long line is cut.
std::string printable(std::string_view line)
{
    constexpr size_t kMax = 40;
    std::string out;
    for (size_t i = 0; i < line.size() && i < kMax; ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        out.push_back(c < 32 || c == 127 ? '?' : static_cast<char>(c));
    }
    if (line.size() > kMax)
        out += "...";
    return out;
}

class Decoder {
public:
    Decoder(ProgramData& d) : d_(d), t_(d.Opcodes), lines_(d.CompiledLines)
    {
        const std::string_view m = d.ModelName;
        four_ = IsFourAxisModel(m);
        two_ = IsTwoAxisModel(m);
        kw9_ = IsKW9Model(m);
        single_ = IsSingleAxisModel(m);
        buildCommands();
        buildOperands();
        for (const char* a : {"IX", "IY", "IZ", "IU"}) {
            moveNumber_.push_back(t_.number(a));
            moveVariable_.push_back(t_.variable(a));
        }
        for (const char* a : {"ARC1", "ARC2", "ARC3", "ARC4"}) {
            arcNumber_.push_back(t_.number(a));
            arcVariable_.push_back(t_.variable(a));
        }
    }

    // The statement of compiled line i (empty when it gives none).
    void decodeLine(int64_t i, std::string& out)
    {
        out.clear();
        const std::string_view l = line(i);
        if (!l.empty() && l[0] == '&')
            decodeCommand(i, out);
        else
            decodeMarker(i, l, out);
    }

    int32_t teachCounter = 0;

private:
    std::string_view line(int64_t i) const { return lines_[static_cast<size_t>(i)]; }

    // The line k places before i; a fault when that lies before the first.
    std::string_view back(int64_t i, int k) const
    {
        if (i - k < 0)
            throw DecodeFault{i, "its operand lines lie before the start of the program"};
        return line(i - k);
    }

    CommandLine parseCommand(int64_t i, std::string_view l) const
    {
        const size_t dollar = l.find('$');
        if (dollar == std::string_view::npos)
            throw DecodeFault{i, "command line without \"$\""};
        return {l.substr(1, dollar - 1), l.substr(dollar + 1)};
    }

    int32_t numberOf(int64_t i, std::string_view arg) const
    {
        const auto v = parseInt32(arg);
        if (!v)
            throw DecodeFault{i, "argument is not a number"};
        return *v;
    }

    // ---- tables -------------------------------------------------------

    void cmd(const std::string& opcode, std::string keyword, Cmd kind)
    {
        commands_.add(opcode, CommandEntry{std::move(keyword), kind});
    }
    void cmdN(std::string_view name, Cmd kind, std::string keyword)
    {
        cmd(t_.number(name), std::move(keyword), kind);
    }
    void cmdV(std::string_view name, Cmd kind, std::string keyword)
    {
        cmd(t_.variable(name), std::move(keyword), kind);
    }
    void cmdP(std::string_view name, Cmd kind, std::string keyword)
    {
        cmd(t_.get(name), std::move(keyword), kind);
    }

    // The command slots in the order in which an opcode is matched.
    void buildCommands()
    {
        static const char* const kAxes[] = {"X", "Y", "Z", "U"};
        // 1: speeds and DL.
        cmdN("HSPD", Cmd::Eq, "HSPD");
        cmdN("LSPD", Cmd::Eq, "LSPD");
        cmdN("ACC", Cmd::Eq, "ACC");
        cmdV("HSPD", Cmd::EqV, "HSPD");
        cmdV("LSPD", Cmd::EqV, "LSPD");
        cmdV("ACC", Cmd::EqV, "ACC");
        cmdN("DL", Cmd::Eq, "DL");
        cmdV("DL", Cmd::EqV, "DL");
        // 2: RW.
        cmdP("RW", Cmd::Word, "RW");
        // 3: tuning parameters.
        cmdN("BDT", Cmd::Eq, "BDT");
        for (int k = 1; k <= 7; ++k)
            cmdN("APAR" + num(k), Cmd::Eq, "APAR" + num(k));
        for (int k = 1; k <= 7; ++k)
            cmdN("KPAR" + num(k), Cmd::Eq, "KPAR" + num(k));
        for (int k = 1; k <= 8; ++k)
            cmdN("CPAR" + num(k), Cmd::Eq, "CPAR" + num(k));
        // 4: TPE, TPI, TPO, TOC.
        for (const char* k : {"TPE", "TPI", "TPO"})
            cmdN(k, Cmd::Eq, k);
        for (const char* k : {"TPE", "TPI", "TPO"})
            cmdV(k, Cmd::EqV, k);
        cmdN("TOC", Cmd::Eq, "TOC");
        // 5: per-axis speeds and accelerations.
        for (const char* a : kAxes) {
            const std::string h = std::string("HSPD") + a, l = std::string("LSPD") + a, c = std::string("ACC") + a;
            cmdN(h, Cmd::Eq, h);
            cmdN(l, Cmd::Eq, l);
            cmdN(c, Cmd::Eq, c);
            cmdV(h, Cmd::EqV, h);
            cmdV(l, Cmd::EqV, l);
            cmdV(c, Cmd::EqV, c);
        }
        // 6: start speeds.
        for (const char* a : kAxes) {
            const std::string s = std::string("SSPD") + a;
            cmdN(s, Cmd::Eq, s);
            cmdV(s, Cmd::EqV, s);
        }
        // 7: decelerations.
        static const char* const kDec[] = {"DEC", "DECX", "DECY", "DECZ", "DECU"};
        for (const char* k : kDec)
            cmdN(k, Cmd::Eq, k);
        for (const char* k : kDec)
            cmdV(k, Cmd::EqV, k);
        // 8 to 13: LT, synchronisation, SSPDM.
        cmdP("LT", Cmd::Lt, "LT");
        cmdP("SYNON", Cmd::SynOnOff, "SYNON");
        cmdP("SYNOFF", Cmd::SynOnOff, "SYNOFF");
        cmdN("SYNCFG", Cmd::SynCfg, "SYNCFG");
        cmdV("SYNCFG", Cmd::SynCfgV, "SYNCFG");
        cmdN("SYNPOS", Cmd::SynPos, "SYNPOS");
        cmdV("SYNPOS", Cmd::SynPosV, "SYNPOS");
        cmdN("SYNTIME", Cmd::SynTime, "SYNTIME");
        cmdV("SYNTIME", Cmd::SynTimeV, "SYNTIME");
        cmdV("SSPDM", Cmd::SspdmV, "SSPDM");
        cmdN("SSPDM", Cmd::Sspdm, "SSPDM");
        // 14 to 16: drive settings, EDIO.
        for (const char* k : {"DRVMS", "DRVIT", "DRVIC", "DRVRC"})
            cmdN(k, Cmd::Eq, k);
        for (const char* k : {"DRVIT", "DRVIC", "DRVRC"})
            cmdV(k, Cmd::EqV, k);
        cmdN("EDIO", Cmd::Eq, "EDIO");
        // 17 to 20: SL, ABORT and STOP, SR.
        cmdP("SL", Cmd::Sl, "SL");
        cmdP("ABORT", Cmd::AbortStop, "ABORT");
        cmdP("STOP", Cmd::AbortStop, "STOP");
        cmdN("STOP", Cmd::Eq, "STOP");
        cmdV("STOP", Cmd::EqV, "STOP");
        cmdP("SR", Cmd::Sr, "SR");
        // 21: single-axis and per-axis moves.
        cmdN("T", Cmd::Prefix, "T");
        cmdV("T", Cmd::Prefix, "TV");
        for (const char* a : kAxes)
            cmdN(a, Cmd::Prefix, a);
        for (const char* a : kAxes)
            cmdV(a, Cmd::Prefix, std::string(a) + "V");
        // 22 to 24: outputs, PWM, DN, extra outputs.
        cmdN("DO", Cmd::Eq, "DO");
        cmdN("DO<n>", Cmd::LoMid, "DO");
        cmdV("DO", Cmd::EqV, "DO");
        cmdV("DO<n>", Cmd::LoMidV, "DO");
        cmdN("PWM", Cmd::LoMid, "PWM");
        cmdV("PWM", Cmd::LoMidV, "PWM");
        cmdN("DN", Cmd::Eq, "DN");
        cmdV("DN", Cmd::EqV, "DN");
        cmdN("EO", Cmd::Eq, "EO");
        cmdN("EO<n>", Cmd::LoMid, "EO");
        cmdV("EO", Cmd::EqV, "EO");
        cmdV("EO<n>", Cmd::LoMidV, "EO");
        // 25 to 27: joystick, S-curve.
        cmdN("JOYENA", Cmd::Eq, "JOYENA");
        cmdN("JOYENA2", Cmd::Eq, "JOYENA");
        cmdV("JOYENA", Cmd::EqV, "JOYENA");
        for (const char* k : {"JOYHS", "JOYDEL", "JOYTOL", "JOYNO", "JOYNI", "JOYPI", "JOYPO"}) {
            cmdN(k, Cmd::Joy, k);
            cmdV(k, Cmd::JoyV, k);
        }
        cmdN("SCV", Cmd::Scv, "SCV");
        cmdV("SCV", Cmd::ScvV, "SCV");
        // 28: position and encoder registers.
        static const char* const kRegs[] = {"PX", "PY", "PZ", "PU", "EX", "EY", "EZ", "EU"};
        for (const char* k : kRegs)
            cmdN(k, Cmd::Eq, k);
        for (const char* k : kRegs)
            cmdV(k, Cmd::EqV, k);
        // 29: per-axis homing slots, each decoded as its own name.
        for (const char* kind : {"LHOME", "HLHOME"})
            for (const char* a : kAxes)
                for (const char* dir : {"+", "-"}) {
                    const std::string name = std::string(kind) + a + dir;
                    cmdP(name, Cmd::Word, name);
                }
        for (const char* dir : {"+", "-"})
            for (const char* kind : {"HOME", "ZHOME", "ZOME"})
                for (const char* a : kAxes) {
                    const std::string name = std::string(kind) + a + dir;
                    cmdP(name, Cmd::Word, name);
                }
        // 30 to 36.
        cmdP("HOME", Cmd::HomeCombined, "");
        cmdP("JOG", Cmd::Jog, "JOG");
        cmdP("JOGX-", Cmd::Word, "JOGX-");
        for (const char* k : {"ABS", "BUFON", "ISTART", "BUFOFF", "INC", "STORE"})
            cmdP(k, Cmd::Word, k);
        cmdP("ECLEAR", Cmd::Eclear, "ECLEAR");
        cmdP("ARC", Cmd::Arc, "ARC");
        cmdP("CIR", Cmd::Cir, "CIR");
        cmdP("I", Cmd::Move, "");
    }

    void opd(std::string_view slot, std::string keyword, Opd kind)
    {
        operands_.add(t_.operand(slot), OperandEntry{std::move(keyword), kind});
    }

    // The operand slots in the order in which an operand line is matched.
    void buildOperands()
    {
        opd("DO", "DO", Opd::Word);
        opd("DO<n>", "DO", Opd::WithArg);
        opd("DI", "DI", Opd::Word);
        opd("DI<n>", "DI", Opd::WithArg);
        opd("PWM", "PWM", Opd::Word);
        opd("RWSTAT", "RWSTAT", Opd::Word);
        opd("DN", "DN", Opd::Word);
        opd("AI", "AI", Opd::WithArg);
        opd("TR", "TR", Opd::Word);
        opd("SYNSTAT", "SYNSTAT", Opd::SynStat);
        for (const char* k : {"EX",    "EY",    "EZ",    "EU",    "PX",    "PY",   "PZ",   "PU",   "PSX",  "PSY",
                              "PSZ",   "PSU",   "DL",    "HSPD",  "LSPD",  "ACC",  "DEC",  "DECX", "DECY", "DECZ",
                              "DECU",  "TPE",   "TPO",   "TPI",   "HSPDX", "LSPDX", "ACCX", "HSPDY", "LSPDY", "ACCY",
                              "HSPDZ", "LSPDZ", "ACCZ",  "HSPDU", "LSPDU", "ACCU", "MIOX", "MIOY", "MIOZ", "MIOU",
                              "MSTX",  "MSTY",  "MSTZ",  "MSTU",  "BUFA"})
            opd(k, k, Opd::Word);
        for (const char* k : {"SLS", "LTS", "LTE", "LTP"})
            opd(k, k, Opd::WithAxisOfN);
        opd("EO", "EO", Opd::Word);
        opd("EO<n>", "EO", Opd::WithArg);
    }

    // ---- operand and value lines --------------------------------------

    std::string decodeOperand(int64_t j) const
    {
        const std::string_view l = line(j);
        if (startsWith(l, "VR"))
            return "V" + std::string(l.substr(2));
        if (startsWith(l, "CV"))
            return std::string(l.substr(2));
        if (l.empty() || l[0] != '&')
            return "?";
        const CommandLine c = parseCommand(j, l);
        const OperandEntry* e = operands_.find(c.opcode);
        if (!e)
            return "?";
        switch (e->kind) {
        case Opd::Word: return e->keyword;
        case Opd::WithArg: return e->keyword + std::string(c.arg);
        case Opd::SynStat:
            if (four_)
                return "SYNSTAT" + std::string(axisOf(numberOf(j, c.arg)));
            return "SYNSTATX";
        case Opd::WithAxisOfN: return e->keyword + std::string(axisOf(numberOf(j, c.arg)));
        }
        return "?";
    }

    // Index 0..3 of the slot among the four given opcodes, or -1.
    static int slotIndex(const std::vector<std::string>& slots, std::string_view opcode)
    {
        for (size_t k = 0; k < slots.size(); ++k)
            if (slots[k] == opcode)
                return static_cast<int>(k);
        return -1;
    }

    std::string decodeMoveAxis(int64_t j) const
    {
        const std::string_view l = line(j);
        if (l.empty() || l[0] != '&')
            return "?";
        const CommandLine c = parseCommand(j, l);
        for (int k = 0; k < 4; ++k)
            if (moveNumber_[static_cast<size_t>(k)] == c.opcode || moveVariable_[static_cast<size_t>(k)] == c.opcode)
                return std::string(axisOf(k));
        return "?";
    }

    std::string decodeMoveValue(int64_t j) const { return valueOf(j, moveNumber_, moveVariable_); }
    std::string decodeArcValue(int64_t j) const { return valueOf(j, arcNumber_, arcVariable_); }

    std::string valueOf(int64_t j, const std::vector<std::string>& numberSlots,
                        const std::vector<std::string>& variableSlots) const
    {
        const std::string_view l = line(j);
        if (l.empty() || l[0] != '&')
            return "?";
        const CommandLine c = parseCommand(j, l);
        if (slotIndex(numberSlots, c.opcode) >= 0)
            return std::string(c.arg);
        if (slotIndex(variableSlots, c.opcode) >= 0)
            return "V" + std::string(c.arg);
        return "?";
    }

    // True when characters 2 to 4 of the line (the three after "&") are the
    // opcode of a value 4 slot: the arc or circle carries a fourth value.
    bool hasValue4(std::string_view l) const
    {
        const std::string_view chars = l.substr(std::min<size_t>(1, l.size()), 3);
        return (!arcNumber_[3].empty() && chars == arcNumber_[3]) ||
               (!arcVariable_[3].empty() && chars == arcVariable_[3]);
    }

    static std::string_view conditionText(std::string_view code)
    {
        if (code == "1") return ">";
        if (code == "2") return "<";
        if (code == "3") return "=";
        if (code == "4") return ">=";
        if (code == "5") return "<=";
        if (code == "6") return "!=";
        return "?";
    }

    static std::string_view operationText(std::string_view code)
    {
        static const char* const ops[] = {"+", "-", "*", "/", "%", ">>", "<<", "&", "|", "~"};
        const int v = OpcodeIndex<int>::plainOpcode(code);
        return v >= 1 && v <= 10 ? ops[v - 1] : "?";
    }

    // Direction letter and plane text of an arc or circle argument.
    static void planeOf(int32_t n, std::string& out)
    {
        char dir = 'P';
        int32_t plane = n;
        if (n <= 100)
            dir = 'N';
        else if (n <= 1000)
            plane = n - 100;
        else
            plane = n - 1000;
        if (plane == 7) {
            out += 'T';
        } else {
            if (BitAnd(plane, 1)) out += 'X';
            if (BitAnd(plane, 2)) out += 'Y';
            if (BitAnd(plane, 4)) out += 'Z';
            if (BitAnd(plane, 8)) out += 'U';
        }
        out += dir;
    }

    // ---- statements -----------------------------------------------------

    void decodeCommand(int64_t i, std::string& out)
    {
        const CommandLine c = parseCommand(i, line(i));
        const CommandEntry* e = commands_.find(c.opcode);
        if (!e)
            return;
        const std::string_view a = c.arg;
        const std::string& k = e->keyword;
        auto n = [&] { return numberOf(i, a); };
        switch (e->kind) {
        case Cmd::Eq: out.append(k).append("=").append(a); break;
        case Cmd::EqV: out.append(k).append("=V").append(a); break;
        case Cmd::Word: out = k; break;
        case Cmd::Prefix: out.append(k).append(a); break;
        case Cmd::Lt:
            if (single_)
                out.append("LTX=").append(a);
            else
                out.append("LT").append(axisOf(lo(n()))).append("=").append(num(packedValue(n())));
            break;
        case Cmd::SynOnOff:
            out = k;
            out.append(four_ ? axisOf(lo(n())) : "X");
            break;
        case Cmd::SynCfg:
        case Cmd::SynCfgV: {
            const bool var = e->kind == Cmd::SynCfgV;
            if (four_)
                out.append("SYNCFG").append(axisOf(lo(n()))).append(var ? "=V" : "=").append(num(packedValue(n())));
            else
                out.append(var ? "SYNCFGX=V" : "SYNCFGX=").append(a);
            break;
        }
        case Cmd::SynPos:
            if (four_)
                out.append("SYNPOS").append(axisOf(plo(n()))).append("=").append(num(rnd(n())));
            else
                out.append("SYNPOSX=").append(a);
            break;
        case Cmd::SynPosV:
            if (four_)
                out.append("SYNPOS").append(axisOf(plo(n()))).append("=V").append(num(sh(n())));
            else
                out.append("SYNPOSX=V").append(a);
            break;
        case Cmd::SynTime:
        case Cmd::SynTimeV: {
            const bool var = e->kind == Cmd::SynTimeV;
            if (four_)
                out.append("SYNTIME").append(axisOf(plo(n()))).append(var ? "=V" : "=").append(num(sh(n())));
            else
                out.append(var ? "SYNTIMEX=V" : "SYNTIMEX=").append(a);
            break;
        }
        case Cmd::Sspdm:
        case Cmd::SspdmV: {
            const bool var = e->kind == Cmd::SspdmV;
            if (four_ || two_)
                out.append("SSPDM").append(axisOf(lo(n()))).append(var ? "=V" : "=").append(num(packedValue(n())));
            else
                out.append(var ? "SSPDMX=V" : "SSPDMX=").append(a);
            break;
        }
        case Cmd::Sl:
            if (two_) {
                // The 2-axis models number their axes 1 (X) and 2 (Y).
                const int32_t axis = lo(n());
                out.append("SL").append(axis == 1 ? "X" : axis == 2 ? "Y" : "?").append("=").append(
                    num(packedValue(n())));
            } else if (four_) {
                out.append("SL").append(axisOf(lo(n()))).append("=").append(num(packedValue(n())));
            } else {
                out.append("SLX=").append(a);
            }
            break;
        case Cmd::AbortStop:
            out = k;
            if (lo(n()) != 255)
                out.append(axisOf(lo(n())));
            break;
        case Cmd::Sr: out.append("SR").append(num(lo(n()))).append("=").append(num(packedValue(n()))); break;
        case Cmd::LoMid:
            out.append(k).append(num(lo(n()))).append("=").append(num(packedValue(n())));
            break;
        case Cmd::LoMidV:
            out.append(k).append(num(lo(n()))).append("=V").append(num(packedValue(n())));
            break;
        case Cmd::Joy:
        case Cmd::JoyV: {
            const bool var = e->kind == Cmd::JoyV;
            if (single_)
                out.append(k).append(var ? "X=V" : "X=").append(a);
            else
                out.append(k).append(axisOf(plo(n()))).append(var ? "=V" : "=").append(num(rnd(n())));
            break;
        }
        case Cmd::Scv:
        case Cmd::ScvV: {
            const bool var = e->kind == Cmd::ScvV;
            if (single_)
                out.append(var ? "SCVX=V" : "SCVX=").append(a);
            else
                out.append("SCV").append(axisOf(lo(n()))).append(var ? "=V" : "=").append(num(packedValue(n())));
            break;
        }
        case Cmd::HomeCombined:
            if (four_) {
                static const char* const kinds[] = {"HOME", "LHOME", "ZHOME", "ZOME", "HLHOME"};
                const int32_t kind = top(n());
                out.append(kind <= 4 ? kinds[kind] : "?").append(axisOf(lo(n()))).append(direction(n()));
            }
            break;
        case Cmd::Jog:
            if (four_ || kw9_ || two_)
                out.append("JOG").append(axisOf(lo(n()))).append(direction(n()));
            else
                out = "JOGX+";
            break;
        case Cmd::Eclear: out.append("ECLEAR").append(axisOf(lo(n()))); break;
        case Cmd::Arc: decodeArc(i, n(), out); break;
        case Cmd::Cir: decodeCircle(i, n(), out); break;
        case Cmd::Move: decodeMove(i, n(), out); break;
        }
    }

    void decodeArc(int64_t i, int32_t n, std::string& out) const
    {
        back(i, 3);
        const std::string_view l1 = line(i - 1);
        std::string values = decodeArcValue(i - 3) + ":" + decodeArcValue(i - 2) + ":" + decodeArcValue(i - 1);
        if (hasValue4(l1)) {
            back(i, 4);
            values = decodeArcValue(i - 4) + ":" + values;
        }
        out = "ARC";
        planeOf(n, out);
        out += values;
    }

    // A circle has two values, or three when the line before the statement
    // line carries a value 4 opcode (which is where the generator puts the
    // third value, whatever the plane).
    void decodeCircle(int64_t i, int32_t n, std::string& out) const
    {
        back(i, 2);
        const std::string_view l1 = line(i - 1);
        std::string values = decodeArcValue(i - 2) + ":" + decodeArcValue(i - 1);
        if (hasValue4(l1)) {
            back(i, 3);
            values = decodeArcValue(i - 3) + ":" + values;
        }
        out = "CIR";
        planeOf(n, out);
        out += values;
    }

    void decodeMove(int64_t i, int32_t n, std::string& out) const
    {
        int k = 0;
        for (int32_t bit : {1, 2, 4, 8})
            if (BitAnd(n, bit))
                ++k;
        if (k == 0)
            return;
        back(i, k);
        for (int j = k; j >= 1; --j)
            out.append(decodeMoveAxis(i - j)).append(decodeMoveValue(i - j));
    }

    void condition(int64_t i, std::string_view l, std::string_view keyword, std::string& out) const
    {
        back(i, 2);
        out.append(keyword)
            .append(decodeOperand(i - 2))
            .append(" ")
            .append(conditionText(l.substr(2, 1)))
            .append(" ")
            .append(decodeOperand(i - 1));
    }

    void decodeMarker(int64_t i, std::string_view l, std::string& out)
    {
        const std::string_view r = l.size() > 2 ? l.substr(2) : std::string_view();
        if (l == "XX") {
            out.append("END").append(kLineBreak);
            if (UsesRecordLines(d_.ModelName)) {
                if (teachCounter >= INT16_MAX)
                    throw DecodeFault{i, "too many programs"};
                out.append(kTeachSeparator).append(kLineBreak).append("TEACH PROGRAM ").append(num(teachCounter));
                ++teachCounter;
            }
        } else if (l == "RP0") {
            out = "REPEAT";
        } else if (l == "WX0" || l == "WY0" || l == "WZ0" || l == "WU0") {
            out.append("WAIT").append(l.substr(1, 1));
        } else if (startsWith(l, "AM")) {
            back(i, 2);
            out.append(decodeOperand(i - 1)).append("=").append(decodeOperand(i - 2));
        } else if (startsWith(l, "JW")) {
            condition(i, l, "WHILE ", out);
        } else if (startsWith(l, "DD")) {
            out.append("DELAY=").append(r);
        } else if (startsWith(l, "DV")) {
            out.append("DELAY=V").append(r);
        } else if (startsWith(l, "TR") && l.substr(2, 1) != "0") {
            out.append("TR=").append(r);
        } else if (startsWith(l, "GS")) {
            out.append("GOSUB ").append(r);
        } else if (startsWith(l, "SS")) {
            out.append(kSeparator).append(kLineBreak).append("SUB ").append(r);
        } else if (startsWith(l, "PS")) {
            out.append(kSeparator).append(kLineBreak).append("PRG ").append(r);
        } else if (startsWith(l, "SE")) {
            out = "ENDSUB ";
        } else if (startsWith(l, "JU")) {
            condition(i, l, "LOOPWHILE ", out);
        } else if (startsWith(l, "JI")) {
            condition(i, l, "IF ", out);
        } else if (startsWith(l, "JE")) {
            condition(i, l, "ELSEIF ", out);
        } else if (startsWith(l, "JO")) {
            out = "ELSE";
        } else if (startsWith(l, "OX")) {
            back(i, 3);
            const std::string_view op = operationText(l.substr(2, 2));
            const std::string target = decodeOperand(i - 1);
            const std::string first = decodeOperand(i - 2);
            const std::string second = decodeOperand(i - 3);
            if (op == "~")
                out.append(target).append("=~").append(first);
            else
                out.append(target).append("=").append(first).append(op).append(second);
        } else if (startsWith(l, "JM")) {
            out = "ENDWHILE ";
        } else if (startsWith(l, "EI")) {
            out = "ENDIF ";
        }
    }

    ProgramData& d_;
    const OpcodeTable& t_;
    const std::vector<std::string>& lines_;
    bool four_ = false, two_ = false, kw9_ = false, single_ = false;
    OpcodeIndex<CommandEntry> commands_;
    OpcodeIndex<OperandEntry> operands_;
    std::vector<std::string> moveNumber_, moveVariable_, arcNumber_, arcVariable_;
};

}  // namespace

std::string decodeFaultMessage(int64_t index, std::string_view line, std::string_view reason)
{
    return "Cannot decode compiled line " + std::to_string(index + 1) + " (" + printable(line) + "): " +
           std::string(reason);
}

void decodeAssembly(ProgramData& d, StageHost& host)
{
    const int64_t count = std::min<int64_t>(d.LoadedCount, static_cast<int64_t>(d.CompiledLines.size()));
    host.setTaskMaximum(count);
    d.DecompiledLines.clear();
    d.DecompiledCount = 0;
    d.decompileMsg.clear();

    // At most one statement per compiled line (and the TEACH line): made
    // that size at once rather than grown and moved step by step.
    d.DecompiledLines.reserve(static_cast<size_t>(std::max<int64_t>(count, 0)) + 1);
    Decoder decoder(d);
    if (UsesRecordLines(d.ModelName)) {
        d.DecompiledLines.push_back("TEACH PROGRAM " + std::to_string(decoder.teachCounter));
        ++decoder.teachCounter;
    }

    for (int64_t i = 0; i < count; ++i) {
        host.setTaskValue(i);
        if (i % 10000 == 0 && host.processEvents()) {
            d.DecompiledCount = static_cast<int32_t>(d.DecompiledLines.size());
            return;
        }
        try {
            decoder.decodeLine(i, d.decompiledProgram);
        } catch (const DecodeFault& f) {
            d.decompileDone = false;
            d.decompileMsg = decodeFaultMessage(f.index, d.CompiledLines[static_cast<size_t>(f.index)], f.reason);
            d.decompiledProgram.clear();
            break;
        }
        if (!d.decompiledProgram.empty())
            d.DecompiledLines.push_back(d.decompiledProgram);
    }
    d.DecompiledCount = static_cast<int32_t>(d.DecompiledLines.size());
}

}  // namespace kinovar
