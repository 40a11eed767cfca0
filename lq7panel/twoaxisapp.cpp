/*
 * Ties one edition to a running program: TwoAxisApp bundles the device session with the texts and
 * main-screen factory for the shared windows, and runTwoAxisPanel shows the link choice and runs
 * the event loop.
 */
#include "lq7panel/twoaxisapp.h"

#include <QApplication>

#include "commonui/commtype.h"
#include "lq7panel/frmmain.h"

namespace kinovar {

TwoAxisApp::TwoAxisApp(const TwoAxisEdition& edition)
    : edition_(edition),
      session_(reporter_, twoAxisLinkPolicies()),
      app_{session_, edition.family, QString::fromStdString(edition.softwareVersion),
           QString::fromStdString(edition.modelName),
           [this](QWidget* owner) -> QDialog* { return new frmMain(edition_, session_, owner); }}
{
    app_.usbTimeoutMs = edition.usbTimeoutMs;
    app_.noUsbDeviceMessage = QStringLiteral("No Kinovar Device Found!");
    app_.searchNotFoundMessage = QString::fromStdString(edition.searchNotFoundMessage);
    app_.usbDnMustNameModel = true;
}

int runTwoAxisPanel(int argc, char** argv, const TwoAxisEdition& edition)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromStdString(edition.programName));
    // Declared before the start window, so it is destroyed after the window that was given its app
    // data.
    TwoAxisApp panel(edition);
    CommType start(panel.app());
    start.show();
    return app.exec();
}

}  // namespace kinovar
