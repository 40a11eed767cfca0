/*
 * Drives the controller's main screen: it opens the Ethernet link, polls status into lamps and
 * boxes, and sends motion and output commands. Form_Load opens the link, reads identity and speeds
 * and restarts the timers; it runs again when a tool gives the link back. From then on Timer1 runs
 * poll passes that end in paint, QueueTimer exchanges queued requests and Timer3 ticks the buffer
 * feed. The screen's own commands pass through send, and pollBusy_ keeps poll passes and queue
 * exchanges apart. Form_Unload ends it all once, stopping the timers before it closes the link.
 */
#include "kn7panel/form1.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "common/engines/session/devicesession.h"
#include "common/engines/motion/outputtoggle.h"
#include "common/engines/session/reentryguard.h"
#include "common/protocol/modelgates.h"
#include "common/util/latin1.h"
#include "commonui/formbuild.h"
#include "commonui/lamp.h"
#include "commonui/mainscreenparts.h"
#include "commonui/messageservice.h"
#include "commonui/programend.h"
#include "commonui/programpanel.h"
#include "commonui/windowfit.h"
#include "common/engines/ethernet/socketdispatch.h"
#include "common/engines/ethernet/socketqueue.h"
#include "commonui/threadwindow.h"
#include "kn7panel/arccirc.h"
#include "kn7panel/imove.h"
#include "kn7panel/auxlaunchers.h"
#include "kn7panel/kn7app.h"
#include "kn7panel/kn7models.h"
#include "kn7panel/setupparam.h"
#include "kn7panel/wirepost.h"

namespace kinovar::kn7 {

namespace {

using form::button;
using form::label;
using form::setText;

const QColor kLimitRed(255, 0, 0);
const QColor kHomeGreen(0, 192, 0);
const QColor kInputGreen(0, 255, 0);
// This colour and kEnableBlue are also read back: outputClicked compares a lamp with them to learn
// whether the output is on, so paint must go on using the same constants.
const QColor kOutputRed(255, 0, 0);
const QColor kEnableBlue(0, 0, 255);
const QColor kWhite(255, 255, 255);
const QColor kDark(Qt::transparent);  // outline only

const QString kNotYet = QStringLiteral("Not available in this version yet.");

void light(Lamp* lamp, bool lit, const QColor& color) { lamp->setColor(lit ? color : kDark); }

}  // namespace

Form1::Form1(Kn7App& app, QWidget* parent) : QDialog(parent), app_(app), session_(app.session())
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromLatin1(kModelKN7SA));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The controls must exist first: connectHandlers looks buttons up by object name and enables
    // two that buildControls leaves greyed out.
    buildControls();
    connectHandlers();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1);
    Timer1->setTimerType(Qt::PreciseTimer);
    connect(Timer1, &QTimer::timeout, this, &Form1::Timer1_Timer);
    Timer3 = new QTimer(this);
    Timer3->setObjectName(QStringLiteral("Timer3"));
    Timer3->setInterval(100);
    connect(Timer3, &QTimer::timeout, this, &Form1::Timer3_Timer);
    QueueTimer = new QTimer(this);
    QueueTimer->setObjectName(QStringLiteral("QueueTimer"));
    QueueTimer->setInterval(1);
    connect(QueueTimer, &QTimer::timeout, this, &Form1::QueueTimer_Timer);
    // The sinks belong to the app, not to this screen, and the callback captures this; Form_Unload
    // therefore clears it again.
    app_.sinks().tell = [this](const std::string& text) { tell(latin1Text(text)); };
    QueueTimer->start();

    Form_Load();
}

Form1::~Form1() { Form_Unload(); }

// ---------------------------------------------------------------- controls

