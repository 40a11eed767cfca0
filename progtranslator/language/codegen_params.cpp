// Parameter statements (KEYWORD = value), the last rule of the dispatch: a
// line that is no parameter statement either fails "Unknown Command!".
#include "progtranslator/language/codegen_generator.h"
#include "progtranslator/language/operands.h"

#include <array>

namespace kinovar::codegen {

namespace {

using G = Generator;

// Gate that separates a parameter statement from an unknown command. Apart from TOC and BDT it
// matches prefixes only, so HSPDQ passes here as well; whether an opcode exists is settled later
// by targetOf.
bool checkSingleHelper(std::string_view t1, std::string_view t2)
{
    if (t2 != "=")
        return false;
    if (t1 == "TOC" || t1 == "BDT")
        return true;
    for (std::string_view p : {"SL", "DL", "HSPD", "LSPD", "ACC", "DEC", "SSPD", "TP", "KPAR",
                               "CPAR", "APAR"})
        if (t1.starts_with(p))
            return true;
    return false;
}

// Accepts the prefix plus exactly one digit from 1 to last: with APAR and '7', APAR7 matches while
// APAR0, APAR8 and APAR10 do not. The size test comes first, so back() is not reached on an empty
// text.
bool numbered(std::string_view t, std::string_view prefix, char last)
{
    return t.size() == prefix.size() + 1 && t.starts_with(prefix) && t.back() >= '1' &&
           t.back() <= last;
}

enum class Pack { None, Sspdm, Sl };

struct Target {
    std::string numberOpcode;    // empty: no number form
    std::string variableOpcode;  // empty: no variable form
    Pack pack = Pack::None;
};

Target targetOf(const G& g, std::string_view t1)
{
    static const std::array<std::string_view, 27> kBothForms{
        "DL",   "TPE",   "TPI",   "TPO",   "HSPD",  "HSPDX", "HSPDY", "HSPDZ", "HSPDU",
        "LSPD", "LSPDX", "LSPDY", "LSPDZ", "LSPDU", "ACC",   "ACCX",  "ACCY",  "ACCZ",
        "ACCU", "DEC",   "DECX",  "DECY",  "DECZ",  "DECU",  "SSPDY", "SSPDZ", "SSPDU"};
    Target t;
    if (numbered(t1, "APAR", '7') || numbered(t1, "KPAR", '7') || numbered(t1, "CPAR", '8') ||
        t1 == "TOC" || t1 == "BDT") {
        t.numberOpcode = g.ops.number(t1);
        return t;
    }
    for (std::string_view k : kBothForms)
        if (t1 == k) {
            t.numberOpcode = g.ops.number(k);
            t.variableOpcode = g.ops.variable(k);
            return t;
        }
    // The plain keyword and its X form share the SSPDX slots, which is why SSPD is absent from the
    // table above.
    if (t1 == "SSPD" || t1 == "SSPDX") {
        t.numberOpcode = g.ops.number("SSPDX");
        t.variableOpcode = g.ops.variable("SSPDX");
        return t;
    }
    // Matched by prefix because the axis letter follows the keyword; parameter() reads it from t1
    // when it packs the argument.
    if (t1.starts_with("SSPDM")) {
        t.numberOpcode = g.ops.number("SSPDM");
        t.variableOpcode = g.ops.variable("SSPDM");
        t.pack = Pack::Sspdm;
        return t;
    }
    if (t1.starts_with("SL")) {
        t.numberOpcode = g.ops.get("SL");
        t.pack = Pack::Sl;
        return t;
    }
    return t;  // begins like a keyword only (DLX, TPA, ...): no opcode
}

Outcome parameter(G& g)
{
    if (!checkSingleHelper(g.t1, g.t2))
        return g.fail("Unknown Command!");
    const Target target = targetOf(g, g.t1);
    const int32_t vn = G::var(g.t3);
    int32_t value = 0;
    // Points into target, so the address itself records which form was chosen; the SL branch below
    // compares it to pack number forms only.
    const std::string* opcode = nullptr;
    if (vn >= 0) {
        value = vn;
        opcode = &target.variableOpcode;
    } else if (G::isNum(g.t3)) {
        auto v = g.numberArg(g.t3, "Error not number!");
        if (!v)
            return Outcome::Failed;
        value = *v;
        opcode = &target.numberOpcode;
    } else {
        return Outcome::Taken;  // emits nothing: refused by the size check
    }
    std::optional<std::string> arg = std::to_string(value);
    const bool packedModel = g.fourAxis() || g.twoAxis();
    // On packed models SSPDM is packed in both its number and variable forms. The axis letter is
    // the sixth character, as in SSPDMY; without one the index is 0.
    if (packedModel && target.pack == Pack::Sspdm) {
        arg = g.packedArg(value, g.t1.size() > 5 ? axisChar(g.t1[5]) : 0);
    } else if (packedModel && target.pack == Pack::Sl && opcode == &target.numberOpcode) {
        const char axis = g.t1.size() > 2 ? g.t1[2] : '\0';
        if (g.fourAxis()) {
            arg = g.packedArg(value, axisChar(axis));
        } else if (axis == 'X' || axis == 'Y') {
            // Two-axis models count from 1, and the decoder reads them back that way: SLY=1 packs
            // to 1 * 256 + 2 = 258, whose low byte 2 gives Y.
            arg = g.packedArg(value, axis == 'X' ? 1 : 2);
        } else {
            // The 2-axis models have the axes X and Y only.
            return g.fail("Error!");
        }
    }
    if (!arg)
        return Outcome::Failed;
    return g.emitOp(*opcode, *arg) ? Outcome::Taken : Outcome::Failed;
}

}  // namespace

const std::vector<Rule>& parameterRules()
{
    static const std::vector<Rule> rules{{"parameter", parameter}};
    return rules;
}

}  // namespace kinovar::codegen
