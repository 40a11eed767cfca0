// Code generator (placeholder until the statement rules are built): every
// statement fails with "Unknown Command!" at its source line, so nothing
// that is not generated is ever reported as compiled.
#include "progtranslator/language/stages.h"

namespace kinovar {

void generateCode(ProgramData& d, StageHost& /*host*/)
{
    d.GenerateDone = 0;
    d.CompiledCount = 0;
    const int32_t line = d.rowCount() > 0 ? d.SourceLineNumbers[0] : 0;
    d.failCompile("Unknown Command!", line);
}

}  // namespace kinovar
