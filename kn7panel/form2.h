#pragma once
// KN7Panel's first window: the controller's address and port, and the way
// to the launcher.
#include <QDialog>

class QLabel;
class QLineEdit;

namespace kinovar::kn7 {

class Kn7App;

// True for a dotted IPv4 address ("192.168.1.100"): four numbers 0..255,
// nothing else. The address ends up in a tool's setup file, so nothing
// else may pass.
bool isDottedIPv4(const QString& text);

class Form2 : public QDialog {
    Q_OBJECT
public:
    explicit Form2(Kn7App& app, QWidget* parent = nullptr);

public slots:
    void cmdCon_Click();    // "Ethernet"
    void Command1_Click();  // "Exit"

private:
    Kn7App& app_;
    QLineEdit* txtIP = nullptr;
    QLineEdit* txtPort = nullptr;
};

}  // namespace kinovar::kn7
