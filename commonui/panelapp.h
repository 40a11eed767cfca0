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
};

}  // namespace kinovar
