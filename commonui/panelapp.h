#pragma once
// What the shared start-up windows (link choice, USB device choice, port
// search) need of the GUI that uses them: its device session, its family's
// data, the texts that name it, and its launcher.
#include <QString>

#include <functional>

class QDialog;
class QWidget;

namespace kinovar {

class DeviceSession;
struct ModelFamily;

struct PanelApp {
    DeviceSession& session;
    const ModelFamily& family;
    QString softwareVersion;   // "147": shown in the start window, kept in the session
    QString searchFoundModel;  // the model named by a successful port search
    // The launcher shown once the link is chosen (owned by the caller).
    std::function<QDialog*(QWidget* owner)> makeLauncher;
    // What differs between the GUIs in the link choice (the defaults are
    // KQ7Panel's).
    int usbTimeoutMs = 5000;          // the USB layer's send and receive time-outs
    QString noUsbDeviceMessage{};     // empty: "Error finding USB device. Aborting application."
    QString searchNotFoundMessage{};  // empty: "Device not found!  Please check wiring and power inputs"
    // After a USB open the device must answer "DN" with the model word, or
    // it is closed again and the choice stays open.
    bool usbDnMustNameModel = false;
};

}  // namespace kinovar
