/*
 * Runs Form_Unload() on both ways out, done() and the close event, and fits the page once, on the
 * first show.
 */
#include "commonui/mainscreendialog.h"

#include <QCloseEvent>
#include <QShowEvent>

#include "common/engines/session/devicesession.h"
#include "commonui/programend.h"
#include "commonui/windowfit.h"

namespace kinovar {

void MainScreenDialog::done(int result)
{
    Form_Unload();
    QDialog::done(result);
}

void MainScreenDialog::closeEvent(QCloseEvent* event)
{
    // QDialog::closeEvent() goes on to done() for a visible dialog, so one close can run the
    // unload twice.
    Form_Unload();
    QDialog::closeEvent(event);
}

void MainScreenDialog::showEvent(QShowEvent* event)
{
    if (!fitted_) {
        fitted_ = true;
        fitToScreen(this, scroll_);
    }
    QDialog::showEvent(event);
}

void MainScreenDialog::closeDeviceAndEndProgram(DeviceSession& session)
{
    session.closeLink();
    session.setLinkUp(false);
    endProgram();
}

}  // namespace kinovar
