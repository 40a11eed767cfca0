/*
 * Opens the terminal and variables windows from the main screen's buttons and keeps the status
 * poll silent meanwhile. Each show function builds its window on the stack and runs it modally
 * inside withPollingSilent, so the poll resumes once exec returns.
 */
#include "kn7panel/auxlaunchers.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include "common/engines/session/devicesession.h"
#include "commonui/terminalwindow.h"
#include "commonui/variablewindow.h"

namespace kinovar::kn7 {

namespace {

// The poll is only silenced: the Ethernet link stays open for the window.
template <class Show>
void withPollingSilent(DeviceSession& session, Show show)
{
    session.PollingSuspended = true;
    show();
    session.PollingSuspended = false;
}

}  // namespace

AuxWindowData kn7AuxWindowData()
{
    AuxWindowData d;  // V0 to V99 in two frames of fifty, one a tick
    d.variablePollGoesOn = true;
    d.variableRecall = true;
    d.terminalShowsAddress = true;
    return d;
}

void showTerminal(DeviceSession& session, const QString& address, QWidget* owner)
{
    withPollingSilent(session, [&] {
        TerminalForm window(session, kn7AuxWindowData(), owner);
        window.setDeviceAddressText(address);
        window.exec();
    });
}

void showVariables(DeviceSession& session, QWidget* owner)
{
    // With the link down the click does nothing; the terminal has no such check and opens either
    // way.
    if (!session.LinkUp())
        return;
    withPollingSilent(session, [&] {
        VariableForm window(session, kn7AuxWindowData(), owner);
        window.exec();
    });
}

void connectAuxWindowButtons(QDialog& screen, DeviceSession& session, const QLabel& address)
{
    auto wire = [&](const char* name, auto open) {
        auto* b = screen.findChild<QPushButton*>(QString::fromLatin1(name));
        if (!b)
            return;
        // Enabling happens here, so this must run after the code that greys the buttons out.
        b->setEnabled(true);
        b->setToolTip(QString());
        QObject::connect(b, &QPushButton::clicked, &screen, open);
    };
    DeviceSession* s = &session;
    QDialog* owner = &screen;
    const QLabel* sn = &address;
    // The label is read at the click, so the terminal gets the address shown then.
    wire("ManualTerminal", [s, owner, sn] { showTerminal(*s, sn->text(), owner); });
    wire("Command6", [s, owner] { showVariables(*s, owner); });
}

}  // namespace kinovar::kn7
