#include "progtranslator/translator_run.h"

#include "progtranslator/language/decompile_loader.h"

#include <algorithm>
#include <exception>
#include <new>

#include "common/files/textfile.h"
#include "common/files/toolsetup.h"
#include "progtranslator/compiled_forms.h"
#include "progtranslator/language/stages.h"

namespace kinovar {

namespace {

// Ends the last line with CR LF too, so {"a", "b"} becomes "a\r\nb\r\n" and two results can be
// joined without a separator.
std::string crlfLines(std::initializer_list<std::string> lines)
{
    std::string out;
    for (const auto& l : lines) {
        out += l;
        out += "\r\n";
    }
    return out;
}

// The integer value of a "VER:" value's first three characters; 0 when they
// do not begin with a number.
int32_t firmwareNumber(const std::string& value)
{
    // Blanks and a sign use up part of the three characters: "1785" gives 178, " -12" gives -1 and
    // "V12" gives 0.
    const std::string head = value.substr(0, 3);
    size_t i = 0;
    while (i < head.size() && head[i] == ' ')
        ++i;
    bool neg = false;
    if (i < head.size() && (head[i] == '-' || head[i] == '+')) {
        neg = head[i] == '-';
        ++i;
    }
    int32_t v = 0;
    // At most three digits get here, so v stays below 1000 and cannot overflow.
    for (; i < head.size() && head[i] >= '0' && head[i] <= '9'; ++i)
        v = v * 10 + (head[i] - '0');
    return neg ? -v : v;
}

}  // namespace

// Progress and event processing for the stages, through the view.
class TranslatorRun::Host : public StageHost {
public:
    explicit Host(TranslatorRun& run) : run_(run) {}
    void setTaskMaximum(int64_t v) override { run_.view_->setTaskMaximum(v); }
    void setTaskValue(int64_t v) override { run_.view_->setTaskValue(v); }
    bool processEvents() override
    {
        // The view may call cancel() during this call. The flag is read afterwards, so the stage
        // learns of the click from this same return value.
        run_.view_->processEvents();
        return run_.cancelRequested_;
    }

private:
    TranslatorRun& run_;
};

// With no view given, view_ points to the do-nothing nullView_, so the other methods call it
// without a null test. Only the address is stored here, which is fine although nullView_ is
// constructed later.
TranslatorRun::TranslatorRun(std::string toolFolder, RunView* view)
    : folder_(std::move(toolFolder)), view_(view ? view : &nullView_)
{
}

std::string TranslatorRun::path(const std::string& name) const { return folder_ + "/" + name; }

void TranslatorRun::setLabel(const std::string& text) { view_->setLabel(text); }
void TranslatorRun::setProgress(int value) { view_->setProgress(value); }

bool TranslatorRun::start()
{
    d_.decompileMsg.clear();
    d_.LineOverflow = 0;
    if (!fileExists(path(kSetupFile))) {
        writeFileBytes(path(kCompileOut), crlfLines({"Failed Compile!", "Could not find configuration file"}));
        finished_ = true;
        return false;
    }
    ReadSetupFile();
    view_->setProgressMaximum(1000);
    // Has to follow ReadSetupFile(), which supplies both the model name and the firmware number.
    d_.Opcodes = OpcodeTable::forModel(d_.ModelName, d_.FirmwareVersion);
    d_.CombinedHomeOpcode = d_.Opcodes.combinedHomeOpcode;
    d_.OrgProgram = d_.program;
    d_.StageNumber = 1;
    d_.compiledProgram.clear();
    d_.decompiledProgram.clear();
    // "NONE" marks that no step has set a message yet; closeRequested() and FinishAndExit()
    // compare with it before they put in "General Error!".
    d_.compileMsg = "NONE";
    d_.compileDone = false;
    d_.decompileDone = false;
    d_.compileLineNumber = 0;
    return true;
}

// A key missing from the file leaves its field as it was, and other keys are ignored. The OPE
// comparison is exact: "COMPILE" selects operation 1, and any other value, even "compile", selects
// 2.
void TranslatorRun::ReadSetupFile()
{
    const auto setup = ToolSetupFile::load(path(kSetupFile));
    if (!setup)
        return;
    for (const auto& [key, value] : setup->entries()) {
        if (key == "MOD")
            d_.ModelName = value;
        else if (key == "OPE")
            d_.ToolOperation = value == "COMPILE" ? 1 : 2;
        else if (key == "FIL")
            d_.ToolFile = value;
        else if (key == "VER")
            d_.FirmwareVersion = firmwareNumber(value);
    }
}

void TranslatorRun::tick()
{
    // A tick that comes while a stage lets events run starts nothing.
    if (busy_ || finished_)
        return;
    // Tells cancel() that a stage is running, so that it sets its flag instead of finishing the
    // run underneath that stage.
    busy_ = true;
    // Runs before every stage, so start positions do not survive from one tick to the next.
    // Compile stage 4 depends on this: it generates the code and writes the result within one
    // tick, while the positions are still there.
    std::fill(d_.ProgramStarts.begin(), d_.ProgramStarts.begin() + 4, -1);
    std::fill(d_.SubroutineStarts.begin(), d_.SubroutineStarts.begin() + 32, -1);
    try {
        if (d_.ToolOperation == 1)
            compileTick();
        else if (d_.ToolOperation == 2)
            decompileTick();
        else
            failRun("General Error!");  // no operation given: never leave the caller waiting
    } catch (const std::bad_alloc&) {
        failRun("General Error!");
    } catch (const std::exception&) {
        failRun("General Error!");
    }
    busy_ = false;
}

// Clears the done flag along with setting the reason, so FinishAndExit() writes a failure even if
// an earlier step had reported success. A run without a valid operation is reported as a compile.
void TranslatorRun::failRun(const std::string& reason)
{
    if (finished_)
        return;
    if (d_.ToolOperation == 2) {
        d_.decompileMsg = reason;
        d_.decompileDone = false;
    } else {
        d_.compileMsg = reason;
        d_.compileDone = false;
    }
    FinishAndExit();
}

void TranslatorRun::compileTick()
{
    Host host(*this);
    // A cancel counts as failure even when the step reported 1. On true the result is already
    // written and the stage number stays put, so the caller must not go on.
    auto stepFailed = [&](int32_t done) {
        if (cancelRequested_ || done != 1) {
            d_.compileDone = false;
            FinishAndExit();
            return true;
        }
        return false;
    };
    switch (d_.StageNumber) {
    case 1:
        setLabel("Compiling: Loading file...");
        view_->refresh();
        // Also taken when the file exists but cannot be read. This message has no "Line:" entry,
        // unlike the one from writeCompileFailure(), because no source line is involved.
        if (LoadProgramFile() < 0) {
            writeFileBytes(path(kCompileOut), crlfLines({"Failed Compile!", "Could not find .prg file!"}));
            finished_ = true;
            return;
        }
        setProgress(200);
        setLabel("Compiling: Cleaning up program...");
        cleanStep();
        if (!stepFailed(d_.CleanDone))
            d_.StageNumber = 2;
        break;
    case 2:
        setLabel("Compiling: Checking syntax...");
        setProgress(400);
        tokenStep();
        if (!stepFailed(d_.TokenDone))
            d_.StageNumber = 3;
        break;
    case 3:
        setLabel("Compiling: Parsing code...");
        setProgress(600);
        checkStep();
        if (!stepFailed(d_.CheckDone))
            d_.StageNumber = 4;
        break;
    case 4:
        setLabel("Compiling: Creating assembly...");
        setProgress(800);
        compileStep();
        // Only a cancel stops the run here. A generator that failed passes this test, and
        // GenerateDone below then makes compileDone false, so WriteCompileResult() writes its
        // message.
        if (stepFailed(cancelRequested_ ? 0 : 1))
            return;
        d_.releaseTokens();
        d_.compileDone = d_.GenerateDone == 1;
        d_.StageNumber = 0;
        setProgress(900);
        FinishAndExit();
        break;
    default:
        break;
    }
}

void TranslatorRun::decompileTick()
{
    Host host(*this);
    switch (d_.StageNumber) {
    case 1:
        setLabel("Decompiling: Loading program...");
        setProgress(200);
        LoadCompiledFile();
        // Loading may have finished the run already, on too many lines or a damaged record.
        // FinishAndExit() has then emptied CompiledLines, and the checks below would replace the
        // stored reason.
        if (finished_)
            return;
        if (cancelRequested_) {
            d_.decompileDone = false;
            FinishAndExit();
            return;
        }
        // A program needs at least two loaded lines: a count of 1 ends here, a count of 2 goes on
        // to the next check.
        if (d_.LoadedCount < 2) {
            d_.decompileMsg = "Nothing to decompile!";
            d_.decompileDone = false;
            FinishAndExit();
            return;
        }
        // A file without a single compiled line (plain text, random bytes)
        // would decode to an empty program: that is no result.
        if (std::none_of(d_.CompiledLines.begin(), d_.CompiledLines.end(),
                         [](const std::string& l) { return isCompiledLine(l); })) {
            d_.decompileMsg = "Not a compiled program: no line of the file is a compiled line";
            d_.decompileDone = false;
            FinishAndExit();
            return;
        }
        d_.StageNumber = 2;
        break;
    case 2:
        setLabel("Decompiling: Decoding assembly...");
        setProgress(500);
        decodeAssembly(d_, host);
        if (cancelRequested_) {
            d_.decompileDone = false;
            FinishAndExit();
            return;
        }
        d_.StageNumber = 3;
        break;
    case 3:
        setLabel("Decompiling: Cleaning up program...");
        setProgress(700);
        indentProgram(d_, host);
        // A decoder that stopped early on a malformed program left its
        // reason; the partial text is not presented as a result.
        d_.decompileDone = !cancelRequested_ && d_.decompileMsg.empty();
        setProgress(900);
        setLabel("Decompiling: Creating file...");
        FinishAndExit();
        break;
    default:
        break;
    }
}

// This and the next three steps make their own Host, so they can also be called outside tick().
// They only run the stage; compileTick() reads the done flags and moves StageNumber on.
void TranslatorRun::cleanStep()
{
    Host host(*this);
    cleanProgram(d_, host);
}

void TranslatorRun::tokenStep()
{
    Host host(*this);
    tokeniseProgram(d_, host);
}

void TranslatorRun::checkStep()
{
    Host host(*this);
    checkProgram(d_, host);
}

void TranslatorRun::compileStep()
{
    Host host(*this);
    generateCode(d_, host);
}

// Returns 1 when the source is in OrgProgram, or -1 with OrgProgram unchanged when the file is
// missing or unreadable.
int16_t TranslatorRun::LoadProgramFile()
{
    const std::string p = path(d_.ToolFile);
    if (!fileExists(p))
        return -1;
    auto bytes = readFileBytes(p);
    if (!bytes)
        return -1;
    d_.OrgProgram = std::move(*bytes);
    return 1;
}

void TranslatorRun::LoadCompiledFile()
{
    const std::string p = path(d_.ToolFile);
    if (!fileExists(p))
        return;
    auto bytes = readFileBytes(p);
    if (!bytes)
        return;
    view_->setTaskMaximum(static_cast<int64_t>(bytes->size()));
    Host host(*this);
    LoadedCompiledProgram loaded =
        loadCompiledProgram(*bytes, d_.ModelName, static_cast<size_t>(kMaxLines), host);
    // Swapping with an empty string gives the file's memory back before decoding starts; clear()
    // would usually keep the capacity.
    std::string().swap(*bytes);
    d_.CompiledLines = std::move(loaded.lines);
    d_.LoadedCount = static_cast<int32_t>(d_.CompiledLines.size());
    if (loaded.overflow) {
        d_.LineOverflow = -1;
        d_.decompileDone = false;
        FinishAndExit();
        return;
    }
    if (!loaded.fault.empty()) {
        // A damaged record: the program is not decompiled from half a file.
        d_.decompileMsg = loaded.fault;
        d_.decompileDone = false;
        FinishAndExit();
    }
}

bool TranslatorRun::writeCompileFailure()
{
    return writeFileBytes(path(kCompileOut), crlfLines({"Failed Compile!", d_.compileMsg,
                                                        "Line: " + std::to_string(d_.compileLineNumber)}));
}

void TranslatorRun::WriteCompileResult()
{
    setLabel("Compiling: Creating file...");
    if (!d_.compileDone) {
        writeCompileFailure();
        return;
    }
    std::string body;
    int64_t lineCount = 0;
    // A negative count is raised to 0 before the cast, since -1 as size_t would become a huge
    // number of lines.
    const size_t count = static_cast<size_t>(std::max<int32_t>(d_.CompiledCount, 0));
    view_->setTaskMaximum(static_cast<int64_t>(count));
    if (UsesCompiledImage(d_.ModelName)) {
        std::vector<size_t> bad;
        body = CompiledImage::build(d_.CompiledLines, count, d_.ProgramStarts, d_.SubroutineStarts, &bad);
        if (!bad.empty()) {
            // A line the record form cannot hold: the image would not be the
            // program, so the compile fails.
            d_.compileMsg = "General Error!";
            d_.compileLineNumber = 0;
            writeCompileFailure();
            return;
        }
        lineCount = CompiledImage::kTableRecords + static_cast<int64_t>(count);
    } else {
        body = compiledText(d_.CompiledLines, count);
        // The text form counts one line more than the program has: 10 compiled lines are reported
        // as 11.
        lineCount = static_cast<int64_t>(count) + 1;
    }
    if (!writeFileBytes(path(kCompileOut), body)) {
        d_.compileMsg = "General Error!";
        d_.compileLineNumber = 0;
        writeCompileFailure();
        return;
    }
    setProgress(1000);
    // The program is already in CompileOut.txt at this point, so a failure here writes the failure
    // text to that same path. succeeded_ is set only after both files are written.
    if (!writeFileBytes(path(kLineCountOut), crlfLines({std::to_string(lineCount)}))) {
        // Without its line count the result cannot be used: report failure.
        d_.compileMsg = "General Error!";
        d_.compileLineNumber = 0;
        writeCompileFailure();
        return;
    }
    succeeded_ = true;
}

void TranslatorRun::WriteDecompileResult()
{
    const std::string p = path(kDecompileOut);
    if (d_.decompileDone) {
        const size_t count = static_cast<size_t>(std::max<int32_t>(d_.DecompiledCount, 0));
        view_->setTaskMaximum(static_cast<int64_t>(count));
        // A failed write falls through to the failure text below, which goes to the same path.
        if (writeFileBytes(p, compiledText(d_.DecompiledLines, count))) {
            succeeded_ = true;
            return;
        }
        d_.decompileMsg = "General Error!";
    }
    std::string text = crlfLines({"FAILED DECOMPILE", d_.decompileMsg});
    if (d_.LineOverflow == -1)
        text += crlfLines({std::string(kLineOverflowText) + "3000000"});
    writeFileBytes(p, text);
}

void TranslatorRun::FinishAndExit()
{
    if (finished_)
        return;
    // failRun() comes here from the catch blocks of tick(), and cancel() may come from outside a
    // tick. Neither has a handler around the call, so exceptions from writing the result are
    // caught here.
    try {
        if (d_.ToolOperation == 2) {
            WriteDecompileResult();
        } else {
            if (d_.ToolOperation != 1) {
                // No operation was given: the caller still gets an answer.
                d_.compileDone = false;
                if (d_.compileMsg == "NONE")
                    d_.compileMsg = "General Error!";
            }
            WriteCompileResult();
        }
    } catch (const std::exception&) {
        succeeded_ = false;
        if (d_.ToolOperation == 2) {
            d_.decompileDone = false;
            d_.decompileMsg = "General Error!";
            writeFileBytes(path(kDecompileOut), crlfLines({"FAILED DECOMPILE", d_.decompileMsg}));
        } else {
            d_.compileMsg = "General Error!";
            writeCompileFailure();
        }
    }
    // Frees the line buffers, so data() no longer offers the program's lines once the run is
    // finished.
    std::vector<std::string>().swap(d_.DecompiledLines);
    std::vector<std::string>().swap(d_.CompiledLines);
    finished_ = true;
}

void TranslatorRun::closeRequested()
{
    if (finished_)
        return;
    if (d_.ToolOperation == 2) {
        if (d_.decompileMsg.empty())
            d_.decompileMsg = "General Error!";
    } else if (d_.compileMsg == "NONE") {
        d_.compileMsg = "General Error!";
    }
    cancel();
}

void TranslatorRun::cancel()
{
    if (finished_)
        return;
    cancelRequested_ = true;
    // Finishing now would empty the line lists while the stage that called processEvents() may
    // still be using them.
    if (busy_)
        return;  // the running stage returns at its next event break
    if (d_.ToolOperation == 2)
        d_.decompileDone = false;
    else
        d_.compileDone = false;
    FinishAndExit();
}

}  // namespace kinovar
