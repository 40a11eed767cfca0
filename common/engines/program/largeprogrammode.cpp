/*
 * Keeps the program file's path in the session and moves it through choosing, editing, compiling,
 * saving and conversion. Choosing a file clears what an earlier compile offered, and compile()
 * alone turns Save and Download on again. Files pass between the steps on disk: compile() leaves
 * the output that saveSdProgram() copies, and takeConversion() overwrites the program file. Errors
 * end in tell().
 */
#include "common/engines/program/largeprogrammode.h"

#include <QFile>
#include <QFileInfo>

#include "common/engines/session/devicesession.h"
#include "common/engines/session/linkreporter.h"
#include "common/engines/program/programops.h"
#include "common/engines/program/toolrunner.h"
#include "common/files/textfile.h"
#include "common/protocol/statusdecode.h"
#include "common/protocol/toolcontract.h"
#include "common/util/latin1.h"

namespace kinovar {

using namespace tools;

namespace {

constexpr char kFailedConversion[] = "Fail DXF Conversion!";

}  // namespace

LargeProgramMode::LargeProgramMode(DeviceSession& session, const ModelFamily& family)
    : session_(session), family_(family)
{
}

// Stays silent once the program is ending.
void LargeProgramMode::tell(const QString& text)
{
    if (!session_.reporter().programEnding())
        session_.reporter().tell(text);
}

void LargeProgramMode::enter()
{
    buttons_ = {};
    session_.LargeProgramPath.clear();
}

// Save and Download go off because the last compiled output belongs to the former file. Convert is
// left alone; callers set it where it applies.
void LargeProgramMode::fileChosen(const QString& path)
{
    session_.LargeProgramPath = path;
    buttons_.edit = buttons_.compile = true;
    buttons_.save = buttons_.download = false;
}

void LargeProgramMode::chooseExisting(const QString& path)
{
    fileChosen(path);
    buttons_.convert = true;
}

bool LargeProgramMode::createNew(const QString& path,
                                 const std::function<bool(const QString& name)>& confirmOverwrite)
{
    // Taken before the write, which creates the file and would make the answer always true.
    const bool existed = FileExists(path);
    if (existed && !confirmOverwrite(QFileInfo(path).fileName()))
        return false;  // the old path stays
    if (!writeFileBytes(path.toStdString(), {})) {
        tell(QStringLiteral("Cannot create file: ") + path);
        return false;
    }
    fileChosen(path);
    if (existed)
        buttons_.convert = true;
    return true;
}

void LargeProgramMode::uploadFinished()
{
    // Passes the session's own path back in, so the path stays and only the buttons change.
    fileChosen(session_.LargeProgramPath);
    buttons_.convert = true;
}

void LargeProgramMode::edit(const std::function<bool(const QString& path)>& openInEditor)
{
    const QString& path = session_.LargeProgramPath;
    if (path.isEmpty()) {
        tell(QStringLiteral("No file selected."));
        return;
    }
    if (FileExists(path)) {
        if (!openInEditor(path))
            tell(QStringLiteral("Error opening file!"));
        return;
    }
    // A path holding "*" is passed over without a message.
    if (!path.contains(QLatin1Char('*')))
        tell(QStringLiteral("File ") + path + QStringLiteral(" does not exist!"));
}

void LargeProgramMode::compile()
{
    ProgramOperations operations(session_, family_);
    // Shared by the three ways a compile can fail, so the text and both buttons change together.
    auto failed = [this] {
        lines_ = QStringLiteral("Error!");
        buttons_.save = buttons_.download = false;
    };
    if (!operations.CompileProgramFile()) {
        failed();
        return;
    }
    try {
        // Any result but 1 counts as a failed compile.
        if (operations.CheckResultFile(session_.exePath(QString::fromLatin1(kCompileOut))) != 1) {
            failed();
            return;
        }
        const auto counted = splitLines(readWholeFile(session_.exePath(QString::fromLatin1(kLineCountOut))));
        const std::string first = counted.empty() ? std::string() : counted.front();
        lines_ = latin1Text(first);
        buttons_.save = true;
        const auto count = replyInteger(first);
        // A first line that is no integer leaves Download off though Save is on. 49999 lines turn
        // it on, 50000 do not.
        buttons_.download = count && *count < kSdDownloadLineLimit;
    } catch (const std::exception& e) {
        // Undoes a Save button already turned on above, and does so before the message opens.
        failed();
        tell(QString::fromStdString(e.what()));
    }
}

void LargeProgramMode::download(int32_t memorySize)
{
    ProgramOperations(session_, family_).DownloadProgramToSD(memorySize);
}

void LargeProgramMode::saveSdProgram(const QString& path)
{
    if (path.isEmpty() || path.contains(QLatin1Char('*'))) {
        tell(QStringLiteral("Save Error!"));
        return;
    }
    try {
        // The compiled output is read in full before the target is opened, so a failed read leaves
        // an existing file at `path` untouched.
        writeWholeFile(path, readWholeFile(session_.exePath(QString::fromLatin1(kCompileOut))));
    } catch (const std::exception&) {
        tell(QStringLiteral("Save Error!"));
        return;
    }
    tell(QStringLiteral("Save Done!"));
}

void LargeProgramMode::takeConversion(const QString& resultPath)
{
    if (!FileExists(resultPath)) {
        tell(QStringLiteral("File ") + resultPath + QStringLiteral(" does not exist!"));
        return;
    }
    try {
        const std::string result = readWholeFile(resultPath);
        // The tool reports failure inside the result file, so the text is tested before it may
        // replace the program.
        if (result.starts_with(kFailedConversion)) {
            std::string reason;
            // Lines are joined again with CR LF, whatever ending splitLines removed.
            for (const auto& line : splitLines(result))
                reason += line + "\r\n";
            tell(latin1Text(reason));
            return;
        }
        writeWholeFile(session_.LargeProgramPath, result);
    } catch (const std::exception& e) {
        tell(QString::fromStdString(e.what()));
        return;
    }
    tell(QStringLiteral("Save Done!"));
}

}  // namespace kinovar
