// Decoder of compiled lines (placeholder until the decoder is built):
// decodes nothing and reports the failure.
#include "progtranslator/language/stages.h"

namespace kinovar {

void decodeAssembly(ProgramData& d, StageHost& /*host*/)
{
    d.DecompiledCount = 0;
    d.decompileMsg = "General Error!";
}

}  // namespace kinovar
