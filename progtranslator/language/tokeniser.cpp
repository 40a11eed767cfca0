// The tokeniser: splits every clean line at its blanks into the source line
// number and at most five tokens, and fills the token table.
#include <exception>

#include "progtranslator/language/stages.h"

namespace kinovar {

void tokeniseProgram(ProgramData& d, StageHost& host)
{
    d.TokenDone = 0;
    try {
        const size_t rows = d.rowCount();
        host.setTaskMaximum(static_cast<int64_t>(rows));
        d.SourceLineNumbers.assign(rows, 0);
        d.TokenCounts.assign(rows, 0);
        for (auto* col : {&d.TokenColumn1, &d.TokenColumn2, &d.TokenColumn3, &d.TokenColumn4, &d.TokenColumn5})
            col->assign(rows, std::string());

        std::string fields[7];
        for (size_t k = 0; k < rows; ++k) {
            const std::string& line = d.CleanLines[k];
            for (auto& f : fields)
                f.clear();
            size_t field = 0;
            bool tooMany = false;
            for (char c : line) {
                if (c == ' ')
                    ++field;
                else if (field < 7)
                    fields[field] += c;
                else
                    tooMany = true;
            }
            int32_t sourceLine = 0;
            for (char c : fields[1])
                if (c >= '0' && c <= '9' && sourceLine < 100000000)
                    sourceLine = sourceLine * 10 + (c - '0');
            d.SourceLineNumbers[k] = sourceLine;
            int32_t count = 0;
            std::vector<std::string>* cols[5] = {&d.TokenColumn1, &d.TokenColumn2, &d.TokenColumn3, &d.TokenColumn4,
                                                 &d.TokenColumn5};
            for (int t = 0; t < 5; ++t) {
                std::string& f = fields[t + 2];
                if (f.empty() || f == " ") {
                    (*cols[t])[k] = " ";
                } else {
                    ++count;
                    (*cols[t])[k] = f;
                }
            }
            d.TokenCounts[k] = count;
            // The clean line is not needed once split.
            std::string().swap(d.CleanLines[k]);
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
        std::vector<std::string>().swap(d.CleanLines);
        d.TokenDone = 1;
    } catch (const std::exception&) {
        d.failCompile("General Error!", d.compileLineNumber);
    }
}

}  // namespace kinovar
