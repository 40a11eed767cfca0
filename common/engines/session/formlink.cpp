/*
 * Picks the path for a window's commands by the session's link type. USB commands use a handle
 * link built in the constructor, RS-485 commands a serial port built at the first OpenFormPort.
 * Both normally end in the session's SendCommandOn; the RS-485 terminal exchange calls
 * rs485Exchange itself and decides here which failures matter. Link state is kept in the shared
 * session, so a failure marked here is seen by its other users too.
 */
#include "common/engines/session/formlink.h"

#include "common/engines/session/linkreporter.h"
#include "common/link/serial_link.h"
#include "common/link/usb_link.h"
#include "common/util/latin1.h"

#include <QSerialPort>

namespace kinovar {

FormLink::FormLink(DeviceSession& session, const SessionPolicies& policies)
    : session_(session), policies_(policies)
{
    // The session is held by reference and captured by the callback, so it has to outlive this
    // object.
    if (session_.LinkType == DeviceSession::LinkUsb)
        usb_ = std::make_unique<UsbHandleLink>(
            session_.usb(), session_.UsbHandle, [&session] { return session.usbDeviceOpen(); }, policies_.usb);
}

FormLink::~FormLink() { closeFormPort(); }

bool FormLink::OpenFormPort()
{
    if (!session_.LinkUp() || session_.LinkType != DeviceSession::LinkRs485)
        return true;
    // Built once: closing releases the port but keeps the object, so a later open reuses it, and
    // formPort() stays non-null after a close.
    if (!port_)
        port_ = std::make_unique<SerialDeviceLink>(session_.serialLinkSettings(), policies_.serial);
    if (port_->open())
        return true;
    // Marked down before the message, because tell() is modal and timers running meanwhile must
    // already see the link as down.
    session_.setLinkUp(false);
    session_.reporter().tell(QStringLiteral("Communication Error! ") + port_->errorText());
    return false;
}

void FormLink::closeFormPort()
{
    if (port_)
        port_->release();
}

bool FormLink::formPortOpen() const { return port_ && port_->isOpen(); }

QSerialPort* FormLink::formPort() const { return port_ ? &port_->port() : nullptr; }

int16_t FormLink::FormSendCommand(const std::string& command, std::string& reply)
{
    if (session_.LinkType == DeviceSession::LinkUsb)
        return usb_ ? session_.SendCommandOn(*usb_, command, reply) : int16_t{kSendLinkDown};
    if (!port_) {
        // No port of our own: a link that is down, or a port never opened.
        // Either way nothing goes out.
        if (!session_.LinkUp())
            return kSendLinkDown;
        session_.setLinkUp(false);
        session_.reporter().tell(QStringLiteral("Communication Error! Port is not open."));
        return kSendLinkDown;
    }
    return session_.SendCommandOn(*port_, command, reply);
}

bool FormLink::carries(const std::string& command) const
{
    // A missing link object answers true: FormSendCommand then reports a link that is down, not a
    // command it refuses.
    if (session_.LinkType == DeviceSession::LinkUsb)
        return !usb_ || usb_->carries(command);
    return !port_ || port_->carries(command);
}

void FormLink::terminalExchange(const std::string& command, std::string& reply)
{
    if (session_.LinkType == DeviceSession::LinkUsb) {
        FormSendCommand(command, reply);
        return;
    }
    if (!port_ || !session_.LinkUp() || !port_->isOpen())
        return;
    // Framed with the device ID in use now: the terminal may address
    // another device on the bus.
    const ExchangeResult x =
        rs485Exchange(port_->port(), latin1Bytes(session_.DeviceAddress), command, policies_.serial);
    // Copied before the status is looked at, so partial text reaches the terminal on a failure as
    // well.
    reply = x.reply;
    if (x.status == ExchangeStatus::EmptyReply) {
        session_.setLinkUp(false);
        session_.reporter().tell(QStringLiteral("No Response!"));
    }
}

SendFn FormLink::sendFn()
{
    // The function captures this object and must not be called after it is destroyed.
    return [this](const std::string& command, std::string& reply) {
        return static_cast<int>(FormSendCommand(command, reply));
    };
}

}  // namespace kinovar
