#pragma once
// The USB device choice: lists the controllers of the GUI's family that the
// USB layer sees, opens the chosen one, keeps its handle in the session and
// in USBHandle.ini, and shows the launcher.
#include <QDialog>

class QListWidget;

#include "commonui/panelapp.h"

namespace kinovar {

class frmSelect : public QDialog {
    Q_OBJECT
public:
    // Loading the window sets UsbHandle to 1 and fills the list.
    explicit frmSelect(PanelApp& app, QWidget* parent = nullptr);

    // Fills DeviceList with the devices whose product string holds the
    // family's model word (in upper case); true when at least one was added.
    bool FindUsbDevices();
    // Whether the list was filled when the window loaded.
    bool devicesFound() const { return found_; }

public slots:
    void cmdOK_Click();
    void cmdCancel_Click();

private:
    bool openChosenDevice();
    // The opened device's "DN" reply begins with the family's model word.
    bool deviceNamesModel();
    void recordHandle();

    PanelApp& app_;
    QListWidget* deviceList_ = nullptr;
    bool found_ = false;
};

// What the "USB" button of the start-up window does: shows a fresh device
// choice modally over the owner. With no device it says so, shows the
// launcher (so the DXF screen can still be reached) and ends the program
// when the launcher closes. After a successful open the launcher stays
// open beside the owner.
void runUsbChoice(QWidget* owner, PanelApp& app);

}  // namespace kinovar
