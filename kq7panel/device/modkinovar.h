#pragma once
// The device-access module of KQ7Panel: the state of the one device link
// that every window reads, and the one routine that carries a command to the
// controller and brings its reply back, over USB or over RS-485.
//
// Over USB a command of at most 64 characters travels as one 64-byte packet
// and the reply comes back in one. Over RS-485 a command is framed as
// "@" + device ID + command + CR, some commands need a fixed pause before
// their reply, and the reply is read one character at a time up to its CR,
// giving up after more than 100 empty reads in a row (1 ms each).
//
// Every failure path clears LinkUp before it shows its message: a modal
// message box lets the polling timers run, and they send nothing while the
// link is down.
#include <QSerialPort>
#include <QString>
#include <array>
#include <cstdint>
#include <string>

namespace kinovar::modKinovar {

constexpr int16_t LinkNone = 0;
constexpr int16_t LinkUsb = 1;
constexpr int16_t LinkRs485 = 2;

// Link state, one set for the whole process.
extern int16_t LinkType;          // 0 until chosen, 1 USB, 2 RS-485
extern bool LinkUp;               // the link is open and the controller answered
extern QString DeviceAddress;     // RS-485 device ID, "00" to "99"
extern QSerialPort* LinkPort;     // the port SendCommand uses on RS-485 (not owned)
extern QString BaudText;          // "9600" .. "115200"
extern int16_t ComPort;           // serial port number 1 to 15
extern int32_t UsbHandle;         // KinovarCom handle of the open device
extern int16_t UsbResult;         // result of the last KinovarCom call
extern int16_t UsbDeviceIndex;    // device number of the chosen USB device
extern bool PollingSuspended;     // the status timers must not send
extern int32_t FirmwareVersion;   // number in characters 2 to 4 of the "VER" reply
extern QString ModelName;         // "KVR-KQ7-SA", "KVR-KQ7-QZV", "KVR-KQ7-QZV-F"
extern QString SoftwareVersion;   // "147"

// Back to the state at program start (LinkType 0, LinkUp false, ...).
void resetLinkState();

// One exchange: sends the command and sets reply to the reply line.
// A negative status is a failure. USB: 1 on success, -1 for a command longer
// than 64 characters (nothing sent, reply unchanged). RS-485: 0 on success,
// 0 without sending when LinkUp is false (reply unchanged), -1 when the
// controller does not answer, answers with an empty line (to a command not
// beginning with "SA"), sends a reply that never ends (4096 characters
// without CR), or the port fails; LinkUp is then false.
// An empty USB reply to a command not beginning with "SA" closes the device,
// tells the operator and ends the program (endProgram()); the status is -1.
int16_t SendCommand(const std::string& command, std::string& reply);
int16_t SendCommand(const QString& command, QString& reply);

// Hands the device to a child tool (polling suspended, device released) and
// takes it back afterwards.
void OpenComProcess();
void CloseComProcess();
// Brackets a modal window that opens its own serial port on the same
// settings: on RS-485 the link's port is closed meanwhile; on USB the device
// stays open.
void PausePolling();
void ResumePolling();

// The text of a 257-byte product-string buffer: the characters up to the
// first 0 byte, at most 256 of them.
constexpr int kProductStringBufferSize = 257;
QString BytesToString(const std::array<uint8_t, kProductStringBufferSize>& bytes);

// The port number of a port entry: "COM10" to "COM15" give their last two
// characters, every other entry its last character.
int16_t portNumberOfEntry(const QString& entry);

}  // namespace kinovar::modKinovar
