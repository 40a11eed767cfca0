#pragma once
// KN7Panel's terminal and variables windows on the shared ones: both talk
// over the main Ethernet link while the main screen's poll is silent; the
// terminal's box shows the controller's address, F1 recalls in both, and a
// variable that gets no reply is left empty while the poll goes on.
#include <QString>

#include "commonui/auxwindowdata.h"

class QDialog;
class QLabel;
class QWidget;

namespace kinovar {
class DeviceSession;
}

namespace kinovar::kn7 {

AuxWindowData kn7AuxWindowData();

// "Terminal": `address` is the caption of the main screen's address label.
void showTerminal(DeviceSession& session, const QString& address, QWidget* owner);
// "Variables": only while the link is up.
void showVariables(DeviceSession& session, QWidget* owner);

// Enables the main screen's "Terminal" and "Variables" buttons and connects
// them to their windows; `address` is the label the terminal shows.
void connectAuxWindowButtons(QDialog& screen, DeviceSession& session, const QLabel& address);

}  // namespace kinovar::kn7