void Form1::buildControls()
{
    // One page of controls in a scroll area: on a screen smaller than the
    // page the window takes what the screen has and the page scrolls.
    const form::ScrollPage sp = form::scrollPage(this);
    scroll_ = sp.scroll;
    QWidget* page = sp.page;
    QVBoxLayout* left = sp.left;
    QVBoxLayout* right = sp.right;
    QHBoxLayout* top = sp.top;

    // The program area: the editor, its files, the tools, the run buttons.
    // A transfer hands the link to the tool (polling stopped, link closed)
    // and runs the start-up again afterwards, whatever ended the run.
    ProgramPanelRules rules = kn7ProgramRules();
    rules.tools.releaseLink = [this] {
        // The timers stop before the handle is closed, so that no poll tick starts on a closed
        // link.
        StopPolling();
        fnWirepostClose(session_, app_.shared().EthernetHandle);
    };
    rules.tools.takeBackLink = [this] {
        // A transfer can end after the screen was closed or while the program is ending. Reopening
        // the link for a closed screen would leave it open, since Form_Unload does its work only
        // once.
        if (!unloaded_ && !programEnding())
            Form_Load();
    };
    program_ = new ProgramPanel(session_, kn7Family(), std::move(rules), page);
    // Narrow enough for the page to fit a 1280 x 800 screen.
    program_->programBox()->setMinimumSize(140, 200);
    program_->setMaximumWidth(240);
    top->addWidget(program_);

    // Live status per axis.
    left->addWidget(form::axisStatusGroup(page, {QStringLiteral("HDT"), kDark, false, QStringLiteral("???")},
                                          statusBoxes()));

    // Hand motion.
    const form::HandMotionGroup control =
        form::handMotionGroup(page, {{"EO1Text", "EO2Text", "Label26", "Label27"}, kn7AxisButtons(), 8},
                              {Select, Target, EO, EOText, Hspd, Lspd, Accel, Decel});
    left->addWidget(control.group);

    // On-the-fly speed and position.
    const form::OnTheFlyRow fly = form::onTheFlyGroups(page, {QStringLiteral("Command4")},
                                                       {Sel2, SSPD, acc, SSPDM, TPosition, onTheFlyButtons});
    left->addLayout(fly.row);

    // Sync outputs, inputs and outputs, program.
    form::addIoGroups(page, right, {SyncStatX, DI, DO, DOText});
    const auto [program, prg] = form::programControlGroup(page, PCStatus, ProgIndex);
    prg->addWidget(program_->runControls(), 2, 0, 1, 2);
    right->addWidget(program);

    auto* info = new QGroupBox(QStringLiteral("Product Info"), page);
    auto* ig = new QGridLayout(info);
    Version = label(info, "V000", "Version");
    ID = label(info, "XXXX", "ID");
    SN = label(info, QString(), "SN");
    int row = 0;
    for (auto [text, l] : {std::pair{"Version:", Version}, {"Product ID:", ID}, {"Dev IP:", SN}}) {
        ig->addWidget(label(info, QString::fromLatin1(text)), row, 0);
        ig->addWidget(l, row++, 1);
    }
    right->addWidget(info);

    auto* windows = new QGridLayout;
    const std::pair<const char*, const char*> opens[] = {{"Command6", "Variables"}, {"ManualTerminal", "Terminal"},
                                                         {"Setup", "Setup"},        {"Command1", "Arc/Circ"},
                                                         {"Command12", "Buffer"}};
    int k = 0;
    for (auto [name, caption] : opens) {
        auto* b = button(page, name, caption);
        const QString n = QString::fromLatin1(name);
        // This leaves "Command6" and "ManualTerminal" greyed out; connectAuxWindowButtons enables
        // both when connectHandlers runs.
        if (n != QLatin1String("Setup") && n != QLatin1String("Command1") && n != QLatin1String("Command12")) {
            // These windows come with a later version.
            b->setEnabled(false);
            b->setToolTip(kNotYet);
        }
        // Two buttons to a row, counted from 0: after the five of this loop, k = 5 puts "X-Thread"
        // in row 2, column 1, and k = 7 puts "Close" in row 3, column 1.
        windows->addWidget(b, k / 2, k % 2);
        ++k;
    }
    auto* xThread = button(page, "Command28", "X-Thread");
    windows->addWidget(xThread, k / 2, k % 2);
    ++k;
    windows->addWidget(button(page, "Command22", "About"), k / 2, k % 2);
    ++k;
    windows->addWidget(button(page, "Command8", "Close"), k / 2, k % 2);
    right->addLayout(windows);
    right->addStretch();
}

