/*
 * Runs the main control screen: it brings the link up, finds the model and firmware, greys
 * controls to match, then polls the device and paints what it reads. The screen's own commands go
 * through send(), which refuses once the screen is closed. Timer1 polls the status and Timer2
 * feeds buffered moves; both share one busy flag, so neither works inside the other's exchange.
 * Motion clicks copy the speed boxes out, hand them to a temporary MotionPanel and write them
 * back. Closing by any route ends in Form_Unload(), which stops the timers and silences the
 * screen.
 */
#include "kq7panel/main/frmmain.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "common/engines/session/devicesession.h"
#include "common/engines/session/linkreporter.h"
#include "common/engines/session/notsent.h"
#include "common/engines/motion/outputtoggle.h"
#include "common/engines/session/reentryguard.h"
#include "common/util/bits.h"
#include "commonui/formbuild.h"
#include "commonui/lamp.h"
#include "commonui/mainscreenparts.h"
#include "commonui/messageservice.h"
#include "commonui/programend.h"
#include "commonui/programpanel.h"
#include "commonui/windowfit.h"
#include "commonui/programeditor.h"
#include "kq7panel/kq7models.h"
#include "kq7panel/windows/launchers.h"
#include "kq7panel/windows/setupparam.h"
#include "kq7panel/windows/largeprogeditor.h"
#include "common/util/latin1.h"

namespace kinovar {

namespace {

using form::box;
using form::button;
using form::label;
using form::setText;

// Colours of the lamps (the device manual gives them as blue-green-red words).
const QColor kBlue(0, 0, 255);
const QColor kGreen(0, 255, 0);
const QColor kRed(255, 0, 0);
const QColor kWhite(255, 255, 255);
// The same value in either byte order: 224 * 65536 + 224 * 256 + 224 = 14737632.
const QColor kBoardGrey(224, 224, 224);  // 14737632
const QColor kStatusLamp(255, 0, 0);

// Indexed by axis number; Form_Load() builds its mode queries from it, so axis 0 asks "SSPDMX" and
// axis 3 asks "SSPDMU".
const char* const kAxes[] = {"X", "Y", "Z", "U"};
// Shown both when the serial port does not open and when the version reply yields no firmware
// number.
const QString kPortNotAvailable = QStringLiteral(
    "Communication port not available!  Please select available communication port and try again.");

}  // namespace

// Form_Load() holds its whole conversation with the device before the constructor returns, and the
// timers start last, so no tick polls before the model, firmware and gates are known. If the link
// stayed down the timers still start, but their ticks return at once.
frmMain::frmMain(DeviceSession& session, QWidget* parent) : QDialog(parent), session_(session)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Main Control Screen"));
    buildControls();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // With 1 ms a tick is due almost as soon as the event loop is free, so the real pace is set by
    // how long the exchanges take.
    Timer1->setInterval(1);
    Timer1->setTimerType(Qt::PreciseTimer);
    connect(Timer1, &QTimer::timeout, this, &frmMain::Timer1_Timer);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(1);
    Timer2->setTimerType(Qt::PreciseTimer);
    connect(Timer2, &QTimer::timeout, this, &frmMain::Timer2_Timer);

    Form_Load();
    // A message box during start-up runs the event loop, so the window may already have been
    // closed; starting the timers then would undo the stop made in Form_Unload().
    if (!unloaded_) {
        Timer1->start();
        Timer2->start();
    }
}

// Covers a window destroyed without being closed; after a normal close this call returns at the
// unloaded_ test.
frmMain::~frmMain() { Form_Unload(); }

// ---------------------------------------------------------------- controls

