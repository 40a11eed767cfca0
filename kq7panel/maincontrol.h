#pragma once
// The launcher: the crossroads after the link has been chosen. It opens the
// main control screen or the DXF screen, and closes itself when that screen
// returns.
#include <QDialog>

class QPushButton;

namespace kinovar {

class DeviceSession;

class MainControl : public QDialog {
    Q_OBJECT
public:
    explicit MainControl(DeviceSession& session, QWidget* parent = nullptr);

public slots:
    void MainControl_Click();  // "Main Control Screen"
    void Command1_Click();     // "DXF Converter"
    void Close_Click();        // "Exit"

private:
    DeviceSession& session_;
};

// Shows a window modally over its owner and returns when it has been
// closed, whether it is a dialog or a plain window.
void runModal(QWidget* window);

}  // namespace kinovar
