#pragma once
// "View Compiled Program": shows the compiled lines of the last compile and
// lets the operator store them in a file. It does not talk to the device.
#include <QDialog>
#include <QString>

class QPlainTextEdit;
class QPushButton;

namespace kinovar {

class DeviceSession;

// The View button of the program windows: shows EXE/CompileOut.txt in the
// viewer over `owner` while the session's polling is suspended (the port
// stays open), unless `holdPolling` is false; a missing file shows nothing.
void showCompiledProgram(DeviceSession& session, QWidget* owner, bool holdPolling = true);

class ViewCompiledForm : public QDialog {
    Q_OBJECT
public:
    explicit ViewCompiledForm(QWidget* owner = nullptr);

    // The text to show, lines joined with CR LF; set before the window shows.
    QString txt;

public slots:
    void Save_Click();
    void Close_Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Form_Load();

    QPlainTextEdit* ProgText = nullptr;
    QPushButton* Save = nullptr;
    QPushButton* Close = nullptr;
    bool loaded_ = false;
};

}  // namespace kinovar
