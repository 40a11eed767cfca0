// Motion statements: homing in five kinds, jog, mode and buffer commands,
// abort and stop, arcs and circles, moves (rules 23 to 35 of the dispatch).
#include "progtranslator/language/codegen_generator.h"
#include "progtranslator/language/operands.h"

#include "common/util/bits.h"

#include <array>

namespace kinovar::codegen {

namespace {

using G = Generator;

constexpr const char* kTokenError = "Token Error!";
constexpr const char* kMoveError = "Error!";

Outcome done(bool ok) { return ok ? Outcome::Taken : Outcome::Failed; }

// The values are separate bits so that a move can merge its axes into one mask.
int axisBit(char c)
{
    switch (c) {
    case 'X': return 1;
    case 'Y': return 2;
    case 'Z': return 4;
    case 'U': return 8;
    default: return 0;
    }
}

// Homing kinds as the combined argument numbers them.
enum HomeKind { Home = 0, LHome = 1, ZHome = 2, ZOme = 3, HLHome = 4 };

Outcome homing(G& g, HomeKind kind, std::string_view keyword)
{
    // HLHOME, LHOME, HOME: the axis is the last letter of T1, T2 the
    // direction. ZHOME, ZOME: T2 holds axis and direction ("X+").
    char axis = 0;
    int direction = -1;  // 1 "+", 0 "-", -1 anything else
    if (kind == ZHome || kind == ZOme) {
        // Anything but exactly one axis letter and one sign leaves direction at -1, so the line is
        // taken without output.
        if (g.t2.size() == 2 && isAxisLetter(g.t2[0]) && (g.t2[1] == '+' || g.t2[1] == '-')) {
            axis = g.t2[0];
            direction = g.t2[1] == '+' ? 1 : 0;
        }
    } else {
        // Reading the last letter relies on the calling rule having matched the keyword plus one
        // axis letter through oneOf4.
        axis = g.t1.back();
        if (g.t2 == "+")
            direction = 1;
        else if (g.t2 == "-")
            direction = 0;
        else if (kind != HLHome)
            direction = 0;  // LHOME and HOME take any other direction as "-"
    }
    if (direction < 0)
        return Outcome::Taken;  // emits nothing: refused by the size check
    // The kind goes in from bit 16, the direction from bit 8 and the axis code below. A ZHOME in
    // the "+" direction contributes 131072 + 256 = 131328 before the axis code is merged in.
    if (g.fourAxis() && g.ops.combinedHomeOpcode == -1) {
        const int32_t arg = BitOr(BitOr(ShiftLeft(kind, 16), ShiftLeft(direction, 8)),
                                  axisChar(axis));
        return done(g.emitOp(g.ops.get("HOME"), std::to_string(arg)));
    }
    // Otherwise each combination of keyword, axis and sign has its own opcode: LHOMEX with "+"
    // looks up "LHOMEX+" and the argument is a plain 0.
    std::string slot(keyword);
    slot += axis;
    slot += direction == 1 ? '+' : '-';
    return done(g.emitOp(g.ops.get(slot), "0"));
}

bool oneOf4(std::string_view t, std::string_view prefix)
{
    // The exact length keeps longer words out: HOMEX matches the prefix HOME, but HOMEXY does not.
    return t.size() == prefix.size() + 1 && t.starts_with(prefix) && isAxisLetter(t.back());
}

Outcome hlhome(G& g) { return oneOf4(g.t1, "HLHOME") ? homing(g, HLHome, "HLHOME") : Outcome::NotMine; }
Outcome lhome(G& g) { return oneOf4(g.t1, "LHOME") ? homing(g, LHome, "LHOME") : Outcome::NotMine; }
Outcome zhome(G& g) { return g.t1 == "ZHOME" ? homing(g, ZHome, "ZHOME") : Outcome::NotMine; }
Outcome zome(G& g) { return g.t1 == "ZOME" ? homing(g, ZOme, "ZOME") : Outcome::NotMine; }
Outcome home(G& g) { return oneOf4(g.t1, "HOME") ? homing(g, Home, "HOME") : Outcome::NotMine; }

// Rule 28.
Outcome jog(G& g)
{
    if (!oneOf4(g.t1, "JOG"))
        return Outcome::NotMine;
    // Any second token other than "+" counts as the minus direction, as with HOME and LHOME.
    const int direction = g.t2 == "+" ? 1 : 0;
    // On single-axis models the direction of JOGX is expressed by the choice of opcode. Elsewhere
    // it is packed above the axis code, so "+" adds 256 to the argument.
    if (g.t1 == "JOGX" && g.anySingleAxis())
        return done(direction == 1 ? g.emitOp(g.ops.get("JOG"), "0")
                                   : g.emitOp(g.ops.get("JOGX-"), "0"));
    auto arg = g.packedArg(direction, axisChar(g.t1.back()));
    return arg ? done(g.emitOp(g.ops.get("JOG"), *arg)) : Outcome::Failed;
}

// Rule 29.
Outcome simpleCommand(G& g)
{
    for (std::string_view kw : {"RW", "ABS", "BUFON", "ISTART", "BUFOFF", "INC"})
        if (g.t1 == kw)
            return done(g.emitOp(g.ops.get(kw), "0"));
    return Outcome::NotMine;
}

// Rule 30.
Outcome abortAndStop(G& g)
{
    static const std::array<std::string_view, 4> kAxes{"X", "Y", "Z", "U"};
    for (std::string_view kw : {"ABORT", "STOP"}) {
        if (!g.t1.starts_with(kw))
            continue;
        const std::string_view rest = g.t1.substr(kw.size());
        if (rest.empty()) {
            // STOP with three tokens takes the third as its operand and does not look at the
            // second. A variable selects the variable opcode with its number as argument, a number
            // the number opcode with its value.
            if (kw == "STOP" && g.n == 3) {
                const int32_t vn = G::var(g.t3);
                if (vn < 0 && G::isNum(g.t3)) {
                    auto v = g.numberArg(g.t3, "Error not number!");
                    return v ? done(g.emitOp(g.ops.number("STOP"), std::to_string(*v)))
                             : Outcome::Failed;
                }
                if (vn < 0)
                    return Outcome::Taken;
                return done(g.emitOp(g.ops.variable("STOP"), std::to_string(vn)));
            }
            // A bare ABORT or STOP names no axis, and the argument depends on the family: 0 on
            // single-axis models, 255 on the others.
            return done(g.emitOp(g.ops.get(kw), g.anySingleAxis() ? "0" : "255"));
        }
        // The argument is the axis index 0 to 3, not the bit from axisBit: STOPZ gives 2, while Z
        // in a move mask is 4.
        for (size_t a = 0; a < kAxes.size(); ++a)
            if (rest == kAxes[a])
                return done(g.emitOp(g.ops.get(kw), std::to_string(a)));
    }
    return Outcome::NotMine;
}

// The plane number of the two axis letters in characters 4 and 5.
std::string getAxisSelect(std::string_view t)
{
    auto letter = [](char c) {
        switch (c) {
        case 'X': return 1;
        case 'Y': return 2;
        case 'Z': return 4;
        default: return 8;
        }
    };
    // ARCXY gives 1 + 2 = 3, XZ gives 5 and YZ gives 6. A missing character counts as 8, the same
    // as U.
    const int a = t.size() > 3 ? letter(t[3]) : 8;
    const int b = t.size() > 4 ? letter(t[4]) : 8;
    return std::to_string(a + b);
}

// Splits text from position start on at every ":".
std::vector<std::string_view> splitColon(std::string_view text, size_t start)
{
    std::vector<std::string_view> pieces;
    // A start past the end gives one empty piece, so the result has at least one element and
    // callers can rely on the count alone to spot missing values.
    std::string_view rest = start < text.size() ? text.substr(start) : std::string_view();
    while (true) {
        const size_t colon = rest.find(':');
        pieces.push_back(rest.substr(0, colon));
        if (colon == std::string_view::npos)
            break;
        rest.remove_prefix(colon + 1);
    }
    return pieces;
}

// One value line of an arc or circle: a number keeps its text, a variable
// gives its number.
bool arcValue(G& g, std::string_view value, std::string_view slot)
{
    // The variable test comes first, and its result is a variable number, not a value; the opcode
    // variant chosen here tells the two apart.
    const int32_t vn = G::var(value);
    if (vn >= 0)
        return g.emitOp(g.ops.variable(slot), std::to_string(vn));
    if (!G::isNum(value)) {
        g.fail(kTokenError);
        return false;
    }
    // The text goes out unchanged, yet it must still pass the 32-bit range test.
    auto raw = g.rawArg(value, kTokenError);
    return raw && g.emitOp(g.ops.number(slot), *raw);
}

// Rules 31 and 32.
Outcome arcOrCircle(G& g)
{
    const bool arc = g.t1.starts_with("ARC");
    if (!arc && !g.t1.starts_with("CIR"))
        return Outcome::NotMine;
    if (g.n != 1)
        return g.fail(kTokenError);
    const std::string_view t = g.t1;
    // The direction letter N or P follows the keyword at index 3, 4 or 5, depending on how many
    // plane letters stand between. The shorter forms are tried first, and the values begin right
    // after it.
    auto isDir = [&](size_t i) { return t.size() > i && (t[i] == 'N' || t[i] == 'P'); };
    size_t dirAt;
    if (isDir(3)) {
        // planeText lives in the generator across statements, so an ARCP after an ARCXYP reuses
        // plane "3". Compiling lines out of order would change the result.
        dirAt = 3;  // no plane: the last plane text stays
    } else if (isDir(4)) {
        dirAt = 4;
        g.planeText.assign(1, '7');  // assign(): GCC 12 warns falsely on = "7"
    } else {
        dirAt = 5;
        g.planeText = getAxisSelect(t);
    }
    const std::vector<std::string_view> values = splitColon(t, dirAt + 1);
    const size_t count = values.size();
    // An arc needs at least three values and a circle two; this check also guards the indexing
    // below.
    if (count < (arc ? 3u : 2u))
        return g.fail(kTokenError);
    if (!arcValue(g, values[0], "ARC1") || !arcValue(g, values[1], "ARC2"))
        return Outcome::Failed;
    // The optional last value uses the ARC4 slot in both forms: it is the fourth value of an arc
    // but the third of a circle.
    if (arc) {
        if (!arcValue(g, values[2], "ARC3"))
            return Outcome::Failed;
        if (count == 4 && !arcValue(g, values[3], "ARC4"))
            return Outcome::Failed;
    } else if (count == 3 && !arcValue(g, values[2], "ARC4")) {
        return Outcome::Failed;
    }
    const bool negative = t.size() > dirAt && t[dirAt] == 'N';
    // The prefix is joined as text, not added: plane 3 gives "3" for N and "103" for P. This
    // command line comes after its value lines.
    const std::string arg = negative ? g.planeText : "10" + g.planeText;
    return done(g.emitOp(g.ops.get(arc ? "ARC" : "CIR"), arg));
}

// Rule 33: one to four axis tokens.
Outcome move(G& g)
{
    const char c = g.t1.empty() ? '\0' : g.t1[0];
    const bool yzu = c == 'Y' || c == 'Z' || c == 'U';
    if (!yzu && !(c == 'X' && g.multiAxis()))
        return Outcome::NotMine;
    // The first axis is already in the mask here, which is why the loop merges bits only from the
    // second token on.
    int mask = axisBit(c);
    const std::array<std::string_view, 4> tokens{g.t1, g.t2, g.t3, g.t4};
    const int last = std::min(g.n, 4);
    for (int i = 0; i < last; ++i) {
        const std::string_view tok = tokens[static_cast<size_t>(i)];
        if (tok.empty() || !isAxisLetter(tok[0]))
            return g.fail(kMoveError);
        const std::string slot = std::string("I") + tok[0];
        const std::string_view target = tok.substr(1);
        const int32_t vn = G::var(target);
        if (vn >= 0) {
            if (!g.emitOp(g.ops.variable(slot), std::to_string(vn)))
                return Outcome::Failed;
        } else if (G::isNum(target)) {
            auto v = g.numberArg(target, kMoveError);
            if (!v || !g.emitOp(g.ops.number(slot), std::to_string(*v)))
                return Outcome::Failed;
        } else {
            return g.fail(kMoveError);
        }
        if (i > 0)
            mask = BitOr(mask, axisBit(tok[0]));
    }
    return done(g.emitOp(g.ops.get("I"), std::to_string(mask)));
}

// Rules 34 and 35: the single-axis moves T and X.
Outcome singleAxisMove(G& g, char letter)
{
    const std::string slot(1, letter);
    const std::string_view target = g.t1.substr(1);
    const int32_t vn = G::var(target);
    // Variable number 0 is not accepted here, unlike in move: it fails this test and the next one
    // and ends in the move error.
    if (vn >= 1)
        return done(g.emitOp(g.ops.variable(slot), std::to_string(vn)));
    if (vn < 0 && G::isNum(target)) {
        auto v = g.numberArg(target, kMoveError);
        return v ? done(g.emitOp(g.ops.number(slot), std::to_string(*v))) : Outcome::Failed;
    }
    return g.fail(kMoveError);
}

Outcome tMove(G& g)
{
    // The test looks at the first letter only, so on single-axis models this rule claims every T
    // word that reaches it; rules for longer T words have to run earlier.
    if (!g.t1.starts_with('T') || !g.anySingleAxis())
        return Outcome::NotMine;
    return singleAxisMove(g, 'T');
}

Outcome xMove(G& g)
{
    if (!g.t1.starts_with('X') || !g.anySingleAxis())
        return Outcome::NotMine;
    return singleAxisMove(g, 'X');
}

}  // namespace

const std::vector<Rule>& motionRules()
{
    // The homing rules must stay ahead of the move rule, which takes any first token starting with
    // Y, Z or U and would fail ZHOME or ZOME with a move error. Among themselves the homing rules
    // match exact words, so their order does not matter.
    static const std::vector<Rule> rules{
        {"HLHOME", hlhome},        {"LHOME", lhome},       {"ZHOME", zhome}, {"ZOME", zome},
        {"HOME", home},            {"JOG", jog},           {"simple command", simpleCommand},
        {"abort/stop", abortAndStop}, {"arc/circle", arcOrCircle}, {"move", move},
        {"T move", tMove},         {"X move", xMove},
    };
    return rules;
}

}  // namespace kinovar::codegen