void frmMain::buildControls()
{
    // The controls sit on one page inside a scroll area: where the screen is
    // smaller than the page, the window takes what the screen has and the
    // page scrolls. The page keeps the margins the window would have had.
    const form::ScrollPage sp = form::scrollPage(this);
    scroll_ = sp.scroll;
    QVBoxLayout* left = sp.left;
    QVBoxLayout* right = sp.right;
    QHBoxLayout* top = sp.top;
    // Made before the groups below, because they take in its run controls and its view and clear
    // buttons.
    programPanel_ = new ProgramPanel(session_, kq7Family(), this);
    top->addWidget(programPanel_);

    // Live status per axis; its lamps show only while lit.
    left->addWidget(form::axisStatusGroup(this, {QStringLiteral("SNL"), kStatusLamp, true, QStringLiteral("ABS")},
                                          statusBoxes()));

    // Hand motion, and the windows it opens.
    const form::HandMotionGroup control =
        form::handMotionGroup(this, {{"EO1Text", "EO2Text", "EO3Text", "EO4Text"}, axisButtons(), 6},
                              {Select, Target, EO, EOText, Hspd, Lspd, Accel, Decel});
    QPushButton* abs = control.abs;
    auto* windows = new QHBoxLayout;
    windows->addWidget(button(control.group, "Command8", "Arc/Cir"));
    windows->addWidget(button(control.group, "Command12", "Buffer"));
    windows->addStretch();
    control.grid->addLayout(windows, 6, 0, 1, 5);
    left->addWidget(control.group);

    // On-the-fly speed and position; their labels follow the firmware gate.
    const form::OnTheFlyRow fly =
        form::onTheFlyGroups(this, {"Command3", {"Label55", "Label56", "Label60", "Label61", "Label62"}},
                             {Sel2, SSPD, acc, SSPDM, TPosition, onTheFlyButtons});
    onTheFlyLabels = fly.labels;
    left->addLayout(fly.row);

    // Inputs, outputs, analog inputs, sync outputs.
    form::addIoGroups(this, right, {SyncStatX, DI, DO, DOText});

    auto* analog = new QGroupBox(QStringLiteral("Analog Inputs"), this);
    auto* ag = new QGridLayout(analog);
    for (int n = 0; n < 8; ++n) {
        AI[n] = box(analog, QStringLiteral("AI(%1)").arg(n), QString(), true, 60);
        auto* l = label(analog, QStringLiteral("AI%1").arg(n + 1));
        l->setBuddy(AI[n]);
        // Two rows of four, each label above its box: n = 5 gives 5 / 4 * 2 = 2 and 5 % 4 = 1, so
        // label AI6 sits in grid row 2, column 1, and its box in row 3.
        ag->addWidget(l, n / 4 * 2, n % 4);
        ag->addWidget(AI[n], n / 4 * 2 + 1, n % 4);
    }
    right->addWidget(analog);

    const auto [program, prg] = form::programControlGroup(this, PCStatus, ProgIndex);
    Command28 = button(program, "Command28", "X-Thread");
    prg->addWidget(Command28, 2, 0, 1, 2);
    prg->addWidget(programPanel_->runControls(), 3, 0, 1, 2);
    right->addWidget(program);

    auto* info = new QGridLayout;
    Version = label(this, "V000", "Version");
    ID = label(this, "XXXX", "ID");
    DN = label(this, "KQ7", "DN");
    info->addWidget(Version, 0, 0);
    info->addWidget(ID, 0, 1);
    info->addWidget(DN, 0, 2);
    Command13 = button(this, "Command13", "Latches");
    ViewCompiled = programPanel_->viewButton();
    clearSpace = programPanel_->clearButton();
    info->addWidget(button(this, "Command4", "Variables"), 1, 0);
    info->addWidget(Command13, 1, 1);
    info->addWidget(button(this, "ManualTerminal", "Terminal"), 1, 2);
    info->addWidget(button(this, "Setup", "Setup"), 2, 0);
    info->addWidget(button(this, "Command22", "About"), 2, 1);
    info->addWidget(button(this, "Command6", "Close"), 2, 2);
    right->addLayout(info);
    right->addStretch();

    // The one-line command box, kept out of sight like "Max SA Lines".
    auto* terminal = new QGroupBox(QStringLiteral("Terminal"), this);
    terminal->setObjectName(QStringLiteral("TerminalFrame"));
    auto* tl = new QHBoxLayout(terminal);
    CommandText = box(terminal, "CommandText", QString(), false, 160);
    ReplyText = box(terminal, "ReplyText", QString(), true, 160);
    ReplyText->setStyleSheet(QStringLiteral("background: rgb(224, 224, 224);"));
    tl->addWidget(label(terminal, "Command:"));
    tl->addWidget(CommandText);
    tl->addWidget(label(terminal, "Reply:"));
    tl->addWidget(ReplyText);
    CommandText->installEventFilter(this);
    terminal->hide();

    // The program-memory size, kept out of sight for the other windows.
    auto* sizeFrame = new QGroupBox(QStringLiteral("Max SA Lines"), this);
    auto* szl = new QHBoxLayout(sizeFrame);
    maxlines = label(sizeFrame, "None", "maxlines");
    // The panel gets the label itself, not its text, because the size is written later: it reads
    // "None" until Form_Load() has identified a model.
    programPanel_->setMemorySizeLabel(maxlines);
    szl->addWidget(maxlines);
    sizeFrame->hide();

    // Handlers.
    for (const AxisButton& b : axisButtons()) {
        // Buttons made inside the form helpers are found by object name, so a renamed control
        // still compiles but gives null here, and the connection fails at run time.
        auto* pb = findChild<QPushButton*>(QString::fromLatin1(b.control));
        // b refers to a row of the table, and the handler keeps that row's address, so the table
        // behind axisButtons() must live as long as the window.
        const AxisButton* row = &b;
        connect(pb, &QPushButton::clicked, this, [this, row] {
            // The motion call works on copies of the four speed texts. Whatever it leaves in them
            // is written back afterwards, unless the window was closed in the meantime.
            SpeedBoxes speeds = readSpeedBoxes();
            motion().axisButton(*row, ticked(), targets(), speeds);
            writeSpeedBoxes(speeds);
        });
    }
    connect(abs, &QPushButton::clicked, this, [this] {
        SpeedBoxes speeds = readSpeedBoxes();
        motion().absMove(ticked(), targets(), speeds);
        writeSpeedBoxes(speeds);
    });
    connect(findChild<QPushButton*>("Datum"), &QPushButton::clicked, this, [this] {
        SpeedBoxes speeds = readSpeedBoxes();
        motion().datum(ticked(), latin1Bytes(MoveModeStat->text()), speeds);
        writeSpeedBoxes(speeds);
    });
    for (int a = 0; a < 4; ++a)
        connect(onTheFlyButtons[a], &QPushButton::clicked, this,
                [this, a] { motion().onTheFlyPosition(a, latin1Bytes(TPosition[a]->text())); });
    connect(findChild<QPushButton*>("Command3"), &QPushButton::clicked, this, [this] {
        const int a = chosenOnTheFlyAxis();
        motion().setSpeed(a, latin1Bytes(acc[a]->text()), latin1Bytes(SSPD[a]->text()));
    });
    connect(findChild<QPushButton*>("Command7"), &QPushButton::clicked, this, [this] {
        const int a = chosenOnTheFlyAxis();
        motion().onTheFlyMode(a, latin1Bytes(SSPDM[a]->currentText()));
    });
    connect(findChild<QPushButton*>("Command5"), &QPushButton::clicked, this,
            [this] { motion().unchecked("ABS"); });
    connect(findChild<QPushButton*>("Command9"), &QPushButton::clicked, this,
            [this] { motion().unchecked("INC"); });
    connect(findChild<QPushButton*>("Command22"), &QPushButton::clicked, this, &frmMain::Command22_Click);
    connect(findChild<QPushButton*>("Command6"), &QPushButton::clicked, this, &QDialog::close);
    // The secondary windows.
    connect(findChild<QPushButton*>("Command4"), &QPushButton::clicked, this, [this] { showVariables(session_, this); });
    connect(findChild<QPushButton*>("ManualTerminal"), &QPushButton::clicked, this,
            [this] { showTerminal(session_, this); });
    connect(findChild<QPushButton*>("Setup"), &QPushButton::clicked, this, [this] { showSetupParam(session_, this); });
    // gates_ is read at the click, when start-up has already set it, not when the handler is made.
    connect(Command13, &QPushButton::clicked, this, [this] { showLatches(session_, gates_, this); });
    connect(Command28, &QPushButton::clicked, this, [this] { showMultiThread(session_, gates_, this); });
    connect(findChild<QPushButton*>("Command8"), &QPushButton::clicked, this, [this] {
        // The window receives a function that sends this screen's speed settings. It returns false
        // when the sending failed and also when this screen was closed during it, so the caller
        // must not go on with a move after false.
        showArcCircle(session_, [this] {
            SpeedBoxes speeds = readSpeedBoxes();
            const bool sent = motion().SendSpeedParams(speeds);
            writeSpeedBoxes(speeds);
            return sent && !unloaded_;
        }, this);
    });
    connect(findChild<QPushButton*>("Command12"), &QPushButton::clicked, this,
            [this] { showBuffer(session_, bufferQueue_, this); });
    programPanel_->setOpenTextHandler([this] { OpenText_Click(); });
    // The arrays count from 0, while outputClicked() takes output numbers from 1: DOText[0]
    // toggles output 1.
    for (int n = 0; n < 8; ++n)
        connect(DOText[n], &ClickLabel::clicked, this, [this, n] { outputClicked(true, n + 1); });
    for (int n = 0; n < 4; ++n)
        connect(EOText[n], &ClickLabel::clicked, this, [this, n] { outputClicked(false, n + 1); });
}