void Form1::connectHandlers()
{
    connectAuxWindowButtons(*this, session_, *SN);
    for (const AxisButton& b : kn7AxisButtons()) {
        auto* pb = findChild<QPushButton*>(QString::fromLatin1(b.control));
        // The handler keeps only a pointer to the row, so the table behind kn7AxisButtons has to
        // last as long as the buttons do.
        const AxisButton* row = &b;
        connect(pb, &QPushButton::clicked, this, [this, row] {
            SpeedBoxes speeds = speedBoxes();
            motion().axisButton(*row, ticked(), targets(), speeds);
        });
    }
    connect(findChild<QPushButton*>("ABS"), &QPushButton::clicked, this, [this] {
        SpeedBoxes speeds = speedBoxes();
        motion().absMove(ticked(), targets(), speeds);
    });
    connect(findChild<QPushButton*>("Datum"), &QPushButton::clicked, this, [this] {
        SpeedBoxes speeds = speedBoxes();
        motion().datum(ticked(), latin1Bytes(MoveModeStat->text()), speeds);
    });
    connect(findChild<QPushButton*>("Command5"), &QPushButton::clicked, this, [this] { motion().unchecked("ABS"); });
    connect(findChild<QPushButton*>("Command9"), &QPushButton::clicked, this, [this] { motion().unchecked("INC"); });
    for (int a = 0; a < 4; ++a)
        connect(onTheFlyButtons[a], &QPushButton::clicked, this,
                [this, a] { motion().onTheFlyPosition(a, latin1Bytes(TPosition[a]->text())); });
    connect(findChild<QPushButton*>("Command4"), &QPushButton::clicked, this, [this] {
        const int a = chosenOnTheFlyAxis();
        motion().setSpeed(a, latin1Bytes(acc[a]->text()), latin1Bytes(SSPD[a]->text()));
    });
    connect(findChild<QPushButton*>("Command7"), &QPushButton::clicked, this, [this] {
        const int a = chosenOnTheFlyAxis();
        motion().onTheFlyMode(a, latin1Bytes(SSPDM[a]->currentText()));
    });
    connect(findChild<QPushButton*>("Command22"), &QPushButton::clicked, this, &Form1::Command22_Click);
    connect(findChild<QPushButton*>("Setup"), &QPushButton::clicked, this, &Form1::Setup_Click);
    connect(findChild<QPushButton*>("Command1"), &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(findChild<QPushButton*>("Command12"), &QPushButton::clicked, this, &Form1::Command12_Click);
    connect(findChild<QPushButton*>("Command28"), &QPushButton::clicked, this, &Form1::Command28_Click);
    connect(findChild<QPushButton*>("Command8"), &QPushButton::clicked, this, &Form1::Command8_Click);
    // Labels count from 0 and outputs from 1: the label at n = 0 switches output 1, and
    // outputClicked takes the 1 off again to find the lamp.
    for (int n = 0; n < 8; ++n)
        connect(DOText[n], &ClickLabel::clicked, this, [this, n] { outputClicked(true, n + 1); });
    for (int n = 0; n < 4; ++n)
        connect(EOText[n], &ClickLabel::clicked, this, [this, n] { outputClicked(false, n + 1); });
}

// ---------------------------------------------------------------- link use

int Form1::send(const std::string& command, std::string& reply)
{
    // Callers read a negative result as no reply, so start-up reads still under way when the
    // screen closes stop at this check instead of going on over a closed link.
    if (unloaded_ || programEnding())
        return -1;  // a closed screen sends nothing more
    return SendCommand(session_, command, reply);
}

void Form1::tell(const QString& text)
{
    if (!unloaded_ && !programEnding())
        showMessage(this, text);
}

// ---------------------------------------------------------------- start-up

void Form1::Form_Load()
{
    for (QComboBox* list : SSPDM) {
        // Cleared first because a repeated start-up would otherwise append 0 to 7 again; the
        // choice falls back to 0 on each list.
        list->clear();
        for (int n = 0; n <= 7; ++n)
            list->addItem(QString::number(n));
        list->setCurrentIndex(0);
    }

    Kn7Shared& shared = app_.shared();
    shared.EthernetHandle =
        fnWirepostOpen(session_, static_cast<int16_t>(shared.SocketPort.toInt()), shared.DeviceIP);
    if (shared.EthernetHandle == -1) {
        session_.setLinkUp(false);
        tell(QStringLiteral("Error opening socket!"));
    } else {
        Timer1->start();
        session_.setLinkUp(true);
        // The reads stop at the first that brings no reply (the link has
        // told the operator).
        auto read = [this](const char* command) {
            // Cleared so that the reply to an earlier command cannot pass for this one.
            LastReply_.clear();
            return send(command, LastReply_) >= 0;
        };
        if (read("VER")) {
            Version->setText(latin1Text(LastReply_.substr(1, 7)));
            // Characters 2 to 4 that are no number count as the oldest firmware.
            session_.FirmwareVersion = firmwareFromVersionReply(LastReply_).value_or(0);
            // The gates depend on the version stored just above, so this call cannot move before
            // it.
            CheckFirmware();
            if (read("ID")) {
                ID->setText(latin1Text(LastReply_));
                if (read("IP")) {
                    SN->setText(latin1Text(LastReply_));
                    if (read("HS")) {
                        Hspd->setText(latin1Text(LastReply_));
                        if (read("LS")) {
                            Lspd->setText(latin1Text(LastReply_));
                            if (read("ACC"))
                                Accel->setText(latin1Text(LastReply_));
                        }
                    }
                }
            }
        }
    }
    ResetLinkState();
}

// Puts the queue, the buffer feed and the poll rotation back to their start and lets the poll run
// again. Timer3 starts here even with the link down; Timer1 does not, as Form_Load starts it only
// after a successful open.
void Form1::ResetLinkState()
{
    app_.bufferFeed().stop();
    app_.bufferFeed().lineInFlight = false;
    // This screen exchanges each queued request whole within one tick of
    // its queue timer, and its link drops whatever came late before it
    // sends: no request is in flight here, so no reply is owed.
    app_.queue().reset();
    poller_.resetRotation();
    if (!unloaded_)
        Timer3->start();
    session_.PollingSuspended = false;
}

void Form1::StopPolling()
{
    Timer1->stop();
    Timer3->stop();
}

void Form1::CheckFirmware()
{
    const ControlGates g = firmwareGates(kn7Profile(), session_.FirmwareVersion);
    // This helper only disables. A gate that allows a control leaves it in whatever state it had.
    auto off = [](QWidget* w, bool allowed) {
        if (!allowed)
            w->setEnabled(false);
    };
    off(Decel, g.decel);
    for (QLineEdit* b : TPosition)
        off(b, g.onTheFly);
    for (QPushButton* b : onTheFlyButtons)
        off(b, g.onTheFly);
    // The helper uses the pointer without a null check, so each name here must belong to a button
    // on the page whenever its gate is closed.
    for (const char* name : {"Command13", "Command14", "Command17", "Command23"})
        off(findChild<QPushButton*>(QString::fromLatin1(name)), g.lowSpeedHoming);
    off(findChild<QPushButton*>(QStringLiteral("Command28")), g.xThread);
}

// The parameter window, modal, with the status poll silent meanwhile.
void Form1::Setup_Click()
{
    session_.PollingSuspended = true;
    {
        // The inner braces destroy the window before the flag is cleared, so the poll stays silent
        // until its destructor has finished too.
        SetupParam window(session_, this);
        window.exec();
    }
    session_.PollingSuspended = false;
}

void Form1::Command1_Click()
{
    // The poll is not suspended here: ArcCirc only queues its commands, and QueueTimer sends them
    // while exec runs the event loop. The callback reads the speed boxes each time it is called.
    ArcCirc window(
        app_.queue(),
        [this] {
            return std::array<std::string, 4>{latin1Bytes(Hspd->text()), latin1Bytes(Lspd->text()),
                                              latin1Bytes(Accel->text()), latin1Bytes(Decel->text())};
        },
        this);
    window.exec();
}

void Form1::Command12_Click()
{
    app_.SuppressBufferClick = true;
    Imove window(app_, this);
    window.exec();
}

void Form1::Command28_Click()
{
    session_.PollingSuspended = true;
    {
        MultiThread window(session_, AuxWindowData{}, this);
        // The window must have the shared queue before exec starts. PollingSuspended holds back
        // Timer1's pass but not QueueTimer, so requests queued from the window still go out.
        window.useQueue(app_.queue(), app_.sinks());
        window.exec();
    }
    session_.PollingSuspended = false;
}

void Form1::Command22_Click()
{
    showMessage(this, latin1Text(aboutText(latin1Bytes(session_.SoftwareVersion), {}, kn7Profile(),
                                           session_.FirmwareVersion)));
}

// ---------------------------------------------------------------- closing

void Form1::Command8_Click() { close(); }

// Reached from done, closeEvent and the destructor; the flag lets only the first call do the work.
// It is set before anything else, so send, tell and the timer handlers already refuse while the
// rest runs. The timers stop before the queue is emptied, and the link is closed last.
void Form1::Form_Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    Timer1->stop();
    Timer3->stop();
    QueueTimer->stop();
    // Nothing of the queue goes out after the screen: a stop left (the
    // thread window closes only once the queue is idle) is told as not
    // sent.
    app_.queue().reset();
    app_.queue().dropStops();
    app_.bufferFeed().stop();
    app_.sinks().tell = nullptr;
    fnWirepostClose(session_, app_.shared().EthernetHandle);
}

