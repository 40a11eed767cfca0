/*
 * Shows the state and counter of each program thread of the controller and lets the user run,
 * stop, pause or continue the selected one. It works in one of three ways, settled when the window
 * first shows: through a request queue that fills the boxes by callbacks, through a session of its
 * own, or through the caller's session. Timer1 drives the polling in all three, and button clicks
 * go through act(). In the two direct modes polls and actions share send() and the busy_ flag, and
 * a failed exchange that is not ignored ends the polling. In queue mode closing is delayed until
 * the queue allows it.
 */
#include "commonui/threadwindow.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "common/engines/session/linkreporter.h"
#include "common/engines/session/reentryguard.h"
#include "common/util/latin1.h"
#include "commonui/messageservice.h"

namespace kinovar {

MultiThread::MultiThread(DeviceSession& session, const AuxWindowData& data, QWidget* parent)
    : QDialog(parent), session_(session), data_(data)
{
    setObjectName(QStringLiteral("MultiThread"));
    setWindowTitle(data.threadCaption);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* layout = new QVBoxLayout(this);
    auto* frame = new QGroupBox(QStringLiteral("Program Control"), this);
    auto* grid = new QGridLayout(frame);
    // The row number is the thread number: ProgStatus, ProgIndex and ProgSel are filled in step
    // and later indexed by it, so each pass must add one entry to all three.
    for (int n = 0; n < data.threads; ++n) {
        auto* status = new QLineEdit(QStringLiteral("Idle"), frame);
        status->setObjectName(QStringLiteral("ProgStatus(%1)").arg(n));
        status->setReadOnly(true);
        auto* index = new QLineEdit(QStringLiteral("1"), frame);
        index->setObjectName(QStringLiteral("ProgIndex(%1)").arg(n));
        index->setReadOnly(true);
        auto* sel = new QRadioButton(QStringLiteral("Program %1").arg(n), frame);
        sel->setObjectName(QStringLiteral("ProgSel%1").arg(n));
        grid->addWidget(new QLabel(QStringLiteral("Program %1").arg(n), frame), n, 0);
        grid->addWidget(status, n, 1);
        grid->addWidget(index, n, 2);
        grid->addWidget(sel, n, 3);
        ProgStatus.push_back(status);
        ProgIndex.push_back(index);
        ProgSel.push_back(sel);
    }
    auto* buttons = new QHBoxLayout;
    struct B {
        const char* name;
        const char* caption;
        ThreadAction action;
    };
    for (const B& b : {B{"RunProg", "Run", ThreadAction::Run}, B{"StopProg", "Stop", ThreadAction::Stop},
                       B{"PauseProg", "Pause", ThreadAction::Pause}, B{"ContProg", "Cont", ThreadAction::Continue}}) {
        auto* pb = new QPushButton(QString::fromLatin1(b.caption), frame);
        pb->setObjectName(QString::fromLatin1(b.name));
        pb->setAutoDefault(false);
        // The lambda needs its own copy, because b refers to an element of a temporary list that
        // is gone when the loop ends.
        const ThreadAction a = b.action;
        connect(pb, &QPushButton::clicked, this, [this, a] { act(a); });
        buttons->addWidget(pb);
    }
    // Thread rows take grid rows 0 to threads - 1, so the buttons go in the next one: with 4
    // threads, row 4, across all four columns.
    grid->addLayout(buttons, data.threads, 0, 1, 4);
    layout->addWidget(frame);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("Command1"));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // At 1 ms a tick is due almost as soon as the event loop is free, so the pace is set by the
    // exchanges; busy_ drops ticks that arrive during one.
    Timer1->setInterval(1);
    connect(Timer1, &QTimer::timeout, this, &MultiThread::Timer1_Timer);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(100);
    connect(Timer2, &QTimer::timeout, this, [this] {
        if (!queued_ || !queued_->mayClose())
            return;
        Timer2->stop();
        if (sinks_) {
            sinks_->programIndex = nullptr;
            sinks_->programStatus = nullptr;
        }
        // Calls the base class directly, since this class's done() would only start the wait
        // again.
        QDialog::done(closeResult_);
    });
}

