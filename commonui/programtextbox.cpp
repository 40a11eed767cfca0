/*
 * Converts between the box's text, where a line break is one character, and the CR LF text the
 * program operations use. Positions found in the CR LF text are shifted to match before a line is
 * selected.
 */
#include "commonui/programtextbox.h"

#include <QTextCursor>

#include "common/engines/program/toolrunner.h"
#include "common/util/latin1.h"

namespace kinovar {

namespace {

QString boxForm(const std::string& text)
{
    QString s = latin1Text(text);
    // CR LF must be replaced first; otherwise its CR would turn into a second line break.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

// A position in the CR LF text as a position in the box, where a line break
// is one character.
int boxPosition(const std::string& text, int position)
{
    // In "AB\r\nCD" the C is at 4; one LF lies before it, so its place in the box is 3.
    int lineFeeds = 0;
    for (int i = 0; i < position && i < static_cast<int>(text.size()); ++i)
        if (text[static_cast<size_t>(i)] == '\n')
            ++lineFeeds;
    return position - lineFeeds;
}

}  // namespace

std::string programBoxText(const QPlainTextEdit& box)
{
    QString s = box.toPlainText();
    s.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return latin1Bytes(s);
}

void setProgramBoxText(QPlainTextEdit& box, const std::string& text) { box.setPlainText(boxForm(text)); }

void PlainTextProgramBox::append(const std::string& text)
{
    // A cursor of its own does the insert, so the box's visible cursor is not set to the end.
    QTextCursor cursor(box_.document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(boxForm(text));
}

void SelectEditorLine(int16_t line, QPlainTextEdit& box)
{
    const std::string text = programBoxText(box);
    const auto selection = editorLineSelection(text, line);
    if (!selection)
        return;
    box.setFocus();
    QTextCursor cursor(box.document());
    // The first call sets the anchor, and the second extends the selection from it.
    cursor.setPosition(boxPosition(text, selection->start));
    cursor.setPosition(boxPosition(text, selection->start + selection->length), QTextCursor::KeepAnchor);
    box.setTextCursor(cursor);
}

}  // namespace kinovar
