#pragma once
// KW9Panel's main control screen (frmMain): start-up and firmware gate, the
// status poll of 22 exchanges, the "Control" frame (one axis at a time), the
// output lamps, the program panel with the child tools, the command box,
// About and the parameter window. A thin shell over the KW9 units, the poll
// engine and the program operations: here the controls are read and painted.
#include <QDialog>

#include <array>
#include <optional>
#include <string>

#include "common/engines/polling/statuspoll.h"
#include "commonui/mainscreendialog.h"
#include "kw9panel/kw9models.h"
#include "kw9panel/kw9motion.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTimer;

namespace kinovar {

class ClickLabel;
class DeviceSession;
class Lamp;
class ProgramOperations;

class Kw9Main : public MainScreenDialog {
    Q_OBJECT
public:
    explicit Kw9Main(DeviceSession& session, QWidget* parent = nullptr);
    ~Kw9Main() override;

    bool PanelLinkUp() const { return panelLinkUp_; }
    // The axis letter of the chosen option ("X".."U"), empty for none.
    QString GetAxis() const;
    void paint(const StatusSnapshot& snap);
    static bool lit(const Lamp* lamp);

public slots:
    void Timer1_Timer();
    void Command4_Click();  // About
    void CompileAll_Click();
    void DownloadSAP_Click();
    void UploadSAP_Click();
    void Command3_Click();  // Clear Code Space
    void ViewCompiled_Click();
    void RunSAP_Click();
    void StopSAP_Click();
    void Setup_Click();

private:
    void buildControls();
    void connectHandlers();
    void Form_Load();
    bool HasUsbDevice() const;
    void Form_Unload() override;

    int send(const std::string& command, std::string& reply);
    // The exchange of a stop: over the device while it is open.
    int sendStop(const std::string& command, std::string& reply);
    Kw9Motion motion();
    Kw9Speeds readSpeeds() const;
    void writeSpeeds(const Kw9Speeds& s);
    char axis() const;
    QLineEdit* targetBox() const;
    ProgramOperations operations();
    // Runs a program operation with the poll off; the poll comes back on
    // only while a controller is found.
    template <class Op>
    void withPollOff(Op op);
    bool alive() const;
    bool deviceOpen() const;  // a device opened and its link up

    DeviceSession& session_;
    bool panelLinkUp_ = false;
    bool unloaded_ = false;
    std::optional<std::string> startupVersion_;  // the "VER" reply start-up read
    PollSchedule schedule_;
    StatusPoller poller_;

    QTimer* Timer1 = nullptr;
    QLabel *ID = nullptr, *Version = nullptr, *Lines = nullptr;
    std::array<QLineEdit*, 4> Pos{}, Speed{}, Stat{}, Target{};
    std::array<Lamp*, 4> PosLim{}, Home{}, NegLim{}, DI{}, DO{}, EO{};
    std::array<ClickLabel*, 4> DOLabel{}, EOLabel{};
    std::array<QRadioButton*, 4> Sel{};
    QLineEdit *Mode = nullptr, *PCStatus = nullptr, *ProgIndex = nullptr;
    QLineEdit *SetSpeed = nullptr, *LSpeed = nullptr, *Accel = nullptr;
    QLineEdit *CommandText = nullptr, *ReplyText = nullptr;
    QPlainTextEdit* OrgProgram = nullptr;
    QPushButton* XThread = nullptr;
};

}  // namespace kinovar
