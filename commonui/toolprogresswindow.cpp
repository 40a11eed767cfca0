/*
 * Turns the step counts a tool reports into bar movements that cost little to draw. A value passes
 * from a show call to setValue, which scales it and either draws it through moveBar or holds it in
 * its Bar until flushBars shows it. Both bars share the single-shot timer flush_, so one timeout
 * shows whatever either of them holds. Cancel and the close box leave as signals, and finished_
 * alone decides whether a close event is accepted.
 */
#include "commonui/toolprogresswindow.h"

#include <QCloseEvent>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace kinovar {

namespace {

// A bar holds int values, and no bar is a million pixels wide: longer
// ranges are divided by a power of ten, which also spares the bar a
// repaint for every line of a long program.
constexpr int64_t kBarSteps = 1000000;

constexpr Qt::WindowFlags kFixedDialog = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                                         Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint;

}  // namespace

ToolProgressWindow::ToolProgressWindow(const Look& look, QWidget* parent)
    : QWidget(parent, look.fixedSize.isEmpty() ? Qt::WindowFlags() : kFixedDialog), closeBox_(look.closeBox)
{
    if (look.fixedSize.isEmpty())
        setMinimumWidth(look.minimumWidth);
    else
        setFixedSize(look.fixedSize);

    auto* layout = new QVBoxLayout(this);

    heading_ = new QLabel(QStringLiteral("Progress"), this);
    if (look.namedHeading)
        heading_->setObjectName(QStringLiteral("ProgressLabel"));
    QFont bold = heading_->font();
    bold.setBold(true);
    heading_->setFont(bold);
    if (look.centred)
        heading_->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading_);

    stage_ = new QLabel(this);
    stage_->setObjectName(QStringLiteral("label"));
    if (look.centred)
        stage_->setAlignment(Qt::AlignCenter);
    layout->addWidget(stage_);

    auto newBar = [&](const char* name) {
        auto* bar = new QProgressBar(this);
        bar->setObjectName(QString::fromLatin1(name));
        bar->setTextVisible(look.barText);
        return bar;
    };
    if (look.taskBar) {
        auto* label2 = new QLabel(QStringLiteral("Current Task:"), this);
        label2->setObjectName(QStringLiteral("Label2"));
        layout->addWidget(label2);
        task_.bar = newBar("CurrentTask");
        // The task bar gets no setRange here, so its limits are copied from the new QProgressBar;
        // showTask(value) then clamps correctly even before a tool sets a task range.
        task_.maximum = task_.top = task_.bar->maximum();
        layout->addWidget(task_.bar);
        auto* label1 = new QLabel(QStringLiteral("Overall:"), this);
        label1->setObjectName(QStringLiteral("Label1"));
        layout->addWidget(label1);
    }
    overall_.bar = newBar("Progress");
    setRange(overall_, look.overallMaximum);
    layout->addWidget(overall_.bar);

    flush_ = new QTimer(this);
    flush_->setSingleShot(true);
    connect(flush_, &QTimer::timeout, this, &ToolProgressWindow::flushBars);

    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("Cancel"));
    layout->addWidget(cancel_, 0, look.centred ? Qt::AlignHCenter : Qt::AlignRight);
    connect(cancel_, &QPushButton::clicked, this, &ToolProgressWindow::requestCancel);

    // The centring relies on setFixedSize above: rect() must already have its final size. An
    // ordinary window is left where the platform places it.
    if (!look.fixedSize.isEmpty()) {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
}

void ToolProgressWindow::showHeading(const QString& text) { heading_->setText(text); }

void ToolProgressWindow::showStage(const QString& text)
{
    flushBars();
    stage_->setText(text);
}

// Divides the maximum by 10 until it is at most kBarSteps, so the cast to int cannot overflow.
// Example: 25,000,000 gives scale 100 and top 250,000. A negative maximum counts as 0, and
// QProgressBar shows the range 0 to 0 as a busy indicator.
void ToolProgressWindow::setRange(Bar& bar, int64_t maximum)
{
    maximum = std::max<int64_t>(maximum, 0);
    // ranged is tested because a new Bar already has maximum 0: without it a first call with 0
    // would return here and leave the QProgressBar at its own default range.
    if (bar.ranged && maximum == bar.maximum)
        return;  // called for every step by showTask(value, maximum)
    bar.ranged = true;
    // No value is both at least 1 and below 0, so this empty interval makes the next setValue work
    // its step out anew under the new scale.
    bar.stepLow = 1;
    bar.stepEnd = 0;
    bar.maximum = maximum;
    bar.scale = 1;
    while (bar.maximum / bar.scale > kBarSteps)
        bar.scale *= 10;
    const int top = static_cast<int>(bar.maximum / bar.scale);
    bar.top = top;
    // Two maxima can share one top: 25,000,000 and 25,000,050 both give 250,000. The widget then
    // needs no change and a held value stays valid.
    if (top == bar.bar->maximum())
        return;
    // A value held for the old range is not shown in the new one.
    bar.holding = false;
    bar.bar->setRange(0, top);
}

