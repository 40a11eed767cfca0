#pragma once
// "Setup": the drawing set-up window of the DXF screens. It shows the
// drawing values of screensetup.txt and the pen routines of penup.txt and
// pendown.txt (all in the EXE folder, shared with DrawingImporter), and
// "Save & Close" writes them back as typed, unless a stroke length, pulses
// or length of 0 would leave the drawing without a scale.
#include <QDialog>

#include <functional>
#include <optional>

#include "common/files/screensetup.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace kinovar {

// What differs between the screens that open the window.
struct SetupDrawRules {
    // The values shown; empty: read from screensetup.txt (created with the
    // defaults when missing).
    std::optional<DrawSetup> given;
    // A missing pen file is created empty (else its box stays empty and no
    // file is made).
    bool createMissingPenFiles = true;
    // "Save & Close" reads the texts as numbers and writes the values
    // (SaveScreenSetup); a text that is no number is refused. Else the
    // texts are written as typed.
    bool saveAsNumbers = false;
};

class SetupDrawParameter : public QDialog {
    Q_OBJECT
public:
    // Loads the values (screensetup.txt is created with the defaults when it
    // is missing) and the pen files (created empty when missing).
    SetupDrawParameter(const QString& exeFolder, SetupDrawRules rules, QWidget* parent = nullptr);

    // Runs after a save, before the window closes.
    std::function<void()> afterSave;

public slots:
    void Close_Click();   // "Save && Close"
    void Cancel_Click();  // "Cancel"

private:
    QString file(const char* name) const;
    bool saveNumbers();

    QString exeFolder_;
    SetupDrawRules rules_;
    QLineEdit *XStroke = nullptr, *PulseFactor = nullptr, *LengthFactor = nullptr, *HSPD = nullptr,
              *LSPD = nullptr, *ACC = nullptr;
    QRadioButton *SelInch = nullptr, *SelMM = nullptr;
    QLabel* UnitText1 = nullptr;
    QPlainTextEdit *PenUp = nullptr, *PenDown = nullptr;
};

}  // namespace kinovar