void Form1::done(int result)
{
    Form_Unload();
    QDialog::done(result);
}

void Form1::closeEvent(QCloseEvent* event)
{
    // For a visible dialog QDialog::closeEvent calls reject, which leads to done; the second
    // Form_Unload there returns at once.
    Form_Unload();
    QDialog::closeEvent(event);
}

void Form1::showEvent(QShowEvent* event)
{
    if (!fitted_) {
        fitted_ = true;
        fitToScreen(this, scroll_);
    }
    QDialog::showEvent(event);
}

// ---------------------------------------------------------------- polling

void Form1::Timer1_Timer()
{
    // A batch of the socket request queue holds the poll for its length.
    if (unloaded_ || !session_.LinkUp() || session_.PollingSuspended || app_.queue().PollingSuspended())
        return;
    // Both timer handlers share pollBusy_. If an exchange lets events through, a tick of either
    // timer that lands inside it leaves at once, so two commands cannot mix on the link.
    ReentryGuard guard(pollBusy_);
    if (!guard.entered())
        return;
    // The schedule depends on the firmware version, so it is built at the first pass and not in
    // the constructor. A slow list with entries marks it as built, and it is kept from then on.
    if (schedule_.slow.empty())
        schedule_ = buildPollSchedule(kn7Family(), kModelKN7SA, session_.FirmwareVersion);
    // A missing reply ends the pass where it is; the link has told it.
    const PassResult pass =
        poller_.runPass([this](const std::string& c, std::string& r) { return send(c, r); }, schedule_);
    // The screen may have been closed during the pass, so the flag is checked a second time.
    if (!unloaded_)
        paint(pass.snapshot);
}

