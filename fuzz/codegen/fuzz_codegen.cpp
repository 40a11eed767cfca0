// A whole compile, front end and code generation, and the compiled program
// read back the way a decompile after an upload reads it. The first byte
// picks the model, the second the firmware; the rest is the program text.
#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/translator_models.h"
#include "progtranslator/compiled_forms.h"
#include "progtranslator/language/decompile_loader.h"
#include "progtranslator/language/stages.h"

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

using namespace kinovar;
using fuzz::require;

namespace {

// The stages in the run's order; false when one stops (it always says why).
bool stages(ProgramData& d)
{
    StageHost host;
    auto stopped = [&](int32_t done) {
        if (done == 1)
            return false;
        require(d.compileMsg != "NONE");
        return true;
    };
    cleanProgram(d, host);
    if (stopped(d.CleanDone))
        return false;
    tokeniseProgram(d, host);
    if (stopped(d.TokenDone))
        return false;
    checkProgram(d, host);
    if (stopped(d.CheckDone))
        return false;
    generateCode(d, host);
    return !stopped(d.GenerateDone);
}

// The run's driver ends a stage that throws with "General Error!": a failed
// compile, not a fault.
bool compile(ProgramData& d)
{
    try {
        return stages(d);
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    const size_t modelIndex = in.pick(fuzz::kTranslatorModelCount);
    const size_t firmwareIndex = in.pick(fuzz::kFirmwareCount);
    const char* model = fuzz::kTranslatorModels[modelIndex];
    ProgramData d = fuzz::programData(modelIndex, firmwareIndex);
    d.OrgProgram.assign(in.rest());
    if (!compile(d))
        return 0;

    const size_t count = static_cast<size_t>(d.CompiledCount);
    require(d.CompiledCount >= 0 && count <= d.CompiledLines.size());
    const std::vector<std::string> lines(d.CompiledLines.begin(), d.CompiledLines.begin() + d.CompiledCount);
    // Every compiled line is one non-empty line of the result file.
    for (const std::string& line : lines)
        require(!line.empty() && line.find_first_of("\r\n") == std::string::npos);

    // CompileOut.txt as the run writes it, and the same program loaded for
    // a decompile (the board models' upload gives back their image).
    StageHost host;
    std::vector<std::string> toDecode = lines;
    if (UsesCompiledImage(model)) {
        std::vector<size_t> bad;
        const std::string image =
            CompiledImage::build(d.CompiledLines, count, d.ProgramStarts, d.SubroutineStarts, &bad);
        require(bad.empty());
        LoadedCompiledProgram loaded = loadCompiledProgram(image, model, kMaxLines, host);
        require(loaded.fault.empty() && !loaded.overflow && loaded.lines.size() == count);
        toDecode = std::move(loaded.lines);
    } else {
        compiledText(d.CompiledLines, count);
    }

    ProgramData back = fuzz::programData(modelIndex, firmwareIndex);
    back.ToolOperation = 2;
    back.CompiledLines = std::move(toDecode);
    back.LoadedCount = static_cast<int32_t>(back.CompiledLines.size());
    try {
        decodeAssembly(back, host);
        indentProgram(back, host);
    } catch (const std::exception&) {
        return 0;
    }
    compiledText(back.DecompiledLines, static_cast<size_t>(back.DecompiledCount));
    return 0;
}