// ---------------------------------------------------------------- link use

int frmMain::send(const std::string& command, std::string& reply)
{
    // Callers read the -1 as a failed exchange, and commFailure() in turn stays silent on a closed
    // screen.
    if (unloaded_)
        return -1;  // a closed screen sends nothing more
    return session_.SendCommand(command, reply);
}

// The answer holds only until the next exchange or message box, since either can end with the link
// down or the window closed; code that goes on after one must test again.
bool frmMain::usable() const { return !unloaded_ && session_.LinkUp(); }

void frmMain::tell(const QString& text)
{
    if (!unloaded_ && !programEnding())
        showMessage(this, text);
}

// A failed exchange: the link goes down before the message shows, so that a
// tick running inside the message box sends nothing.
void frmMain::commFailure()
{
    if (unloaded_)
        return;
    session_.setLinkUp(false);
    tell(QStringLiteral("Communication Error!"));
}

// Looked up from ModelName on each call, so it follows the model as soon as Form_Load() has stored
// it.
const ModelProfile& frmMain::profile() const { return profileOf(kq7Family(), latin1Bytes(session_.ModelName)); }

// The schedule follows the model and firmware that start-up found.
const PollSchedule& frmMain::schedule()
{
    const std::string model = latin1Bytes(session_.ModelName);
    // Timer1 asks for the schedule on every polling tick, so it is rebuilt only when the model or
    // firmware differs from that of the last build. The flag forces the first build, when there is
    // nothing yet to compare with.
    if (!scheduleBuilt_ || model != scheduleModel_ || session_.FirmwareVersion != scheduleFirmware_) {
        schedule_ = buildPollSchedule(kq7Family(), model, session_.FirmwareVersion);
        scheduleModel_ = model;
        scheduleFirmware_ = session_.FirmwareVersion;
        scheduleBuilt_ = true;
    }
    return schedule_;
}

