/*
 * Sends a command over the link held here and turns the outcome into a status, a link state and a
 * message. SendCommand() takes the USB or the stream route by LinkType, and the stream route
 * passes links that stay up through a missing reply to sendKeepingLink(). Failures act through
 * tell(), dropLink(), releaseDevice() and endProgram(), which work at once or, inside a failure
 * hold, note the effect in held_ until the outermost release. SendStopBatch() uses such a hold so
 * that one failed stop does not take the link from the next. The open functions read the port,
 * address and handle fields, so these must be set first.
 */
#include "common/engines/session/devicesession.h"

#include <utility>

#include <QSerialPort>
#include <QStringList>

#include "common/engines/session/linkreporter.h"
#include "common/files/appfolder.h"
#include "common/link/kinovarcom_api.h"
#include "common/link/serial_link.h"
#include "common/link/tcp_device_link.h"
#include "common/link/usb_link.h"
#include "common/util/latin1.h"

namespace kinovar {

DeviceSession::DeviceSession(LinkReporter& reporter, SessionPolicies policies)
    : reporter_(reporter), policies_(policies)
{
}

DeviceSession::~DeviceSession() = default;

void DeviceSession::resetLinkState()
{
    // Destroying the link comes first, while its settings still stand. The folder override, the
    // borrowed USB owner and the outage flag are not reset here.
    link_.reset();
    LinkType = LinkNone;
    linkUp_ = false;
    DeviceAddress.clear();
    BaudText.clear();
    ComPort = 0;
    UsbHandle = 0;
    UsbResult = 0;
    UsbDeviceIndex = 0;
    IpAddress.clear();
    PollingSuspended = false;
    FirmwareVersion = 0;
    ModelName.clear();
    SoftwareVersion.clear();
    LargeProgramPath.clear();
}

QString DeviceSession::exeFolder() const
{
    return exeFolder_.isEmpty() ? QString::fromStdString(kinovar::exeFolder()) : exeFolder_;
}

QString DeviceSession::exePath(const QString& name) const { return exeFolder() + QLatin1Char('/') + name; }

KinovarComApi& DeviceSession::usb() const { return KinovarComApi::instance(); }

// ---------------------------------------------------------------- opening

LinkSettings DeviceSession::serialLinkSettings() const
{
    LinkSettings settings;
    settings.kind = LinkKind::Serial;
    settings.port = ComPort;
    // A text that is no number gives baud 0.
    settings.baud = BaudText.toInt();
    settings.deviceAddress = DeviceAddress.toStdString();
    settings.exeFolder = exeFolder();
    return settings;
}

bool DeviceSession::openSerialLink()
{
    auto link = std::make_unique<SerialDeviceLink>(serialLinkSettings(), policies_.serial);
    const bool opened = link->open();
    // The link is kept even when the open failed, because sendStream() later takes the reason from
    // its errorText(). A link held before is destroyed only here, after the new open was tried.
    link_ = std::move(link);
    return opened;
}

void DeviceSession::attachUsbLink()
{
    // Nothing is opened here: UsbHandle must already hold the handle of the open device.
    link_ = std::make_unique<UsbDeviceLink>(usb(), UsbDeviceIndex, UsbHandle, policies_.usb);
}

bool DeviceSession::openTcpLink(quint16 port, int connectTimeoutMs, int replyTimeoutMs)
{
    auto link = std::make_unique<TcpDeviceLink>(IpAddress, port, connectTimeoutMs, replyTimeoutMs, policies_.tcp);
    const bool opened = link->open();
    link_ = std::move(link);
    if (opened)
        inOutage_ = false;
    return opened;
}

void DeviceSession::closeLink() { link_.reset(); }

bool DeviceSession::usbDeviceOpen() const
{
    if (usbOwner_)
        return usbOwner_->usbDeviceOpen();
    return link_ && link_->kind() == LinkKind::Usb && link_->isOpen();
}

QSerialPort* DeviceSession::serialPort() const
{
    // The cast gives null for a missing link as well as for another kind of link.
    auto* serial = dynamic_cast<SerialDeviceLink*>(link_.get());
    return serial ? &serial->port() : nullptr;
}

// ---------------------------------------------------------------- exchange

int16_t DeviceSession::SendCommand(const std::string& command, std::string& reply)
{
    // The chosen type decides, not the kind of the link object. A missing USB link returns
    // silently, while the stream route takes a null link and tells that the port is not open.
    if (LinkType == LinkUsb) {
        if (!link_)
            return kSendLinkDown;  // no device
        return sendUsb(*link_, command, reply);
    }
    return sendStream(link_.get(), command, reply);
}

int16_t DeviceSession::SendCommandOn(DeviceLink& link, const std::string& command, std::string& reply)
{
    // stopping_ is set only while SendStopBatch() runs. It lets a stop pass the down-link test
    // below when the USB device is still open; a serial or Ethernet link gets no such exception.
    const bool stopCarried = stopping_ && link.kind() == LinkKind::Usb && link.isOpen();
    if (!linkUp_ && link.policy().downLinkFails && !stopCarried)
        return kSendLinkDown;
    if (link.kind() == LinkKind::Usb)
        return sendUsb(link, command, reply);
    return sendStream(&link, command, reply);
}

int16_t DeviceSession::SendCommand(const std::string& command, std::string& reply, const SessionPolicies& rules)
{
    // Without a link there is no policy to swap, and the plain send already handles that case.
    if (!link_)
        return SendCommand(command, reply);
    const LinkKind kind = link_->kind();
    const LinkPolicy& own = kind == LinkKind::Usb ? rules.usb : kind == LinkKind::Ethernet ? rules.tcp : rules.serial;
    const LinkPolicy saved = link_->policy();
    link_->setPolicy(own);
    DeviceLink* used = link_.get();
    const int16_t status = SendCommand(command, reply);
    // A message box shown during the send can run other code that closes or replaces the link. The
    // old policy is put back only on the link it was taken from.
    if (link_.get() == used)
        link_->setPolicy(saved);
    return status;
}

int16_t DeviceSession::sendUsb(DeviceLink& link, const std::string& command, std::string& reply)
{
    if (reporter_.programEnding())
        return kSendLinkDown;  // the device has been closed for good
    const LinkPolicy& policy = link.policy();
    if (!policy.emptyReplyFails && !link.isOpen())
        return kSendLinkDown;  // closed after a failed transfer: nothing more is sent
    ExchangeResult x = link.exchange(command);
    // This return comes before UsbResult and the reply are written, so a refused command leaves
    // both as they were.
    if (x.status == ExchangeStatus::TooLong)
        return kSendNotSent;
    UsbResult = static_cast<int16_t>(x.layerResult);
    reply = x.reply;
    // Two rule sets part here. In this branch only the transfer result counts, and any failure
    // releases the device, whether or not the program ends.
    if (!policy.emptyReplyFails) {
        // The transfer decides, and an empty reply is a reply.
        if (x.status != ExchangeStatus::UsbFailed)
            return 1;
        dropLink();
        releaseDevice(link);
        if (policy.onFailure == LinkPolicy::OnFailure::EndProgram) {
            tell(QStringLiteral("Error Communication. Closing Application..."));
            endProgram();
        } else {
            tell(QStringLiteral("Error Communication. The USB link is closed."));
        }
        return -1;
    }
    // The reply decides, unless the policy says otherwise: a transfer the
    // layer calls failed still counts when it brought a reply, or an empty
    // one that a program line may be.
    const bool layerFailed = policy.layerFailureFails && x.status == ExchangeStatus::UsbFailed;
    // Without layerFailureFails, a failed transfer that brought "OK" returns 1; with it, the same
    // exchange goes on to the failure below. An empty reply passes only for a command that may
    // have one.
    if (!layerFailed && (!reply.empty() || emptyReplyAllowed(command)))
        return 1;
    dropLink();
    // The device is released only when the program is to end. Under the other policies it stays
    // open and just the link state goes down.
    if (policy.onFailure == LinkPolicy::OnFailure::EndProgram) {
        releaseDevice(link);
        tell(QStringLiteral("Error communication.  Closing application..."));
        endProgram();
    } else {
        tell(QStringLiteral("No Response!"));
    }
    return -1;
}

void DeviceSession::portFailure(const QString& why)
{
    dropLink();
    tell(QStringLiteral("Communication Error! ") + why);
}

int16_t DeviceSession::sendStream(DeviceLink* link, const std::string& command, std::string& reply)
{
    if (!linkUp_)
        return kSendLinkDown;  // never an answer: nothing went out
    // Both conditions are needed: sendKeepingLink() builds its message from the notice, so a
    // policy without one is handled below even if it keeps the link.
    if (link && link->policy().onFailure == LinkPolicy::OnFailure::KeepLink && link->policy().noReplyNotice)
        return sendKeepingLink(*link, command, reply);
    // Tested before the port is looked at, so a refused command does not take the link down even
    // when the port is closed.
    if (link && !link->carries(command))
        return kSendNotSent;
    if (!link || !link->isOpen()) {
        // Nothing can go out: the port was never opened, or has been
        // closed. The link is down, and the port's words say why; inside a
        // stop batch they are left out, as the batch names each command as
        // not sent.
        dropLink();
        if (!held_.active)
            tell(QStringLiteral("Communication Error! ") +
                 (link ? link->errorText() : QStringLiteral("Port is not open.")));
        return kSendLinkDown;
    }
    ExchangeResult x = link->exchange(command);
    // Returns before the reply is assigned, so the caller's text survives. The same case in the
    // switch below is therefore not reached.
    if (x.status == ExchangeStatus::TooLong)
        return kSendNotSent;
    reply = x.reply;
    switch (x.status) {
    case ExchangeStatus::Ok:
        return 0;
    // A port error brings its own reason with the result; for a lost connection the reason comes
    // from the link.
    case ExchangeStatus::PortError:
        portFailure(latin1Text(x.why));
        return -1;
    case ExchangeStatus::NotConnected:
        portFailure(link->errorText());
        return -1;
    case ExchangeStatus::EmptyReply:
        dropLink();
        tell(QStringLiteral("No Response!"));
        return -1;
    case ExchangeStatus::NoReply:
    case ExchangeStatus::TooLong:
    case ExchangeStatus::UsbFailed:
        break;
    }
    dropLink();
    tell(QStringLiteral("No Reply to Command: ") + latin1Text(command));
    return -1;
}

// A link that stays up whatever happens: a missing reply is told once, and
// the outage lasts until a reply with text comes.
int16_t DeviceSession::sendKeepingLink(DeviceLink& link, const std::string& command, std::string& reply)
{
    // A reply of an earlier command must not be read as this one's.
    if (!link.carries(command)) {
        reply.clear();
        return kSendNotSent;
    }
    if (!link.isOpen()) {
        // The connection has gone: nothing goes out, and none is reopened
        // for it. The outage is told once, as a missing reply is.
        if (!inOutage_) {
            // The flag is set before telling: a timer that sends while the message box is open
            // then finds the outage already told and opens no second box.
            inOutage_ = true;
            tell(QString::fromLatin1(link.policy().noReplyNotice) + latin1Text(command) + QLatin1Char('.'));
        }
        return kSendLinkDown;
    }
    ExchangeResult x = link.exchange(command);
    // Text that came with a failed exchange is discarded, so a caller that ignores the status sees
    // an empty reply. An exchange that succeeds with an empty line counts as a missing reply
    // below.
    reply = x.status == ExchangeStatus::Ok ? x.reply : std::string();
    if (x.status == ExchangeStatus::TooLong)
        return kSendNotSent;
    if (!reply.empty()) {
        inOutage_ = false;
        return 0;
    }
    if (!inOutage_) {
        inOutage_ = true;
        tell(QString::fromLatin1(link.policy().noReplyNotice) + latin1Text(command) +
                       QLatin1Char('.'));
    }
    return -1;
}

// ---------------------------------------------------------------- failures

void DeviceSession::tell(const QString& text)
{
    if (!held_.active)
        reporter_.tell(text);
    else if (held_.notice.isEmpty())
        held_.notice = text;
}

void DeviceSession::dropLink()
{
    if (held_.active)
        held_.linkDown = true;
    else
        linkUp_ = false;
}

void DeviceSession::releaseDevice(DeviceLink& link)
{
    if (held_.active)
        held_.released.push_back(&link);
    else
        link.release();
}

void DeviceSession::endProgram()
{
    if (held_.active)
        held_.endProgram = true;
    else
        reporter_.endProgram();
}

void DeviceSession::holdFailures()
{
    // An inner hold only raises the depth. Starting afresh here would lose the failures the outer
    // hold has already noted.
    if (held_.active) {
        ++held_.depth;
        return;
    }
    held_ = HeldFailures{};
    held_.active = true;
    held_.depth = 1;
}

QString DeviceSession::releaseFailures()
{
    // With two nested holds the first release lowers the depth from 2 to 1 and returns an empty
    // text; the second reaches 0 and goes on. A release without a hold finds nothing noted and
    // does nothing.
    if (held_.active && --held_.depth > 0)
        return {};
    // The notes are moved out and held_ is cleared before anything acts, so code run by the steps
    // below meets a session that no longer holds failures. Ending the program comes last, after
    // the link is down and the devices are released.
    HeldFailures held = std::move(held_);
    held_ = HeldFailures{};
    if (held.linkDown)
        linkUp_ = false;
    for (DeviceLink* link : held.released)
        link->release();
    if (held.endProgram)
        reporter_.endProgram();
    return held.notice;
}

FailureHoldFn DeviceSession::failureHold()
{
    // The function captures this session, so it must not be called after the session is gone.
    // Opening a hold returns an empty text; closing it returns the held message, if it was the
    // outermost.
    return [this](bool hold) {
        if (hold) {
            holdFailures();
            return std::string();
        }
        return latin1Bytes(releaseFailures());
    };
}

StopBatchResult DeviceSession::SendStopBatch(const std::vector<std::string>& commands, const SendFn& send)
{
    const SendFn own = [this](const std::string& command, std::string& reply) {
        return static_cast<int>(SendCommand(command, reply));
    };
    // The earlier value is put back afterwards, so a batch run inside another does not end the
    // outer one's stopping state.
    const bool wasStopping = std::exchange(stopping_, true);
    StopBatchResult result = runStopBatch(commands, send ? send : own, failureHold());
    stopping_ = wasStopping;
    return result;
}

StopBatchFn DeviceSession::stopBatchFn()
{
    return [this](const std::vector<std::string>& commands, const SendFn& send) {
        return SendStopBatch(commands, send);
    };
}

bool DeviceSession::RunStopBatch(const std::vector<std::string>& commands, const SendFn& send)
{
    const StopBatchResult result = SendStopBatch(commands, send);
    // Told straight to the reporter after this batch's hold has ended. A hold still open around it
    // does not delay the message, as tell() would.
    if (!result.stopped())
        reporter_.tell(latin1Text(result.text()));
    return result.stopped();
}

// ---------------------------------------------------------------- hand-over

bool DeviceSession::retakeStream()
{
    if (!link_)
        return false;
    if (link_->retake())
        return true;
    // A port that cannot be taken back counts as a link failure: the link goes down and the port's
    // error is told.
    portFailure(link_->errorText());
    return false;
}

void DeviceSession::OpenComProcess()
{
    // Set before the test, so polling is suspended even when there is no link to release.
    PollingSuspended = true;
    if (!linkUp_ || !link_)
        return;
    link_->release();
}

void DeviceSession::CloseComProcess()
{
    PollingSuspended = false;
    if (!linkUp_)
        return;
    if (LinkType == LinkUsb) {
        if (auto* usbLink = dynamic_cast<UsbDeviceLink*>(link_.get())) {
            usbLink->retake();
            // The handle is copied again after the retake, so UsbHandle matches what the link now
            // uses.
            UsbHandle = usbLink->handle();
        }
    } else {
        retakeStream();
    }
}

void DeviceSession::PausePolling()
{
    PollingSuspended = true;
    if (linkUp_ && LinkType != LinkUsb && link_)
        link_->release();
}

void DeviceSession::ResumePolling()
{
    // The port is taken back before polling resumes, so no status timer sends on a port that is
    // still closed. On USB nothing was released, so nothing is retaken.
    if (linkUp_ && LinkType != LinkUsb)
        retakeStream();
    PollingSuspended = false;
}

// ---------------------------------------------------------------- helpers

QString BytesToString(const std::array<uint8_t, kProductStringBufferSize>& bytes)
{
    QString text;
    // The loop ends at index 255, so a buffer without a 0 byte gives 256 characters and its last
    // byte is not read. Each byte becomes the character of the same code.
    for (int i = 0; i < kProductStringBufferSize - 1 && bytes[i] != 0; ++i)
        text += QChar(bytes[i]);
    return text;
}

int16_t portNumberOfEntry(const QString& entry)
{
    static const QStringList twoDigit = {"COM10", "COM11", "COM12", "COM13", "COM14", "COM15"};
    // "COM12" is in the list and gives "12"; "COM3" is not and gives "3". An empty entry or one
    // not ending in a digit fails the conversion and gives 0.
    const QString digits = twoDigit.contains(entry) ? entry.right(2) : entry.right(1);
    bool ok = false;
    const int n = digits.toInt(&ok);
    return ok ? static_cast<int16_t>(n) : int16_t{0};
}

}  // namespace kinovar