// Must be called before the window first shows, because Form_Load() chooses its mode by queued_
// and runs once. The sinks are kept by pointer and written to again on closing, so they must
// outlive the window.
void MultiThread::useQueue(SocketRequestQueue& queue, SocketReplySinks& sinks)
{
    // A stop batch ends after its last stop; the window is still open then
    // (it closes once the queue is idle), but the message goes to the
    // session should it be gone.
    QPointer<MultiThread> self(this);
    // The session pointer is captured separately so that the callback can still report after the
    // window is gone, when `this` may no longer be used.
    DeviceSession* session = &session_;
    queued_ = std::make_unique<QueuedThreads>(
        queue, data_.threads, [session] { return session->LinkUp(); },
        [self, session](const std::string& text) {
            if (self)
                showMessage(self, latin1Text(text));
            else
                session->reporter().tell(latin1Text(text));
        });
    sinks_ = &sinks;
}

MultiThread::~MultiThread()
{
    // The callbacks set in Form_Load() hold `this` and references to its box lists, so they must
    // not stay in the sinks after the window is destroyed.
    if (sinks_) {
        sinks_->programIndex = nullptr;
        sinks_->programStatus = nullptr;
    }
    if (link_)
        link_->close();
}

void MultiThread::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!loaded_)
        Form_Load();
}

void MultiThread::Form_Load()
{
    loaded_ = true;
    if (queued_) {
        auto box = [this](std::vector<QLineEdit*>& boxes) {
            return [this, &boxes](int n, const std::string& text) {
                // The thread number comes from outside, so one without a row is ignored. Unchanged
                // text is not set again, which spares needless updates at this polling rate.
                if (n >= 0 && n < static_cast<int>(boxes.size()) && boxes[n]->text() != latin1Text(text))
                    boxes[n]->setText(latin1Text(text));
            };
        };
        sinks_->programIndex = box(ProgIndex);
        sinks_->programStatus = box(ProgStatus);
    } else if (data_.ownLink) {
        // The window works from its members alone.
        own_ = std::make_unique<DeviceSession>(session_.reporter(), *data_.ownLink);
        own_->setExeFolder(session_.exeFolder());
        own_->LinkType = session_.LinkType;
        own_->UsbHandle = session_.UsbHandle;
        own_->borrowUsbDevice(session_);
        own_->UsbDeviceIndex = session_.UsbDeviceIndex;
        own_->ComPort = ComPortNumber;
        own_->BaudText = Baudrate;
        own_->DeviceAddress = ComAddress;
        own_->setLinkUp(ComStatus);
        link_ = std::make_unique<WindowLink>(*own_, data_.ownLink);
        if (!link_->open())
            ComStatus = false;
    } else {
        link_ = std::make_unique<WindowLink>(session_, std::nullopt);
    }
    if (!ProgSel.empty())
        ProgSel[0]->setChecked(true);
    // Started last, since a tick needs the queue or link_ to be in place.
    Timer1->start();
}

void MultiThread::done(int result)
{
    // Stopping the poll first lets the queue run dry. The dialog stays open while Timer2 checks
    // every 100 ms, and a further call in that time only replaces the result.
    Timer1->stop();
    if (queued_) {
        // The window goes once the status batch in flight has ended.
        closeResult_ = result;
        if (!Timer2->isActive())
            Timer2->start();
        return;
    }
    if (link_)
        link_->close();
    QDialog::done(result);
}

int MultiThread::send(const std::string& command, std::string& reply)
{
    if (own_ && !ComStatus && session_.LinkType != DeviceSession::LinkUsb)
        return kSendLinkDown;  // nothing goes out on a link this window has lost
    const int status = link_->send(command, reply);
    // ComStatus can only go from true to false here: once lost, it stays false even if LinkUp() is
    // true again, and later sends are refused unless the link is USB.
    if (own_)
        ComStatus = ComStatus && own_->LinkUp();
    return status;
}