// ---------------------------------------------------------------- start-up

void frmMain::Form_Load()
{
    // The order of the exchanges below matters: ID gives the model and VER the firmware, and the
    // gates, the label read and the deceleration read depend on both. An early return leaves the
    // boxes not yet read at their starting values.
    poller_.resetRotation();
    session_.PollingSuspended = false;
    bufferQueue_.active = false;

    for (QComboBox* list : SSPDM) {
        for (int n = 0; n <= 7; ++n)
            list->addItem(QString::number(n));
        list->setCurrentIndex(0);
    }
    for (QLineEdit* b : TPosition)
        b->setText(QStringLiteral("1000"));

    std::string reply;
    // For USB nothing is opened here; the start-up relies on the link state the session already
    // has.
    if (session_.LinkType != DeviceSession::LinkUsb) {
        if (!session_.openSerialLink()) {
            session_.setLinkUp(false);
            tell(kPortNotAvailable);
            return;
        }
        // Marked up provisionally: a DN reply that does not begin with the family's model word
        // takes the link down again, without a message. The reply is cleared first so that a
        // failed exchange cannot be judged by older text.
        session_.setLinkUp(true);
        reply.clear();
        send("DN", reply);
        if (!startsWithModelWord(kq7Family(), reply))
            session_.setLinkUp(false);
    }
    if (!session_.LinkUp())
        return;

    // An exchange whose status the start-up does not test can still take the
    // link down; the start-up then ends quietly, as the link has told why.
    auto untested = [&](const std::string& cmd) {
        reply.clear();
        send(cmd, reply);
        return session_.LinkUp() && !programEnding();
    };
    // Unlike untested, this takes a negative status itself as the end of the link: it shows the
    // error and tells the caller to stop.
    auto tested = [&](const std::string& cmd) {
        reply.clear();
        if (send(cmd, reply) < 0) {
            commFailure();
            return false;
        }
        return true;
    };

    if (!untested("ID"))
        return;
    // An ID that the family does not recognise leaves ModelName and maxlines as they were, and the
    // start-up goes on.
    if (const auto id = identifyModel(kq7Family(), reply)) {
        session_.ModelName = latin1Text(id->model);
        int32_t lines = id->programLines;
        if (id->needsProbe) {
            if (!tested(kq7Family().memoryProbe.first))
                return;
            // reply is overwritten by the second probe, so the first answer is kept: it decides
            // which command the second probe sends, and the line count is worked out from both
            // answers.
            const std::string first = reply;
            if (!untested(secondProbe(kq7Family().memoryProbe, first)))
                return;
            lines = probedProgramLines(kq7Family().memoryProbe, first, reply);
        }
        maxlines->setText(QString::number(lines));
    }

    // VER is asked twice: this reply goes to the label as text, and CheckFirmware() asks again to
    // get the number.
    if (!tested("VER"))
        return;
    Version->setText(latin1Text(reply));
    if (!CheckFirmware())
        return;
    applyGates();

    for (int a = 0; a < 4; ++a) {
        if (!untested("SSPDM" + std::string(kAxes[a])))
            return;
        // The whole reply must equal an item's text: "3" selects index 3, while "03" or an empty
        // reply gives -1.
        const int index = SSPDM[a]->findText(latin1Text(reply));
        if (index >= 0)
            SSPDM[a]->setCurrentIndex(index);  // a reply outside 0..7 keeps the choice
    }

    const std::string model = latin1Bytes(session_.ModelName);
    // The first ID reply has been overwritten by the exchanges since, so models that show the
    // label are asked again.
    if (readsIdLabel(profileOf(kq7Family(), model), session_.FirmwareVersion)) {
        if (!tested("ID"))
            return;
        ID->setText(latin1Text(reply));
    }
    if (!tested("DN"))
        return;
    DN->setText(latin1Text(reply));
    if (!tested("HS"))
        return;
    Hspd->setText(latin1Text(reply));
    if (!tested("LS"))
        return;
    Lspd->setText(latin1Text(reply));
    if (!tested("ACC"))
        return;
    Accel->setText(latin1Text(reply));
    // DEC is the last exchange, so a model that is not asked for it can leave here. The box is
    // greyed whatever applyGates() set for it.
    if (!readsDeceleration(profileOf(kq7Family(), model), session_.FirmwareVersion)) {
        Decel->setEnabled(false);
        return;
    }
    if (!tested("DEC"))
        return;
    Decel->setText(latin1Text(reply));
}