void Form1::Timer3_Timer()
{
    if (!unloaded_)
        app_.bufferFeed().tick(app_.queue());
}

void Form1::QueueTimer_Timer()
{
    if (unloaded_)
        return;
    if (!session_.LinkUp()) {
        // Nothing can go out: what waits is dropped, so no window waits
        // for the queue for good (a stop is told as not sent).
        if (!app_.queue().IsSocketIdle() || app_.queue().InFlight()) {
            // Done only while something waits or is in flight; otherwise the feed would be told of
            // a loss at each 1 ms tick for as long as the link is down.
            app_.queue().reset();
            app_.queue().dropStops();
            app_.bufferFeed().lost();
        }
        return;
    }
    ReentryGuard guard(pollBusy_);
    if (!guard.entered())
        return;
    SocketReplySinks& sinks = app_.sinks();
    // A stop's lost reply is told by its batch, with whatever the link
    // would have said of it.
    exchangeNext(
        app_.queue(), [this](const std::string& c, std::string& r) { return send(c, r); },
        [&sinks](const QueuedRequest& request, std::string reply) { DispatchSocketReply(request, reply, sinks); },
        [&sinks](const QueuedRequest& request, int status) { FailSocketRequest(request, sinks, status); },
        session_.failureHold());
}

form::AxisStatusControls Form1::statusBoxes()
{
    // The controls are matched by position, so this order has to follow the fields of
    // AxisStatusControls; buildControls and paint both rely on it.
    return {P, E, S, Stat, PLim, Home, NLim, Alarm, HDT, DX, BuffStat, StartBuffer, EndBuffer, AvailableBuffer,
            MoveModeStat, TR};
}

