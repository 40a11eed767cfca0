// Assignments and operations on variables, register writes and the device
// statements (rules 1 to 22 of the dispatch).
#include "progtranslator/language/codegen_generator.h"
#include "progtranslator/language/operands.h"

#include <array>

namespace kinovar::codegen {

namespace {

using G = Generator;

// Error text handed to the number parsing helpers. A rule that gets no value back from them
// returns Failed without a message of its own, so the text has to travel with the call.
constexpr const char* kNotNumber = "Error not number!";

// Compares whole tokens, so PX matches but PXA does not. This lets the caller use the matched
// token directly as a slot name.
bool isOneOf(std::string_view t, std::initializer_list<std::string_view> words)
{
    for (std::string_view w : words)
        if (t == w)
            return true;
    return false;
}

// The operand line of a token of an operation: a variable or number, then
// position, output, extra output, input, motor status, PWM. Empty when no
// class takes the token or its class has no conversion for it.
std::string operationOperand(G& g, std::string_view tok)
{
    // The first class that takes the token decides: its conversion is returned even when it is
    // empty, and the later classes are not tried. Callers must therefore test for an empty result
    // before emitting it.
    if (G::var(tok) >= 0 || G::isNum(tok))
        return convertToken(tok);
    if (isPOS(tok))
        return convertPOS(tok, g.ops);
    if (isOutput(tok))
        return convertOutput(tok, g.ops);
    if (isEOutput(tok))
        return convertEOutput(tok, g.ops);
    if (isInput(tok))
        return convertInput(tok, g.ops);
    if (isMST(tok))
        return convertMST(tok, g.ops);
    if (isPWM(tok))
        return convertPWM(tok, g.ops);
    return std::string();
}

// Rule 1: V d = T3, or V d = A op B.
Outcome assignment(G& g)
{
    // A first token that names no variable leaves the statement to the later rules. Once it names
    // one, this rule keeps the statement whatever the other tokens look like.
    const int32_t d = G::var(g.t1);
    if (d < 0)
        return Outcome::NotMine;
    const std::string target = "VR" + std::to_string(d);
    // Three tokens make a plain copy of three lines: the value, the target, then AM. With variable
    // 5 on the left, the target line is VR5.
    if (g.n == 3) {
        const std::string_view v = g.t3;
        std::string value;
        bool negation = false;
        if (G::var(v) >= 0 || G::isNum(v))
            value = convertToken(v);
        else if (isPOS(v))
            value = convertPOS(v, g.ops);
        else if (isOutput(v))
            value = convertOutput(v, g.ops);
        else if (isEOutput(v))
            value = convertEOutput(v, g.ops);
        else if (isInput(v))
            value = convertInput(v, g.ops);
        else if (isMST(v))
            value = convertMST(v, g.ops);
        else if (isPWM(v))
            value = convertPWM(v, g.ops);
        else if (isNotOperand(v)) {
            // The negated form is marked here because it needs four lines, not the three of a
            // plain copy.
            value = convertNotOperand(v, g.ops);
            negation = true;
        } else if (isDeviceName(v))
            value = convertDeviceName(v, g.ops);
        // A recognised operand without a conversion must not become an
        // empty compiled line.
        if (value.empty())
            return g.fail("Assignment Error!");
        if (negation) {
            // Negation borrows the four-line shape of A op B: CV0 stands where B would, the
            // converted operand where A would, and OX10 is the code that the operator table below
            // gives to ~.
            if (!g.emit("CV0") || !g.emit(std::move(value)) || !g.emit(target) || !g.emit("OX10"))
                return Outcome::Failed;
            return Outcome::Taken;
        }
        if (!g.emit(std::move(value)) || !g.emit(target) || !g.emit("AM"))
            return Outcome::Failed;
        return Outcome::Taken;
    }
    if (g.n == 5) {
        // B is emitted before A, the reverse of the source order; the target and the operator
        // follow. For variable 3 = A - B the lines are B, A, VR3 and OX2. The order matters for
        // operators such as - and /, where exchanging the operands changes the result.
        std::string b = operationOperand(g, g.t5);
        if (b.empty())
            return g.fail("Operation Argument Error!");
        if (!g.emit(std::move(b)))
            return Outcome::Failed;
        std::string a = operationOperand(g, g.t3);
        if (a.empty())
            return g.fail("Operation Argument Error!");
        if (!g.emit(std::move(a)) || !g.emit(target))
            return Outcome::Failed;
        // An operator's code is its place in this table plus one: + gives OX1, >> gives OX6 and ~
        // gives OX10. Reordering the entries changes the compiled codes, and the literal OX10 of
        // the negation above relies on ~ staying tenth.
        static const std::array<std::string_view, 10> kOps{"+", "-",  "*", "/", "%",
                                                           ">>", "<<", "&", "|", "~"};
        for (size_t k = 0; k < kOps.size(); ++k)
            if (g.t4 == kOps[k])
                return g.emit("OX" + std::to_string(k + 1)) ? Outcome::Taken : Outcome::Failed;
        // The operand and target lines are already in the output here, but a Failed outcome ends
        // the whole pass with GenerateDone still 0.
        return g.fail("Unknown Operation!");
    }
    // Any other token count emits nothing. Taken only ends the search for a rule; checkStatement
    // then refuses the statement unless its predicted size is zero too. The rules below leave in
    // the same way for forms they do not compile.
    return Outcome::Taken;
}

// A register = value statement with a number slot and a variable slot
// under the same name, plain number and variable arguments.
Outcome numberOrVariable(G& g, std::string_view slot)
{
    // A token that counts as both a number and a variable is treated as a variable, so the number
    // slot is used only when the variable test fails.
    if (G::isNum(g.t3) && G::var(g.t3) < 0) {
        auto v = g.numberArg(g.t3, kNotNumber);
        if (!v)
            return Outcome::Failed;
        return g.emitOp(g.ops.number(slot), std::to_string(*v)) ? Outcome::Taken : Outcome::Failed;
    }
    // The argument is the variable's number, not its value: variable 7 puts 7 into the variable
    // slot, and the choice of opcode tells the two meanings apart.
    const int32_t vn = G::var(g.t3);
    if (vn >= 0)
        return g.emitOp(g.ops.variable(slot), std::to_string(vn)) ? Outcome::Taken
                                                                   : Outcome::Failed;
    return Outcome::Taken;
}

// Number value packed with k into the number slot, variable number packed
// with k into the variable slot (or nothing when the slot form is not
// wanted: variableSlot empty).
Outcome packedWrite(G& g, const std::string& numberSlot, const std::string* variableSlot, int k)
{
    // The argument stays unset until packing succeeds, so a single test at the end catches a
    // refusal from either branch.
    std::optional<std::string> arg;
    const std::string* opcode = nullptr;
    const int32_t vn = G::var(g.t3);
    if (vn >= 0) {
        // With no variable slot, a variable on the right emits nothing instead of falling through
        // to the number slot, where its index would pass for a plain value.
        if (!variableSlot)
            return Outcome::Taken;
        arg = g.packedArg(vn, k);
        opcode = variableSlot;
    } else if (G::isNum(g.t3)) {
        auto v = g.numberArg(g.t3, kNotNumber);
        if (!v)
            return Outcome::Failed;
        arg = g.packedArg(*v, k);
        opcode = &numberSlot;
    } else {
        return Outcome::Taken;
    }
    // packedArg returns no value when it cannot build the argument; nothing has been emitted by
    // then.
    if (!arg)
        return Outcome::Failed;
    return g.emitOp(*opcode, *arg) ? Outcome::Taken : Outcome::Failed;
}

// Rules 2 and 3.
Outcome registerWrite(G& g)
{
    if (!isOneOf(g.t1, {"PX", "PY", "PZ", "PU", "EX", "EY", "EZ", "EU"}))
        return Outcome::NotMine;
    // The slot has the same name as the register, which works because the list above admits exact
    // names only.
    return numberOrVariable(g, g.t1);
}

// Rule 4: SRt = number, t 0 to 3.
Outcome programRun(G& g)
{
    if (!g.t1.starts_with("SR"))
        return Outcome::NotMine;
    // The length test comes first because it makes the access to the third character valid. SR4 or
    // SR12 is still claimed by this rule, but emits no line.
    if (g.t1.size() != 3 || g.t1[2] < '0' || g.t1[2] > '3')
        return Outcome::Taken;
    // The digit becomes the packed index, so SR2 packs 2 with the number. The null slot means that
    // a variable on the right is not compiled.
    return packedWrite(g, g.ops.get("SR"), nullptr, g.t1[2] - '0');
}

// Rule 5.
Outcome edioWrite(G& g)
{
    if (g.t1 != "EDIO")
        return Outcome::NotMine;
    // Only a plain number gets past this test, so the shared helper below never reaches its
    // variable branch for EDIO.
    if (G::var(g.t3) >= 0 || !G::isNum(g.t3))
        return Outcome::Taken;
    return numberOrVariable(g, "EDIO");
}

// Rules 6 and 15: DO, DOk (k 1..8), EO, EOk (k 1..4).
Outcome outputWrite(G& g, std::string_view prefix, std::string_view slotAll,
                    std::string_view slotOne, char maxIndex)
{
    if (!g.t1.starts_with(prefix))
        return Outcome::NotMine;
    // The bare name writes through the slot for all outputs; a name with a digit goes on to the
    // single-output slot below.
    if (g.t1 == prefix)
        return numberOrVariable(g, slotAll);
    // The digit is read at a fixed position, so the prefix must be two characters long. The upper
    // bound is a character, not a number: with '8', DO8 passes and DO9 emits nothing.
    if (g.t1.size() != 3 || g.t1[2] < '1' || g.t1[2] > maxIndex)
        return Outcome::Taken;
    return packedWrite(g, g.ops.number(slotOne), &g.ops.variable(slotOne), g.t1[2] - '0');
}

Outcome doWrite(G& g) { return outputWrite(g, "DO", "DO", "DO<n>", '8'); }
Outcome eoWrite(G& g) { return outputWrite(g, "EO", "EO", "EO<n>", '4'); }

// Rule 7: PWMk..., k 1 or 2.
Outcome pwmWrite(G& g)
{
    if (!g.t1.starts_with("PWM"))
        return Outcome::NotMine;
    // Only the fourth character is checked. Unlike the output names, a longer name is accepted and
    // what follows the digit is ignored.
    if (g.t1.size() < 4 || (g.t1[3] != '1' && g.t1[3] != '2'))
        return Outcome::Taken;
    return packedWrite(g, g.ops.number("PWM"), &g.ops.variable("PWM"), g.t1[3] - '0');
}

// Rule 8.
Outcome dnWrite(G& g)
{
    if (g.t1 != "DN")
        return Outcome::NotMine;
    return numberOrVariable(g, "DN");
}

// Rule 9: LT and LTa.
Outcome ltWrite(G& g)
{
    // Names longer than three characters are passed on to the later rules, not claimed and left
    // empty.
    if (!g.t1.starts_with("LT") || g.t1.size() > 3)
        return Outcome::NotMine;
    // Single-axis models take the value as raw text with no axis packed in, so LT and LT with a
    // letter compile to the same line here.
    if (g.singleAxisOnly()) {
        auto raw = g.rawArg(g.t3, kNotNumber);
        if (!raw)
            return Outcome::Failed;
        return g.emitOp(g.ops.get("LT"), *raw) ? Outcome::Taken : Outcome::Failed;
    }
    // The other models need the axis letter, as it is packed into the argument. A missing letter
    // or a variable on the right emits nothing.
    if (g.t1.size() != 3 || !isAxisLetter(g.t1[2]) || G::var(g.t3) >= 0 || !G::isNum(g.t3))
        return Outcome::Taken;
    auto v = g.numberArg(g.t3, kNotNumber);
    if (!v)
        return Outcome::Failed;
    auto arg = g.packedArg(*v, axisChar(g.t1[2]));
    if (!arg)
        return Outcome::Failed;
    return g.emitOp(g.ops.get("LT"), *arg) ? Outcome::Taken : Outcome::Failed;
}

// The axis index of the letter right after a keyword (0 when none).
int axisAfter(std::string_view t, size_t keywordLength)
{
    // A keyword with nothing after it gets index 0, so a bare SYNON compiles with the argument 0.
    return t.size() > keywordLength ? axisChar(t[keywordLength]) : 0;
}

// Rules 10 and 11.
Outcome synOnOff(G& g)
{
    // Neither keyword is a prefix of the other, so the order of the two does not matter. The right
    // side is not read: the axis index is the whole argument.
    for (std::string_view kw : {"SYNOFF", "SYNON"})
        if (g.t1.starts_with(kw))
            return g.emitOp(g.ops.get(kw), std::to_string(axisAfter(g.t1, kw.size())))
                       ? Outcome::Taken
                       : Outcome::Failed;
    return Outcome::NotMine;
}

// Rules 12 to 14: SYNCFG, SYNTIME, SYNPOS.
Outcome synSetting(G& g)
{
    std::string_view kw;
    for (std::string_view k : {"SYNCFG", "SYNTIME", "SYNPOS"})
        if (g.t1.starts_with(k)) {
            kw = k;
            break;
        }
    if (kw.empty())
        return Outcome::NotMine;
    const int axis = axisAfter(g.t1, kw.size());
    const int32_t vn = G::var(g.t3);
    std::optional<std::string> arg;
    const std::string* opcode = nullptr;
    if (vn >= 0) {
        opcode = &g.ops.variable(kw);
        // Only four-axis models carry the axis inside the argument. On the others the variable's
        // number stands alone, and variable 0 is not compiled.
        if (g.fourAxis())
            arg = g.packedArg(vn, axis);
        else if (vn >= 1)
            arg = std::to_string(vn);
        else
            return Outcome::Taken;
    } else if (G::isNum(g.t3)) {
        opcode = &g.ops.number(kw);
        auto v = g.numberArg(g.t3, kNotNumber);
        if (!v)
            return Outcome::Failed;
        // The same split applies to numbers. On four-axis models SYNPOS uses the wide packing,
        // while SYNCFG and SYNTIME share the ordinary one.
        if (!g.fourAxis())
            arg = std::to_string(*v);
        else if (kw == "SYNPOS")
            arg = g.widePackedArg(*v, axis);
        else
            arg = g.packedArg(*v, axis);
    } else {
        return Outcome::Taken;
    }
    if (!arg)
        return Outcome::Failed;
    return g.emitOp(*opcode, *arg) ? Outcome::Taken : Outcome::Failed;
}

// Rule 16.
Outcome driverSetting(G& g)
{
    for (std::string_view kw : {"DRVMS", "DRVIT", "DRVIC", "DRVRC"}) {
        // The match is by prefix and the slot is looked up by the keyword alone, so text after the
        // keyword has no effect on the line.
        if (!g.t1.starts_with(kw))
            continue;
        // DRVMS takes numbers only; the other three settings also accept a variable.
        if (kw == "DRVMS" && G::var(g.t3) >= 0)
            return Outcome::Taken;
        return numberOrVariable(g, kw);
    }
    return Outcome::NotMine;
}

// Rule 17.
Outcome joystickEnable(G& g)
{
    if (!g.t1.starts_with("JOYENA"))
        return Outcome::NotMine;
    const int32_t vn = G::var(g.t3);
    if (vn < 0 && !G::isNum(g.t3))
        return Outcome::Taken;
    // Four-axis and two-axis models use the ordinary choice between a number slot and a variable
    // slot. The remaining models choose between two opcodes by the argument text.
    if (g.fourAxis() || g.twoAxis())
        return numberOrVariable(g, "JOYENA");
    std::string arg;
    if (vn >= 0) {
        arg = std::to_string(vn);
    } else {
        auto v = g.numberArg(g.t3, kNotNumber);
        if (!v)
            return Outcome::Failed;
        arg = std::to_string(*v);
    }
    const std::string& opcode = arg == "0" ? g.ops.number("JOYENA2") : g.ops.number("JOYENA");
    return g.emitOp(opcode, arg) ? Outcome::Taken : Outcome::Failed;
}

// Rule 18.
Outcome joystickSetting(G& g)
{
    std::string_view kw;
    for (std::string_view k : {"JOYHS", "JOYDEL", "JOYTOL", "JOYNO", "JOYNI", "JOYPI", "JOYPO"})
        if (g.t1.starts_with(k)) {
            kw = k;
            break;
        }
    if (kw.empty())
        return Outcome::NotMine;
    int axis = 0;
    if (!g.singleAxisOnly()) {
        // The axis letter must directly follow the keyword: in JOYHSX it is the character at
        // position 5. The length test has to come first, since the bare keyword has no such
        // character.
        if (g.t1.size() <= kw.size() || !isAxisLetter(g.t1[kw.size()]))
            return Outcome::Taken;
        axis = axisChar(g.t1[kw.size()]);
    }
    const int32_t vn = G::var(g.t3);
    std::optional<std::string> arg;
    const std::string* opcode = nullptr;
    if (vn >= 0) {
        opcode = &g.ops.variable(kw);
        // A single-axis model gets the bare variable number, as there is no axis to pack.
        arg = g.singleAxisOnly() ? std::optional<std::string>(std::to_string(vn))
                                 : g.packedArg(vn, axis);
    } else if (G::isNum(g.t3)) {
        opcode = &g.ops.number(kw);
        // On these models the number is parsed and packed wide with its axis; otherwise its text
        // is passed on through rawArg.
        if (g.fourAxis() || g.twoAxis()) {
            auto v = g.numberArg(g.t3, kNotNumber);
            if (!v)
                return Outcome::Failed;
            arg = g.widePackedArg(*v, axis);
        } else {
            arg = g.rawArg(g.t3, kNotNumber);
        }
    } else {
        return Outcome::Taken;
    }
    if (!arg)
        return Outcome::Failed;
    return g.emitOp(*opcode, *arg) ? Outcome::Taken : Outcome::Failed;
}

// Rule 19.
Outcome sCurve(G& g)
{
    int axis = -1;
    // The bare name must match exactly and means the same axis as SCVX. A name such as SCVA fits
    // no case and is left to the later rules.
    if (g.t1 == "SCV" || g.t1.starts_with("SCVX"))
        axis = 0;
    else if (g.t1.starts_with("SCVY"))
        axis = 1;
    else if (g.t1.starts_with("SCVZ"))
        axis = 2;
    else if (g.t1.starts_with("SCVU"))
        axis = 3;
    if (axis < 0)
        return Outcome::NotMine;
    const int32_t vn = G::var(g.t3);
    std::optional<std::string> arg;
    const std::string* opcode = nullptr;
    if (vn >= 0) {
        opcode = &g.ops.variable("SCV");
        // The short form without an axis is limited to axis 0 on single-axis models. SCVY, SCVZ
        // and SCVU are packed on every model, here and in the number branch.
        arg = (axis == 0 && g.singleAxisOnly()) ? std::optional<std::string>(std::to_string(vn))
                                                : g.packedArg(vn, axis);
    } else if (G::isNum(g.t3)) {
        opcode = &g.ops.number("SCV");
        if (axis == 0 && !g.fourAxis() && !g.twoAxis()) {
            arg = g.rawArg(g.t3, kNotNumber);
        } else {
            auto v = g.numberArg(g.t3, kNotNumber);
            if (!v)
                return Outcome::Failed;
            arg = g.packedArg(*v, axis);
        }
    } else {
        return Outcome::Taken;
    }
    if (!arg)
        return Outcome::Failed;
    return g.emitOp(*opcode, *arg) ? Outcome::Taken : Outcome::Failed;
}

// Rule 20.
Outcome delay(G& g)
{
    if (g.t1 != "DELAY")
        return Outcome::NotMine;
    const int32_t vn = G::var(g.t3);
    // The prefix tells a literal from a variable: 500 gives DD500, and variable 3 gives DV3. Both
    // are fixed texts that do not go through the model's opcode table.
    if (vn < 0 && G::isNum(g.t3)) {
        auto v = g.numberArg(g.t3, kNotNumber);
        if (!v)
            return Outcome::Failed;
        return g.emit("DD" + std::to_string(*v)) ? Outcome::Taken : Outcome::Failed;
    }
    if (vn < 0)
        return Outcome::Taken;
    return g.emit("DV" + std::to_string(vn)) ? Outcome::Taken : Outcome::Failed;
}

// Rule 21.
Outcome trWrite(G& g)
{
    if (g.t1 != "TR")
        return Outcome::NotMine;
    // TR accepts a plain number only, so 5 gives TR5 and a variable emits nothing.
    if (G::var(g.t3) >= 0 || !G::isNum(g.t3))
        return Outcome::Taken;
    auto v = g.numberArg(g.t3, kNotNumber);
    if (!v)
        return Outcome::Failed;
    return g.emit("TR" + std::to_string(*v)) ? Outcome::Taken : Outcome::Failed;
}

// Rule 22.
Outcome clearAndStore(G& g)
{
    // The position in this table is the axis argument, so ECLEARZ emits 2. The order X, Y, Z, U
    // must therefore stay.
    static const std::array<std::string_view, 4> kClear{"ECLEARX", "ECLEARY", "ECLEARZ", "ECLEARU"};
    for (size_t a = 0; a < kClear.size(); ++a)
        if (g.t1 == kClear[a])
            return g.emitOp(g.ops.get("ECLEAR"), std::to_string(a)) ? Outcome::Taken
                                                                     : Outcome::Failed;
    if (g.t1 == "STORE")
        return g.emitOp(g.ops.get("STORE"), "0") ? Outcome::Taken : Outcome::Failed;
    return Outcome::NotMine;
}

}  // namespace

// The list is built on first use and lives until the program ends, so the returned reference stays
// valid. Order matters because several rules claim every name with their prefix: a new statement
// starting with DO, for example, must stand before the output rule or it will never be reached.
const std::vector<Rule>& assignmentRules()
{
    static const std::vector<Rule> rules{
        {"assignment", assignment},
        {"position/encoder register", registerWrite},
        {"program run", programRun},
        {"EDIO", edioWrite},
        {"output", doWrite},
        {"PWM", pwmWrite},
        {"DN", dnWrite},
        {"LT", ltWrite},
        {"SYNOFF/SYNON", synOnOff},
        {"SYNCFG/SYNTIME/SYNPOS", synSetting},
        {"extra output", eoWrite},
        {"driver", driverSetting},
        {"JOYENA", joystickEnable},
        {"joystick", joystickSetting},
        {"S-curve", sCurve},
        {"DELAY", delay},
        {"TR", trWrite},
        {"ECLEAR/STORE", clearAndStore},
    };
    return rules;
}

}  // namespace kinovar::codegen