// Stores the parsed firmware number in the session, which the gates and the poll schedule read.
// False means that the start-up must stop: either the link is down or the program is ending, and
// nothing is said here, or the reply had no usable number, and then the link is taken down with a
// message.
bool frmMain::CheckFirmware()
{
    std::string reply;
    send("VER", reply);
    if (!session_.LinkUp() || programEnding())
        return false;
    const auto firmware = firmwareFromVersionReply(reply);
    if (!firmware) {
        session_.setLinkUp(false);
        tell(kPortNotAvailable);
        return false;
    }
    session_.FirmwareVersion = *firmware;
    return true;
}

// Needs the model and the firmware in the session, so it runs only after CheckFirmware() has
// succeeded. The result stays in gates_, which the Latches and X-Thread windows receive when they
// open.
void frmMain::applyGates()
{
    gates_ = controlGates(profile(), session_.FirmwareVersion);
    Decel->setEnabled(gates_.decel);
    for (QLineEdit* b : TPosition)
        b->setEnabled(gates_.onTheFly);
    for (QPushButton* b : onTheFlyButtons)
        b->setEnabled(gates_.onTheFly);
    for (QLabel* l : onTheFlyLabels)
        l->setEnabled(gates_.onTheFly);
    Command28->setEnabled(gates_.xThread);
    Command13->setEnabled(gates_.latches);
    ViewCompiled->setEnabled(gates_.view);
    clearSpace->setEnabled(gates_.clearSpace);
    // Outputs 5 to 8 keep this grey only while the snapshots hold no value for them, because
    // paint() recolours each output that has one.
    if (gates_.greyOutputs)
        for (int n = 4; n < 8; ++n)
            DO[n]->setColor(kBoardGrey);
    // Starts at 1, so the gate never touches AI1.
    for (int n = 1; n < 8; ++n)
        AI[n]->setEnabled(gates_.analog);
}

