#include "kn7panel/form1.h"

#include <QButtonGroup>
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

using form::box;
using form::button;
using form::label;
using form::setText;

// A lamp with a transparent label over it that takes the clicks.
QWidget* switchLamp(QWidget* parent, const QString& name, const QString& clickName, Lamp*& lamp,
                    ClickLabel*& text)
{
    return form::switchLamp(parent, name, clickName, QColor(Qt::white), lamp, text);
}

const QColor kLimitRed(255, 0, 0);
const QColor kHomeGreen(0, 192, 0);
const QColor kInputGreen(0, 255, 0);
const QColor kOutputRed(255, 0, 0);
const QColor kEnableBlue(0, 0, 255);
const QColor kWhite(255, 255, 255);
const QColor kDark(Qt::transparent);  // outline only

const char* const kAxes[] = {"X", "Y", "Z", "U"};
const QString kNotYet = QStringLiteral("Not available in this version yet.");

void light(Lamp* lamp, bool lit, const QColor& color) { lamp->setColor(lit ? color : kDark); }

}  // namespace

Form1::Form1(Kn7App& app, QWidget* parent) : QDialog(parent), app_(app), session_(app.session())
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromLatin1(kModelKN7SA));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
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
        StopPolling();
        fnWirepostClose(session_, app_.shared().EthernetHandle);
    };
    rules.tools.takeBackLink = [this] {
        if (!unloaded_ && !programEnding())
            Form_Load();
    };
    program_ = new ProgramPanel(session_, kn7Family(), std::move(rules), page);
    // Narrow enough for the page to fit a 1280 x 800 screen.
    program_->programBox()->setMinimumSize(140, 200);
    program_->setMaximumWidth(240);
    top->addWidget(program_);

    // Live status per axis.
    auto* status = new QGroupBox(QStringLiteral("Status"), page);
    auto* sg = new QGridLayout(status);
    const char* heads[] = {"", "Position", "Encoder", "Speed", "Motor Status", "+L", "H", "-L",
                           "Alm", "Holdtrue", "Delta"};
    for (int c = 0; c < 11; ++c)
        sg->addWidget(label(status, QString::fromLatin1(heads[c])), 0, c);
    for (int a = 0; a < 4; ++a) {
        const QString ax = QString::fromLatin1(kAxes[a]);
        sg->addWidget(label(status, ax), a + 1, 0);
        P[a] = box(status, "P" + ax, "0", true, 80);
        E[a] = box(status, "E" + ax, "0", true, 80);
        S[a] = box(status, "S" + ax, "0", true, 60);
        Stat[a] = box(status, "Stat" + ax, QString(), true, 90);
        PLim[a] = new Lamp(kDark, status);
        PLim[a]->setObjectName("PLim" + ax);
        Home[a] = new Lamp(kDark, status);
        Home[a]->setObjectName("Home" + ax);
        NLim[a] = new Lamp(kDark, status);
        NLim[a]->setObjectName("NLim" + ax);
        Alarm[a] = new Lamp(kDark, status);
        Alarm[a]->setObjectName("Alarm" + ax);
        HDT[a] = box(status, QStringLiteral("HDT(%1)").arg(a), QString(), true, 90);
        DX[a] = box(status, QStringLiteral("DX(%1)").arg(a), QString(), true, 60);
        QWidget* row[] = {P[a], E[a], S[a], Stat[a], PLim[a], Home[a], NLim[a], Alarm[a], HDT[a], DX[a]};
        for (int c = 0; c < 10; ++c)
            sg->addWidget(row[c], a + 1, c + 1);
    }
    auto* sb = new QHBoxLayout;
    sb->addWidget(button(status, "ClearError", "CLR "));
    BuffStat = box(status, "BuffStat", "OFF", true, 40);
    StartBuffer = box(status, "StartBuffer", "0", true, 50);
    EndBuffer = box(status, "EndBuffer", "0", true, 50);
    AvailableBuffer = box(status, "AvailableBuffer", "0", true, 50);
    MoveModeStat = box(status, "MoveModeStat", "???", true, 40);
    TR = box(status, "TR", QString(), true, 60);
    for (auto [text, w] : {std::pair{"Buffer Status", BuffStat}, {"S:", StartBuffer}, {"E:", EndBuffer},
                           {"A:", AvailableBuffer}, {"Move Mode", MoveModeStat}, {"TR", TR}}) {
        auto* l = label(status, QString::fromLatin1(text));
        l->setBuddy(w);
        sb->addWidget(l);
        sb->addWidget(w);
    }
    sg->addLayout(sb, 5, 0, 1, 11);
    left->addWidget(status);

    // Hand motion.
    auto* control = new QGroupBox(QStringLiteral("Control"), page);
    auto* cg = new QGridLayout(control);
    cg->addWidget(label(control, "Target"), 0, 1);
    cg->addWidget(label(control, "Enable"), 0, 2);
    const char* enableClick[] = {"EO1Text", "EO2Text", "Label26", "Label27"};
    for (int a = 0; a < 4; ++a) {
        const QString ax = QString::fromLatin1(kAxes[a]);
        Select[a] = new QCheckBox(ax, control);
        Select[a]->setObjectName("Select" + ax);
        Target[a] = box(control, "Target" + ax, "1000");
        cg->addWidget(Select[a], a + 1, 0);
        cg->addWidget(Target[a], a + 1, 1);
        cg->addWidget(switchLamp(control, QStringLiteral("EO%1").arg(a + 1), QString::fromLatin1(enableClick[a]),
                                 EO[a], EOText[a]),
                      a + 1, 2);
    }
    Hspd = box(control, "Hspd", "1000");
    Lspd = box(control, "Lspd", "1000");
    Accel = box(control, "Accel", "1000");
    Decel = box(control, "Decel", "1000");
    int r = 0;
    for (auto [text, w] : {std::pair{"High Speed", Hspd}, {"Low Speed", Lspd}, {"Accel", Accel}, {"Decel", Decel}}) {
        auto* l = label(control, QString::fromLatin1(text));
        l->setBuddy(w);
        cg->addWidget(l, ++r, 3);
        cg->addWidget(w, r, 4);
    }
    auto* buttons = new QGridLayout;
    int i = 0;
    for (const AxisButton& b : kn7AxisButtons()) {
        if (QString::fromLatin1(b.control) == QLatin1String("ClearError"))
            continue;
        buttons->addWidget(button(control, b.control, b.caption), i / 8, i % 8);
        ++i;
    }
    auto* abs = button(control, "ABS", "ABS");
    abs->setMinimumHeight(40);
    buttons->addWidget(abs, i / 8, i % 8, 1, 2);
    i += 2;
    for (auto [name, caption] : {std::pair{"Datum", "DAT"}, {"Command5", "ABS"}, {"Command9", "INC"}}) {
        buttons->addWidget(button(control, name, caption), i / 8, i % 8);
        ++i;
    }
    cg->addLayout(buttons, 5, 0, 1, 5);
    left->addWidget(control);

    // On-the-fly speed and position.
    auto* fly = new QHBoxLayout;
    auto* speed = new QGroupBox(QStringLiteral("On-The-Fly-Speed"), page);
    auto* fg = new QGridLayout(speed);
    fg->addWidget(label(speed, "Speed"), 0, 1);
    fg->addWidget(label(speed, "Acc"), 0, 2);
    fg->addWidget(label(speed, "SSPDM"), 0, 3);
    auto* selGroup = new QButtonGroup(speed);
    for (int a = 0; a < 4; ++a) {
        const QString ax = QString::fromLatin1(kAxes[a]);
        Sel2[a] = new QRadioButton(ax, speed);
        Sel2[a]->setObjectName("Sel" + ax + "2");
        selGroup->addButton(Sel2[a]);
        SSPD[a] = box(speed, "SSPD" + ax, "1000");
        acc[a] = box(speed, "acc" + ax, "1000");
        SSPDM[a] = new QComboBox(speed);
        SSPDM[a]->setObjectName("SSPDM" + ax);
        fg->addWidget(Sel2[a], a + 1, 0);
        fg->addWidget(SSPD[a], a + 1, 1);
        fg->addWidget(acc[a], a + 1, 2);
        fg->addWidget(SSPDM[a], a + 1, 3);
    }
    Sel2[0]->setChecked(true);
    fg->addWidget(button(speed, "Command4", "Set Speed"), 5, 0, 1, 2);
    fg->addWidget(button(speed, "Command7", "Set SSPDM"), 5, 2, 1, 2);
    fly->addWidget(speed);

    auto* position = new QGroupBox(QStringLiteral("On-The-Fly-Position"), page);
    auto* pg = new QGridLayout(position);
    pg->addWidget(label(position, "Position"), 0, 1);
    for (int a = 0; a < 4; ++a) {
        const QString ax = QString::fromLatin1(kAxes[a]);
        auto* l = label(position, ax);
        TPosition[a] = box(position, "T" + ax + "Position", "1000");
        l->setBuddy(TPosition[a]);
        onTheFlyButtons[a] = button(position, QStringLiteral("Command%1").arg(18 + a), "SP");
        pg->addWidget(l, a + 1, 0);
        pg->addWidget(TPosition[a], a + 1, 1);
        pg->addWidget(onTheFlyButtons[a], a + 1, 2);
    }
    fly->addWidget(position);
    left->addLayout(fly);

    // Sync outputs, inputs and outputs, program.
    auto* sync = new QGroupBox(QStringLiteral("Sync Output Status"), page);
    auto* yg = new QGridLayout(sync);
    for (int a = 0; a < 4; ++a) {
        SyncStatX[a] = box(sync, QStringLiteral("SyncStatX(%1)").arg(a), QString(), true, 90);
        auto* l = label(sync, QStringLiteral("%1 (DO%2)").arg(QString::fromLatin1(kAxes[a])).arg(a + 1));
        l->setBuddy(SyncStatX[a]);
        yg->addWidget(l, a, 0);
        yg->addWidget(SyncStatX[a], a, 1);
    }
    right->addWidget(sync);

    auto* din = new QGroupBox(QStringLiteral("Digital Input"), page);
    auto* dig = new QGridLayout(din);
    auto* dout = new QGroupBox(QStringLiteral("Digital Output"), page);
    auto* dog = new QGridLayout(dout);
    for (int n = 0; n < 8; ++n) {
        DI[n] = new Lamp(kWhite, din);
        DI[n]->setObjectName(QStringLiteral("DI%1").arg(n + 1));
        dig->addWidget(label(din, QString::number(n + 1)), 0, n);
        dig->addWidget(DI[n], 1, n);
        dog->addWidget(label(dout, QString::number(n + 1)), 0, n);
        dog->addWidget(switchLamp(dout, QStringLiteral("DO%1").arg(n + 1), QStringLiteral("DO%1Text").arg(n + 1),
                                  DO[n], DOText[n]),
                       1, n);
    }
    right->addWidget(din);
    right->addWidget(dout);

    auto* program = new QGroupBox(QStringLiteral("Program Control"), page);
    auto* prg = new QGridLayout(program);
    PCStatus = box(program, "PCStatus", QString(), true);
    ProgIndex = box(program, "ProgIndex", QString(), true);
    auto* pl = label(program, "Status");
    pl->setBuddy(PCStatus);
    auto* il = label(program, "Index");
    il->setBuddy(ProgIndex);
    prg->addWidget(pl, 0, 0);
    prg->addWidget(PCStatus, 0, 1);
    prg->addWidget(il, 1, 0);
    prg->addWidget(ProgIndex, 1, 1);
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
        if (n != QLatin1String("Setup") && n != QLatin1String("Command1") && n != QLatin1String("Command12")) {
            // These windows come with a later version.
            b->setEnabled(false);
            b->setToolTip(kNotYet);
        }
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
    for (int n = 0; n < 8; ++n)
        connect(DOText[n], &ClickLabel::clicked, this, [this, n] { outputClicked(true, n + 1); });
    for (int n = 0; n < 4; ++n)
        connect(EOText[n], &ClickLabel::clicked, this, [this, n] { outputClicked(false, n + 1); });
}

