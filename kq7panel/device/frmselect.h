#pragma once
// The USB device choice: lists the KQ7 controllers that the USB layer sees,
// opens the chosen one, keeps its handle in the link state and in
// USBHandle.ini, and shows the launcher.
#include <QDialog>

class QListWidget;

namespace kinovar {

class frmSelect : public QDialog {
    Q_OBJECT
public:
    // Loading the window sets UsbHandle to 1 and fills the list.
    explicit frmSelect(QWidget* parent = nullptr);

    // Fills DeviceList with the devices whose product string holds "KQ7"
    // (in upper case); true when at least one was added.
    bool FindUsbDevices();
    // Whether the list was filled when the window loaded.
    bool devicesFound() const { return found_; }

public slots:
    void cmdOK_Click();
    void cmdCancel_Click();

private:
    bool openChosenDevice();
    void recordHandle();

    QListWidget* deviceList_ = nullptr;
    bool found_ = false;
};

// What the "USB" button of the start-up window does: shows a fresh device
// choice modally over the owner. With no device it says so, shows the
// launcher (so the DXF screen can still be reached) and ends the program
// when the launcher closes. After a successful open the launcher stays
// open beside the owner.
void runUsbChoice(QWidget* owner);

}  // namespace kinovar
