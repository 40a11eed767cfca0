/*
 * Opens the panel's secondary windows, each by the same path: ask launcherAllowed, then build and
 * run the window inside runWithPollingPaused. The windows live on the stack of the callback, so
 * each is destroyed, and its link with it, before the callback returns. Anything that needs the
 * main link, such as the terminal's "DN" or the speeds of the arc window, is sent before the
 * pause.
 */
#include "kq7panel/windows/launchers.h"

#include "common/engines/auxwindows/auxwindows.h"
#include "common/engines/session/devicesession.h"
#include "commonui/terminalwindow.h"
#include "commonui/threadwindow.h"
#include "commonui/variablewindow.h"
#include "kq7panel/kq7params.h"
#include "kq7panel/windows/arccirc.h"
#include "kq7panel/windows/imove.h"
#include "kq7panel/windows/latchinputs.h"

namespace kinovar {

AuxWindowData kq7AuxWindowData()
{
    AuxWindowData d;
    d.ownLink = kq7FormLinkPolicies();
    return d;
}

void showVariables(DeviceSession& session, QWidget* owner)
{
    // The empty gates are for launchers that take no model gates from the caller.
    if (!launcherAllowed(Launcher::Variables, session.LinkUp(), {}))
        return;
    runWithPollingPaused(session, [&] {
        VariableForm window(session, kq7AuxWindowData(), owner);
        window.exec();
    });
}

void showTerminal(DeviceSession& session, QWidget* owner)
{
    if (!launcherAllowed(Launcher::Terminal, session.LinkUp(), {}))
        return;
    std::string reply;
    // This must come before the pause, which can close the main port. The reply is kept for the
    // window built below.
    session.SendCommand("DN", reply);
    const bool usb = session.LinkType == DeviceSession::LinkUsb;
    runWithPollingPaused(session, [&] {
        TerminalForm window(session, kq7AuxWindowData(), owner);
        if (usb)
            window.setDeviceIdFromDn(reply);
        window.exec();
    });
}

void showLatches(DeviceSession& session, const ControlGates& gates, QWidget* owner)
{
    if (!launcherAllowed(Launcher::Latches, session.LinkUp(), gates))
        return;
    runWithPollingPaused(session, [&] {
        LatchInputs window(session, owner);
        window.exec();
    });
}

void showArcCircle(DeviceSession& session, const std::function<bool()>& sendSpeedParams, QWidget* owner)
{
    // The order matters: the speeds are sent only when the launcher is allowed, and a false result
    // leaves the window unopened.
    if (!launcherAllowed(Launcher::ArcCircle, session.LinkUp(), {}) || !sendSpeedParams())
        return;
    runWithPollingPaused(session, [&] {
        ArcCirc window(session, owner);
        window.exec();
    });
}

void showBuffer(DeviceSession& session, BufferQueue& queue, QWidget* owner)
{
    if (!launcherAllowed(Launcher::Buffer, session.LinkUp(), {}))
        return;
    runWithPollingPaused(session, [&] {
        Imove window(session, queue, owner);
        window.exec();
    });
}

void showMultiThread(DeviceSession& session, const ControlGates& gates, QWidget* owner)
{
    if (!launcherAllowed(Launcher::XThread, session.LinkUp(), gates))
        return;
    runWithPollingPaused(session, [&] {
        MultiThread window(session, kq7AuxWindowData(), owner);
        // The window learns the connection from these members, so they are filled before exec.
        window.ComPortStatus = false;
        window.ComStatus = session.LinkUp();
        window.ComAddress = session.DeviceAddress;
        window.ComPortNumber = session.ComPort;
        window.Baudrate = session.BaudText;
        window.exec();
    });
}

}  // namespace kinovar