// ---------------------------------------------------------------- link use

int Form1::send(const std::string& command, std::string& reply)
{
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
            LastReply_.clear();
            return send(command, LastReply_) >= 0;
        };
        if (read("VER")) {
            Version->setText(latin1Text(LastReply_.substr(1, 7)));
            // Characters 2 to 4 that are no number count as the oldest firmware.
            session_.FirmwareVersion = firmwareFromVersionReply(LastReply_).value_or(0);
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

void Form1::ResetLinkState()
{
    app_.bufferFeed().stop();
    app_.bufferFeed().lineInFlight = false;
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
    auto off = [](QWidget* w, bool allowed) {
        if (!allowed)
            w->setEnabled(false);
    };
    off(Decel, g.decel);
    for (QLineEdit* b : TPosition)
        off(b, g.onTheFly);
    for (QPushButton* b : onTheFlyButtons)
        off(b, g.onTheFly);
    for (const char* name : {"Command13", "Command14", "Command17", "Command23"})
        off(findChild<QPushButton*>(QString::fromLatin1(name)), g.lowSpeedHoming);
    off(findChild<QPushButton*>(QStringLiteral("Command28")), g.xThread);
}

// The parameter window, modal, with the status poll silent meanwhile.
void Form1::Setup_Click()
{
    session_.PollingSuspended = true;
    {
        SetupParam window(session_, this);
        window.exec();
    }
    session_.PollingSuspended = false;
}

void Form1::Command1_Click()
{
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

void Form1::Form_Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    Timer1->stop();
    Timer3->stop();
    QueueTimer->stop();
    app_.queue().reset();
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
    ReentryGuard guard(pollBusy_);
    if (!guard.entered())
        return;
    if (schedule_.slow.empty())
        schedule_ = buildPollSchedule(kn7Family(), kModelKN7SA, session_.FirmwareVersion);
    // A missing reply ends the pass where it is; the link has told it.
    const PassResult pass =
        poller_.runPass([this](const std::string& c, std::string& r) { return send(c, r); }, schedule_);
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
        // for the queue for good.
        if (!app_.queue().IsSocketIdle() || app_.queue().InFlight()) {
            app_.queue().reset();
            app_.bufferFeed().lost();
        }
        return;
    }
    ReentryGuard guard(pollBusy_);
    if (!guard.entered())
        return;
    SocketReplySinks& sinks = app_.sinks();
    exchangeNext(
        app_.queue(), [this](const std::string& c, std::string& r) { return send(c, r); },
        [&sinks](const QueuedRequest& request, std::string reply) { DispatchSocketReply(request, reply, sinks); },
        [&sinks](const QueuedRequest& request) { FailSocketRequest(request, sinks); });
}

