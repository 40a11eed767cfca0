/*
 * Builds reporter, session and panel app in their declaration order, since each is constructed
 * from the one before it.
 */
#include "kq7panel/kq7app.h"

#include "kq7panel/kq7models.h"
#include "kq7panel/maincontrol.h"

namespace kinovar {

Kq7App::Kq7App()
    : session_(reporter_, kq7LinkPolicies()),
      app_{session_, kq7Family(), QString::fromLatin1(kKq7SoftwareVersion), QString::fromLatin1(kModelKQ7SA),
           [this](QWidget* owner) -> QDialog* { return new MainControl(session_, owner); }}
{
}

}  // namespace kinovar
