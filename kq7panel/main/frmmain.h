#pragma once
// The main control screen of KQ7Panel: start-up and identification of the
// controller, the live status poll, hand motion and the output switches;
// the program panel (programpanel) holds the program text and its tools.
// The screen is a thin shell: what it sends and how replies read is in the
// shared engines and protocol units (statuspoll, motionpanel, outputtoggle,
// bufferqueue, modelgates) over the KQ7 family's data; here the controls are
// read and painted.
#include <QDialog>
#include <array>
#include <string>

#include "common/engines/buffered/bufferqueue.h"
#include "common/engines/motion/motionpanel.h"
#include "common/engines/polling/statuspoll.h"
#include "common/protocol/modelgates.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class QGroupBox;
class QScrollArea;

namespace kinovar {

class DeviceSession;
class Lamp;
class ClickLabel;
class ProgramPanel;
namespace form {
struct AxisStatusControls;
}

class frmMain : public QDialog {
    Q_OBJECT
public:
    // Loads the screen: opens the serial port on an RS-485 link, identifies
    // the controller and reads its settings, then starts both timers.
    frmMain(DeviceSession& session, QWidget* parent = nullptr);
    ~frmMain() override;

    // What the model and firmware found at start-up leave enabled.
    const ControlGates& gates() const { return gates_; }
    int SlowPollStep() const { return poller_.SlowPollStep(); }
    // The buffered-move queue that the second timer sends.
    BufferQueue& bufferQueue() { return bufferQueue_; }
    // Paints a snapshot as the poll does.
    void paint(const StatusSnapshot& snap);

public slots:
    void Timer1_Timer();
    void Timer2_Timer();
    void Command22_Click();  // About
    void OpenText_Click();   // ">": the program editor
    void CommandText_KeyPress();  // Enter in the command box
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Fits the window to the screen at its first showing.
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void Form_Load();
    bool CheckFirmware();
    void applyGates();
    void Form_Unload();

    int send(const std::string& command, std::string& reply);
    void commFailure();
    void tell(const QString& text);
    bool usable() const;

    MotionPanel motion();
    SpeedBoxes readSpeedBoxes() const;
    void writeSpeedBoxes(const SpeedBoxes& boxes);
    AxisTicks ticked() const;
    AxisTexts targets() const;
    int chosenOnTheFlyAxis() const;
    void outputClicked(bool digital, int output);

    const ModelProfile& profile() const;
    const PollSchedule& schedule();
    form::AxisStatusControls statusBoxes();  // the members of the "Status" group

    // Controls, named as the operator's manual names them.
    DeviceSession& session_;
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;
    QLabel* maxlines = nullptr;
    QLabel* Version = nullptr;
    QLabel* ID = nullptr;
    QLabel* DN = nullptr;
    QLineEdit *Hspd = nullptr, *Lspd = nullptr, *Accel = nullptr, *Decel = nullptr;
    std::array<QCheckBox*, 4> Select{};
    std::array<QLineEdit*, 4> Target{}, P{}, E{}, S{}, Stat{}, SNL{}, DX{}, SyncStatX{};
    std::array<Lamp*, 4> PLim{}, Home{}, NLim{}, Alarm{}, EO{};
    std::array<ClickLabel*, 4> EOText{};
    std::array<QRadioButton*, 4> Sel2{};
    std::array<QLineEdit*, 4> SSPD{}, acc{}, TPosition{};
    std::array<QComboBox*, 4> SSPDM{};
    std::array<QPushButton*, 4> onTheFlyButtons{};  // Command18..Command21
    std::array<QLabel*, 5> onTheFlyLabels{};        // Label55, 56, 60, 61, 62
    QLineEdit *BuffStat = nullptr, *StartBuffer = nullptr, *EndBuffer = nullptr,
              *AvailableBuffer = nullptr, *MoveModeStat = nullptr, *TR = nullptr,
              *ProgIndex = nullptr, *PCStatus = nullptr;
    std::array<QLineEdit*, 8> AI{};
    std::array<Lamp*, 8> DI{}, DO{};
    std::array<ClickLabel*, 8> DOText{};
    QLineEdit *CommandText = nullptr, *ReplyText = nullptr;
    QPushButton *Command13 = nullptr, *Command28 = nullptr, *ViewCompiled = nullptr,
                *clearSpace = nullptr;

    ProgramPanel* programPanel_ = nullptr;  // program text, tools, run controls
    QScrollArea* scroll_ = nullptr;          // holds the page of all the controls
    bool fitted_ = false;

    StatusPoller poller_;
    PollSchedule schedule_;
    std::string scheduleModel_;
    int32_t scheduleFirmware_ = 0;
    bool scheduleBuilt_ = false;
    BufferQueue bufferQueue_;
    ControlGates gates_;
    bool pollBusy_ = false;
    bool unloaded_ = false;
};

}  // namespace kinovar
