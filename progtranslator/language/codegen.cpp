// The code generation pass: one ordered dispatch over the token lines.
//
// Each token line goes to the statement rules in a fixed order
// (assignments, registers and device statements; motion; control flow;
// parameters); the first rule that takes the line emits its compiled lines.
// Every statement then passes the same tail:
//   - a line beginning "&$" names an opcode the model lacks: "Unknown
//     Command!";
//   - for the board models, every line must fit a 6-byte record;
//   - the statement must have emitted exactly its predicted size, the
//     number of lines that every jump over it counts; otherwise the jumps
//     after it would land on wrong lines, so the statement is refused.
#include "progtranslator/compiled_forms.h"
#include "progtranslator/language/codegen_generator.h"
#include "progtranslator/language/stages.h"

namespace kinovar {

namespace {

using codegen::Generator;
using codegen::Outcome;
using codegen::Rule;

Outcome dispatch(Generator& g)
{
    for (const std::vector<Rule>* group : {&codegen::assignmentRules(), &codegen::motionRules(),
                                           &codegen::flowRules(), &codegen::parameterRules()}) {
        for (const Rule& rule : *group) {
            const Outcome o = rule.run(g);
            if (o != Outcome::NotMine)
                return o;
        }
    }
    return g.fail("Unknown Command!");
}

// The per-statement tail; false when the statement is refused.
bool checkStatement(Generator& g, int32_t first, int32_t predicted, bool image)
{
    ProgramData& d = g.data;
    for (int32_t k = first; k < d.CompiledCount; ++k) {
        const std::string& text = d.CompiledLines[static_cast<size_t>(k)];
        if (text.starts_with("&$")) {
            g.fail("Unknown Command!");
            return false;
        }
    }
    for (int32_t k = first; k < d.CompiledCount; ++k) {
        const std::string& text = d.CompiledLines[static_cast<size_t>(k)];
        // An empty line would end an upload early; a line the board cannot
        // store would be a wrong instruction.
        if (text.empty() || (image && !EncodeRecord(text))) {
            const bool arc = g.t1.starts_with("ARC") || g.t1.starts_with("CIR");
            g.fail(arc ? "Token Error!" : "Error!");
            return false;
        }
    }
    if (d.CompiledCount - first != predicted) {
        g.fail("Error!");
        return false;
    }
    return true;
}

}  // namespace

void generateCode(ProgramData& d, StageHost& host)
{
    d.GenerateDone = 0;
    d.CompiledCount = 0;
    const int rows = static_cast<int>(d.rowCount());
    host.setTaskMaximum(d.CleanCount - 1);

    Generator g(d);
    std::vector<int32_t> sizes(static_cast<size_t>(rows));
    {
        std::vector<codegen::LineKind> kinds(static_cast<size_t>(rows));
        for (int j = 0; j < rows; ++j) {
            g.setRow(j);
            const codegen::LineKind kind = codegen::lineKind(g.t1);
            const codegen::ScanLine scanLine{g.t1, g.t2, g.t3, g.t4, g.n};
            kinds[static_cast<size_t>(j)] = kind;
            sizes[static_cast<size_t>(j)] = codegen::statementSize(kind, scanLine, g.family);
        }
        g.jumps.build(std::move(kinds), sizes);
    }
    const int64_t expected = g.jumps.linesBefore(rows);
    if (expected <= kMaxLines && d.CompiledLines.capacity() < static_cast<size_t>(expected) + 1)
        d.CompiledLines.reserve(static_cast<size_t>(expected) + 1);

    const bool image = UsesCompiledImage(d.ModelName);
    for (int j = 0; j < rows; ++j) {
        host.setTaskValue(j);
        if (j % 10000 == 0 && host.processEvents())
            return;
        g.setRow(j);
        const int32_t first = d.CompiledCount;
        if (dispatch(g) == Outcome::Failed)
            return;
        if (!checkStatement(g, first, sizes[static_cast<size_t>(j)], image))
            return;
    }
    d.GenerateDone = 1;
}

}  // namespace kinovar
