/*
 * Holds the one controller link of the program as global state and sends commands over it, by USB
 * or by serial port according to LinkType. A failed exchange clears LinkUp before the user is
 * told, so code that runs while the message stands already sees the link as down. Two pairs of
 * calls lend the link out and take it back: OpenComProcess with CloseComProcess, and PausePolling
 * with ResumePolling. LinkUp stays true in between, which is how the second call knows there is a
 * link to reopen.
 */
#include "kq7panel/device/modkinovar.h"

#include "common/link/kinovarcom_api.h"
#include "common/link/serial_frame.h"
#include "common/link/serial_port.h"
#include "common/link/usb_packet.h"
#include "commonui/messageservice.h"
#include "kq7panel/device/programend.h"

#include <QApplication>
#include <QThread>

namespace kinovar::modKinovar {

int16_t LinkType = LinkNone;
bool LinkUp = false;
QString DeviceAddress;
QSerialPort* LinkPort = nullptr;
QString BaudText;
int16_t ComPort = 0;
int32_t UsbHandle = 0;
int16_t UsbResult = 0;
int16_t UsbDeviceIndex = 0;
bool PollingSuspended = false;
int32_t FirmwareVersion = 0;
QString ModelName;
QString SoftwareVersion;

// Only forgets the link. The port is neither closed nor deleted and the USB handle is not closed,
// so release them first. The values repeat the initial ones above, and a new variable needs both.
void resetLinkState()
{
    LinkType = LinkNone;
    LinkUp = false;
    DeviceAddress.clear();
    LinkPort = nullptr;
    BaudText.clear();
    ComPort = 0;
    UsbHandle = 0;
    UsbResult = 0;
    UsbDeviceIndex = 0;
    PollingSuspended = false;
    FirmwareVersion = 0;
    ModelName.clear();
    SoftwareVersion.clear();
}

namespace {

constexpr int kEmptyReadPauseMs = 1;
constexpr int kMaxEmptyReads = 100;
// A line that never falls silent and never sends CR (a chattering device)
// would keep the reading loop, and with it the whole program, going for
// ever; a reply line is far shorter than this.
constexpr size_t kMaxReplyChars = 4096;

KinovarComApi& usb() { return KinovarComApi::instance(); }

void tell(const QString& text) { showMessage(QApplication::activeWindow(), text); }

// Returns 1 for a reply and -1 for a failure, where the serial path returns 0 for a reply. A
// command that makes no packet is refused without a message.
int16_t sendUsb(const std::string& command, std::string& reply)
{
    const auto packet = UsbCommandPacket(command);
    if (!packet)
        return -1;
    if (programEnding())
        return -1;  // the device has been closed for good
    UsbPacket out = *packet;
    UsbPacket in{};
    UsbResult = static_cast<int16_t>(
        usb().sendRecv(UsbHandle, out.data(), kUsbPacketSize, kUsbPacketSize, in.data()));
    reply = UsbReplyText(in);
    // The exchange is judged by its text and not by UsbResult. An empty reply to a command that
    // should have one closes the device and ends the program.
    if (reply.empty() && !emptyReplyAllowed(command)) {
        usb().close(UsbHandle);
        LinkUp = false;
        tell(QStringLiteral("Error communication.  Closing application..."));
        endProgram();
        return -1;
    }
    return 1;
}

// A failure of the port itself (closed, unplugged): the link is taken down
// like any other failed exchange, so that callers stop using it.
int16_t portFailure(const QSerialPort* port)
{
    LinkUp = false;
    const QString why = port ? serialErrorText(*port) : QStringLiteral("Port is not open.");
    tell(QStringLiteral("Communication Error! ") + why);
    return -1;
}

int16_t sendSerial(const std::string& command, std::string& reply)
{
    // With the link down nothing is written and the reply keeps the caller's text.
    if (!LinkUp)
        return 0;
    QSerialPort* port = LinkPort;
    const std::string frame = SerialCommandFrame(DeviceAddress.toStdString(), command);
    if (!port || !writeSerialBytes(*port, QByteArray::fromStdString(frame)))
        return portFailure(port);
    if (const int pause = serialCommandPauseMs(command); pause > 0)
        QThread::msleep(pause);

    std::string text;
    int emptyReads = 0;
    SerialCharReader reader(*port, kEmptyReadPauseMs);
    const auto noReply = [&] {
        // What came before the silence is still handed back, so a reply can be partial when the
        // status is -1.
        reply = text;
        LinkUp = false;
        tell(QStringLiteral("No Reply to Command: ") + QString::fromLatin1(command));
        return int16_t{-1};
    };
    for (;;) {
        char c = 0;
        const auto r = reader.read(c);
        if (r == SerialCharReader::Result::Error) {
            reply = text;
            return portFailure(port);
        }
        if (r == SerialCharReader::Result::Empty) {
            // The 101st empty read in a row gives up.
            if (++emptyReads > kMaxEmptyReads)
                return noReply();
            continue;
        }
        // Each character restarts the count, so the limit is on silence and not on the length of
        // the whole reply.
        emptyReads = 0;
        if (c == kSerialLineEnd)
            break;
        text += c;
        if (text.size() >= kMaxReplyChars)
            return noReply();
    }
    reply = text;
    // A line end with nothing before it is a failure unless the command is one that may be
    // answered so.
    if (reply.empty() && !emptyReplyAllowed(command)) {
        LinkUp = false;
        tell(QStringLiteral("No Response!"));
        return -1;
    }
    return 0;
}

// A missing port returns false silently, while a port that fails to open also takes the link down
// and tells the user.
bool reopenLinkPort()
{
    if (!LinkPort)
        return false;
    if (openSerialPort(*LinkPort))
        return true;
    portFailure(LinkPort);
    return false;
}

}  // namespace

int16_t SendCommand(const std::string& command, std::string& reply)
{
    if (LinkType == LinkUsb)
        return sendUsb(command, reply);
    return sendSerial(command, reply);
}

int16_t SendCommand(const QString& command, QString& reply)
{
    // The reply goes in as well as out, because some paths return without writing it. Text passes
    // as Latin-1, one byte per character.
    std::string r = reply.toLatin1().toStdString();
    const int16_t status = SendCommand(command.toLatin1().toStdString(), r);
    reply = QString::fromLatin1(r);
    return status;
}

// Despite its name this closes the link, and CloseComProcess opens it again. Polling is suspended
// first, even with no link up.
void OpenComProcess()
{
    PollingSuspended = true;
    if (!LinkUp)
        return;
    if (LinkType == LinkUsb)
        usb().close(UsbHandle);
    else if (LinkType == LinkRs485 && LinkPort)
        LinkPort->close();
}

void CloseComProcess()
{
    PollingSuspended = false;
    if (!LinkUp)
        return;
    if (LinkType == LinkUsb) {
        // The device is reopened by its index, and the handle that comes back replaces the old
        // one.
        int32_t handle = UsbHandle;
        usb().open(UsbDeviceIndex, handle);
        UsbHandle = handle;
    } else if (LinkType == LinkRs485) {
        reopenLinkPort();
    }
}

// Closes the serial port only; a USB device stays open, unlike in OpenComProcess.
void PausePolling()
{
    PollingSuspended = true;
    if (LinkUp && LinkType == LinkRs485 && LinkPort)
        LinkPort->close();
}

void ResumePolling()
{
    // The port is opened before the flag is cleared, so polling does not resume on a closed port.
    if (LinkUp && LinkType == LinkRs485)
        reopenLinkPort();
    PollingSuspended = false;
}

QString BytesToString(const std::array<uint8_t, kProductStringBufferSize>& bytes)
{
    QString text;
    // Stops at the first zero byte and never reads the last byte of the buffer.
    for (int i = 0; i < kProductStringBufferSize - 1 && bytes[i] != 0; ++i)
        text += QChar(bytes[i]);
    return text;
}

int16_t portNumberOfEntry(const QString& entry)
{
    static const QStringList twoDigit = {"COM10", "COM11", "COM12", "COM13", "COM14", "COM15"};
    // "COM12" gives 12 and "COM3" gives 3. An entry without a digit at its end, or an empty one,
    // gives 0.
    const QString digits = twoDigit.contains(entry) ? entry.right(2) : entry.right(1);
    bool ok = false;
    const int n = digits.toInt(&ok);
    return ok ? static_cast<int16_t>(n) : int16_t{0};
}

}  // namespace kinovar::modKinovar
