#pragma once
// MultiThread ("Multi-Thread Control"): each program thread's state and
// program counter, polled on a timer, and Run, Stop, Pause and Cont for the
// chosen thread. Shared by every GUI (the number of threads is the
// family's). The poll stops at the first failed exchange (told once); a
// refused command is shown (unless the family's windows take no notice of
// results: AuxWindowData::threadResultsIgnored). Stop, and Pause where it
// aborts the thread's axis (AuxWindowData::threadAbortAxes), are stop
// batches: their failures, refusals included, are always told.
//
// The opener sets the public link members before the window is shown; a
// program whose windows have a link of their own (AuxWindowData::ownLink)
// then talks over a port opened on those members, and a failure clears
// ComStatus only, never the session's LinkUp. Otherwise the window uses the
// program's main link.
//
// A program whose windows post through the socket request queue calls
// useQueue before the window is shown: the states and counters then come
// back through the queue's reply sinks, the thread commands join the
// status batch, and Close waits until the queue is idle.
#include <QDialog>
#include <memory>
#include <vector>

#include "common/engines/auxwindows/auxwindows.h"
#include "common/engines/ethernet/queuedwindows.h"
#include "common/engines/session/windowlink.h"
#include "commonui/auxwindowdata.h"

class QLineEdit;
class QRadioButton;
class QTimer;

namespace kinovar {

class MultiThread : public QDialog {
    Q_OBJECT
public:
    MultiThread(DeviceSession& session, const AuxWindowData& data, QWidget* parent = nullptr);
    ~MultiThread() override;

    // Set by the opener before the window is shown.
    bool ComStatus = false;
    bool ComPortStatus = false;
    int16_t ComPortNumber = 0;
    QString ComAddress;
    QString Baudrate;

    void Timer1_Timer();
    void act(ThreadAction action);  // Run, Stop, Pause, Cont on the chosen thread
    int selectedThread() const;
    QTimer* timer() const { return Timer1; }

    void done(int result) override;

    void useQueue(SocketRequestQueue& queue, SocketReplySinks& sinks);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Form_Load();
    int send(const std::string& command, std::string& reply);
    SendFn sendFn();  // the exchange the poll and the buttons use
    void commFailure();
    void stop(ThreadAction action);  // a stop batch: Stop, or Pause with its abort

    DeviceSession& session_;
    AuxWindowData data_;
    std::unique_ptr<DeviceSession> own_;  // the window's link state, from the members
    std::unique_ptr<WindowLink> link_;
    std::vector<QLineEdit*> ProgStatus, ProgIndex;
    std::vector<QRadioButton*> ProgSel;
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;  // the queued window's close, once the queue is idle
    std::unique_ptr<QueuedThreads> queued_;
    SocketReplySinks* sinks_ = nullptr;
    int closeResult_ = 0;
    bool loaded_ = false;
    bool busy_ = false;
};

}  // namespace kinovar
