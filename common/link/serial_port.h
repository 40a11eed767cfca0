#pragma once
// Serial ports by number, as the programs name them ("COM1" to "COM15").
//
// Port N is the entry EXE/ports/COM<N> when the folder EXE/ports exists
// (a symbolic link or device node; a number without an entry is a port that
// cannot be opened), otherwise /dev/ttyUSB<N-1>. Ports run at the chosen baud
// rate with 8 data bits, no parity and one stop bit; DTR is switched off
// where the port allows it.
#include <QSerialPort>
#include <QString>

namespace kinovar {

// The device path of port number N, given the EXE folder.
QString serialPortLocation(int portNumber, const QString& exeFolder);

// Sets the port's path and settings (baud, 8 data bits, no parity, one stop
// bit, no flow control). Does not open it; an open port keeps running.
void configureSerialPort(QSerialPort& port, int portNumber, int baud, const QString& exeFolder);

// Opens the configured port for reading and writing and switches DTR off
// (a pseudo-terminal refuses that, which is no error). False when it cannot
// be opened; port.errorString() then says why.
bool openSerialPort(QSerialPort& port);

// Writes the bytes and waits until they have left the port's buffer.
// False on a port error or when the port is not open.
bool writeSerialBytes(QSerialPort& port, const QByteArray& bytes);

// The description of the port's last error, for messages.
QString serialErrorText(const QSerialPort& port);

// One read of a port handled one character at a time: the next received
// character; when none has arrived, a wait of at most pauseMs for one, which
// gives that character if it comes in time and an empty read if it does not.
// The wait ends as soon as input arrives, so a reply costs no more than its
// own transfer time; only silence runs the waits out.
class SerialCharReader {
public:
    enum class Result { Char, Empty, Error };
    SerialCharReader(QSerialPort& port, int pauseMs) : port_(port), pauseMs_(pauseMs) {}
    Result read(char& c);

private:
    QSerialPort& port_;
    int pauseMs_;
};

}  // namespace kinovar
