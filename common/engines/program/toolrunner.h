#pragma once
// The hand-off to the child tools in the EXE folder: starting a tool and
// waiting for it, judging its result file, finding the line a failed compile
// names, and the small text and file helpers around them.
//
// The tools take no command line; each reads its setup file from its own
// folder and writes its result file there. Nothing here keeps a file open
// after it returns.
//
// Failures that a caller has to report (a tool that cannot be started or that
// crashes, a result file that cannot be read, a number that cannot be
// converted) are thrown as ToolError; the program operations catch it at
// their top and show its text.
#include <QString>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kinovar {

class ToolError : public std::runtime_error {
public:
    explicit ToolError(const QString& text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

// Window style of a started program: a normal window that takes the focus.
constexpr int16_t kNormalWindow = 1;

// Starts the program and returns only when it has ended. The window style is
// accepted for the callers' sake; the tools open their own window. The
// user-interface thread is blocked meanwhile (no repaint, no timer), without
// a time limit. Throws ToolError when the program file is missing, cannot be
// started, or ends by a crash.
void RunAndWait(const QString& commandLine, int16_t windowStyle);

// A result file judged: failure when its first line contains "FAILED" or
// "Failed" (case as written); the message is then every line followed by
// CR LF, else "Done!".
struct ResultVerdict {
    bool success = true;
    QString message;
};
ResultVerdict judgeResultText(std::string_view bytes);
// Why the compiled program at `compileOutPath` may not be downloaded (no
// file, or the result of a failed compile, told with its text); empty when
// it may. No failure text is ever written into the controller.
std::optional<QString> compiledProgramRefusal(const QString& compileOutPath);
// The verdict on the file at `path`; throws ToolError when the file cannot
// be read. (The operations show its message: CheckResultFile.)
ResultVerdict judgeResultFile(const QString& path);

// The source line a failed compile names: the text from the 7th character of
// the last line holding "Line", as a 16-bit number. Empty when there is no
// such line or its text is no number that fits.
std::optional<int16_t> compileErrorLine(std::string_view compileOut);
// The same for a folder's CompileOut.txt; throws ToolError when the file
// cannot be read or names no line.
int16_t GetCompileErrorLine(const QString& folder);

// A whole 16-bit number in a text (blanks around it allowed, a fraction
// rounded half to even); empty when it is none or does not fit. (32 bits:
// replyInteger.)
std::optional<int16_t> wholeNumber16(std::string_view text);

// The selection of line `line` (from 1) of a text: the characters between
// the CR that ends the line before and the CR that ends this one (a text
// without a final CR is treated as if it had one). Start counts from 0.
// Empty for 0, a negative number or one past the last line.
struct LineSelection {
    int start = 0;
    int length = 0;
};
std::optional<LineSelection> editorLineSelection(std::string_view text, int line);

// A program text as a file: each CR ends a line, which is written followed
// by CR LF; LF characters are dropped; characters after the last CR are not
// written.
std::string programFileBytes(std::string_view text);

// True for an existing ordinary file: false for an empty path, a path
// holding "*", a folder and a hidden file.
bool FileExists(const QString& path);

// A file read whole; throws ToolError when it is missing or cannot be read.
std::string readWholeFile(const QString& path);
// Writes a file whole (to a temporary file renamed over the old one, so a
// failed write leaves the old file); throws ToolError on failure.
void writeWholeFile(const QString& path, std::string_view bytes);

}  // namespace kinovar