void Form1::paint(const StatusSnapshot& s)
{
    for (int a = 0; a < 4; ++a) {
        setText(HDT[a], s.holdtrue[a]);
        setText(DX[a], s.delta[a]);
        setText(SyncStatX[a], s.sync[a]);
        setText(P[a], s.position[a]);
        setText(E[a], s.encoder[a]);
        setText(S[a], s.speed[a]);
        if (const auto& m = s.motor[a]) {
            setText(Stat[a], m->text);
            light(Alarm[a], m->alarm, kLimitRed);
            light(PLim[a], m->plusLimit, kLimitRed);
            light(NLim[a], m->minusLimit, kLimitRed);
            light(Home[a], m->home, kHomeGreen);
        }
    }
    setText(BuffStat, s.bufferMode);
    setText(StartBuffer, s.bufferStart);
    setText(EndBuffer, s.bufferEnd);
    setText(AvailableBuffer, s.bufferAvailable);
    setText(MoveModeStat, s.moveMode);
    setText(TR, s.tr);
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
    io.holdFailures = [this](bool hold) { hold ? session_.holdFailures() : session_.releaseFailures(); };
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
    return 0;
}

// One output switched by itself; the lamp follows at the next I/O read.
void Form1::outputClicked(bool digital, int output)
{
    const bool lit = digital ? DO[output - 1]->color() == kOutputRed : EO[output - 1]->color() == kEnableBlue;
    LastReply_.clear();
    send(outputSwitchCommand(digital ? OutputGroup::Digital : OutputGroup::Enable, output, lit), LastReply_);
}

}  // namespace kinovar::kn7