void frmMain::Command22_Click()
{
    showMessage(this, latin1Text(aboutText(latin1Bytes(session_.SoftwareVersion), latin1Bytes(session_.ModelName), profile(), session_.FirmwareVersion)));
}

// ---------------------------------------------------------------- closing

void frmMain::Form_Unload()
{
    // One close arrives here several times: closeEvent() calls it, the base class then goes
    // through reject() to done(), which calls it again, and the destructor follows. The flag lets
    // only the first call work, and it is set before the link closes so that send() already
    // refuses.
    if (unloaded_)
        return;
    unloaded_ = true;
    Timer1->stop();
    Timer2->stop();
    // The serial port dies with this window; nobody may write to it
    // afterwards. A USB device that is still up is closed.
    if (session_.LinkType != DeviceSession::LinkUsb || session_.LinkUp())
        session_.closeLink();
}

void frmMain::done(int result)
{
    // Escape ends the dialog through reject() and done(), so cleaning up in closeEvent() alone
    // would miss it.
    Form_Unload();
    QDialog::done(result);
}

void frmMain::showEvent(QShowEvent* event)
{
    // Fitted at the first show only; a later show keeps the size the window has by then.
    if (!fitted_) {
        fitted_ = true;
        fitToScreen(this, scroll_);
    }
    QDialog::showEvent(event);
}

void frmMain::closeEvent(QCloseEvent* event)
{
    Form_Unload();
    QDialog::closeEvent(event);
}

// ---------------------------------------------------------------- polling

void frmMain::Timer1_Timer()
{
    if (!usable() || session_.PollingSuspended)
        return;
    // A message box or a waiting exchange can run the event loop, where these 1 ms timers fire
    // again. The guard turns such a nested tick away, and a later tick does the work instead.
    ReentryGuard guard(pollBusy_);
    if (!guard.entered())
        return;
    const PassResult pass = poller_.runPass(
        [this](const std::string& c, std::string& r) { return send(c, r); }, schedule());
    // The window may have been closed while the pass was waiting for replies; neither painting nor
    // an error message is wanted then.
    if (unloaded_)
        return;
    // Painted before the failure is looked at, so the values read ahead of a failed exchange still
    // appear.
    paint(pass.snapshot);
    if (pass.failed)
        commFailure();
}

