#pragma once
// The thirteen step dialogs of the graphical programmer, one per step kind.
// A dialog carries the values of one step between its controls and its
// `values` (loaded when it is shown, stored by OK); it knows nothing of
// step texts, of the list or of the device. `retStat` is true after OK,
// false after Cancel.
//
// Besides the checks each dialog makes, OK refuses text that would not
// survive the program file or the generator: a ";" (the file's line
// separator inside a step) anywhere, a "," inside a custom code line (it
// would split the line), and number boxes that do not hold a whole number
// that fits.
#include <QDialog>

#include <memory>

#include "common/graphprog/steptext.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QVBoxLayout;

namespace kinovar {

class StepDialog : public QDialog {
    Q_OBJECT
public:
    bool retStat = false;
    graphprog::StepValues values;

    // Loads the controls from `values`; call before showing.
    void Form_Load() { load(values); }
    // Loads `in`, shows the dialog modally, and returns true (with `in`
    // holding the dialog's values) only when it was left by OK.
    bool showFor(graphprog::StepValues& in);

public slots:
    void OK_Click();
    void Cancel_Click();

protected:
    StepDialog(const char* name, const char* caption, QWidget* owner);
    virtual void load(const graphprog::StepValues& v) = 0;
    // Stores the controls into `v`; false (after saying why) keeps the
    // dialog open.
    virtual bool store(graphprog::StepValues& v) = 0;

    QVBoxLayout* body() const { return body_; }
    // The speed block ("Set Speed Accel").
    QGroupBox* makeSpeedBlock(bool withGlobal = true);
    void loadSpeed(graphprog::SpeedValues& s);
    bool storeSpeed(graphprog::SpeedValues& s);
    // A whole number from a box; false after saying why.
    bool number(QLineEdit* box, int32_t& out, bool emptyIsZero = false);
    bool number16(QLineEdit* box, int16_t& out);
    // False (after saying why) when the text holds a ";".
    bool noSeparator(const QString& text);
    void refuse(const QString& text);

    QCheckBox* useglobalspd_check = nullptr;
    QLineEdit *highspeed_txt = nullptr, *lowspeed_txt = nullptr, *accel_txt = nullptr;

private:
    QVBoxLayout* body_ = nullptr;
};

// The dialog of a step kind (its objectName and caption as the palette
// names them: "SetSpdAccForm", ...).
std::unique_ptr<StepDialog> makeStepDialog(graphprog::StepKind kind, QWidget* owner);

}  // namespace kinovar
