#pragma once
// The frame of a main screen: its scrolling page is fitted to the screen on
// the first show, and its unload runs however it closes (Close, the close
// box or done()).
#include <QDialog>

class QScrollArea;

namespace kinovar {

class DeviceSession;

class MainScreenDialog : public QDialog {
    Q_OBJECT
public:
    explicit MainScreenDialog(QWidget* parent = nullptr) : QDialog(parent) {}

public slots:
    void done(int result) override;

protected:
    // Closes the screen's link; runs before every close (and from the
    // destructor of the screen), so it must be safe to call again.
    virtual void Form_Unload() = 0;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // The end of a main screen that owns the program's device: the device
    // is closed, the link marked down and the program ended.
    static void closeDeviceAndEndProgram(DeviceSession& session);

    QScrollArea* scroll_ = nullptr;  // the page fitted on the first show

private:
    bool fitted_ = false;
};

}  // namespace kinovar
