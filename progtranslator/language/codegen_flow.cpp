// Control flow and layout: IF/ELSEIF/ELSE/ENDIF, WHILE/ENDWHILE,
// REPEAT/LOOPWHILE, GOSUB, SUB/ENDSUB, PRG, END, the axis waits and the I
// statement. Jump distances come from the JumpIndex of the pass.
#include "progtranslator/language/codegen_generator.h"
#include "progtranslator/language/operands.h"

#include <array>

namespace kinovar::codegen {

namespace {

using G = Generator;

// Shared by operands that cannot be converted and by unknown comparison signs, so the user sees
// one message for both.
constexpr const char* kAssignmentError = "Assignment Error!";

// Turns the result of an emit into an outcome. It adds no message, so a failure must have been
// reported before this point.
Outcome done(bool ok) { return ok ? Outcome::Taken : Outcome::Failed; }

// The condition operand chain: variable or number, position, output, extra
// output, input, motor status, PWM.
bool conditionOperand(G& g, std::string_view tok)
{
    // The text stays empty when no class takes the token or when the class has no conversion for
    // it; both cases are refused by the one test below.
    std::string lineText;
    if (G::var(tok) >= 0 || G::isNum(tok))
        lineText = convertToken(tok);
    else if (isPOS(tok))
        lineText = convertPOS(tok, g.ops);
    else if (isOutput(tok))
        lineText = convertOutput(tok, g.ops);
    else if (isEOutput(tok))
        lineText = convertEOutput(tok, g.ops);
    else if (isInput(tok))
        lineText = convertInput(tok, g.ops);
    else if (isMST(tok))
        lineText = convertMST(tok, g.ops);
    else if (isPWM(tok))
        lineText = convertPWM(tok, g.ops);
    if (lineText.empty()) {
        g.fail(kAssignmentError);
        return false;
    }
    return g.emit(std::move(lineText));
}

// The condition code of a comparison, 0 when it is none.
int conditionCode(std::string_view c)
{
    // The code is the place in this table plus one: > gives 1 and != gives 6. That keeps 0 free to
    // mean no comparison.
    static const std::array<std::string_view, 6> kCodes{">", "<", "=", ">=", "<=", "!="};
    for (size_t i = 0; i < kCodes.size(); ++i)
        if (c == kCodes[i])
            return static_cast<int>(i) + 1;
    return 0;
}

// Emits two lines, left operand first, and stops at the first failure. The third token, the
// comparison, is left to lookUpCondition.
bool operands(G& g) { return conditionOperand(g, g.t2) && conditionOperand(g, g.t4); }

// A scan's result, or the compile error of the boundary it met.
bool scanned(G& g, const ScanResult& r, const char* message, int32_t& distance)
{
    // The distance is written only on success, so callers must not use it after a false return.
    if (!r.ok) {
        g.fail(message);
        return false;
    }
    distance = r.distance;
    return true;
}

// Condition code after the operand lines, or "Assignment Error!".
bool lookUpCondition(G& g, int& code)
{
    code = conditionCode(g.t3);
    if (code == 0) {
        g.fail(kAssignmentError);
        return false;
    }
    return true;
}

// Emits three lines: the two operands and one conditional jump back. The scan is checked before
// the comparison sign, so a loop without its start is reported first when both are wrong. With >
// and a distance of 5 the last line is JU1$5.
Outcome loopWhile(G& g)
{
    if (!operands(g))
        return Outcome::Failed;
    const ScanResult r = g.jumps.loopWhileBack(g.row);
    if (!r.ok) {
        switch (r.boundary) {
        case LineKind::Prg: return g.fail("Unexpected PRG!");
        case LineKind::End: return g.fail("Unexpected END");
        case LineKind::EndSub: return g.fail("Unexpected ENDSUB!");
        default: return g.fail("Unexpected SUB!");
        }
    }
    int code = 0;
    if (!lookUpCondition(g, code))
        return Outcome::Failed;
    return done(g.emit("JU" + std::to_string(code) + "$" + std::to_string(r.distance)));
}

// Emits four lines: two operands, JW and JR. The fixed 2 matches this layout: counted from the JW
// line, two lines on is the first line of the body, just past the JR that carries the distance out
// of the loop. A line added between them would make the 2 wrong.
Outcome whileStatement(G& g)
{
    int code = 0;
    int32_t distance = 0;
    if (!operands(g) || !lookUpCondition(g, code))
        return Outcome::Failed;
    if (!g.emit("JW" + std::to_string(code) + "$2") ||
        !scanned(g, g.jumps.whileExit(g.row), "Missing ENDWHILE", distance))
        return Outcome::Failed;
    return done(g.emit("JR" + std::to_string(distance)));
}

// Emits the single jump back to the loop's start. Its distance is computed from predicted sizes,
// so it holds only while every statement in the loop emits as many lines as predicted.
Outcome endWhile(G& g)
{
    int32_t distance = 0;
    if (!scanned(g, g.jumps.endWhileBack(g.row), "Missing ENDWHILE", distance))
        return Outcome::Failed;
    return done(g.emit("JM" + std::to_string(distance)));
}

// The condition and jump of IF and of the second half of ELSEIF.
Outcome conditionalBranch(G& g, char letter)
{
    // Same four-line layout as WHILE, with the letter telling IF from ELSEIF. For < an IF gives
    // JI2$2, followed by a JR with the distance to the next branch.
    int code = 0;
    int32_t distance = 0;
    if (!operands(g) || !lookUpCondition(g, code))
        return Outcome::Failed;
    if (!g.emit(std::string("J") + letter + std::to_string(code) + "$2") ||
        !scanned(g, g.jumps.ifNextBranch(g.row), "Missing ENDIF", distance))
        return Outcome::Failed;
    return done(g.emit("JR" + std::to_string(distance)));
}

Outcome ifStatement(G& g) { return conditionalBranch(g, 'I'); }

// Emits five lines. The leading JR ends the branch above: when that branch has run, control meets
// this jump and leaves the IF before the new condition is evaluated, so it has to come first.
Outcome elseIf(G& g)
{
    int32_t distance = 0;
    if (!scanned(g, g.jumps.elseIfExit(g.row), "Missing ENDIF", distance) ||
        !g.emit("JR" + std::to_string(distance)))
        return Outcome::Failed;
    return conditionalBranch(g, 'E');
}

// One jump is enough, since ELSE has no condition: it takes the branch above past the ELSE body.
Outcome elseStatement(G& g)
{
    int32_t distance = 0;
    if (!scanned(g, g.jumps.elseExit(g.row), "Missing ENDIF", distance))
        return Outcome::Failed;
    return done(g.emit("JO" + std::to_string(distance)));
}

// The number of GOSUB, SUB and PRG, refused outside its table.
bool blockNumber(G& g, int32_t limit, const char* message, int32_t& number)
{
    auto v = g.numberArg(g.t2, message);
    if (!v)
        return false;
    // The limit is inclusive. SUB and PRG use the number as an index into their start tables, so
    // this check must come before any such access.
    if (*v < 0 || *v > limit) {
        g.fail(message);
        return false;
    }
    number = *v;
    return true;
}

// The call names its subroutine by number, not by distance, so no scan is needed and GOSUB may
// stand before the SUB it calls.
Outcome gosub(G& g)
{
    int32_t s = 0;
    if (!blockNumber(g, 31, "Error SUB Number!", s))
        return Outcome::Failed;
    return done(g.emit("GS" + std::to_string(s)));
}

Outcome sub(G& g)
{
    int32_t s = 0;
    if (!blockNumber(g, 31, "Error SUB Number!", s) || !g.emit("SS" + std::to_string(s)))
        return Outcome::Failed;
    // Recorded after the emit, so the count already includes the SS line: with 10 lines before it,
    // the count is 11 and the stored start is 47. Moving this above the emit would shift each
    // start by one.
    g.data.SubroutineStarts[static_cast<size_t>(s)] = g.data.CompiledCount + 36;
    return Outcome::Taken;
}

Outcome prg(G& g)
{
    int32_t p = 0;
    if (!blockNumber(g, 3, "Error PRG Number!", p) || !g.emit("PS" + std::to_string(p)))
        return Outcome::Failed;
    // Follows the same rule as the subroutine starts: the count is taken after the PS line has
    // been emitted.
    g.data.ProgramStarts[static_cast<size_t>(p)] = g.data.CompiledCount + 36;
    return Outcome::Taken;
}

// The I statement: four colon-separated values for X, Y, Z and U.
Outcome iStatement(G& g)
{
    std::array<std::string_view, 4> fields{};
    // Drops the leading I. The rule table calls this only for tokens that begin with I, so the
    // token is never empty here.
    std::string_view rest = g.t1.substr(1);
    for (size_t f = 0; f < fields.size(); ++f) {
        const size_t colon = rest.find(':');
        // Without a further colon the length is npos, and the field takes all the remaining text.
        // For I10:20:30:40 the fields are 10, 20, 30 and 40.
        fields[f] = rest.substr(0, colon);
        if (colon == std::string_view::npos) {
            rest = std::string_view();
            for (size_t k = f + 1; k < fields.size(); ++k)
                fields[k] = std::string_view();
            break;
        }
        rest.remove_prefix(colon + 1);
    }
    // The slots run parallel to the fields, so the order here decides which axis each value
    // belongs to.
    static const std::array<const char*, 4> kSlots{"IX", "IY", "IZ", "IU"};
    for (size_t f = 0; f < fields.size(); ++f) {
        const int32_t vn = G::var(fields[f]);
        if (vn >= 0) {
            if (!g.emitOp(g.ops.variable(kSlots[f]), std::to_string(vn)))
                return Outcome::Failed;
            continue;
        }
        // The value is passed on as written; it must be a whole number.
        if (!G::isNum(fields[f]))
            return g.fail("Error!");
        auto raw = g.rawArg(fields[f], "Error!");
        if (!raw || !g.emitOp(g.ops.number(kSlots[f]), *raw))
            return Outcome::Failed;
    }
    // Emitted last, after the four axis values, which makes five lines in all.
    return done(g.emitOp(g.ops.get("I"), "15"));
}

// Both members point to string literals, so the table owns no text and has no lifetime to manage.
struct Fixed {
    std::string_view keyword;
    const char* text;
};

Outcome fixedLine(G& g)
{
    static const std::array<Fixed, 8> kFixed{{
        {"ENDSUB", "SE"},
        {"ENDIF", "EI0"},
        {"REPEAT", "RP0"},
        {"WAITX", "WX0"},
        {"WAITY", "WY0"},
        {"WAITZ", "WZ0"},
        {"WAITU", "WU0"},
        {"END", "XX"},
    }};
    // Whole tokens are compared, so END cannot take ENDSUB or ENDIF and the order of the table is
    // free.
    for (const Fixed& f : kFixed)
        if (g.t1 == f.keyword)
            return done(g.emit(f.text));
    return Outcome::NotMine;
}

// The handler is a template argument, which lets the lambdas in the rule table work without
// captures. The exact comparison keeps IF from claiming longer tokens.
template <Outcome (*Handler)(G&)>
Outcome exactly(G& g, std::string_view keyword)
{
    return g.t1 == keyword ? Handler(g) : Outcome::NotMine;
}

}  // namespace

const std::vector<Rule>& flowRules()
{
    static const std::vector<Rule> rules{
        {"LOOPWHILE", [](G& g) { return exactly<loopWhile>(g, "LOOPWHILE"); }},
        {"WHILE", [](G& g) { return exactly<whileStatement>(g, "WHILE"); }},
        {"ENDWHILE", [](G& g) { return exactly<endWhile>(g, "ENDWHILE"); }},
        {"IF", [](G& g) { return exactly<ifStatement>(g, "IF"); }},
        {"ELSEIF", [](G& g) { return exactly<elseIf>(g, "ELSEIF"); }},
        {"ELSE", [](G& g) { return exactly<elseStatement>(g, "ELSE"); }},
        {"GOSUB", [](G& g) { return exactly<gosub>(g, "GOSUB"); }},
        {"SUB", [](G& g) { return exactly<sub>(g, "SUB"); }},
        {"PRG", [](G& g) { return exactly<prg>(g, "PRG"); }},
        {"ENDSUB, ENDIF, REPEAT, waits, END", fixedLine},
        {"I statement",
         [](G& g) { return g.t1.starts_with('I') ? iStatement(g) : Outcome::NotMine; }},
    };
    return rules;
}

}  // namespace kinovar::codegen
