/*
 * Polls the controller's variables on a timer and sends typed lines over the same WindowLink. Each
 * tick takes its steps from the VariablePoll, which names the variable by index, and writes the
 * reply into that variable's box. Ticks and commands share busy_, so a tick that fires during an
 * exchange does nothing. The timer starts only if the link opens, and done() stops it before the
 * link is closed.
 */
#include "commonui/variablewindow.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "common/engines/session/notsent.h"
#include "common/engines/session/reentryguard.h"
#include "common/util/latin1.h"
#include "commonui/messageservice.h"

namespace kinovar {

namespace {

// The caption of the command box.
const char* const kCommandCaption = "Command";

}  // namespace

std::string VariableForm::PreviousCommand;

// ownPoll_ is not constructed yet when it is passed on; the other constructor only binds a
// reference to it and constructs it before any tick can use it.
VariableForm::VariableForm(DeviceSession& session, const AuxWindowData& data, QWidget* parent)
    : VariableForm(session, data, ownPoll_, parent)
{
}

VariableForm::VariableForm(DeviceSession& session, const AuxWindowData& data, VariablePoll& poll, QWidget* parent)
    : QDialog(parent), session_(session), data_(data), link_(session, data.ownLink), ownPoll_(data.variableCount),
      poll_(poll)
{
    setObjectName(QStringLiteral("VariableForm"));
    setWindowTitle(QStringLiteral("Variables"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    // Entries stay null for variables that no group covers; the poll may still reach them, and the
    // tick then skips the display.
    V0.resize(static_cast<size_t>(data.variableCount), nullptr);
    auto* layout = new QVBoxLayout(this);
    auto* frames = new QHBoxLayout;
    for (const VariableGroup& g : data.variableGroups) {
        auto* frame = new QGroupBox(g.caption, this);
        auto* grid = new QGridLayout(frame);
        // Half the group's count, rounded up, so the boxes fill two columns downwards. For
        // variables 0 to 7 this gives 4 rows, and V5 lands in row 1 with its label in grid column
        // 2 and its box in column 3.
        const int rows = (g.last - g.first + 2) / 2;
        for (int n = g.first; n <= g.last && n < data.variableCount; ++n) {
            auto* box = new QLineEdit(QStringLiteral("0"), frame);
            box->setObjectName(QStringLiteral("V0(%1)").arg(n));
            box->setEnabled(false);
            box->setFixedWidth(90);
            auto* label = new QLabel(QStringLiteral("V%1").arg(n), frame);
            label->setBuddy(box);
            const int i = n - g.first;
            grid->addWidget(label, i % rows, (i / rows) * 2);
            grid->addWidget(box, i % rows, (i / rows) * 2 + 1);
            V0[static_cast<size_t>(n)] = box;
        }
        frames->addWidget(frame);
    }
    layout->addLayout(frames);
    auto* bottom = new QHBoxLayout;
    auto* commandLabel = new QLabel(QString::fromLatin1(kCommandCaption) + QLatin1Char(':'), this);
    CommandText = new QLineEdit(this);
    CommandText->setObjectName(QStringLiteral("CommandText"));
    CommandText->installEventFilter(this);
    commandLabel->setBuddy(CommandText);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("Close"));
    // A push button in a QDialog is auto-default unless told otherwise, and could then take Enter
    // as a click.
    close->setAutoDefault(false);
    bottom->addWidget(commandLabel);
    bottom->addWidget(CommandText, 1);
    bottom->addWidget(close);
    layout->addLayout(bottom);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1);
    connect(Timer1, &QTimer::timeout, this, &VariableForm::Timer1_Timer);

    // Load: the window's own port on RS-485, then the poll.
    if (link_.open())
        Timer1->start();
}

// Covers a window destroyed without done(); after a normal close the link is closed a second time
// here.
VariableForm::~VariableForm() { link_.close(); }

void VariableForm::done(int result)
{
    Timer1->stop();  // no query follows the close
    link_.close();
    QDialog::done(result);
}

void VariableForm::Timer1_Timer()
{
    // An exchange may let events run, so a tick can arrive inside another tick or a command; it
    // leaves at once and the poll keeps its place.
    ReentryGuard guard(busy_);
    if (!guard.entered())
        return;
    for (int k = 0; k < data_.variablesPerTick; ++k) {
        const VariablePoll::Step step = poll_.step(link_.sendFn(), data_.variablePollGoesOn);
        // A failure ends the poll only where it is not meant to go on; the timer stops before the
        // message so that no further failure is told. Where the poll goes on, the failed step's
        // reply is shown like any other.
        if (step.failed && !data_.variablePollGoesOn) {
            Timer1->stop();
            showMessage(this, QStringLiteral("Communication Error!"));
            return;
        }
        QLineEdit* box = step.index < static_cast<int>(V0.size()) ? V0[static_cast<size_t>(step.index)] : nullptr;
        const QString text = latin1Text(step.reply);
        // Setting the text only when it differs spares the box a needless update on each round of
        // the poll.
        if (box && box->text() != text)
            box->setText(text);
    }
}

void VariableForm::recall()
{
    if (data_.variableRecall)
        CommandText->setText(latin1Text(PreviousCommand));
}

// Sends the line in the box and clears the box beforehand; a line that was not sent is put back.
// Holding busy_ meanwhile keeps the ticks from starting a query.
void VariableForm::sendCommandLine()
{
    ReentryGuard guard(busy_);
    const std::string command = latin1Bytes(CommandText->text());
    if (data_.variableRecall) {
        // An empty line is remembered too, so F1 then recalls an empty box, but it is not sent.
        // Without recall an empty line does go out.
        PreviousCommand = command;
        if (command.empty())
            return;
    }
    CommandText->clear();
    std::string reply;
    const int status = link_.send(command, reply);
    if (outcomeOf(status) == SendOutcome::NotSent) {
        // Nothing went out and the link is as it was: the poll goes on, and
        // the line stays in its box to be mended.
        CommandText->setText(latin1Text(command));
        showMessage(this, latin1Text(notSentText(kCommandCaption, command)));
        return;
    }
    if (status < 0 && !data_.variablePollGoesOn)
        Timer1->stop();  // the send routine has told
}

// Return and the keypad's Enter are different keys in Qt, so both are tested. Returning true ends
// the event here, before the line edit or the dialog can act on it; F1 passes through where the
// family has no recall.
bool VariableForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == CommandText && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            sendCommandLine();
            return true;
        }
        if (key == Qt::Key_F1 && data_.variableRecall) {
            recall();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace kinovar
