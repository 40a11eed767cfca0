#pragma once
// "Setup": the drawing set-up window of the DXF screens. It shows the
// drawing values of screensetup.txt and the pen routines of penup.txt and
// pendown.txt (all in the EXE folder, shared with DrawingImporter), and
// "Save & Close" writes them back as typed, unless a stroke length, pulses
// or length of 0 would leave the drawing without a scale.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace kinovar {

class SetupDrawParameter : public QDialog {
    Q_OBJECT
public:
    // Loads the values (screensetup.txt is created with the defaults when it
    // is missing) and the pen files (created empty when missing).
    explicit SetupDrawParameter(const QString& exeFolder, QWidget* parent = nullptr);

public slots:
    void Close_Click();   // "Save && Close"
    void Cancel_Click();  // "Cancel"

private:
    QString file(const char* name) const;

    QString exeFolder_;
    QLineEdit *XStroke = nullptr, *PulseFactor = nullptr, *LengthFactor = nullptr, *HSPD = nullptr,
              *LSPD = nullptr, *ACC = nullptr;
    QRadioButton *SelInch = nullptr, *SelMM = nullptr;
    QLabel* UnitText1 = nullptr;
    QPlainTextEdit *PenUp = nullptr, *PenDown = nullptr;
};

}  // namespace kinovar
