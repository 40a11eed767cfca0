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

// "Open Kinovar Program": fills the box from the chosen file, or says that
// the file does not exist.
void OpenProgramFile(QWidget* parent, QPlainTextEdit& box);
// "Save Kinovar Program As": writes the whole text (to a temporary file
// renamed over the chosen one, so a failed write leaves no truncated file)
// and says "Save Done!".
// A failure to write is told ("Could not save " + path + "!").
void SaveProgramFile(QWidget* parent, const QPlainTextEdit& box);
// The same Save under another dialog title and filter (list files).
void SaveProgramFile(QWidget* parent, const QPlainTextEdit& box, const QString& title, const QString& filter);

}  // namespace kinovar
