/*
 * Shows one row per axis and keeps it current by polling the latches over a link of the window's
 * own. The timer starts only if that link opens, and each tick runs one poll and paints the rows
 * it brought back. A click on an enable box sends its command over the same link, with busy_ held
 * so that timer ticks stay out meanwhile. A failed exchange from either path ends in commFailure,
 * which stops the timer for good.
 */
#include "kq7panel/windows/latchinputs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "common/engines/auxwindows/auxwindows.h"
#include "common/engines/session/reentryguard.h"
#include "common/util/latin1.h"
#include "commonui/messageservice.h"
#include "kq7panel/kq7params.h"

namespace kinovar {

namespace {
// The index ties everything together: letter i, caption i, the boxes at i and row i of a poll
// belong to the same axis, so the orders must agree.
const char kLetters[] = "XYZU";
const char* const kRows[] = {"X (DI5)", "Y (DI7)", "Z (DI6)", "U (DI8)"};

// Makes a display-only box; the question marks stay until a poll delivers a row for that axis.
QLineEdit* stateBox(QWidget* parent, const QString& name)
{
    auto* b = new QLineEdit(QStringLiteral("???"), parent);
    b->setObjectName(name);
    b->setEnabled(false);
    b->setFixedWidth(90);
    return b;
}
}  // namespace

LatchInputs::LatchInputs(DeviceSession& session, QWidget* parent)
    : QDialog(parent), session_(session), link_(session, kq7FormLinkPolicies())
{
    setObjectName(QStringLiteral("LatchInputs"));
    setWindowTitle(QStringLiteral("Latch Inputs"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);
    auto* frame = new QGroupBox(QStringLiteral("Latch Inputs"), this);
    auto* grid = new QGridLayout(frame);
    const char* heads[] = {"Enable", "Status", "Position", "Encoder"};
    for (int c = 0; c < 4; ++c)
        grid->addWidget(new QLabel(QString::fromLatin1(heads[c]), frame), 0, c + 1);
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(new QLabel(QString::fromLatin1(kRows[i]), frame), i + 1, 0);
        EnableLatch[i] = new QCheckBox(frame);
        EnableLatch[i]->setObjectName(QStringLiteral("EnableLatch(%1)").arg(i));
        LatchStat[i] = stateBox(frame, QStringLiteral("LatchStat(%1)").arg(i));
        LatchPos[i] = stateBox(frame, QStringLiteral("LatchPos(%1)").arg(i));
        LatchEnc[i] = stateBox(frame, QStringLiteral("LatchEnc(%1)").arg(i));
        grid->addWidget(EnableLatch[i], i + 1, 1);
        grid->addWidget(LatchStat[i], i + 1, 2);
        grid->addWidget(LatchPos[i], i + 1, 3);
        grid->addWidget(LatchEnc[i], i + 1, 4);
        // The clicked signal comes from the operator alone, so setting the box back in code after
        // a refusal sends no second command.
        connect(EnableLatch[i], &QCheckBox::clicked, this, [this, i](bool on) { EnableLatch_Click(i, on); });
    }
    layout->addWidget(frame);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("Command6"));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // One millisecond means that a tick is due whenever the event loop is free; the exchanges
    // themselves set the pace.
    Timer1->setInterval(1);
    connect(Timer1, &QTimer::timeout, this, &LatchInputs::Timer1_Timer);
    if (link_.open())
        Timer1->start();
}

LatchInputs::~LatchInputs() { link_.close(); }

void LatchInputs::done(int result)
{
    Timer1->stop();  // no poll exchange follows the close
    link_.close();
    QDialog::done(result);
}

void LatchInputs::commFailure()
{
    // Stopped before the message is shown, so no tick can poll the failed link while the operator
    // reads it.
    Timer1->stop();
    session_.setLinkUp(false);
    showMessage(this, QStringLiteral("Communication Error!"));
}

void LatchInputs::EnableLatch_Click(int axis, bool on)
{
    ReentryGuard guard(busy_);
    std::string reply;
    if (link_.send(latchEnableCommand(kLetters[axis], on), reply) < 0) {
        commFailure();
        return;
    }
    if (isRefusal(reply)) {
        // For example, a refused arming arrives with on true and the box is cleared again.
        EnableLatch[axis]->setChecked(!on);  // the latch stays as it was
        showMessage(this, latin1Text(reply));
    }
}

void LatchInputs::Timer1_Timer()
{
    ReentryGuard guard(busy_);
    if (!guard.entered())
        return;
    std::vector<std::optional<LatchRow>> rows;
    // Rows read before a failure are still painted, as ok is looked at after the loop; an axis
    // without a row keeps its old texts.
    const bool ok = pollLatches(link_.sendFn(), "XYZU", rows);
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i])
            continue;
        // Unchanged text is not written again, which spares the boxes needless work at this
        // polling rate.
        auto set = [](QLineEdit* b, const std::string& t) {
            if (b->text() != latin1Text(t))
                b->setText(latin1Text(t));
        };
        set(LatchStat[i], rows[i]->status);
        set(LatchPos[i], rows[i]->position);
        set(LatchEnc[i], rows[i]->encoder);
    }
    if (!ok)
        commFailure();
}

}  // namespace kinovar
