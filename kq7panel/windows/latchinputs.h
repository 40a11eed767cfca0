#pragma once
// LatchInputs ("Latch Inputs"): arms the position latch of each axis and
// shows, polled on a timer, its state and the positions it captured. The
// poll stops at the first failed exchange (told once); a refused arming
// is shown and the box returns to the controller's state.
#include <QDialog>
#include <array>

#include "common/engines/session/windowlink.h"

class QCheckBox;
class QLineEdit;
class QTimer;

namespace kinovar {

class LatchInputs : public QDialog {
    Q_OBJECT
public:
    LatchInputs(DeviceSession& session, QWidget* parent = nullptr);
    ~LatchInputs() override;

    void Timer1_Timer();
    void EnableLatch_Click(int axis, bool on);
    QTimer* timer() const { return Timer1; }
    void done(int result) override;

private:
    void commFailure();

    DeviceSession& session_;
    WindowLink link_;
    std::array<QCheckBox*, 4> EnableLatch{};
    std::array<QLineEdit*, 4> LatchStat{}, LatchPos{}, LatchEnc{};
    QTimer* Timer1 = nullptr;
    bool busy_ = false;
};

}  // namespace kinovar
