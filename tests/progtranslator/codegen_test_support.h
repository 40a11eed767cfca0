/*
 * Lets a test state its statements as text and compare the result as one string, with no cleaning,
 * tokenising or checking stage run first. generate() fills a fresh ProgramData through addRow(),
 * calls generateCode() once and copies the results that tests look at into a Generated, which
 * outlives the working data. outcome() then reduces that to the joined lines or the error text.
 */
#pragma once
// Runs the code generator on token lines given directly (one string per
// statement, tokens separated by single blanks), for a model and firmware.
#include <sstream>
#include <string>
#include <vector>

#include "progtranslator/language/program_data.h"
#include "progtranslator/language/stages.h"

namespace kinovar::codegen_test {

struct Generated {
    bool done = false;
    std::vector<std::string> lines;
    std::string message;
    int32_t line = 0;
    std::array<int32_t, 5> programStarts{};
    std::array<int32_t, 33> subroutineStarts{};
};

// Splits the statement at whitespace and appends one entry to each parallel column, so the same
// index in every vector belongs to the same statement. "V1 = 5" gives the columns V1, = and 5, two
// single blanks and a token count of 3.
inline void addRow(ProgramData& d, const std::string& statement, int32_t sourceLine)
{
    std::vector<std::string> tokens;
    std::istringstream in(statement);
    std::string t;
    while (in >> t)
        tokens.push_back(t);
    // An unused column holds a single blank, not an empty string; tokens past the fifth are not
    // stored.
    tokens.resize(std::max<size_t>(tokens.size(), 5), " ");
    d.TokenColumn1.push_back(tokens[0]);
    d.TokenColumn2.push_back(tokens[1]);
    d.TokenColumn3.push_back(tokens[2]);
    d.TokenColumn4.push_back(tokens[3]);
    d.TokenColumn5.push_back(tokens[4]);
    int count = 0;
    for (size_t i = 0; i < 5; ++i)
        count += tokens[i] != " " ? 1 : 0;
    d.TokenCounts.push_back(count);
    d.SourceLineNumbers.push_back(sourceLine);
}

// Statement k is reported as source line k + 1.
inline Generated generate(const std::string& model, int32_t firmware,
                          const std::vector<std::string>& statements)
{
    ProgramData d;
    d.ModelName = model;
    d.FirmwareVersion = firmware;
    d.Opcodes = OpcodeTable::forModel(model, firmware);
    d.CombinedHomeOpcode = d.Opcodes.combinedHomeOpcode;
    for (size_t i = 0; i < statements.size(); ++i)
        addRow(d, statements[i], static_cast<int32_t>(i + 1));
    // One more than the number of rows: two statements give 3.
    d.CleanCount = static_cast<int32_t>(statements.size()) + 1;
    StageHost host;
    generateCode(d, host);
    Generated g;
    g.done = d.GenerateDone == 1;
    g.lines.assign(d.CompiledLines.begin(), d.CompiledLines.begin() + d.CompiledCount);
    g.message = d.compileMsg;
    g.line = d.compileLineNumber;
    g.programStarts = d.ProgramStarts;
    g.subroutineStarts = d.SubroutineStarts;
    return g;
}

inline std::string joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& l : lines) {
        if (!out.empty())
            out += ' ';
        out += l;
    }
    return out;
}

// The compiled lines joined by blanks, or "error: <message> @<line>".
inline std::string outcome(const Generated& g)
{
    if (!g.done)
        return "error: " + g.message + " @" + std::to_string(g.line);
    return joined(g.lines);
}

}  // namespace kinovar::codegen_test
