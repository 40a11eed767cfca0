/*
 * Ties one device session, the KW9 family and a main-screen factory into the object the shared
 * windows work from, then runs the device choice inside the Qt event loop.
 */
#include "kw9panel/kw9app.h"

#include <QApplication>
#include <QTimer>

#include "commonui/frmselect.h"
#include "kw9panel/frmmain.h"
#include "kw9panel/kw9models.h"

namespace kinovar {

Kw9App::Kw9App()
    : session_(reporter_, kw9LinkPolicies()),
      app_{session_, kw9Family(), QString::fromLatin1(kKw9GuiVersion), QString::fromLatin1(kModelKW9SA),
           [this](QWidget* owner) -> QDialog* { return new Kw9Main(session_, owner); }}
{
    // KW9Panel knows no other link: nothing is exchanged until a device is open.
    session_.LinkType = DeviceSession::LinkUsb;
    session_.SoftwareVersion = QString::fromLatin1(kKw9GuiVersion);
    app_.usbTimeoutMs = 5000;
    app_.noUsbDeviceMessage = QStringLiteral("No Kinovar Device Found!.");
}

int runKw9Panel(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KW9Panel"));
    Kw9App panel;
    // The zero timer holds the device choice back until app.exec() is running; panel is captured
    // by reference and outlives that loop.
    QTimer::singleShot(0, [&panel] { runUsbChoice(nullptr, panel.app()); });
    return app.exec();
}

}  // namespace kinovar
