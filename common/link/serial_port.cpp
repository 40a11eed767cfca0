/*
 * Maps a port number to a device path, sets the port up, and does blocking writes and
 * single-character reads on it. The error state lives in the QSerialPort object itself, so
 * expected errors are cleared on the way, leaving serialErrorText() to describe the ones that
 * matter.
 */
#include "common/link/serial_port.h"

#include <QDir>
#include <QFileInfo>

namespace kinovar {

QString serialPortLocation(int portNumber, const QString& exeFolder)
{
    const QString portsFolder = exeFolder + QStringLiteral("/ports");
    // Port 3 is ports/COM3 if the folder exists, else /dev/ttyUSB2, as those names count from
    // zero.
    if (QFileInfo(portsFolder).isDir())
        return portsFolder + QStringLiteral("/COM") + QString::number(portNumber);
    return QStringLiteral("/dev/ttyUSB") + QString::number(portNumber - 1);
}

void configureSerialPort(QSerialPort& port, int portNumber, int baud, const QString& exeFolder)
{
    // A name beginning with "/" is taken by QSerialPort as the device path.
    port.setPortName(serialPortLocation(portNumber, exeFolder));
    port.setBaudRate(baud);
    port.setDataBits(QSerialPort::Data8);
    port.setParity(QSerialPort::NoParity);
    port.setStopBits(QSerialPort::OneStop);
    port.setFlowControl(QSerialPort::NoFlowControl);
}

bool openSerialPort(QSerialPort& port)
{
    if (port.isOpen())
        return true;
    port.clearError();
    if (!port.open(QIODevice::ReadWrite))
        return false;
    // Best effort: a pseudo-terminal has no modem lines.
    port.setDataTerminalReady(false);
    // A refused DTR change can leave an error behind, which would later pass for a fault of the
    // working port.
    port.clearError();
    return true;
}

bool writeSerialBytes(QSerialPort& port, const QByteArray& bytes)
{
    if (!port.isOpen())
        return false;
    if (port.write(bytes) != bytes.size())
        return false;
    while (port.bytesToWrite() > 0) {
        // The 1000 ms apply to each wait, not to the whole write, so a long frame at a low baud
        // rate may take longer.
        if (!port.waitForBytesWritten(1000))
            return false;
    }
    return true;
}

QString serialErrorText(const QSerialPort& port)
{
    // A port that failed to open, or was closed by its own error, keeps
    // that error's description.
    if (port.error() != QSerialPort::NoError)
        return port.errorString();
    if (!port.isOpen())
        return QStringLiteral("Port is not open.");
    return port.errorString();
}

SerialCharReader::Result SerialCharReader::read(char& c)
{
    if (!port_.isOpen())
        return Result::Error;
    if (port_.bytesAvailable() > 0 && port_.getChar(&c))
        return Result::Char;
    if (port_.waitForReadyRead(pauseMs_)) {
        if (port_.getChar(&c))
            return Result::Char;
        return Result::Empty;
    }
    const auto err = port_.error();
    // A time-out is how plain silence shows up; it is cleared below so that a later message does
    // not report it.
    if (err != QSerialPort::NoError && err != QSerialPort::TimeoutError)
        return Result::Error;
    port_.clearError();
    return Result::Empty;
}

}  // namespace kinovar
