#pragma once
// The device link of one GUI and the state every window of that GUI reads:
// which link was chosen and its settings, whether it is up, whether polling
// is suspended, and what the controller said it is. The program's start
// window owns one session and hands it to every window it opens.
//
// SendCommand carries one command to the controller and its reply back
// over the chosen link, under the program's link policies, and tells the
// operator (through the reporter) when an exchange fails. Every failure
// path takes the link down before it tells: a modal message box lets the
// polling timers run, and they send nothing while the link is down.
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/engines/session/sendfn.h"
#include "common/engines/session/stopbatch.h"
#include "common/link/devicelink.h"
#include "common/link/linkpolicy.h"

class QSerialPort;

namespace kinovar {

class KinovarComApi;
class LinkReporter;

// The link rules of a GUI, one per kind of link.
struct SessionPolicies {
    LinkPolicy serial;
    LinkPolicy usb;
    LinkPolicy tcp;
};

class DeviceSession {
public:
    static constexpr int16_t LinkNone = 0;
    static constexpr int16_t LinkUsb = 1;
    static constexpr int16_t LinkRs485 = 2;
    static constexpr int16_t LinkEthernet = 3;

    DeviceSession(LinkReporter& reporter, SessionPolicies policies);
    const SessionPolicies& policies() const { return policies_; }
    ~DeviceSession();
    DeviceSession(const DeviceSession&) = delete;
    DeviceSession& operator=(const DeviceSession&) = delete;

    // ---- the link as the start-up windows chose it
    int16_t LinkType = LinkNone;   // 0 until chosen, 1 USB, 2 RS-485, 3 Ethernet
    QString DeviceAddress;         // RS-485 device ID, "00" to "99"
    QString BaudText;              // "9600" .. "115200"
    int16_t ComPort = 0;           // serial port number 1 to 15
    int32_t UsbHandle = 0;         // KinovarCom handle of the open device
    int16_t UsbResult = 0;         // result of the last KinovarCom call
    int16_t UsbDeviceIndex = 0;    // device number of the chosen USB device
    QString IpAddress;             // the controller's address on Ethernet
    // ---- what the controller said it is
    int32_t FirmwareVersion = 0;   // number in characters 2 to 4 of the "VER" reply
    QString ModelName;             // the model word the start-up found
    QString SoftwareVersion;       // this program's version text
    // ---- the program file Large Program Mode works on
    QString LargeProgramPath;
    // ---- the state of the link
    bool PollingSuspended = false;  // the status timers must not send
    bool LinkUp() const { return linkUp_; }
    void setLinkUp(bool up) { linkUp_ = up; }

    // The folder of the tools and the files exchanged with them (EXE/).
    QString exeFolder() const;
    QString exePath(const QString& name) const;
    // Uses another folder (an empty text goes back to the program's own).
    void setExeFolder(const QString& folder) { exeFolder_ = folder; }

    LinkReporter& reporter() const { return reporter_; }
    KinovarComApi& usb() const;

    // Opens the serial port named by ComPort and BaudText for the link
    // (the port lives until closeLink()); false when it cannot be opened.
    bool openSerialLink();
    // Takes over the USB device opened with UsbHandle (UsbDeviceIndex).
    void attachUsbLink();
    // A session of a window's own that exchanges on `owner`'s USB device
    // (its UsbHandle copied from the owner's) asks the owner whether that
    // device is open.
    void borrowUsbDevice(const DeviceSession& owner) { usbOwner_ = &owner; }
    // Whether the USB device this session exchanges on is open: its own
    // device link, or the owner's where the device is borrowed.
    bool usbDeviceOpen() const;
    // Connects to IpAddress at the TCP port; false when no connection stands.
    bool openTcpLink(quint16 port, int connectTimeoutMs, int replyTimeoutMs);
    // Closes the link's port, device or socket and forgets it.
    void closeLink();
    bool hasLink() const { return link_ != nullptr; }
    // True from a missing reply that was told until the next reply with text.
    bool inOutage() const { return inOutage_; }
    DeviceLink* link() const { return link_.get(); }
    // False for a command SendCommand would refuse without sending it.
    bool carries(const std::string& command) const { return !link_ || link_->carries(command); }
    // The port of an RS-485 link (null on other links and without a link).
    QSerialPort* serialPort() const;