void frmMain::Timer2_Timer()
{
    if (unloaded_ || session_.PollingSuspended || !bufferQueue_.active || !session_.LinkUp())
        return;
    // This is the same flag that Timer1 uses, so a buffered line cannot go out in the middle of a
    // status pass.
    ReentryGuard guard(pollBusy_);
    if (!guard.entered())
        return;
    const BufferSend step =
        bufferQueue_.sendNext([this](const std::string& c, std::string& r) { return send(c, r); });
    // Results other than the two handled here need no action: while the queue stays active, the
    // next tick simply asks it again.
    if (step == BufferSend::Failed)
        commFailure();
    else if (step == BufferSend::NotSent)  // the queue has stopped at that line; the link goes on
        tell(latin1Text(notSentText("", bufferQueue_.lines[static_cast<size_t>(bufferQueue_.next)])));
}

// ---------------------------------------------------------------- windows

void frmMain::OpenText_Click()
{
    if (!usable())
        return;
    if (session_.ModelName == QLatin1String(kModelKQ7QZV)) {
        // The SD-card board's programs are edited in Large Program Mode.
        LargeProgEditor editor(session_, maxlines, this);
        // exec() runs its own event loop, so both timers keep ticking behind the editor unless
        // polling is suspended.
        editor.exec();
        return;
    }
    // The editor works on the panel's own program box and gets the memory size through a function,
    // so it sees the size as it is at the moment of asking.
    ProgramEdit2 editor(session_, kq7Family(), *programPanel_->programBox(),
                        [this] { return programPanel_->memorySize(); }, this);
    editor.exec();
}

void frmMain::CommandText_KeyPress()
{
    if (!usable())
        return;
    const std::string command = latin1Bytes(CommandText->text());
    std::string reply;
    // The command was copied out of the box beforehand, since the box is cleared next and the
    // not-sent message still has to quote it.
    const int status = send(command, reply);
    CommandText->clear();
    if (status == kSendNotSent) {
        // Nothing went out: no reply to show, and the link stays as it is.
        ReplyText->clear();
        tell(latin1Text(notSentText("Command", command)));
        return;
    }
    ReplyText->setText(latin1Text(reply));
}

// Returning true swallows the key, so Return in the command box sends the line and does not also
// press the dialog's default button. Key_Enter is the one on the number pad. Other events go on to
// the base class.
bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == CommandText && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            CommandText_KeyPress();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The group builder and paint() both take this bundle, so what is built is what gets painted. The
// entries are matched by position: swapping two of the same type still compiles but shows values
// in the wrong boxes.
form::AxisStatusControls frmMain::statusBoxes()
{
    return {P, E, S, Stat, PLim, Home, NLim, Alarm, SNL, DX, BuffStat, StartBuffer, EndBuffer, AvailableBuffer,
            MoveModeStat, TR};
}

// Shows one snapshot. A motor, input or output value missing from it leaves its lamps as they
// were, so a pass that reads only part of the status does not blank the rest.
void frmMain::paint(const StatusSnapshot& s)
{
    form::paintAxisStatus(statusBoxes(), s);
    for (int a = 0; a < 4; ++a) {
        setText(SyncStatX[a], s.sync[a]);
        // All four lamps of an axis are set together: a motor entry with only plusLimit true shows
        // PLim and hides Alarm, NLim and Home.
        if (const auto& m = s.motor[a]) {
            Alarm[a]->setVisible(m->alarm);
            PLim[a]->setVisible(m->plusLimit);
            NLim[a]->setVisible(m->minusLimit);
            Home[a]->setVisible(m->home);
        }
    }
    setText(ProgIndex, s.programIndex);
    setText(PCStatus, s.programStatus);
    for (int n = 0; n < 8; ++n) {
        setText(AI[n], s.analog[n]);
        // The first test asks whether the input was read at all, the star gives its value: unread
        // keeps the old colour, read as false turns white.
        if (s.digitalInput[n])
            DI[n]->setColor(*s.digitalInput[n] ? kGreen : kWhite);
        if (s.digitalOutput[n])
            DO[n]->setColor(*s.digitalOutput[n] ? kRed : kWhite);
    }
    for (int n = 0; n < 4; ++n)
        if (s.enableOutput[n])
            EO[n]->setColor(*s.enableOutput[n] ? kBlue : kWhite);
}

