#pragma once
// One run of the translator, without any window: reads the setup file of
// the tool's folder, runs one stage per tick (compile: load and clean,
// tokenise, check, generate; decompile: load, decode, indent) and writes
// the result files of the operation (CompileOut.txt and
// CompileOut_LineCount.txt, or DecompileOut.prg). The window owns one run,
// ticks it from its 100 ms timer and shows what the run reports through
// RunView.
#include <cstdint>
#include <string>

#include "progtranslator/language/program_data.h"

namespace kinovar {

// What the run shows and how it lets the window breathe. Everything is
// optional; the defaults do nothing.
class RunView {
public:
    virtual ~RunView() = default;
    virtual void setLabel(const std::string&) {}
    virtual void refresh() {}
    virtual void setProgressMaximum(int) {}
    virtual void setProgress(int) {}
    virtual void setTaskMaximum(int64_t) {}
    virtual void setTaskValue(int64_t) {}
    // Lets pending window events run (repaint, a click on Cancel).
    virtual void processEvents() {}
};

class TranslatorRun {
public:
    explicit TranslatorRun(std::string toolFolder, RunView* view = nullptr);

    // Start-up. False when the setup file is missing: CompileOut.txt then
    // holds the failure and the process is to end at once.
    bool start();

    // One tick of the stage timer: runs the current stage.
    void tick();

    // The Cancel button: ends the run with the failure result of the
    // operation. Inside a stage it takes effect when the stage next lets
    // events run.
    void cancel();
    // The window's close box: ends the run like Cancel, so the waiting GUI
    // never reads a stale result; when no step has set a message the
    // failure says "General Error!" rather than nothing.
    void closeRequested();

    // The result has been written (or nothing is left to do); the process
    // is to end.
    bool finished() const { return finished_; }
    // The run wrote a successful result (CompileOut.txt and its line count,
    // or DecompileOut.prg); false while it runs and after any failure.
    bool succeeded() const { return succeeded_; }

    ProgramData& data() { return d_; }
    const ProgramData& data() const { return d_; }

    // The steps (also the hidden buttons' handlers).
    void cleanStep();
    void tokenStep();
    void checkStep();
    void compileStep();

    // Driver operations.
    void ReadSetupFile();
    int16_t LoadProgramFile();
    void LoadCompiledFile();
    void WriteCompileResult();
    void WriteDecompileResult();
    void FinishAndExit();

    static constexpr const char* kSetupFile = "progtranslator_setup.txt";
    static constexpr const char* kCompileOut = "CompileOut.txt";
    static constexpr const char* kLineCountOut = "CompileOut_LineCount.txt";
    static constexpr const char* kDecompileOut = "DecompileOut.prg";

private:
    class Host;
    std::string path(const std::string& name) const;
    void compileTick();
    void decompileTick();
    void failRun(const std::string& reason);
    bool writeCompileFailure();
    void setLabel(const std::string& text);
    void setProgress(int value);

    std::string folder_;
    RunView* view_;
    RunView nullView_;
    ProgramData d_;
    bool finished_ = false;
    bool succeeded_ = false;
    bool busy_ = false;
    bool cancelRequested_ = false;
};

}  // namespace kinovar
