// A decompile from the uploaded file to the indented program text, as the
// translator's run does it: loading by the model's form, decoding and
// indenting. The first byte picks the model, the second the firmware (its
// top bit a small line limit, so the overflow stop is reached too); the
// rest is the file.
#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/translator_models.h"
#include "progtranslator/compiled_forms.h"
#include "progtranslator/language/decompile_indent.h"
#include "progtranslator/language/decompile_loader.h"
#include "progtranslator/language/stages.h"

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

using namespace kinovar;
using fuzz::require;

namespace {

// Loading, decoding and indenting; checks what each promises.
void decompile(ProgramData& d, size_t maxLines, std::string_view file)
{
    StageHost host;
    LoadedCompiledProgram loaded = loadCompiledProgram(file, d.ModelName, maxLines, host);
    require(loaded.lines.size() <= maxLines);
    require(!loaded.overflow || loaded.lines.size() == maxLines);
    require(!loaded.cancelled);
    d.CompiledLines = std::move(loaded.lines);
    d.LoadedCount = static_cast<int32_t>(d.CompiledLines.size());
    if (loaded.overflow || !loaded.fault.empty() || d.LoadedCount < 2)
        return;

    decodeAssembly(d, host);
    require(d.DecompiledCount >= 0 && static_cast<size_t>(d.DecompiledCount) == d.DecompiledLines.size());
    const std::vector<std::string> decoded = d.DecompiledLines;
    indentProgram(d, host);
    require(d.DecompiledLines.size() == decoded.size());
    // Indenting only puts blanks in front, and never more than the limit.
    for (size_t i = 0; i < decoded.size(); ++i) {
        const std::string& line = d.DecompiledLines[i];
        const size_t added = line.size() - decoded[i].size();
        require(line.size() >= decoded[i].size() && added <= static_cast<size_t>(kMaxIndent) &&
                line.compare(added, std::string::npos, decoded[i]) == 0 &&
                line.find_first_not_of(' ') >= added);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    const size_t model = in.pick(fuzz::kTranslatorModelCount);
    const uint8_t choice = in.byte();
    ProgramData d = fuzz::programData(model, (choice & 0x7f) % fuzz::kFirmwareCount);
    d.ToolOperation = 2;
    const size_t maxLines = choice & 0x80 ? 16 : static_cast<size_t>(kMaxLines);

    // The run's driver ends a stage that throws with "General Error!": a
    // failed decompile, not a fault.
    try {
        decompile(d, maxLines, in.rest());
    } catch (const std::exception&) {
        return 0;
    }
    // The text of DecompileOut.prg.
    compiledText(d.DecompiledLines, static_cast<size_t>(d.DecompiledCount));
    return 0;
}
