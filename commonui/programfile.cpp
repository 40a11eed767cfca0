/*
 * Moves text between a program box and a disk file, with the path taken from a file dialog and the
 * line ends converted on the way. Opening replaces the box's text only once the file has been read
 * and, for a move list, accepted, so an early return leaves the box as it was. A move list is
 * saved by SaveProgramFile too, under other dialog texts.
 */
#include "commonui/programfile.h"

#include <QFileInfo>
#include <QPlainTextEdit>

#include "common/files/textfile.h"
#include "commonui/messageservice.h"
#include "commonui/programtextbox.h"
#include "common/engines/program/toolrunner.h"
#include "common/engines/buffered/bufferedmoves.h"

namespace kinovar {


std::string savedProgramBytes(std::string_view text)
{
    // An empty text is stored as one CR LF and "A" as "A\r\n", while "A\r\n" gets nothing added.
    std::string copy(text);
    if (copy.empty() || copy.back() != '\n')
        copy += "\r\n";
    return programFileBytes(copy);
}

std::string loadedProgramText(std::string_view fileBytes)
{
    std::string text;
    // The 2 spare bytes hold the CR LF added to a last line that had none. A file with bare LF
    // ends can outgrow this, and the string then reallocates.
    text.reserve(fileBytes.size() + 2);
    for (const auto& line : splitLines(fileBytes)) {
        text += line;
        text += "\r\n";
    }
    return text;
}

void OpenProgramFile(QWidget* parent, QPlainTextEdit& box, const ProgramFileTexts& texts)
{
    const QString path = messages().openFileName(parent, texts.openTitle, texts.filter, QString());
    // A path that still holds a wildcard, such as "*.prg", names no single file and ends the
    // action like Cancel.
    if (path.isEmpty() || path.contains(QLatin1Char('*')))
        return;  // Cancel
    if (!FileExists(path)) {
        showMessage(parent, QStringLiteral("File ") + path + QStringLiteral(" does not exist!"));
        return;
    }
    const auto content = readFileBytes(path.toStdString());
    if (!content)
        return;  // a file that cannot be read ends the action quietly
    setProgramBoxText(box, loadedProgramText(*content));
}

void SaveProgramFile(QWidget* parent, const QPlainTextEdit& box, const ProgramFileTexts& texts)
{
    const QString path = messages().saveFileName(parent, texts.saveTitle, texts.filter, QString());
    if (path.isEmpty() || path.contains(QLatin1Char('*')))
        return;  // Cancel
    // A path that ends in a slash has an empty file name, so there is nothing to write to.
    if (QFileInfo(path).fileName().isEmpty()) {
        showMessage(parent, QStringLiteral("No Program Name!"));
        return;
    }
    if (!writeFileBytes(path.toStdString(), savedProgramBytes(programBoxText(box)))) {
        // nothing was changed on disk
        if (texts.reportSaveFailure)
            showMessage(parent, QStringLiteral("Could not save ") + path + QStringLiteral("!"));
        return;
    }
    showMessage(parent, QStringLiteral("Save Done!"));
}

void OpenBufferListFile(QWidget* parent, QPlainTextEdit& box, int axes)
{
    const QString path = messages().openFileName(parent, QStringLiteral("Open Buffer Program"),
                                                 QStringLiteral("Kinovar Buffer Program (*.buff)"), QString());
    if (path.isEmpty() || path.contains(QLatin1Char('*')))
        return;  // Cancel
    if (!FileExists(path)) {
        showMessage(parent, QStringLiteral("File ") + path + QStringLiteral(" does not exist!"));
        return;
    }
    const auto bytes = readFileBytes(path.toStdString());
    if (!bytes)
        return;
    size_t bad = 0;
    const auto text = bufferListText(*bytes, axes, &bad);
    if (!text) {
        // arg() fills the lowest-numbered marker left, so the line number must go in before the
        // path.
        showMessage(parent, QStringLiteral("Line %1 of %2 is not a buffered move.").arg(bad).arg(path));
        return;
    }
    setProgramBoxText(box, *text);
}

void SaveBufferListFile(QWidget* parent, const QPlainTextEdit& box)
{
    // openTitle keeps its default, since saving never reads it; reportSaveFailure stays true, so a
    // failed write is told.
    ProgramFileTexts texts;
    texts.saveTitle = QStringLiteral("Save Buffer Program As");
    texts.filter = QStringLiteral("Buffer Program Files (*.buff)");
    SaveProgramFile(parent, box, texts);
}

}  // namespace kinovar
