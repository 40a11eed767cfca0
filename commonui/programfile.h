#pragma once
// Loading a program text file into a program box and storing a box into a
// file, each through a file dialog. Cancel ends either without a message.
#include <QString>
#include <string>
#include <string_view>

class QPlainTextEdit;
class QWidget;

namespace kinovar {

// The bytes a box's CR LF text is stored as: a text whose last character is
// not LF gets CR LF first; then each CR ends a line written with CR LF and
// LF characters are dropped.
std::string savedProgramBytes(std::string_view text);

// The box text of a program file: every line followed by CR LF.
std::string loadedProgramText(std::string_view fileBytes);

// The file dialogs' texts of a program's program files.
struct ProgramFileTexts {
    QString openTitle = QStringLiteral("Open Kinovar Program");
    QString saveTitle = QStringLiteral("Save Kinovar Program As");
    QString filter = QStringLiteral("Kinovar Program Files (*.prg)");
    // A file that cannot be written is reported (otherwise the save ends
    // without a message; the old file stays either way).
    bool reportSaveFailure = true;
};

// "Open Kinovar Program": fills the box from the chosen file, or says that
// the file does not exist.
void OpenProgramFile(QWidget* parent, QPlainTextEdit& box, const ProgramFileTexts& texts = {});
// "Save Kinovar Program As": writes the whole text (to a temporary file
// renamed over the chosen one, so a failed write leaves no truncated file)
// and says "Save Done!".
// A failure to write is told ("Could not save " + path + "!") unless the
// texts say otherwise.
void SaveProgramFile(QWidget* parent, const QPlainTextEdit& box, const ProgramFileTexts& texts = {});

// The buffered move list (".buff") of the buffered-move windows: "Open"
// fills the box when every line of the file is a buffered move of `axes`
// values (blank lines skipped), otherwise names the first line that is not;
// "Save" stores the box as a program file is stored.
void OpenBufferListFile(QWidget* parent, QPlainTextEdit& box, int axes);
void SaveBufferListFile(QWidget* parent, const QPlainTextEdit& box);

}  // namespace kinovar
