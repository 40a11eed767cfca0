// Indenting of decompiled programs (placeholder until it is built): leaves
// the lines as they are.
#include "progtranslator/language/stages.h"

namespace kinovar {

void indentProgram(ProgramData& /*d*/, StageHost& /*host*/) {}

}  // namespace kinovar
