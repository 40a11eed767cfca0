/*
 * Runs a terminal dialog in which a command typed by the user goes out over the device link and is
 * logged with its reply. The key filter on the command box turns Enter into sendLine(), which
 * checks the ID, points the session at that device, makes the exchange and appends both log
 * entries. The text box itself holds the log, so log() and saving read back whatever it contains,
 * hand edits included. Opening on a live RS-485 link stores the session's device address, and
 * done() puts it back.
 */
#include "commonui/terminalwindow.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "common/engines/session/notsent.h"
#include "common/files/textfile.h"
#include "common/util/latin1.h"
#include "commonui/messageservice.h"
#include "commonui/programtextbox.h"

namespace kinovar {

std::string TerminalForm::PreviousCommand;

// The log style is fixed here for the life of the window. The initialiser of log_ reads
// showsAddress_, which works because the header declares showsAddress_ first; keep that order.
TerminalForm::TerminalForm(DeviceSession& session, const AuxWindowData& data, QWidget* parent)
    : QDialog(parent),
      session_(session),
      showsAddress_(data.terminalShowsAddress),
      link_(session, data.ownLink),
      log_(showsAddress_ ? TerminalLog::Style::Prompted
           : session.LinkType != DeviceSession::LinkUsb ? TerminalLog::Style::Addressed
                                                        : TerminalLog::Style::Usb)
{
    setObjectName(QStringLiteral("TerminalForm"));
    setWindowTitle(QStringLiteral("Terminal"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* layout = new QVBoxLayout(this);
    Pad = new QPlainTextEdit(this);
    Pad->setObjectName(QStringLiteral("Pad"));
    Pad->setFont(QFont(QStringLiteral("Courier"), 10));
    Pad->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Pad->setMinimumSize(420, 260);
    layout->addWidget(Pad);
    auto* row = new QHBoxLayout;
    auto* idLabel = new QLabel(showsAddress_ ? QStringLiteral("IP:") : QStringLiteral("ID:"), this);
    DeviceID = new QLineEdit(this);
    DeviceID->setObjectName(QStringLiteral("DeviceID"));
    DeviceID->setFixedWidth(showsAddress_ ? 120 : 40);
    DeviceID->setEnabled(!showsAddress_);
    idLabel->setBuddy(DeviceID);
    SendText = new QLineEdit(this);
    SendText->setObjectName(QStringLiteral("SendText"));
    SendText->installEventFilter(this);
    row->addWidget(idLabel);
    row->addWidget(DeviceID);
    row->addWidget(SendText, 1);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    auto* save = new QPushButton(QStringLiteral("Save"), this);
    save->setObjectName(QStringLiteral("Command2"));
    // Push buttons in a QDialog are auto-default, so without this Enter in the ID box could press
    // Save.
    save->setAutoDefault(false);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("Close"));
    close->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(save, &QPushButton::clicked, this, &TerminalForm::Command2_Click);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    setFixedSize(sizeHint());

    // Load.
    if (showsAddress_)
        return;  // the program's main link; its exchanges tell their own failures
    if (session_.LinkType == DeviceSession::LinkRs485)
        DeviceID->setText(session_.DeviceAddress);
    // A live RS-485 link gets the window's own port and a saved address, and a live USB link needs
    // neither. The remaining cases are told, with the parent as owner because this window is not
    // on screen yet.
    if (session_.LinkUp() && session_.LinkType == DeviceSession::LinkRs485) {
        link_.open();
        savedAddress_ = session_.DeviceAddress;
        restoreAddress_ = true;
    } else if (!(session_.LinkUp() && session_.LinkType == DeviceSession::LinkUsb)) {
        showMessage(parent, QStringLiteral("Communication port not open!"));
    }
}

TerminalForm::~TerminalForm() { link_.close(); }

bool TerminalForm::addressed() const
{
    return !showsAddress_ && session_.LinkType != DeviceSession::LinkUsb;
}

void TerminalForm::setDeviceAddressText(const QString& address) { DeviceID->setText(address); }

void TerminalForm::setDeviceIdFromDn(const std::string& dnReply)
{
    // Takes up to five characters from index 3: "abc12345" gives "12345" and "abc12" gives "12".
    // The size test matters because substr throws when the start lies beyond the end; a reply that
    // short clears the box.
    DeviceID->setText(latin1Text(dnReply.size() > 3 ? dnReply.substr(3, 5) : std::string()));
    DeviceID->setEnabled(false);
}

// The Close button, Escape and the window frame all end here, since QDialog's accept() and
// reject() both call done(). Clearing restoreAddress_ keeps a second call from overwriting an
// address set later.
void TerminalForm::done(int result)
{
    // However the window closes, the main screen goes on with its own device.
    if (restoreAddress_) {
        session_.DeviceAddress = savedAddress_;
        restoreAddress_ = false;
    }
    link_.close();
    QDialog::done(result);
}

void TerminalForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    SendText->setFocus();
}

bool TerminalForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == SendText && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_F1) {
            recall();
            // Returning true consumes the key, so neither the line edit nor the dialog handles it
            // again.
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            sendLine();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TerminalForm::recall() { SendText->setText(latin1Text(PreviousCommand)); }

QString TerminalForm::log() const { return latin1Text(programBoxText(*Pad)); }

void TerminalForm::append(const std::string& entry)
{
    // The whole text is set again with the entry added, so the scroll bar is then moved to the end
    // to keep the newest line in view.
    setProgramBoxText(*Pad, programBoxText(*Pad) + entry);
    Pad->verticalScrollBar()->setValue(Pad->verticalScrollBar()->maximum());
}

void TerminalForm::sendLine()
{
    const std::string command = latin1Bytes(SendText->text());
    // Stored before the checks below, so F1 can bring back a command whose ID was rejected after
    // the box was cleared. The member is static, so a terminal opened later recalls it too.
    PreviousCommand = command;
    if (command.empty())
        return;
    SendText->clear();
    const auto entry = log_.commandEntry(command, latin1Bytes(DeviceID->text()));
    if (!entry) {
        showMessage(this, QStringLiteral("Communication Error! ") +
                              QStringLiteral("The device ID must be a number from 00 to 99."));
        return;
    }
    // The address must be in the session before the exchange, so that the command goes to the
    // device named in the ID box.
    if (addressed())
        session_.DeviceAddress = latin1Text(entry->number);
    FormLink* form = link_.formLink();
    if (!(form ? form->carries(command) : session_.carries(command))) {
        // Nothing goes out and nothing is logged: the line stays in its box.
        SendText->setText(latin1Text(command));
        showMessage(this, latin1Text(notSentText("", command)));
        return;
    }
    // The command is logged before the exchange, so it stands in the log even when no reply comes;
    // the reply entry follows in either case.
    append(entry->commandLine);
    std::string reply;
    link_.terminalExchange(command, reply);
    append(log_.replyEntry(reply));
    SendText->setFocus();
}

void TerminalForm::Command2_Click()
{
    const QString path = messages().saveFileName(this, QStringLiteral("Save Terminal Text As"),
                                                  QStringLiteral("Terminal Text Files (*.txt)"), QString());
    // A name still holding a wildcard, such as "*.txt", is treated like Cancel and ends without a
    // message.
    if (path.isEmpty() || path.contains(QLatin1Char('*')))
        return;  // Cancel
    // A path that ends in a separator, such as "logs/", has a folder but no file name.
    if (QFileInfo(path).fileName().isEmpty()) {
        showMessage(this, QStringLiteral("No Program Name!"));
        return;
    }
    if (!writeFileBytes(path.toStdString(), TerminalLog::savedBytes(programBoxText(*Pad)))) {
        showMessage(this, QStringLiteral("Could not save ") + path + QStringLiteral("!"));
        return;
    }
    showMessage(this, QStringLiteral("Save Done!"));
}

}  // namespace kinovar