// A lamp whose value is absent from the snapshot keeps its colour, so a pass cut short leaves the
// last known state showing and not a false "off". Inputs and outputs turn white when off; limit,
// home and alarm lamps turn transparent.
void Form1::paint(const StatusSnapshot& s)
{
    form::paintAxisStatus(statusBoxes(), s);
    for (int a = 0; a < 4; ++a) {
        setText(SyncStatX[a], s.sync[a]);
        if (const auto& m = s.motor[a]) {
            light(Alarm[a], m->alarm, kLimitRed);
            light(PLim[a], m->plusLimit, kLimitRed);
            light(NLim[a], m->minusLimit, kLimitRed);
            light(Home[a], m->home, kHomeGreen);
        }
    }
    setText(ProgIndex, s.programIndex);
    setText(PCStatus, s.programStatus);
    for (int n = 0; n < 8; ++n) {
        if (s.digitalInput[n])
            DI[n]->setColor(*s.digitalInput[n] ? kInputGreen : kWhite);
        if (s.digitalOutput[n])
            DO[n]->setColor(*s.digitalOutput[n] ? kOutputRed : kWhite);
    }
    for (int n = 0; n < 4; ++n)
        if (s.enableOutput[n])
            EO[n]->setColor(*s.enableOutput[n] ? kEnableBlue : kWhite);
}

// ---------------------------------------------------------------- motion, outputs

MotionPanel Form1::motion()
{
    MotionIo io;
    // The exchange goes through LastReply_ and is then copied out, so the field holds the latest
    // reply after a motion command just as after a start-up read.
    io.send = [this](const std::string& c, std::string& r) {
        LastReply_.clear();
        const int status = send(c, LastReply_);
        r = LastReply_;
        return status;
    };
    io.linkUp = [this] { return session_.LinkUp(); };
    io.linkDown = [] {};
    io.show = [this](const std::string& text) { tell(latin1Text(text)); };
    io.alive = [this] { return !unloaded_ && !programEnding(); };
    io.holdLink = session_.failureHold();
    return MotionPanel(std::move(io), kn7MotionRules(session_.FirmwareVersion));
}

SpeedBoxes Form1::speedBoxes() const
{
    return {latin1Bytes(Hspd->text()), latin1Bytes(Lspd->text()), latin1Bytes(Accel->text()),
            latin1Bytes(Decel->text())};
}

AxisTicks Form1::ticked() const
{
    return {Select[0]->isChecked(), Select[1]->isChecked(), Select[2]->isChecked(), Select[3]->isChecked()};
}

AxisTexts Form1::targets() const
{
    return {latin1Bytes(Target[0]->text()), latin1Bytes(Target[1]->text()), latin1Bytes(Target[2]->text()),
            latin1Bytes(Target[3]->text())};
}

int Form1::chosenOnTheFlyAxis() const
{
    for (int a = 0; a < 4; ++a)
        if (Sel2[a]->isChecked())
            return a;
    // With no axis chosen the first one counts, so "Command4" and "Command7" get an index from 0
    // to 3 that is valid for their box arrays.
    return 0;
}

// One output switched by itself; the lamp follows at the next I/O read.
void Form1::outputClicked(bool digital, int output)
{
    // The lamp's colour stands for the output's state: for digital output 3, DO[2] at exactly
    // kOutputRed means lit, and another colour means not lit. The number indexes the lamp arrays,
    // so it must be 1 to 8 for digital and 1 to 4 for enable outputs.
    const bool lit = digital ? DO[output - 1]->color() == kOutputRed : EO[output - 1]->color() == kEnableBlue;
    LastReply_.clear();
    send(outputSwitchCommand(digital ? OutputGroup::Digital : OutputGroup::Enable, output, lit), LastReply_);
}

}  // namespace kinovar::kn7
