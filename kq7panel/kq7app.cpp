#include "kq7panel/kq7app.h"

#include "kq7panel/kq7models.h"
#include "kq7panel/maincontrol.h"

namespace kinovar {

SessionPolicies kq7LinkPolicies()
{
    SessionPolicies p;
    p.serial.flashWritePauseMs = 200;
    p.serial.runControlPauseMs = 300;
    p.serial.readPauseMs = 1;
    p.serial.emptyReadLimit = 100;
    p.serial.onFailure = LinkPolicy::OnFailure::TakeLinkDown;
    p.usb.onFailure = LinkPolicy::OnFailure::EndProgram;
    p.tcp = p.serial;
    return p;
}

Kq7App::Kq7App()
    : session_(reporter_, kq7LinkPolicies()),
      app_{session_, kq7Family(), QString::fromLatin1(kKq7SoftwareVersion), QString::fromLatin1(kModelKQ7SA),
           [this](QWidget* owner) -> QDialog* { return new MainControl(session_, owner); }}
{
}

}  // namespace kinovar