SendFn MultiThread::sendFn()
{
    if (data_.threadResultsIgnored)
        return [this](const std::string& c, std::string& r) {
            // The reply is still filled in and ComStatus still updated; only the status is
            // replaced by 0, so the caller sees no failed exchange.
            send(c, r);
            return 0;  // the status is not looked at
        };
    return [this](const std::string& c, std::string& r) { return send(c, r); };
}

void MultiThread::commFailure()
{
    // The timer stops before the message, so that no tick polls the failed link while the message
    // is up. Nothing in this code starts it again after that.
    Timer1->stop();
    ComStatus = false;
    showMessage(this, QStringLiteral("Communication Error!"));
}

int MultiThread::selectedThread() const
{
    for (size_t n = 0; n < ProgSel.size(); ++n)
        if (ProgSel[n]->isChecked())
            return static_cast<int>(n);
    return 0;
}

void MultiThread::Timer1_Timer()
{
    if (queued_) {
        queued_->tick();
        return;
    }
    if (!link_)
        return;
    ReentryGuard guard(busy_);
    if (!guard.entered())
        return;
    std::vector<std::optional<ThreadRow>> rows;
    const bool ok = pollThreads(sendFn(), data_.threads, rows, data_.threadCountersFirst);
    // Rows are shown before a failure is told, so what a broken-off poll did read still appears.
    // An empty row leaves its boxes as they are, and a row without a status updates only the
    // counter.
    for (size_t n = 0; n < rows.size(); ++n) {
        if (!rows[n])
            continue;
        if (rows[n]->status && ProgStatus[n]->text() != latin1Text(*rows[n]->status))
            ProgStatus[n]->setText(latin1Text(*rows[n]->status));
        if (ProgIndex[n]->text() != latin1Text(rows[n]->counter))
            ProgIndex[n]->setText(latin1Text(rows[n]->counter));
    }
    if (!ok)
        commFailure();
}

void MultiThread::act(ThreadAction action)
{
    if (queued_) {
        queued_->act(selectedThread(), action);
        return;
    }
    if (!link_)
        return;
    // Unlike the timer, a click does not test entered(), so an action goes out even when it lands
    // during a poll.
    ReentryGuard guard(busy_);
    // Stop batches branch off before threadResultsIgnored is looked at, so their failures are told
    // even where other results are not.
    if (threadActionStops(action, data_.threadAbortAxes)) {
        stop(action);
        return;
    }
    const ThreadActionResult r = threadAction(sendFn(), selectedThread(), action, data_.threadAbortAxes);
    if (data_.threadResultsIgnored)
        return;
    if (r.failed)
        commFailure();
    else if (!r.refusal.empty())
        showMessage(this, latin1Text(r.refusal));
}

// Stop, and a Pause that aborts the thread's axis, are stop batches on the
// window's link, whatever the family does with other results: both commands
// go out, the link's failures wait for the last, and what failed is told
// once. A lost reply ends the poll as any failed exchange does.
void MultiThread::stop(ThreadAction action)
{
    // The batch must belong to the session that send() uses, or its failures would be gathered on
    // the wrong link.
    DeviceSession& session = own_ ? *own_ : session_;
    const ThreadActionResult r = threadAction(
        [this](const std::string& c, std::string& reply) { return send(c, reply); }, selectedThread(), action,
        data_.threadAbortAxes, session.stopBatchFn());
    // Read again after the batch, because link failures are held back until its last command and
    // send() may have seen the link as still up.
    if (own_)
        ComStatus = ComStatus && own_->LinkUp();
    // Does the work of commFailure() without its message, since stopFailures below already tells
    // what went wrong.
    if (r.failed) {
        Timer1->stop();
        ComStatus = false;
    }
    if (!r.stopFailures.empty())
        showMessage(this, latin1Text(r.stopFailures));
}

}  // namespace kinovar
