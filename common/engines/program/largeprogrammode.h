#pragma once
// Large Program Mode: a program too large for an editor box is kept in a
// file on disk (the session's LargeProgramPath), edited in the system text
// editor, compiled from the file, and either downloaded to the board's SD
// card (below 50000 compiled lines) or saved as the SD-card program file
// for loading by hand. The DXF screen's mode and the main screen's Large
// Program Mode window share these operations and their button states; the
// windows choose files and ask questions, this unit does the rest.
#include <QString>
#include <cstdint>
#include <functional>

namespace kinovar {

class DeviceSession;
struct ModelFamily;

inline constexpr int32_t kSdDownloadLineLimit = 50000;
inline constexpr const char* kSdProgramName = "Tervolt.txt";

struct LargeProgramButtons {
    bool edit = false, compile = false, download = false, save = false;
    bool convert = false;  // the DXF screen's Convert (not used by the window)
    bool operator==(const LargeProgramButtons&) const = default;
};

class LargeProgramMode {
public:
    LargeProgramMode(DeviceSession& session, const ModelFamily& family);

    const LargeProgramButtons& buttons() const { return buttons_; }
    // The compiled size shown beside Compile: the line count, or "Error!".
    const QString& Lines() const { return lines_; }

    // Entering the mode (or opening the window): every button off, no path.
    void enter();
    // Existing..: the chosen file becomes the path (its existence is not
    // checked); Edit, Compile and Convert on, Save and Download off.
    void chooseExisting(const QString& path);
    // New..: an existing file is emptied only when `confirmOverwrite`
    // (given the name without its folder) says yes; then it becomes the path
    // and Edit, Compile and Convert go on. A new file is created empty and
    // becomes the path; Edit and Compile go on, Convert stays. Save and
    // Download go off either way. False when the file was left as it was:
    // the path and the buttons stay as they were.
    bool createNew(const QString& path, const std::function<bool(const QString& name)>& confirmOverwrite);
    // After Upload.. (whatever its outcome): Edit, Compile and Convert on,
    // Save and Download off.
    void uploadFinished();
    // Edit: opens the file through `openInEditor` (false when it could not
    // be started).
    void edit(const std::function<bool(const QString& path)>& openInEditor);
    // Compile: copies the file to EXE/Program.prg, runs the translator and
    // judges the result. Save goes on after a successful compile, Download
    // too when the count is below 50000; a failed compile (or a file that
    // cannot be opened, which compiles nothing) shows "Error!" and turns
    // Save and Download off, so nothing stale is ever offered.
    void compile();
    // Download: the compiled program to the SD card.
    void download(int32_t memorySize);
    // Save: EXE/CompileOut.txt copied byte for byte to `path`. An empty path
    // (or one holding "*") shows "Save Error!".
    void saveSdProgram(const QString& path);
    // Convert in this mode: the conversion result replaces the program file,
    // but a failed conversion (its text begins "Fail DXF Conversion!") is
    // shown and copies nothing.
    void takeConversion(const QString& resultPath);

private:
    void tell(const QString& text);
    void fileChosen(const QString& path);

    DeviceSession& session_;
    const ModelFamily& family_;
    LargeProgramButtons buttons_;
    QString lines_ = QStringLiteral("0");
};

}  // namespace kinovar
