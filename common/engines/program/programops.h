#pragma once
// The operations on the controller's stored program, each a fixed sequence
// around the child tools: device commands that prepare the controller, the
// release of the device link, the tool's setup file, the tool run, the
// verdict on its result file, the taking back of the link and the commands
// that end the operation.
//
// A link that was released (OpenComProcess) is always taken back
// (CloseComProcess, polling resumed), whatever ended the operation: a
// refusal, a tool that cannot start, a crash, an unreadable file.
//
// Nothing is written into the controller from a failed or missing compile,
// and the device number for ProgTransfer must come from a well-formed "DN"
// reply (the family's model word and two digits): an empty or wrong number
// could make the tool open another controller.
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/engines/session/devicesession.h"

namespace kinovar {

class DeviceSession;
class ToolSetupFile;
struct ModelFamily;
struct ResultVerdict;

// The text box that holds a program, seen as CR LF text.
class ProgramTextBox {
public:
    virtual ~ProgramTextBox() = default;
    // The whole text, lines separated by CR LF.
    virtual std::string text() const = 0;
    virtual void setText(const std::string& text) = 0;
    // Appends to the end of the text (the box shows the change).
    virtual void append(const std::string& text) = 0;
    // Gives the box the focus and selects line `line` (SelectEditorLine);
    // nothing for 0 or a line past the end.
    virtual void selectLine(int16_t line) = 0;
};

// What differs between the GUIs in their program operations. The defaults
// are KQ7Panel's.
struct ProgramToolRules {
    // The box's text is compiled as it stands, of any length, and the box is
    // not changed; the line count is the lines of CompileOut.txt less one
    // (CountCompiledLines). Otherwise a text without a final line end gets
    // CR LF in the box, a box text of 32,767 characters or more is refused,
    // and the count is the first line of CompileOut_LineCount.txt.
    bool wholeTextCompile = false;
    // The stop list goes out before an upload too.
    bool stopBeforeUpload = false;
    // Each stop must be answered "OK": any other reply cancels the transfer
    // before the link is released. Everywhere a stop whose reply is lost or
    // refused ("?") cancels it; every stop of the list is sent all the same
    // and the failures are told once, with the cancellation.
    bool stopsMustBeOk = false;
    // Not empty: ProgTransfer reaches the controller over Ethernet at the
    // session's IpAddress and this port ("IPA:", "COM:ETHERNET", "POR:"),
    // and no "DN" device number is read.
    std::string ethernetToolPort;
    // Polling is suspended from before the first stop; the take-back, or
    // the end of a cancelled transfer, lets it run again.
    bool holdPollingFirst = false;
    // Hands the link to a child tool and takes it back; by default the
    // session's OpenComProcess and CloseComProcess. The take-back runs
    // whatever ended the tool run.
    std::function<void()> releaseLink;
    std::function<void()> takeBackLink;
    // "POR:" and "BAU:" whatever the link (empty: the link's own).
    std::string fixedPort, fixedBaud;
    // Download and clear wait this long before and after the release.
    int releasePauseMs = 0;
    // Set: the sequence's own exchanges go under these link policies instead
    // of the session's (a window's editor takes the link down on a failed
    // USB exchange where the main screen would end the program).
    std::optional<SessionPolicies> exchangePolicies;
};

class ProgramOperations {
public:
    ProgramOperations(DeviceSession& session, const ModelFamily& family, ProgramToolRules rules = {});

    // True when the last compile through this object succeeded.
    bool lastCompileSucceeded() const { return lastCompileSucceeded_; }

    // Compiles the box's text (written to Program.prg; a text without a final
    // line end gets CR LF in the box first). The compiled line count, or 0
    // after a failure (the line a compile error names is selected in the box).
    int32_t CompileProgramText(ProgramTextBox& box);
    // The same, with nothing for a compile that failed or did not run.
    std::optional<int32_t> compileBox(ProgramTextBox& box);
    // Compiles a whole program text (lines ending in CR LF; no length limit)
    // and shows the verdict: the compiled line count, or nothing after a
    // failure or an error (shown).
    std::optional<int32_t> compileWhole(const std::string& text);
    // Writes a whole program text and the setup file and runs ProgTranslator
    // without judging what it wrote: nothing is shown but a file that cannot
    // be written or a translator that cannot be run (then false).
    bool translateWhole(const std::string& text);
    // Compiles the session's LargeProgramPath; the caller judges the result.
    // False when the translator did not run (the file is missing or could
    // not be copied; the reason has been shown).
    bool CompileProgramFile();
    // Download, upload into the box, and clear of the program memory of
    // `memorySize` lines: 1 when the sequence ran to its end, 0 when it
    // stopped (link down, a refusal, an error).
    int16_t DownloadProgram(int32_t memorySize);
    int16_t UploadProgramText(ProgramTextBox& box, int32_t memorySize);
    int16_t ClearProgramSpace(int32_t memorySize);
    // Large Program Mode: upload into the file at `path` (which the operator
    // has chosen); true when the file was written (it is then the session's
    // LargeProgramPath). Download to the board's SD card.
    bool UploadProgramIntoFile(const QString& path, int32_t memorySize);
    void DownloadProgramToSD(int32_t memorySize);

    // Shows the verdict on a result file: 1 for success, 0 for failure.
    // Throws ToolError when the file cannot be read.
    int16_t CheckResultFile(const QString& path);

private:
    enum class MemoryJob { Download, Clear, DownloadToSd };
    enum class UploadKind { IntoBox, IntoFile };
    class ReleasedLink;

    void tell(const QString& text);
    bool sendUntested(const std::string& command, std::string& reply);
    bool replyIsOk(const std::string& command);
    bool stopPrograms(const std::vector<std::string>& commands, const char* operation);
    std::optional<std::string> readDeviceNumber();
    bool compiledProgramReady();
    std::optional<int32_t> compile(const std::string& text);
    void translate(const std::string& text);
    bool uploadSucceeded();
    QString toolPath(const char* name) const;
    void saveSetup(const char* name, const ToolSetupFile& setup);
    ToolSetupFile transferSetupHead(int32_t memorySize, bool sizeAfterBlank);
    void runTool(const char* name);
    void writeDecompileSetup(bool withFirmware);
    bool sdBracket() const;
    int16_t writeProgramMemory(MemoryJob job, int32_t memorySize);
    bool uploadAndDecompile(UploadKind kind, ReleasedLink& link, int32_t memorySize, const std::string& device,
                            std::string& decompiled);

    DeviceSession& session_;
    const ModelFamily& family_;
    ProgramToolRules rules_;
    bool lastCompileSucceeded_ = false;
};

// The compiled program's size as the lines of EXE/CompileOut.txt in
// `exeFolder` less one (the translator ends the file with an empty line);
// -1 for an empty file. Throws ToolError when the file cannot be read.
int32_t CountCompiledLines(const QString& exeFolder);
// A number after a blank: " 1275" (a negative number keeps its sign).
std::string numberAfterBlank(int32_t value);

// The device number in a "DN" reply: the two characters after the family's
// model word, when they are digits.
std::optional<std::string> deviceNumberOfReply(const ModelFamily& family, const std::string& reply);

}  // namespace kinovar
