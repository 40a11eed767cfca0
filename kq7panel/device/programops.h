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
// reply ("KQ7" and two digits): an empty or wrong number could make the tool
// open another controller.
#include <QString>
#include <cstdint>
#include <optional>
#include <string>

class QLineEdit;

namespace kinovar::modKinovar {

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

// The program file Large Program Mode works on, and the box that shows it in
// the window that asked for an upload into a file (may be null).
extern QString LargeProgramPath;
extern QLineEdit* UploadPathBox;

// Compiles the box's text (written to Program.prg; a text without a final
// line end gets CR LF in the box first). The compiled line count, or 0 after
// a failure (the line a compile error names is selected in the box).
int32_t CompileProgramText(ProgramTextBox& box);
// Compiles the file at LargeProgramPath; the caller judges the result.
void CompileProgramFile();
// Download, upload into the box, and clear of the program memory of
// `memorySize` lines: 1 when the sequence ran to its end, 0 when it stopped
// (link down, a refusal, an error).
int16_t DownloadProgram(int32_t memorySize);
int16_t UploadProgramText(ProgramTextBox& box, int32_t memorySize);
int16_t ClearProgramSpace(int32_t memorySize);
// Large Program Mode: upload into a file the operator chooses, and download
// to the board's SD card.
void UploadProgramToFile(int32_t memorySize);
void DownloadProgramToSD(int32_t memorySize);

// The device number in a "DN" reply: its characters 4 and 5, when the reply
// begins with "KQ7" followed by two digits.
std::optional<std::string> deviceNumberOfReply(const std::string& reply);

}  // namespace kinovar::modKinovar
