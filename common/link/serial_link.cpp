/*
 * Carries out one command and reply on a serial port: optionally drop old input, write the frame,
 * pause, then collect characters until CR. SerialDeviceLink owns the port and lends it to that
 * routine with its address and policy; open() must succeed before an exchange can. The reading
 * loop has separate limits for silence, total time and length, since each catches a different kind
 * of faulty line.
 */
#include "common/link/serial_link.h"

#include <QElapsedTimer>
#include <QThread>

#include "common/link/serial_frame.h"
#include "common/link/serial_port.h"

namespace kinovar {

ExchangeResult rs485Exchange(QSerialPort& port, std::string_view address, std::string_view command,
                       const LinkPolicy& policy)
{
    ExchangeResult x;
    const auto portFailure = [&] {
        x.status = ExchangeStatus::PortError;
        x.why = serialErrorText(port).toStdString();
        return x;
    };
    // Bytes left from an earlier reply must not answer this command.
    if (policy.dropStaleInput && port.isOpen() && port.bytesAvailable() > 0)
        port.readAll();
    const std::string frame = SerialCommandFrame(address, command);
    if (!writeSerialBytes(port, QByteArray(frame.data(), static_cast<qsizetype>(frame.size()))))
        return portFailure();
    if (const int pause = serialCommandPauseMs(command, policy); pause > 0) {
        if (policy.waitPause)
            policy.waitPause(pause);
        else
            QThread::msleep(static_cast<unsigned long>(pause));
    }

    SerialCharReader reader(port, policy.readPauseMs);
    int emptyReads = 0;
    const qint64 replyTimeLimitMs = serialReplyTimeLimitMs(policy);
    QElapsedTimer replyClock;
    replyClock.start();
    for (;;) {
        // Checked on each pass, because a slow trickle keeps resetting emptyReads and would
        // otherwise go on until the length cap.
        if (replyClock.elapsed() > replyTimeLimitMs) {
            x.status = ExchangeStatus::NoReply;
            return x;
        }
        char c = 0;
        const auto r = reader.read(c);
        if (r == SerialCharReader::Result::Error)
            return portFailure();
        if (r == SerialCharReader::Result::Empty) {
            if (++emptyReads > policy.emptyReadLimit) {
                x.status = ExchangeStatus::NoReply;
                return x;
            }
            continue;
        }
        emptyReads = 0;
        // In record mode CR ends the reply only when exactly six characters are held; at other
        // lengths it is stored as data.
        if (c == kSerialLineEnd && (!policy.recordReplies || x.reply.size() == 6))
            break;
        // Tested after the CR check, so a reply of exactly replyCap characters followed by CR
        // still passes.
        if (x.reply.size() >= policy.replyCap) {
            x.status = ExchangeStatus::NoReply;
            return x;
        }
        x.reply += c;
    }
    if (policy.stripDevicePrefix)
        x.reply = stripReplyPrefix(std::move(x.reply));
    // Emptiness is judged after trimming, so a bare "#01" counts as empty when the prefix is
    // stripped.
    x.status = x.reply.empty() && policy.emptyReplyFails && !emptyReplyAllowed(command)
                   ? ExchangeStatus::EmptyReply
                   : ExchangeStatus::Ok;
    return x;
}

SerialDeviceLink::SerialDeviceLink(const LinkSettings& settings, LinkPolicy policy)
    : DeviceLink(policy), port_(std::make_unique<QSerialPort>()), address_(settings.deviceAddress)
{
    configureSerialPort(*port_, settings.port, settings.baud, settings.exeFolder);
}

SerialDeviceLink::~SerialDeviceLink()
{
    if (port_->isOpen())
        port_->close();
}

// An open port is left as it is and reported as success, so retake() does not reopen it.
bool SerialDeviceLink::open() { return port_->isOpen() || openSerialPort(*port_); }

ExchangeResult SerialDeviceLink::exchange(std::string_view command)
{
    return rs485Exchange(*port_, address_, command, policy());
}

void SerialDeviceLink::release()
{
    if (port_->isOpen())
        port_->close();
}

QString SerialDeviceLink::errorText() const { return serialErrorText(*port_); }

}  // namespace kinovar
