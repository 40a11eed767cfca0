#pragma once
// A multi-line program text box seen as CR LF text: every line break of the
// box reads as CR LF, and CR, LF or CR LF in a text put into it each make one
// line break.
#include <QPlainTextEdit>
#include <cstdint>
#include <string>

#include "common/engines/program/programops.h"

namespace kinovar {

// The box's text, lines separated by CR LF (8-bit).
std::string programBoxText(const QPlainTextEdit& box);
void setProgramBoxText(QPlainTextEdit& box, const std::string& text);

// Gives the box the focus and selects line `line` (from 1); nothing happens
// for 0, a negative number or a line past the last.
void SelectEditorLine(int16_t line, QPlainTextEdit& box);

// The box as the program operations see it.
class PlainTextProgramBox : public ProgramTextBox {
public:
    explicit PlainTextProgramBox(QPlainTextEdit& box) : box_(box) {}
    std::string text() const override { return programBoxText(box_); }
    void setText(const std::string& text) override { setProgramBoxText(box_, text); }
    void append(const std::string& text) override;
    void selectLine(int16_t line) override { SelectEditorLine(line, box_); }

private:
    QPlainTextEdit& box_;
};

}  // namespace kinovar