// Draws, holds or drops a value. With maximum 25,000,000 and scale 100, value 1,234,567 becomes
// step 12,345, and later values from 1,234,500 to 1,234,599 return at the first test.
void ToolProgressWindow::setValue(Bar& bar, int64_t value)
{
    if (value >= bar.stepLow && value < bar.stepEnd)
        return;  // the same step as the last call: it was dealt with then
    const int v = static_cast<int>(std::clamp<int64_t>(value, 0, bar.maximum) / bar.scale);
    // Only a value inside the range may set the interval. A clamped one lies outside the step it
    // is shown as, so the interval is emptied; the cap at maximum + 1 keeps values above the range
    // out too.
    if (value >= 0 && value <= bar.maximum) {
        bar.stepLow = int64_t(v) * bar.scale;
        bar.stepEnd = std::min(bar.stepLow + bar.scale, bar.maximum + 1);
    } else {
        bar.stepLow = 1;
        bar.stepEnd = 0;
    }
    if (v == bar.held && bar.holding)
        return;
    // The bar already shows this step, so an older held value is dropped; otherwise the next flush
    // would move the bar to it.
    if (v == bar.bar->value()) {
        bar.holding = false;
        return;
    }
    if (v == 0 || v == bar.top) {
        moveBar(bar, v);
        return;
    }
    if (flush_->isActive()) {
        // A move is due already: no need to read the clock for every step.
        bar.held = v;
        bar.holding = true;
        return;
    }
    // Before the first move the clock is not valid; that counts as a full interval, so the first
    // value is drawn without delay.
    const qint64 since = bar.shown.isValid() ? bar.shown.elapsed() : kBarInterval;
    if (since >= kBarInterval) {
        moveBar(bar, v);
        return;
    }
    // The timer runs for the rest of the interval only: 15 ms after the last move it is set to 40
    // - 15 = 25 ms.
    bar.held = v;
    bar.holding = true;
    if (!flush_->isActive())
        flush_->start(static_cast<int>(kBarInterval - since));
}

void ToolProgressWindow::moveBar(Bar& bar, int value)
{
    bar.holding = false;
    bar.bar->setValue(value);
    bar.shown.start();
}

void ToolProgressWindow::flushBars()
{
    // task_.bar is null when the look has no task bar, so the pointer is tested before the held
    // value is drawn.
    for (Bar* bar : {&task_, &overall_})
        if (bar->bar && bar->holding)
            moveBar(*bar, bar->held);
}

void ToolProgressWindow::setOverallRange(int64_t maximum) { setRange(overall_, maximum); }

void ToolProgressWindow::showOverall(int64_t value) { setValue(overall_, value); }

// The range goes first, because setValue clamps and scales by the maximum in force.
void ToolProgressWindow::showOverall(int64_t value, int64_t maximum)
{
    setRange(overall_, maximum);
    setValue(overall_, value);
}

void ToolProgressWindow::setTaskRange(int64_t maximum)
{
    if (task_.bar)
        setRange(task_, maximum);
}

void ToolProgressWindow::showTask(int64_t value)
{
    if (task_.bar)
        setValue(task_, value);
}

void ToolProgressWindow::showTask(int64_t value, int64_t maximum)
{
    setTaskRange(maximum);
    showTask(value);
}

void ToolProgressWindow::requestCancel()
{
    if (cancelRequested_)
        return;
    // Set before the signal, so a slot that asks cancelRequested() gets true and a nested request
    // returns above.
    cancelRequested_ = true;
    emit cancelClicked();
}

void ToolProgressWindow::closeEvent(QCloseEvent* event)
{
    if (!finished_) {
        emit closeBoxClicked();
        if (closeBox_ == CloseBox::Cancels)
            requestCancel();
    }
    // The tool may have finished on that request (closeFinished() inside a
    // close event adds no close of its own).
    if (finished_)
        event->accept();
    else
        event->ignore();
}

void ToolProgressWindow::closeFinished()
{
    flushBars();
    // Must be set before close(), whose close event is ignored while finished_ is false.
    finished_ = true;
    close();
}

}  // namespace kinovar
