#pragma once
// The main control screen of the 2-axis GUI (LQ7Panel, LF3Panel): start-up
// and identification, the status poll of one tick of 21 commands, hand
// motion, on-the-fly changes, outputs, the About box, the command box and
// the launchers of the variables, program-editor and two-thread windows.
// A thin shell over startup, the poll engine with the edition's schedule,
// and the 2-axis motion unit: here the controls are read and painted.
#include <QDialog>

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "common/engines/auxwindows/auxwindows.h"
#include "common/engines/polling/statuspoll.h"
#include "common/engines/motion/twoaxismotion.h"
#include "commonui/mainscreendialog.h"
#include "lq7panel/startup.h"
#include "lq7panel/twoaxisedition.h"
#include "lq7panel/twoaxiswindows.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTimer;

namespace kinovar {

class ClickLabel;
class DeviceSession;
class Lamp;
class ProgramPanel;

class frmMain : public MainScreenDialog {
    Q_OBJECT
public:
    frmMain(const TwoAxisEdition& edition, DeviceSession& session, QWidget* parent = nullptr);
    ~frmMain() override;

    bool PanelLinkUp() const { return panelLinkUp_; }
    // Paints one tick's snapshot.
    void paint(const StatusSnapshot& snap);
    static bool lit(const Lamp* lamp);

public slots:
    void Timer1_Timer();
    void Command17_Click();  // About

private:
    void buildControls();
    void connectHandlers();
    void Form_Load();
    bool HasUsbDevice() const;
    void applyControls(const TwoAxisControls& c);
    void Form_Unload() override;

    int send(const std::string& command, std::string& reply);
    TwoAxisPanel panel();
    TwoAxisSpeeds readSpeeds() const;
    void writeSpeeds(const TwoAxisSpeeds& s);
    AxisChoice choice() const;
    DatumView datumView() const;
    void switchOutput(bool enable, int output);
    // Runs `show` (a modal window on this screen's link) with the poll off.
    void withPollingOff(const std::function<void()>& show);

    const TwoAxisEdition& edition_;
    DeviceSession& session_;
    bool panelLinkUp_ = false;
    bool unloaded_ = false;
    std::optional<std::string> startupVersion_;  // the "VER" reply start-up read
    PollSchedule schedule_;
    // Where the variables window goes on when it opens again.
    VariablePoll variables_{twoAxisAuxWindowData().variableCount};
    StatusPoller poller_;

    ProgramPanel* programPanel_ = nullptr;
    QTimer* Timer1 = nullptr;
    QLabel *ID = nullptr, *Version = nullptr, *DecelLabel = nullptr, *PositionLabel = nullptr;
    QCheckBox *SelectX = nullptr, *SelectY = nullptr;
    QLineEdit *SetPosition = nullptr, *SetPositionY = nullptr;
    QLineEdit *SetSpeedI = nullptr, *LSpeedI = nullptr, *AccelI = nullptr, *DecelI = nullptr;
    std::array<QLineEdit*, 2> Pos{}, Enc{}, Speed{}, Stat{}, SLS{}, Delta{}, AI{};
    std::array<Lamp*, 2> PosLim{}, Home{}, NegLim{}, ZIndex{}, EO{};
    std::array<ClickLabel*, 2> EOO{};
    QLineEdit *MoveModeStat = nullptr, *PCStatus = nullptr, *ProgIndex = nullptr;
    std::array<Lamp*, 8> DI{}, DO{};
    std::array<ClickLabel*, 8> DOO{};
    QRadioButton *SelX2 = nullptr, *SelY2 = nullptr, *selXPos = nullptr, *selYPos = nullptr;
    std::array<QLineEdit*, 2> SSPD{}, SSPDAcc{}, TPos{};
    std::array<QComboBox*, 2> SSPDM{};
    QPushButton *ChangePos = nullptr, *Command18 = nullptr;
    QLineEdit *CommandText = nullptr, *ReplyText = nullptr;
};

}  // namespace kinovar
