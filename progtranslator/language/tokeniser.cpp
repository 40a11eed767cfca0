// The tokeniser: splits every clean line at its blanks into the source line
// number and at most five tokens, and fills the token table.
#include <algorithm>
#include <cstdint>
#include <exception>

#include "progtranslator/language/stages.h"
#include "progtranslator/language/work_memory.h"

namespace kinovar {

void tokeniseProgram(ProgramData& d, StageHost& host)
{
    d.TokenDone = 0;
    try {
        const size_t rows = d.rowCount();
        host.setTaskMaximum(static_cast<int64_t>(rows));
        d.SourceLineNumbers.clear();
        d.TokenCounts.clear();
        reserveLarge(d.SourceLineNumbers, rows);
        reserveLarge(d.TokenCounts, rows);
        // A column's text is at most all the clean text; the room not filled
        // is never touched.
        for (auto* col : {&d.TokenColumn1, &d.TokenColumn2, &d.TokenColumn3, &d.TokenColumn4, &d.TokenColumn5}) {
            col->clear();
            col->reserve(rows, d.CleanLines.textSize());
        }

        TextColumn* cols[5] = {&d.TokenColumn1, &d.TokenColumn2, &d.TokenColumn3, &d.TokenColumn4,
                                             &d.TokenColumn5};
        for (size_t k = 0; k < rows; ++k) {
            const std::string_view line = d.CleanLines[k];
            // Fields are separated by single blanks: field 0 is the clean
            // line number, field 1 the source line, fields 2 to 6 the tokens.
            // Every blank counts, so two blanks leave an empty field.
            std::string_view fields[7];
            size_t field = 0, start = 0;
            bool tooMany = false;
            while (start <= line.size()) {
                size_t blank = line.find(' ', start);
                if (blank == std::string_view::npos)
                    blank = line.size();
                if (field < 7)
                    fields[field] = line.substr(start, blank - start);
                else if (blank > start)
                    tooMany = true;
                ++field;
                start = blank + 1;
            }
            int64_t line64 = 0;
            for (char c : fields[1])
                if (c >= '0' && c <= '9')
                    line64 = std::min<int64_t>(line64 * 10 + (c - '0'), INT32_MAX);
            const int32_t sourceLine = static_cast<int32_t>(line64);
            d.SourceLineNumbers.push_back(sourceLine);
            int32_t count = 0;
            for (int t = 0; t < 5; ++t) {
                const std::string_view f = fields[t + 2];
                if (f.empty()) {
                    cols[t]->emplace_back(" ");
                } else {
                    ++count;
                    cols[t]->emplace_back(f);
                }
            }
            d.TokenCounts.push_back(count);
            if (tooMany) {
                // A statement has at most five tokens; more is reported, never
                // dropped silently.
                d.failCompile("Token Error!", sourceLine);
                return;
            }
            if (k % 10000 == 0) {
                host.setTaskValue(static_cast<int64_t>(k));
                if (host.processEvents())
                    return;
            }
        }
        // The clean lines are not needed once split.
        d.CleanLines.release();
        d.TokenDone = 1;
    } catch (const std::exception&) {
        d.failCompile("General Error!", d.compileLineNumber);
    }
}

}  // namespace kinovar