    // One exchange: sends the command and sets reply to the reply line.
    // A negative status is a failure. A command the link refuses before
    // sending it (longer than it carries, or holding a line break where it
    // refuses them) is kSendNotSent on every link: nothing is sent, the
    // reply is unchanged, nothing is shown and the link stays as it is;
    // the caller names the box it came from (notSentText). USB: 1 on
    // success. RS-485 and Ethernet: 0 on success, kSendLinkDown without
    // sending when the link is down (reply unchanged; USB the same once the
    // device is closed or the program is ending), kSendLinkDown too when the
    // port is not open (never opened, or closed): the link goes down and the
    // port's error is told, except inside a stop batch, which names the
    // command as not sent; -1 when the controller does not
    // answer, answers with an empty line (to a command not beginning with
    // "SA"), sends a reply that never ends, or the port fails; the link is
    // then down. An empty USB reply to a command not beginning with "SA"
    // closes the device, tells the operator and ends the program.
    // Ethernet under a policy that keeps the link (LinkPolicy::noReplyNotice):
    // 0 when a reply with text came; -1 when no reply came (reply empty,
    // told once per outage); kSendLinkDown, nothing sent, when the
    // connection has gone (told once per outage as well); kSendNotSent with
    // the reply emptied; the link and LinkUp stay as they are.
    int16_t SendCommand(const std::string& command, std::string& reply);
    // The same exchange under other link rules than the session's own (a
    // window with a send routine of its own); the session's rules apply
    // again afterwards.
    int16_t SendCommand(const std::string& command, std::string& reply, const SessionPolicies& rules);
    // The same exchange over another link on this session's settings (a
    // window's own serial port, or the session's USB device under a
    // window's policy): the statuses, messages and link state as above,
    // as that link's policy shapes them. A policy whose down link fails
    // sends nothing while LinkUp is down, except a stop of a stop batch over
    // a USB device still open: a stop goes out wherever it can reach the
    // controller.
    int16_t SendCommandOn(DeviceLink& link, const std::string& command, std::string& reply);
    // The serial settings of the link (port, baud, device ID, EXE folder).
    LinkSettings serialLinkSettings() const;

    // Hands the device to a child tool (polling suspended, device released)
    // and takes it back afterwards.
    void OpenComProcess();
    void CloseComProcess();
    // Brackets a modal window that opens its own serial port on the same
    // settings: on RS-485 the link's port is closed meanwhile; on USB the
    // device stays open.
    void PausePolling();
    void ResumePolling();

    // Back to the state at program start.
    void resetLinkState();

    // Brackets commands that must each be tried whatever became of the one
    // before (the stops of every chosen axis), for an engine that tells a
    // batch's failures in a message of its own. Inside, a failed exchange
    // leaves the link as it is and what the link would tell waits; the
    // release does what the failures meant (link down, device released,
    // program ended) and gives back the first message held, never telling
    // it itself. Brackets may nest: only the outermost release lets the
    // failures take effect.
    FailureHoldFn failureHold();

    // A stop batch (see stopbatch.h) through `send`, by default this
    // session's own SendCommand, with the link's failures held to its end.
    // Nothing is told: the caller tells result.text(), alone or with what
    // the failed batch cancelled.
    StopBatchResult SendStopBatch(const std::vector<std::string>& commands, const SendFn& send = {});
    // SendStopBatch as a function, for an engine that runs its stops.
    StopBatchFn stopBatchFn();
    // The same, telling the operator (through the reporter) what failed;
    // true when every stop was confirmed.
    bool RunStopBatch(const std::vector<std::string>& commands, const SendFn& send = {});

private:
    int16_t sendUsb(DeviceLink& link, const std::string& command, std::string& reply);
    int16_t sendStream(DeviceLink* link, const std::string& command, std::string& reply);
    int16_t sendKeepingLink(DeviceLink& link, const std::string& command, std::string& reply);
    bool retakeStream();
    void portFailure(const QString& why);
    // What a failed exchange does, or notes for releaseFailures().
    void tell(const QString& text);
    void holdFailures();
    QString releaseFailures();
    void dropLink();
    void releaseDevice(DeviceLink& link);
    void endProgram();

    struct HeldFailures {
        int depth = 0;
        bool active = false;
        bool linkDown = false;
        bool endProgram = false;
        QString notice;
        std::vector<DeviceLink*> released;
    };

    LinkReporter& reporter_;
    SessionPolicies policies_;
    std::unique_ptr<DeviceLink> link_;
    const DeviceSession* usbOwner_ = nullptr;  // borrowUsbDevice
    bool linkUp_ = false;
    bool inOutage_ = false;  // a missing reply has been told; the next reply ends it
    bool stopping_ = false;  // a stop batch is being sent
    HeldFailures held_;
    QString exeFolder_;
};

// The text of a 257-byte product-string buffer: the characters up to the
// first 0 byte, at most 256 of them.
constexpr int kProductStringBufferSize = 257;
QString BytesToString(const std::array<uint8_t, kProductStringBufferSize>& bytes);

// The port number of a port entry: "COM10" to "COM15" give their last two
// characters, every other entry its last character.
int16_t portNumberOfEntry(const QString& entry);

}  // namespace kinovar
