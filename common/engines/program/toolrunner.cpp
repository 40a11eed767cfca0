/*
 * Starts a child program and waits for its end, then judges the text files such programs leave
 * behind. File access goes through helpers that throw ToolError with a text naming the path. The
 * parsers below work on bytes already in memory and return an empty optional when they find
 * nothing usable. judgeResultText() serves both the plain verdict on a result file and the check
 * made before a download. No state is kept between calls.
 */
#include "common/engines/program/toolrunner.h"

#include <QFileInfo>
#include <QProcess>
#include <limits>

#include "common/files/textfile.h"
#include "common/util/numtext.h"
#include "common/protocol/statusdecode.h"
#include "common/protocol/toolcontract.h"
#include "common/util/latin1.h"

namespace kinovar {

namespace {

QString programName(const QString& path) { return QFileInfo(path).fileName(); }

std::string readOrThrow(const QString& path)
{
    // A folder fails this test too, so it is told as not found rather than as unreadable.
    if (!QFileInfo(path).isFile())
        throw ToolError(QStringLiteral("File not found: ") + path);
    auto bytes = readFileBytes(path.toStdString());
    if (!bytes)
        throw ToolError(QStringLiteral("Cannot read file: ") + path);
    return *bytes;
}

}  // namespace

std::string readWholeFile(const QString& path) { return readOrThrow(path); }

void writeWholeFile(const QString& path, std::string_view bytes)
{
    if (!writeFileBytes(path.toStdString(), bytes))
        throw ToolError(QStringLiteral("Cannot write file: ") + path);
}

void RunAndWait(const QString& commandLine, int16_t /*windowStyle*/)
{
    if (!QFileInfo(commandLine).isFile())
        throw ToolError(QStringLiteral("File not found: ") + commandLine);
    QProcess process;
    process.setProgram(commandLine);
    // The tool looks for its setup file in its own folder, so it must start there and not in the
    // caller's working directory.
    process.setWorkingDirectory(QFileInfo(commandLine).absolutePath());
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    // A tool that reads its standard input meets the end of the input at once instead of waiting
    // for keys.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(-1))
        throw ToolError(programName(commandLine) + QStringLiteral(" could not be started: ") +
                        process.errorString());
    // No time limit: a tool that never ends keeps the caller waiting.
    process.waitForFinished(-1);
    // Only a crash is an error here. A nonzero exit code passes, and the caller learns the outcome
    // from the result file.
    if (process.exitStatus() == QProcess::CrashExit)
        throw ToolError(programName(commandLine) + QStringLiteral(" ended abnormally."));
}

std::optional<QString> compiledProgramRefusal(const QString& compileOutPath)
{
    // A hidden file, or one that cannot be read, gives the same refusal as a missing one.
    const auto content = FileExists(compileOutPath) ? readFileBytes(compileOutPath.toStdString()) : std::nullopt;
    if (!content)
        return QStringLiteral("No compiled program to download! Compile the program first.");
    const ResultVerdict verdict = judgeResultText(*content);
    if (!verdict.success)
        return QStringLiteral("The last compile failed; nothing was downloaded.\r\n\r\n") + verdict.message;
    return std::nullopt;
}

ResultVerdict judgeResultText(std::string_view bytes)
{
    const std::vector<std::string> lines = splitLines(bytes);
    // Only the first line decides: "FAILED" further down still gives "Done!". So does an empty
    // text.
    const std::string first = lines.empty() ? std::string() : lines.front();
    if (first.find("FAILED") == std::string::npos && first.find("Failed") == std::string::npos)
        return {true, QStringLiteral("Done!")};
    QString message;
    for (const auto& line : lines)
        message += latin1Text(line) + QStringLiteral("\r\n");
    return {false, message};
}

ResultVerdict judgeResultFile(const QString& path) { return judgeResultText(readOrThrow(path)); }

std::optional<int16_t> compileErrorLine(std::string_view compileOut)
{
    std::optional<std::string> kept;
    for (const auto& line : splitLines(compileOut))
        if (line.find("Line") != std::string::npos)
            kept = line.size() > 6 ? line.substr(6) : std::string();
    if (!kept)
        return std::nullopt;
    return wholeNumber16(*kept);
}

int16_t GetCompileErrorLine(const QString& folder)
{
    const std::string bytes = readOrThrow(folder + QLatin1Char('/') + QString::fromLatin1(tools::kCompileOut));
    const auto line = compileErrorLine(bytes);
    if (!line)
        throw ToolError(QStringLiteral("No line number in ") + QString::fromLatin1(tools::kCompileOut));
    return *line;
}

std::optional<int16_t> wholeNumber16(std::string_view text)
{
    const auto v = replyInteger(text);
    // The range is tested on the wider value before the cast: 32767 passes, while 32768 gives
    // nothing instead of wrapping to a negative line.
    if (!v || *v < std::numeric_limits<int16_t>::min() || *v > std::numeric_limits<int16_t>::max())
        return std::nullopt;
    return static_cast<int16_t>(*v);
}

std::optional<LineSelection> editorLineSelection(std::string_view text, int line)
{
    if (line <= 0)
        return std::nullopt;
    int counter = 0;
    int run = 0;
    const int size = static_cast<int>(text.size());
    for (int i = 0; i <= size; ++i) {  // position `size` is the CR put after the text
        const bool cr = i == size || text[static_cast<size_t>(i)] == '\r';
        if (!cr) {
            ++run;
            continue;
        }
        if (++counter == line)
            return LineSelection{i - run, run};
        run = 0;
    }
    return std::nullopt;
}

std::string programFileBytes(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8 + 2);
    std::string collected;
    for (const char c : text) {
        // A line reaches `out` only at its CR: "A\r\nB\rC" becomes "A\r\nB\r\n", and the "C" stays
        // behind in `collected`.
        if (c == '\r') {
            out += collected;
            out += "\r\n";
            collected.clear();
        } else if (c != '\n') {
            collected += c;
        }
    }
    return out;
}

bool FileExists(const QString& path)
{
    if (path.isEmpty() || path.contains(QLatin1Char('*')))
        return false;
    const QFileInfo info(path);
    return info.exists() && info.isFile() && !info.isHidden();
}

}  // namespace kinovar
