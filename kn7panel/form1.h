#pragma once
// KN7Panel's main control screen: the start-up that opens the Ethernet link
// and reads the controller, the firmware gate and About, the status poll
// with its decoders and lamps, the output switches and hand motion. What is
// sent and how replies read lives in the shared units (statuspoll,
// statusdecode, motionpanel, outputtoggle, modelgates) over the KN7
// family's data; this window reads and paints its controls.
#include <QDialog>
#include <array>
#include <string>

#include "common/engines/motion/motionpanel.h"
#include "common/engines/polling/statuspoll.h"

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
namespace form {
struct AxisStatusControls;
}
}

namespace kinovar::kn7 {

class Kn7App;

class Form1 : public QDialog {
    Q_OBJECT
public:
    // Loads the screen: runs the start-up sequence.
    Form1(Kn7App& app, QWidget* parent = nullptr);
    ~Form1() override;

    // The start-up sequence: opens the link, reads the controller's
    // version, identity, address and speeds, and restarts the poll.
    void Form_Load();
    // Switches the status poll and the buffered-move feed off.
    void StopPolling();
    // Clears the poll and the socket request queue (the next slow group is
    // the Holdtrue group; a buffered send ends) and starts the feed.
    void ResetLinkState();
    // Disables what firmware below 218 lacks.
    void CheckFirmware();

    int PollSlot() const { return poller_.SlowPollStep() - 1; }

    // Paints one poll pass.
    void paint(const StatusSnapshot& snap);

    QTimer* timer3() const { return Timer3; }

public slots:
    void Timer1_Timer();
    // The buffered-move feed: one line posted, the next once it is answered.
    void Timer3_Timer();
    // Services the socket request queue over the link: one request a tick,
    // its reply acted on under its code.
    void QueueTimer_Timer();
    void Command1_Click();   // Arc/Circ
    void Command12_Click();  // Buffer
    void Command28_Click();  // X-Thread
    void Command22_Click();  // About
    void Setup_Click();
    void Command8_Click();   // Close
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void connectHandlers();
    int send(const std::string& command, std::string& reply);
    void tell(const QString& text);
    form::AxisStatusControls statusBoxes();  // the members of the "Status" group
    MotionPanel motion();
    SpeedBoxes speedBoxes() const;
    AxisTicks ticked() const;
    AxisTexts targets() const;
    int chosenOnTheFlyAxis() const;
    void outputClicked(bool digital, int output);
    void Form_Unload();

    Kn7App& app_;
    DeviceSession& session_;
    QTimer* Timer1 = nullptr;
    QTimer* Timer3 = nullptr;
    QTimer* QueueTimer = nullptr;
    QScrollArea* scroll_ = nullptr;
    bool fitted_ = false;

    QLabel *Version = nullptr, *ID = nullptr, *SN = nullptr;
    QLineEdit *Hspd = nullptr, *Lspd = nullptr, *Accel = nullptr, *Decel = nullptr;
    std::array<QCheckBox*, 4> Select{};
    std::array<QLineEdit*, 4> Target{}, P{}, E{}, S{}, Stat{}, HDT{}, DX{}, SyncStatX{};
    std::array<Lamp*, 4> PLim{}, Home{}, NLim{}, Alarm{}, EO{};
    std::array<ClickLabel*, 4> EOText{};
    std::array<QRadioButton*, 4> Sel2{};
    std::array<QLineEdit*, 4> SSPD{}, acc{}, TPosition{};
    std::array<QComboBox*, 4> SSPDM{};
    std::array<QPushButton*, 4> onTheFlyButtons{};  // Command18..Command21
    QLineEdit *BuffStat = nullptr, *StartBuffer = nullptr, *EndBuffer = nullptr,
              *AvailableBuffer = nullptr, *MoveModeStat = nullptr, *TR = nullptr,
              *ProgIndex = nullptr, *PCStatus = nullptr;
    std::array<Lamp*, 8> DI{}, DO{};
    std::array<ClickLabel*, 8> DOText{};

    ProgramPanel* program_ = nullptr;
    std::string LastReply_;
    StatusPoller poller_;
    PollSchedule schedule_;
    bool pollBusy_ = false;
    bool unloaded_ = false;
};

}  // namespace kinovar::kn7