// ---------------------------------------------------------------- motion, outputs

MotionPanel frmMain::motion()
{
    // Each click gets a new panel, whose functions capture this window, so it must not outlive it.
    // They test unloaded_ when they are called, not here, because the window can close while a
    // motion command is still under way.
    MotionIo io;
    io.send = [this](const std::string& c, std::string& r) { return send(c, r); };
    io.linkUp = [this] { return session_.LinkUp(); };
    io.linkDown = [this] {
        if (!unloaded_)
            session_.setLinkUp(false);
    };
    io.show = [this](const std::string& text) { tell(latin1Text(text)); };
    io.alive = [this] { return !unloaded_ && !programEnding(); };
    io.holdLink = session_.failureHold();
    // The one message of a stop click, told even when the link's failures
    // held over it have started the program's end.
    io.tellStops = [this](const std::string& text) {
        // Goes to the session's reporter because tell() stays silent once the program is ending.
        if (!unloaded_)
            session_.reporter().tell(latin1Text(text));
    };
    return MotionPanel(std::move(io));
}

// The four texts are tied to the fields of SpeedBoxes by position alone, so this order must follow
// the structure's.
SpeedBoxes frmMain::readSpeedBoxes() const
{
    return {latin1Bytes(Hspd->text()), latin1Bytes(Lspd->text()), latin1Bytes(Accel->text()), latin1Bytes(Decel->text())};
}

void frmMain::writeSpeedBoxes(const SpeedBoxes& b)
{
    if (unloaded_)
        return;
    Hspd->setText(latin1Text(b.high));
    Lspd->setText(latin1Text(b.low));
    Accel->setText(latin1Text(b.accel));
    Decel->setText(latin1Text(b.decel));
}

AxisTicks frmMain::ticked() const
{
    return {Select[0]->isChecked(), Select[1]->isChecked(), Select[2]->isChecked(),
            Select[3]->isChecked()};
}

// All four texts are handed over, ticked or not; the ticks travel separately through ticked().
AxisTexts frmMain::targets() const
{
    return {latin1Bytes(Target[0]->text()), latin1Bytes(Target[1]->text()), latin1Bytes(Target[2]->text()),
            latin1Bytes(Target[3]->text())};
}

// The first checked button wins, and with none checked the answer is 0, so callers can always use
// it as an index.
int frmMain::chosenOnTheFlyAxis() const
{
    for (int a = 0; a < 4; ++a)
        if (Sel2[a]->isChecked())
            return a;
    return 0;
}

// Toggles one output, numbered from 1, after a click on its label. The lamp is not changed here;
// it follows when a later snapshot reports the output.
void frmMain::outputClicked(bool digital, int output)
{
    if (!usable())
        return;
    std::string refusal;
    const ToggleResult r =
        toggleOutput([this](const std::string& c, std::string& rep) { return send(c, rep); }, profile(),
                     digital ? OutputGroup::Digital : OutputGroup::Enable, output, &refusal);
    // Only a failed exchange takes the link down; a refused toggle just shows its reason, and
    // polling goes on.
    if (r == ToggleResult::Failed)
        commFailure();
    else if (r == ToggleResult::Refused)
        tell(latin1Text(refusal));
}

}  // namespace kinovar
