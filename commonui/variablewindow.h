#pragma once
// VariableForm ("Variables"): the controller's program variables, read one
// a timer tick in order, and a command box that sends any line. The poll
// stops at the first failed exchange (told once) and the boxes keep what
// they show, unless the family's poll goes on (AuxWindowData). Each
// opening starts from "V0" unless the opener keeps the poll's place. Shared by every GUI (the count and frames are the family's).
#include <QDialog>
#include <string>
#include <vector>

#include "common/engines/auxwindows/auxwindows.h"
#include "common/engines/session/windowlink.h"
#include "commonui/auxwindowdata.h"

class QLineEdit;
class QTimer;

namespace kinovar {

class VariableForm : public QDialog {
    Q_OBJECT
public:
    VariableForm(DeviceSession& session, const AuxWindowData& data, QWidget* parent = nullptr);
    // A family whose poll goes on across openings: `poll` (kept by the
    // opener, of data.variableCount variables) says which variable comes
    // next; the boxes still open at their design text.
    VariableForm(DeviceSession& session, const AuxWindowData& data, VariablePoll& poll, QWidget* parent = nullptr);
    ~VariableForm() override;

    void Timer1_Timer();           // one query
    void sendCommandLine();        // Enter in the command box
    void recall();                 // F1 (where the family recalls)

    // The last command taken by Enter where the family recalls, kept for
    // the whole run of the program.
    static std::string PreviousCommand;
    QLineEdit* variableBox(int n) const { return V0.at(static_cast<size_t>(n)); }
    QTimer* timer() const { return Timer1; }
    WindowLink& link() { return link_; }

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DeviceSession& session_;
    AuxWindowData data_;
    WindowLink link_;
    VariablePoll ownPoll_;
    VariablePoll& poll_;
    std::vector<QLineEdit*> V0;
    QLineEdit* CommandText = nullptr;
    QTimer* Timer1 = nullptr;
    bool busy_ = false;
};

}  // namespace kinovar
