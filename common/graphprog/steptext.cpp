/*
 * Turns dialog values into a step text and back by plain word search. buildStepText() picks one
 * writer per kind, recogniseStep() finds the kind from the leading words, and readStepText() cuts
 * each field out from between the words the writer put there. Wording, blanks and fixed character
 * positions are therefore a contract: a change in a writer needs the same change in its reader.
 * The search helpers give an empty view for what they don't find and readNumber() makes that 0, so
 * reading carries on through an incomplete text and reports no error.
 */
#include "common/graphprog/steptext.h"

#include "common/util/bits.h"
#include "common/util/numtext.h"

namespace kinovar::graphprog {

namespace {

constexpr std::string_view npos_view{};
constexpr size_t npos = std::string_view::npos;
// A std::string rather than a char, because the writers join it to string literals: "SET SPEED"
// plus a char would be pointer arithmetic, not a longer text.
const std::string CR(1, kStepLineBreak);

std::string num(int32_t v) { return std::to_string(v); }

// With the global speed the step's own three values are not written, so they are lost: readSpeed()
// then gives the SpeedValues defaults.
std::string speedLine(const SpeedValues& s)
{
    if (s.UseGlobalSpd == 1)
        return "Use Global Speed";
    return "HSPD:" + num(s.HighSpeed) + " LSPD:" + num(s.LowSpeed) + " ACC:" + num(s.Accel);
}

// ---------------------------------------------------------------- reading helpers

// A decimal integer with blanks around it; 0 when the text is none.
int32_t readNumber(std::string_view text)
{
    // Fields cut out between two words keep their blanks, as "1000 " from "HSPD:1000 LSPD:". Only
    // spaces are dropped; a CR stays, so callers must end a field before the line break.
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return parseInt32(text).value_or(0);
}

int16_t read16(std::string_view text) { return static_cast<int16_t>(readNumber(text)); }

bool holds(std::string_view text, std::string_view word) { return text.find(word) != npos; }

// The text after the end of the first `a` up to the first `b` (both searched
// from the start); empty when either is missing or `b` comes first.
std::string_view between(std::string_view text, std::string_view a, std::string_view b)
{
    // In "HSPD:1000 LSPD:100" the words "HSPD:" and "LSPD:" enclose "1000 ".
    const size_t at = text.find(a);
    const size_t end = text.find(b);
    if (at == npos || end == npos || end < at + a.size())
        return npos_view;
    return text.substr(at + a.size(), end - at - a.size());
}

// From after the first `a` to the end of the text.
std::string_view after(std::string_view text, std::string_view a)
{
    const size_t at = text.find(a);
    return at == npos ? npos_view : text.substr(at + a.size());
}

// From after the first `a` up to the next CR (or the end).
std::string_view afterToLineEnd(std::string_view text, std::string_view a)
{
    std::string_view rest = after(text, a);
    const size_t cr = rest.find(kStepLineBreak);
    return cr == npos ? rest : rest.substr(0, cr);
}

// X and every character that is no axis letter give 0, so a caller can't tell a missing axis from
// X.
int axisOfLetter(char c)
{
    switch (c) {
    case 'Y': return 1;
    case 'Z': return 2;
    case 'U': return 3;
    default: return 0;
    }
}

// The first of "X", "Y", "Z", "U" (tested in this order) anywhere in the text.
std::optional<int16_t> firstAxisLetter(std::string_view text)
{
    // U has to be tested last: the speed line "Use Global Speed" holds a U, and with U first
    // "JOGX+" followed by that line would read as axis 3.
    for (int16_t a = 0; a < 4; ++a)
        if (holds(text, axisLetter(a)))
            return a;
    return std::nullopt;
}

SpeedValues readSpeed(std::string_view text)
{
    SpeedValues s;  // the global form: 1000, 100, 300
    if (holds(text, "Use Global Speed"))
        return s;
    // From here the step has its own speed, and a word missing from the text makes its value 0,
    // not the default.
    s.UseGlobalSpd = 0;
    s.HighSpeed = readNumber(between(text, "HSPD:", "LSPD:"));
    s.LowSpeed = readNumber(between(text, "LSPD:", "ACC:"));
    s.Accel = readNumber(after(text, "ACC:"));
    return s;
}

// Characters from position `from` (from 0); empty past the end.
std::string_view from(std::string_view text, size_t at) { return at >= text.size() ? npos_view : text.substr(at); }

// Gives the last values only if they belong to the same kind; a null pointer or another kind gives
// fresh defaults.
template <class T>
T lastOr(const StepValues* last)
{
    if (last)
        if (const T* v = std::get_if<T>(last))
            return *v;
    return T{};
}

MoveValues readMove(std::string_view text)
{
    MoveValues m;
    // The mask in the brackets alone decides which axes move. In "MOVE TO POS (5)" 5 is 1 + 4, so
    // X and Z are enabled; an enabled axis whose letter is missing keeps position 0.
    const int32_t mask = readNumber(between(text, "(", ")"));
    for (int axis = 0; axis < 4; ++axis) {
        if (BitAnd(mask, ShiftLeft(1, axis)) <= 0)
            continue;
        m.enabled[axis] = 1;
        const size_t at = text.find(axisLetter(axis));
        if (at == npos)
            continue;
        size_t end = at + 1;
        // A position runs up to the next other axis letter or the CR, since the writer puts no
        // blank between them: "X100Z-20" gives 100 for X and -20 for Z.
        while (end < text.size() && text[end] != kStepLineBreak) {
            const char c = text[end];
            if (c != axisLetter(axis)[0] && (c == 'X' || c == 'Y' || c == 'Z' || c == 'U'))
                break;
            ++end;
        }
        m.numericalPos[axis] = readNumber(text.substr(at + 1, end - at - 1));
    }
    m.speed = readSpeed(text);
    return m;
}

CheckInputValues readCheckInput(std::string_view text, const StepValues* last)
{
    // Starts from the last check step, so whatever the text leaves out keeps its value: the target
    // unless the action is a MOVE with "TO", and the axis and move type when no action word is
    // found.
    CheckInputValues v = lastOr<CheckInputValues>(last);
    v.speed = readSpeed(text);
    const size_t bit = text.find("BIT:");
    const size_t bitChar = bit == npos ? npos : bit + 4;
    // Takes exactly one character after "BIT:", counted from 1 in the text and from 0 in the
    // values: "BIT:3" gives 2. Without "BIT:" the result is -1.
    v.whichBit = static_cast<int16_t>(readNumber(from(text, bitChar).substr(0, 1)) - 1);
    size_t stateWord = npos;
    // OFF is looked for only behind the bit. If it isn't there the state counts as on, whether or
    // not the text holds "ON".
    if (const size_t off = bitChar == npos ? npos : text.find("OFF", bitChar); off != npos) {
        v.whichState = 0;
        stateWord = off;
    } else {
        v.whichState = 1;
        stateWord = text.find("ON", 3);
    }
    const size_t then = stateWord == npos ? npos : text.find("THEN", stateWord);
    // Without a state word or "THEN" the whole text is searched for the action.
    const size_t actionAt = then == npos ? 0 : then + 4;
    const std::string_view action = from(text, actionAt);
    auto axisAfter = [&](size_t at) -> int16_t { return at < action.size() ? axisOfLetter(action[at]) : 0; };
    auto charAt = [&](size_t at) { return at < action.size() ? action[at] : '\0'; };
    // The order of these tests matters. Any action may end in " WITH STOP FIRST", so STOP must
    // come last, or "HOMEX+ WITH STOP FIRST" would read as a stop. The offsets follow the writer:
    // the axis letter touches HOME and JOG, but one blank separates it from MOVE, ABORT and STOP.
    if (const size_t w = action.find("HOME"); w != npos) {
        v.whichAxis = axisAfter(w + 4);
        v.moveType = charAt(w + 5) == '+' ? 0 : 1;
    } else if (const size_t w = action.find("JOG"); w != npos) {
        v.whichAxis = axisAfter(w + 3);
        v.moveType = charAt(w + 4) == '+' ? 2 : 3;
    } else if (const size_t w = action.find("MOVE"); w != npos) {
        v.whichAxis = axisAfter(w + 5);
        v.moveType = 4;
        const size_t to = action.find("TO", w);
        if (to != npos) {
            // The number ends at the stop suffix, or else at the CR before the speed line: "MOVE X
            // TO 500 WITH STOP FIRST" gives " 500 ", which reads as 500.
            size_t end = action.find("WITH STOP", to);
            if (end == npos)
                end = action.find(kStepLineBreak, to);
            v.target = readNumber(action.substr(to + 2, end == npos ? npos : end - to - 2));
        }
    } else if (const size_t w = action.find("ABORT"); w != npos) {
        v.whichAxis = axisAfter(w + 6);
        v.moveType = 6;
    } else if (const size_t w = action.find("STOP"); w != npos) {
        v.whichAxis = axisAfter(w + 5);
        v.moveType = 5;
    }
    v.StopPrevMove = holds(text, "STOP FIRST") ? 1 : 0;
    return v;
}

}  // namespace

// An axis outside 0..3 gives an empty text. The stop writer relies on this: axis 4, all axes,
// becomes a bare "STOP" or "ABORT". Searching for the empty text would match everywhere, so the
// readers ask for 0..3 only.
std::string axisLetter(int axis)
{
    static const char* letters[] = {"X", "Y", "Z", "U"};
    return axis >= 0 && axis < 4 ? letters[axis] : "";
}

std::optional<StepKind> kindOfTool(int tool)
{
    // Tool numbers equal the StepKind values, so a cast is enough once 11, which has no
    // enumerator, is ruled out.
    if (tool < 0 || tool >= kToolCount || tool == kDeleteTool)
        return std::nullopt;
    return static_cast<StepKind>(tool);
}

// Only the wait-for-input step takes anything from `last`; the other kinds start from the defaults
// of their struct.
StepValues insertDefaults(StepKind kind, const StepValues* last)
{
    switch (kind) {
    case StepKind::SetSpeed: return SetSpeedValues{};
    case StepKind::Move: return MoveValues{};
    case StepKind::JogHome: return JogValues{};
    case StepKind::Stop: return StopValues{};
    case StepKind::WaitMove: return WaitMoveValues{};
    case StepKind::Delay: return DelayValues{};
    case StepKind::WaitInput: {
        WaitInputValues v = lastOr<WaitInputValues>(last);  // the state chosen last stays
        v.whichBit = 0;
        return v;
    }
    case StepKind::CheckInput: return CheckInputValues{};
    case StepKind::DigitalOut: return DigitalOutValues{};
    case StepKind::EnableOut: return EnableOutValues{};
    case StepKind::Custom: return CustomValues{};
    case StepKind::Circle: return CircleValues{};
    case StepKind::Arc: return ArcValues{};
    }
    return SetSpeedValues{};
}

// std::visit calls the overload for the type that `values` holds, so a new kind in StepValues
// won't compile until it has a writer here.
std::string buildStepText(const StepValues& values, StepBuild build)
{
    struct Builder {
        StepBuild build;
        std::string operator()(const SetSpeedValues& v) const
        {
            return "SET SPEED" + CR + "HSPD:" + num(v.HighSpeed) + " LSPD:" + num(v.LowSpeed) + " ACC:" +
                   num(v.Accel);
        }
        std::string operator()(const MoveValues& v) const
        {
            // Each enabled axis adds its position and its bit: X at 100 and Z at -20 give mask 5
            // and the line "X100Z-20". With no axis enabled the mask is 0 and the position line
            // stays empty, but its CR is still written.
            int32_t mask = 0;
            std::string positions;
            for (int axis = 0; axis < 4; ++axis) {
                if (v.enabled[axis] == 0)
                    continue;
                positions += axisLetter(axis) + num(v.numericalPos[axis]);
                mask = BitOr(mask, ShiftLeft(1, axis));
            }
            return "MOVE TO POS (" + num(mask) + ")" + CR + positions + CR + speedLine(v.speed);
        }
        std::string operator()(const JogValues& v) const
        {
            return std::string(v.JogHome == 1 ? "JOG" : "HOME") + axisLetter(v.whichAxis) +
                   (v.whichDir == 1 ? "+" : "-") + CR + speedLine(v.speed);
        }
        std::string operator()(const StopValues& v) const
        {
            return std::string(v.whichType == 1 ? "STOP" : "ABORT") + axisLetter(v.whichAxis);
        }
        std::string operator()(const WaitMoveValues& v) const
        {
            return "WAIT FOR AXIS " + axisLetter(v.whichAxis) + " TO FINISH MOVE";
        }
        std::string operator()(const DelayValues& v) const { return "DELAY " + num(v.delayValue) + " MSEC"; }
        std::string operator()(const WaitInputValues& v) const
        {
            return "WAIT FOR INPUT BIT:" + num(v.whichBit + 1) + (v.whichState == 1 ? " ON" : " OFF");
        }
        std::string operator()(const CheckInputValues& v) const
        {
            const std::string axis = axisLetter(v.whichAxis);
            std::string action;
            // A move type outside 0..6 leaves the action empty; the condition and the speed line
            // are still written.
            switch (v.moveType) {
            case 0: action = "HOME" + axis + "+"; break;
            case 1: action = "HOME" + axis + "-"; break;
            case 2: action = "JOG" + axis + "+"; break;
            case 3: action = "JOG" + axis + "-"; break;
            case 4: action = "MOVE " + axis + " TO " + num(v.target); break;
            case 5: action = "STOP " + axis; break;
            case 6: action = "ABORT " + axis; break;
            default: break;
            }
            return "CHECK FOR INPUT BIT:" + num(v.whichBit + 1) + (v.whichState == 1 ? " ON THEN" : " OFF THEN") +
                   CR + action + (v.StopPrevMove != 0 ? " WITH STOP FIRST" : "") + CR + speedLine(v.speed);
        }
        std::string operator()(const DigitalOutValues& v) const
        {
            if (v.bitORport != 1)
                return "SET DIGITAL OUTPUT PORT TO " + num(v.portVal);
            // A state other than 0 or 1 adds no word at all, and readStepText() takes such a bit
            // step as off.
            const char* state = v.bitState == 1 ? " ON" : v.bitState == 0 ? " OFF" : "";
            return "SET DIGITAL OUTPUT BIT:" + num(v.whichBit + 1) + state;
        }
        std::string operator()(const EnableOutValues& v) const
        {
            const char* state = v.bitState == 1 ? " ON" : v.bitState == 0 ? " OFF" : "";
            return "SET ENABLE OUTPUT " + axisLetter(v.whichBit) + state;
        }
        std::string operator()(const CustomValues& v) const
        {
            // Reading keeps the blank after the colon in the description,
            // so a rebuilt step adds none.
            return std::string(build == StepBuild::Insert ? "CUSTOM CODE: " : "CUSTOM CODE:") + v.customDescription +
                   CR + v.customText;
        }
        std::string operator()(const CircleValues& v) const
        {
            return "CIRCLE MOVE " + v.MoveDir + CR + "Center: X=" + num(v.XCenter) + "Y=" + num(v.YCenter) + CR +
                   speedLine(v.speed);
        }
        std::string operator()(const ArcValues& v) const
        {
            return "ARC MOVE " + v.MoveDir + CR + "Center: X=" + num(v.XCenter) + "Y=" + num(v.YCenter) +
                   "Degree=" + num(v.ArcDegree) + CR + speedLine(v.speed);
        }
    };
    return std::visit(Builder{build}, values);
}

std::optional<StepKind> recogniseStep(std::string_view text)
{
    struct Lead {
        const char* word;
        StepKind kind;
    };
    // These words must match the start of what buildStepText() writes, in the same case and from
    // the first character. JOG and HOME share a kind, as do STOP and ABORT; readStepText() tells
    // them apart afterwards.
    static constexpr Lead leads[] = {
        {"SET SPEED", StepKind::SetSpeed},
        {"MOVE TO POS", StepKind::Move},
        {"JOG", StepKind::JogHome},
        {"HOME", StepKind::JogHome},
        {"STOP", StepKind::Stop},
        {"ABORT", StepKind::Stop},
        {"WAIT FOR AXIS", StepKind::WaitMove},
        {"DELAY", StepKind::Delay},
        {"WAIT FOR INPUT BIT:", StepKind::WaitInput},
        {"CHECK FOR INPUT BIT:", StepKind::CheckInput},
        {"SET DIGITAL OUTPUT", StepKind::DigitalOut},
        {"SET ENABLE OUTPUT", StepKind::EnableOut},
        {"CUSTOM CODE", StepKind::Custom},
        {"CIRCLE MOVE", StepKind::Circle},
        {"ARC MOVE", StepKind::Arc},
    };
    for (const Lead& l : leads)
        if (text.starts_with(l.word))
            return l.kind;
    return std::nullopt;
}

// Trusts `kind` and doesn't compare it with the text, so callers get it from recogniseStep() or
// know it already. Only the check step uses `last`.
StepValues readStepText(std::string_view text, StepKind kind, const StepValues* last)
{
    switch (kind) {
    case StepKind::SetSpeed: {
        SetSpeedValues v;
        v.HighSpeed = readNumber(between(text, "HSPD:", "LSPD:"));
        v.LowSpeed = readNumber(between(text, "LSPD:", "ACC:"));
        v.Accel = readNumber(after(text, "ACC:"));
        return v;
    }
    case StepKind::Move: return readMove(text);
    case StepKind::JogHome: {
        JogValues v;
        v.JogHome = text.starts_with("JOG") ? 1 : 0;
        v.whichAxis = firstAxisLetter(text).value_or(0);
        // The whole text may be searched, because the writer puts a "+" nowhere but in the
        // direction: num() gives positive numbers no sign.
        v.whichDir = holds(text, "+") ? 1 : 0;
        v.speed = readSpeed(text);
        return v;
    }
    case StepKind::Stop: {
        StopValues v;
        // No axis letter means all axes, 4, which is how the writer's bare "STOP" or "ABORT" comes
        // back.
        v.whichAxis = firstAxisLetter(text).value_or(4);
        v.whichType = holds(text, "STOP") ? 1 : 2;
        return v;
    }
    case StepKind::WaitMove: {
        WaitMoveValues v;
        for (int16_t a = 0; a < 4; ++a)
            if (holds(text, "AXIS " + axisLetter(a))) {
                v.whichAxis = a;
                break;
            }
        return v;
    }
    case StepKind::Delay: return DelayValues{readNumber(between(text, "DELAY", "MSEC"))};
    case StepKind::WaitInput: {
        WaitInputValues v;
        v.whichState = holds(text, "ON") ? 1 : 0;
        size_t end = text.find("ON");
        if (end == npos)
            end = text.find("OFF");
        // "WAIT FOR INPUT BIT:" is 19 characters long, so the number starts there and runs up to
        // the state word. Unlike in the check step it may have several digits: "12 " gives bit 11.
        const std::string_view bit = text.size() > 19 ? text.substr(19, end == npos ? npos : end - 19) : npos_view;
        v.whichBit = static_cast<int16_t>(readNumber(bit) - 1);
        return v;
    }
    case StepKind::CheckInput: return readCheckInput(text, last);
    case StepKind::DigitalOut: {
        DigitalOutValues v;
        const size_t port = text.find("PORT TO");
        // "PORT TO" stands at position 19 in the writer's text, so its value begins at 26. The bit
        // fields are set to 1 as well, which gives the dialog a valid choice if it is switched to
        // a single bit.
        if (port != npos && port >= 18) {
            v.bitORport = 2;
            v.portVal = read16(from(text, 26));
            v.whichBit = 1;
            v.bitState = 1;
            return v;
        }
        v.bitORport = 1;
        v.bitState = holds(text, "ON") ? 1 : 0;
        // The bit is not lowered by one here: "BIT:3" reads as 3, while the writer turns 3 into
        // "BIT:4". It must be brought back to counting from 0 before the step is rebuilt.
        v.whichBit = read16(between(text, "BIT:", holds(text, "ON") ? "ON" : "OFF"));
        return v;
    }
    case StepKind::EnableOut: {
        EnableOutValues v;
        // The axis letter follows the 18 characters of "SET ENABLE OUTPUT ". Y gives 1 + 1 = 2,
        // counted from 1 like the digital output bit; a text that ends too early gives 1.
        v.whichBit = static_cast<int16_t>(text.size() > 18 ? axisOfLetter(text[18]) + 1 : 1);
        v.bitState = holds(text, "OFF") ? 0 : 1;
        return v;
    }
    case StepKind::Custom: {
        CustomValues v;
        const size_t cr = text.find(kStepLineBreak);
        const std::string_view head = cr == npos ? text : text.substr(0, cr);
        // "CUSTOM CODE:" has 12 characters, so the description keeps the blank behind it. Rebuild
        // such values with StepBuild::Edit, or each edit adds another blank.
        v.customDescription = std::string(from(head, 12));
        if (cr != npos)
            v.customText = std::string(text.substr(cr + 1));
        return v;
    }
    case StepKind::Circle: {
        CircleValues v;
        // "CCW" contains "CW", so the longer word has to be the one tested.
        v.MoveDir = holds(text, "CCW") ? "CCW" : "CW";
        v.XCenter = readNumber(between(text, "X=", "Y="));
        // Y is the last field of its line and has no closing word, so it ends at the CR; otherwise
        // the speed line would be part of the number.
        v.YCenter = readNumber(afterToLineEnd(text, "Y="));
        v.speed = readSpeed(text);
        return v;
    }
    case StepKind::Arc: {
        ArcValues v;
        v.MoveDir = holds(text, "CCW") ? "CCW" : "CW";
        v.XCenter = readNumber(between(text, "X=", "Y="));
        v.YCenter = readNumber(between(text, "Y=", "Degree="));
        // Here the degree is the last field and ends at the CR, while Y ends at "Degree=".
        v.ArcDegree = readNumber(afterToLineEnd(text, "Degree="));
        v.speed = readSpeed(text);
        return v;
    }
    }
    return SetSpeedValues{};
}

}  // namespace kinovar::graphprog
