#pragma once
// TerminalForm ("Terminal"): any command typed is sent over the link and
// logged with its reply; F1 recalls the last command; "Save" keeps the log
// in a text file. On RS-485 the ID box addresses another device on the bus;
// the address in use before is put back when the window closes, however
// it is closed. Shared by every GUI; the log's rules are TerminalLog's.
#include <QDialog>
#include <string>

#include "common/engines/auxwindows/auxwindows.h"
#include "common/engines/session/windowlink.h"
#include "commonui/auxwindowdata.h"

class QLineEdit;
class QPlainTextEdit;

namespace kinovar {

class TerminalForm : public QDialog {
    Q_OBJECT
public:
    // Loads the window: on RS-485 the ID box takes the session's device
    // address and the window's own port is opened (when the program's
    // windows have one); a link that is down is told.
    TerminalForm(DeviceSession& session, const AuxWindowData& data, QWidget* parent = nullptr);
    ~TerminalForm() override;

    // The last command taken by Enter, kept for the whole run of the program.
    static std::string PreviousCommand;

    // The launcher's part on USB: the device number from the "DN" reply
    // (characters 4 to 8) into the ID box, which is then disabled.
    void setDeviceIdFromDn(const std::string& dnReply);
    // The launcher's part where the box only shows the controller's address.
    void setDeviceAddressText(const QString& address);

    void sendLine();  // Enter in the command box
    void recall();    // F1
    void Command2_Click();  // Save
    QString log() const;

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void append(const std::string& entry);
    bool addressed() const;

    DeviceSession& session_;
    bool showsAddress_;
    WindowLink link_;
    TerminalLog log_;
    QString savedAddress_;
    bool restoreAddress_ = false;
    QPlainTextEdit* Pad = nullptr;
    QLineEdit* DeviceID = nullptr;
    QLineEdit* SendText = nullptr;
};

}  // namespace kinovar
