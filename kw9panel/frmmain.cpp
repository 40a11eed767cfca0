/*
 * Runs the KW9 main screen: it builds the controls, questions the controller once at start-up,
 * polls its status on a timer and turns clicks into commands. Single commands pass through send,
 * which needs an open device and a raised connected flag, or sendStop, which does without the
 * flag. panelLinkUp_ is set by start-up and cleared by a failed poll; unloaded_ marks a screen
 * that has released its device. The screen can close while an exchange runs, so handlers test
 * alive or unloaded_ before they touch controls again.
 */
#include "kw9panel/frmmain.h"

#include <QButtonGroup>
#include <QFontDatabase>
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

#include "common/engines/session/aboutversion.h"
#include "common/engines/session/devicesession.h"
#include "common/engines/program/programops.h"
#include "common/engines/program/programrun.h"
#include "common/engines/session/notsent.h"
#include "common/link/devicelink.h"
#include "common/link/kinovarcom_api.h"
#include "common/util/latin1.h"
#include "commonui/formbuild.h"
#include "commonui/lamp.h"
#include "commonui/messageservice.h"
#include "commonui/programend.h"
#include "commonui/programfile.h"
#include "commonui/programtextbox.h"
#include "commonui/viewcompiledform.h"
#include "kw9panel/kw9startup.h"
#include "kw9panel/kw9windows.h"
#include "kw9panel/setupparam.h"

namespace kinovar {

namespace {

using form::box;
using form::button;
using form::label;
using form::lamp;
using form::setText;
using form::setLamp;

const QColor kRed(255, 0, 0);
const QColor kGreen(0, 255, 0);
// The position of a letter here is also the index into Pos, Sel, Target and the other axis arrays,
// and into the poll's snapshot.
const char kAxes[] = "XYZU";
const char* const kCommandCaption = "Command";

}  // namespace

Kw9Main::Kw9Main(DeviceSession& session, QWidget* parent) : MainScreenDialog(parent), session_(session)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QString::fromLatin1(kKw9MainCaption));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // The order is fixed: connectHandlers looks buttons up by the names given in buildControls,
    // and Form_Load uses both the controls and the timer.
    buildControls();
    connectHandlers();
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // At one millisecond a tick is due whenever the event loop is idle, so the exchanges set the
    // polling rate.
    Timer1->setInterval(1);
    connect(Timer1, &QTimer::timeout, this, &Kw9Main::Timer1_Timer);
    // Started ahead of Form_Load, which may stop the timer but does not start it.
    Timer1->start();
    Form_Load();
}

// Form_Unload returns at once if it has already run, so the destructor may call it whatever
// happened before.
Kw9Main::~Kw9Main() { Form_Unload(); }

// A lamp's colour is its state: fully transparent means off. The output buttons rely on this to
// know what to switch from.
bool Kw9Main::lit(const Lamp* l) { return l->color().alpha() != 0; }

// ---------------------------------------------------------------- controls

void Kw9Main::buildControls()
{
    const form::ScrollPage sp = form::scrollPage(this);
    scroll_ = sp.scroll;
    QVBoxLayout* left = sp.left;
    QVBoxLayout* right = sp.right;

    // Status of the four axes.
    auto* status = new QGroupBox(QStringLiteral("Status"), this);
    auto* sg = new QGridLayout(status);
    const char* heads[] = {"", "Position", "Speed", "Status", "+L", "H", "-L"};
    for (int c = 0; c < 7; ++c)
        sg->addWidget(label(status, QString::fromLatin1(heads[c])), 0, c);
    for (int a = 0; a < 4; ++a) {
        const QString ax(QChar::fromLatin1(kAxes[a]));
        sg->addWidget(label(status, ax), a + 1, 0);
        Pos[a] = box(status, "Pos" + ax, "0", true, 90);
        Speed[a] = box(status, "Speed" + ax, "0", true, 70);
        Stat[a] = box(status, "Stat" + ax, "0", true, 70);
        PosLim[a] = lamp(status, "PosLim" + ax);
        Home[a] = lamp(status, "Home" + ax);
        NegLim[a] = lamp(status, "NegLim" + ax);
        // The order must match the headings after the blank first one; cell c goes into column c +
        // 1.
        QWidget* cells[] = {Pos[a], Speed[a], Stat[a], PosLim[a], Home[a], NegLim[a]};
        for (int c = 0; c < 6; ++c)
            sg->addWidget(cells[c], a + 1, c + 1);
    }
    auto* mm = new QHBoxLayout;
    Mode = box(status, "Mode", "ABS", true, 50);
    auto* modeLabel = label(status, "Move Mode");
    modeLabel->setBuddy(Mode);
    mm->addStretch();
    mm->addWidget(modeLabel);
    mm->addWidget(Mode);
    // Row 0 holds the headings and rows 1 to 4 the axes, so the move mode takes row 5 across all
    // seven columns.
    sg->addLayout(mm, 5, 0, 1, 7);
    left->addWidget(status);

    // Hand motion of the chosen axis.
    auto* control = new QGroupBox(QStringLiteral("Control"), this);
    auto* cg = new QGridLayout(control);
    SetSpeed = box(control, "SetSpeed", "1000");
    LSpeed = box(control, "LSpeed", "500");
    Accel = box(control, "Accel", "300");
    const std::pair<const char*, QLineEdit*> speeds[] = {{"High Speed", SetSpeed}, {"Low Speed", LSpeed}, {"Acceleration", Accel}};
    int col = 0;
    // Each pair takes two columns, so the captions land in columns 0, 2 and 4 and their boxes in
    // 1, 3 and 5.
    for (auto [caption, b] : speeds) {
        auto* l = label(control, QString::fromLatin1(caption));
        l->setBuddy(b);
        cg->addWidget(l, 0, col);
        cg->addWidget(b, 0, col + 1);
        col += 2;
    }
    cg->addWidget(label(control, "Position"), 1, 1);
    cg->addWidget(label(control, "Enable"), 1, 2);
    const char* targets[] = {"SetPosition", "SetPositionY", "SetPositionZ", "SetPositionU"};
    // The group keeps the choice exclusive: checking one axis clears the one before.
    auto* axes = new QButtonGroup(this);
    for (int a = 0; a < 4; ++a) {
        const QString ax(QChar::fromLatin1(kAxes[a]));
        Sel[a] = new QRadioButton(ax, control);
        Sel[a]->setObjectName("Sel" + ax);
        axes->addButton(Sel[a]);
        Target[a] = box(control, QString::fromLatin1(targets[a]), "1000");
        cg->addWidget(Sel[a], a + 2, 0);
        cg->addWidget(Target[a], a + 2, 1);
        // A lamp with a transparent label over it that takes the clicks.
        const QString eo = QStringLiteral("EO%1").arg(a + 1);
        // The call fills both EO[a] and EOLabel[a]; outputs are named from 1, so a = 0 makes EO1
        // and EO1Label.
        cg->addWidget(form::switchLamp(control, eo, eo + "Label", QColor(Qt::transparent), EO[a], EOLabel[a]), a + 2, 2);
    }
    Sel[0]->setChecked(true);
    auto* buttons = new QGridLayout;
    int i = 0;
    for (const Kw9MotionButton& b : kw9MotionButtons()) {
        // Four buttons to a row: the sixth, with i = 5, goes to row 1, column 1.
        buttons->addWidget(button(control, b.control, b.caption), i / 4, i % 4);
        ++i;
    }
    const std::pair<const char*, const char*> more[] = {{"Move", "ABS"},     {"Datum", "DAT"},    {"RSTOP", "RSTOP"},
                                                        {"ISTOP", "ISTOP"},  {"ABSMode", "ABS"},  {"INCMode", "INC"},
                                                        {"ResetPos", "RP"},  {"SetPos", "SP"}};
    // The counter runs on from the table above, so these buttons follow its last one without a
    // gap, however long the table is.
    for (auto [name, caption] : more) {
        buttons->addWidget(button(control, name, caption), i / 4, i % 4);
        ++i;
    }
    cg->addLayout(buttons, 2, 3, 4, 3);
    left->addWidget(control);

    // The command box.
    auto* terminal = new QGroupBox(QStringLiteral("Terminal"), this);
    auto* tg = new QHBoxLayout(terminal);
    CommandText = box(terminal, "CommandText", QString(), false, 180);
    ReplyText = box(terminal, "ReplyText", QString(), false, 180);
    tg->addWidget(label(terminal, QString::fromLatin1(kCommandCaption) + QLatin1Char(':')));
    tg->addWidget(CommandText);
    tg->addWidget(label(terminal, "Reply:"));
    tg->addWidget(ReplyText);
    left->addWidget(terminal);

    // Inputs and outputs.
    auto* io = new QHBoxLayout;
    auto* din = new QGroupBox(QStringLiteral("DI"), this);
    auto* dig = new QGridLayout(din);
    auto* dout = new QGroupBox(QStringLiteral("DO"), this);
    auto* dog = new QGridLayout(dout);
    for (int n = 0; n < 4; ++n) {
        DI[n] = lamp(din, QStringLiteral("DI%1").arg(n + 1));
        dig->addWidget(label(din, QStringLiteral("DI%1").arg(n + 1)), 0, n);
        dig->addWidget(DI[n], 1, n);
        dog->addWidget(label(dout, QStringLiteral("DO%1").arg(n + 1)), 0, n);
        const QString name = QStringLiteral("DO%1").arg(n + 1);
        dog->addWidget(form::switchLamp(dout, name, name + "Label", QColor(Qt::transparent), DO[n], DOLabel[n]), 1, n);
    }
    io->addWidget(din);
    io->addWidget(dout);
    left->addLayout(io);
    left->addStretch();

    // The program panel.
    auto* program = new QGroupBox(QStringLiteral("Test Program"), this);
    auto* pg = new QGridLayout(program);
    OrgProgram = new QPlainTextEdit(program);
    OrgProgram->setObjectName(QStringLiteral("OrgProgram"));
    OrgProgram->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    OrgProgram->setLineWrapMode(QPlainTextEdit::NoWrap);
    OrgProgram->setMinimumSize(300, 260);
    pg->addWidget(OrgProgram, 0, 0, 1, 4);
    pg->addWidget(button(program, "Command2", ">"), 0, 4);
    pg->addWidget(label(program, "Lines:"), 1, 0);
    Lines = label(program, "0", "Lines");
    pg->addWidget(Lines, 1, 1);
    const std::pair<const char*, const char*> files[] = {
        {"NewProg", "New"},         {"OpenProg", "Open"},        {"SaveProg", "Save"},   {"CompileAll", "Compile"},
        {"DownloadSAP", "Download"}, {"UploadSAP", "Upload"},    {"ViewCompiled", "View"}, {"Command3", "Clear Code Space"}};
    i = 0;
    for (auto [name, caption] : files) {
        // The program buttons start at row 2, below the text and the line count. UploadSAP has i =
        // 5 and so lands in row 3, column 1.
        pg->addWidget(button(program, name, caption), 2 + i / 4, i % 4);
        ++i;
    }
    right->addWidget(program);

    auto* run = new QGroupBox(QStringLiteral("Program Control"), this);
    auto* rg = new QGridLayout(run);
    PCStatus = box(run, "PCStatus", "???", true);
    ProgIndex = box(run, "ProgIndex", "???", true);
    rg->addWidget(label(run, "Status"), 0, 0);
    rg->addWidget(PCStatus, 0, 1);
    rg->addWidget(label(run, "Index"), 0, 2);
    rg->addWidget(ProgIndex, 0, 3);
    const std::pair<const char*, const char*> runs[] = {
        {"RunSAP", "Run"}, {"PauseSAP", "Pause"}, {"ContinueSAP", "Cont"}, {"StopSAP", "Stop"}};
    i = 0;
    for (auto [name, caption] : runs)
        rg->addWidget(button(run, name, caption), 1, i++);
    XThread = button(run, "XThread", "X-Thread");
    rg->addWidget(XThread, 2, 0, 1, 2);
    right->addWidget(run);

    // Info and windows.
    auto* info = new QGroupBox(QStringLiteral("Info"), this);
    auto* ig = new QGridLayout(info);
    // The texts here and on the next line stay if start-up brings no ID or version.
    ID = label(info, "XXXX", "ID");
    Version = label(info, "V000", "Version");
    ig->addWidget(ID, 0, 0);
    ig->addWidget(Version, 0, 1);
    ig->addWidget(button(info, "Command1", "Variables"), 1, 0);
    ig->addWidget(button(info, "Setup", "Setup"), 1, 1);
    ig->addWidget(button(info, "Command4", "About"), 2, 0);
    ig->addWidget(button(info, "cmdExit", "Close"), 2, 1);
    right->addWidget(info);
    right->addStretch();
}

void Kw9Main::connectHandlers()
{
    // Finds a button by its object name, so each name used below must match one given in
    // buildControls; a button renamed there loses its handler.
    auto on = [this](const char* name, auto handler) {
        connect(findChild<QPushButton*>(QString::fromLatin1(name)), &QPushButton::clicked, this, handler);
    };
    for (const Kw9MotionButton& b : kw9MotionButtons()) {
        // The handler keeps just a pointer to the table row, so the table has to last as long as
        // the connection.
        const Kw9MotionButton* row = &b;
        on(b.control, [this, row] {
            // The speeds are handed over as a copy that the motion code may change, and are
            // written back afterwards so the boxes show what it left in them.
            Kw9Speeds s = readSpeeds();
            motion().motionButton(*row, axis(), s);
            writeSpeeds(s);
        });
    }
    on("Move", [this] {
        QLineEdit* t = targetBox();
        // With no axis chosen there is no target box, and nothing is sent.
        if (!t)
            return;
        Kw9Speeds s = readSpeeds();
        std::string target = latin1Bytes(t->text());
        motion().move(axis(), target, s);
        // The move may also have changed the target text. The exchange can end with the screen
        // closed, hence the test; writeSpeeds makes the same test itself.
        if (alive())
            t->setText(latin1Text(target));
        writeSpeeds(s);
    });
    on("Datum", [this] {
        Kw9Speeds s = readSpeeds();
        // With no axis chosen, axis() is 0 and is not found in the letters, so the index falls
        // outside 0 to 3 and the position is passed on empty.
        const int a = int(std::string_view(kAxes).find(axis()));
        const std::string position = a >= 0 && a < 4 ? latin1Bytes(Pos[a]->text()) : std::string();
        motion().datum(axis(), latin1Bytes(Mode->text()), position, s);
        writeSpeeds(s);
    });
    on("RSTOP", [this] { motion().stop(false, axis()); });
    on("ISTOP", [this] { motion().stop(true, axis()); });
    on("ABSMode", [this] { motion().moveMode(true); });
    on("INCMode", [this] { motion().moveMode(false); });
    on("ResetPos", [this] { motion().resetPosition(axis()); });
    on("SetPos", [this] {
        if (QLineEdit* t = targetBox())
            motion().setPosition(axis(), latin1Bytes(t->text()));
    });
    const std::pair<QLineEdit*, const char*> enterBoxes[] = {{SetSpeed, "HSPD="}, {LSpeed, "LSPD="}, {Accel, "ACC="}};
    for (auto [b, prefix] : enterBoxes) {
        const std::string p = prefix;
        QLineEdit* edit = b;
        // Enter sends the one speed of this box. The prefix is captured as a string of its own,
        // since the loop variable is gone by the time the key is pressed.
        connect(edit, &QLineEdit::returnPressed, this, [this, edit, p] {
            if (panelLinkUp_)
                motion().speedEnter(p, latin1Bytes(edit->text()));
        });
    }
    for (int n = 0; n < 4; ++n) {
        connect(DOLabel[n], &ClickLabel::clicked, this, [this, n] {
            // The poll repaints the DO lamps, so it is held off while the lamp is read and the
            // output switched. It starts again only if it was running before and the screen is
            // still there.
            const bool wasOn = Timer1->isActive();
            Timer1->stop();
            motion().switchOutput(false, n + 1, lit(DO[n]));
            if (wasOn && alive())
                Timer1->start();
        });
        connect(EOLabel[n], &ClickLabel::clicked, this, [this, n] { motion().switchOutput(true, n + 1, lit(EO[n])); });
    }
    connect(CommandText, &QLineEdit::returnPressed, this, [this] {
        const std::string command = latin1Bytes(CommandText->text());
        std::string reply;
        // Any other outcome goes on to show the reply and empty the command box.
        if (outcomeOf(send(command, reply)) == SendOutcome::NotSent) {
            // Nothing went out: the command stays in its box to be mended.
            showMessage(this, latin1Text(notSentText(kCommandCaption, command)));
            return;
        }
        if (!alive())
            return;
        ReplyText->setText(latin1Text(reply));
        CommandText->clear();
    });
    on("Command4", [this] { Command4_Click(); });
    on("Setup", [this] { Setup_Click(); });
    on("Command1", [this] { showKw9Variables(session_, this); });
    on("XThread", [this] { showKw9Threads(session_, this); });
    on("Command2", [this] {
        // The poll is off while the editor is shown.
        withPollOff([this] { showKw9ProgramEditor(session_, *OrgProgram, panelLinkUp_, this); });
    });
    on("NewProg", [this] { OrgProgram->clear(); });
    on("OpenProg", [this] { OpenProgramFile(this, *OrgProgram); });
    on("SaveProg", [this] { SaveProgramFile(this, *OrgProgram); });
    on("CompileAll", [this] { CompileAll_Click(); });
    on("DownloadSAP", [this] { DownloadSAP_Click(); });
    on("UploadSAP", [this] { UploadSAP_Click(); });
    on("ViewCompiled", [this] { ViewCompiled_Click(); });
    on("Command3", [this] { Command3_Click(); });
    on("RunSAP", [this] { RunSAP_Click(); });
    on("PauseSAP", [this] {
        // The send call needs somewhere to put the reply, but nothing here reads it; the program
        // status on the screen comes from the poll.
        std::string reply;
        if (panelLinkUp_)
            send("SR=2", reply);
    });
    on("ContinueSAP", [this] {
        std::string reply;
        if (panelLinkUp_)
            send("SR=3", reply);
    });
    on("StopSAP", [this] { StopSAP_Click(); });
    on("cmdExit", [this] { close(); });
}

// ---------------------------------------------------------------- link use

bool Kw9Main::alive() const { return !unloaded_ && !programEnding(); }

// False once the screen has unloaded, even if the session still holds a link.
bool Kw9Main::deviceOpen() const { return !unloaded_ && session_.hasLink() && session_.LinkUp(); }

// One exchange. Nothing is exchanged without an open device: KW9Panel
// never reaches a controller it has not opened.
int Kw9Main::send(const std::string& command, std::string& reply)
{
    if (!deviceOpen())
        return kSendLinkDown;
    return session_.SendCommand(command, reply);
}

// A stop goes out wherever it can reach the controller: to the device this
// screen opened while it is open, whatever another window did to the
// connected flag (the parameter window lowers it on a failure of its own).
// A device released sends nothing, and the stop is told as not sent.
int Kw9Main::sendStop(const std::string& command, std::string& reply)
{
    // The tests run left to right, so link() is followed only when a link exists. This asks
    // whether the port is open and leaves LinkUp() out of it.
    if (unloaded_ || !session_.hasLink() || !session_.link()->isOpen())
        return kSendLinkDown;
    return session_.SendCommand(command, reply);
}

// Builds a new motion object for each action. Its callbacks hold this screen, so it is meant to be
// used within the handler that asked for it and not kept.
Kw9Motion Kw9Main::motion()
{
    Kw9MotionIo io;
    io.send = [this](const std::string& c, std::string& r) { return send(c, r); };
    io.sendStop = [this](const std::string& c, std::string& r) { return sendStop(c, r); };
    io.show = [this](const std::string& text) {
        // A message can come after the screen has been unloaded, when it no longer has a place to
        // be shown.
        if (!unloaded_)
            showMessage(this, latin1Text(text));
    };
    // Without an open device a stop sends nothing, but unlike every other
    // button it is told: each stop is named as not sent.
    io.stopBatch = session_.stopBatchFn();
    return Kw9Motion(std::move(io));
}

Kw9Speeds Kw9Main::readSpeeds() const
{
    return {latin1Bytes(SetSpeed->text()), latin1Bytes(LSpeed->text()), latin1Bytes(Accel->text())};
}

void Kw9Main::writeSpeeds(const Kw9Speeds& s)
{
    // Called after an exchange, during which the screen may have closed or the program begun to
    // end.
    if (!alive())
        return;
    SetSpeed->setText(latin1Text(s.high));
    LSpeed->setText(latin1Text(s.low));
    Accel->setText(latin1Text(s.accel));
}

QString Kw9Main::GetAxis() const
{
    // The button group allows one checked axis at most, so the direction of the search does not
    // change the answer. No checked button gives an empty string.
    for (int a = 3; a >= 0; --a)
        if (Sel[a]->isChecked())
            return QString(QChar::fromLatin1(kAxes[a]));
    return {};
}

char Kw9Main::axis() const
{
    // The axis as a single letter for the motion commands, or 0 when none is chosen.
    const QString a = GetAxis();
    return a.isEmpty() ? 0 : a.at(0).toLatin1();
}

QLineEdit* Kw9Main::targetBox() const
{
    // For Z the search gives 2 and so Target[2]. The letter 0 is not found, because the
    // string_view leaves out the terminator, and the result is a null pointer that callers must
    // test.
    const int a = int(std::string_view(kAxes).find(axis()));
    return a >= 0 && a < 4 ? Target[a] : nullptr;
}

// ---------------------------------------------------------------- start-up

bool Kw9Main::HasUsbDevice() const
{
    KinovarComApi& usb = session_.usb();
    int32_t count = 0;
    // A result other than 1 counts as no device at all.
    if (usb.getNumDevices(count) != 1)
        return false;
    int found = 0;
    for (int32_t i = 0; i < count; ++i) {
        // A fresh zeroed buffer for each device keeps one device's text from being read as part of
        // the next one's.
        std::array<uint8_t, kProductStringBufferSize> buffer{};
        usb.getProductString(i, buffer.data(), 0);
        // Only the product string is raised to upper case, so the family's model word has to be in
        // upper case to match.
        if (BytesToString(buffer).toUpper().contains(QString::fromStdString(kw9Family().modelWord)))
            ++found;
    }
    return found > 0;
}

void Kw9Main::Form_Load()
{
    session_.ModelName = QString::fromLatin1(kModelKW9SA);
    // A device that was found but not opened (no choice made) is no link.
    const bool device = session_.hasLink() && HasUsbDevice();
    // Start-up sends through send, so without an open device its commands come back as link down.
    const Kw9StartupResult r =
        runKw9Startup([this](const std::string& c, std::string& reply) { return send(c, reply); }, device);
    // The start-up exchanges may have ended the program, and then the results are dropped.
    if (!alive())
        return;
    // Nothing else in this class raises the flag; once a poll has cleared it, it stays down for
    // the life of the screen.
    panelLinkUp_ = r.panelLinkUp;
    if (r.id) ID->setText(latin1Text(*r.id));
    if (r.version) Version->setText(latin1Text(*r.version));
    // Kept for the About box, which passes it on to aboutVersionReply.
    startupVersion_ = r.version;
    setText(SetSpeed, r.high);
    setText(LSpeed, r.low);
    setText(Accel, r.accel);
    session_.FirmwareVersion = r.firmware;
    if (r.controls) {
        // Of the motion buttons, only the low-speed homing ones depend on the controller's
        // abilities; the others stay as they were built.
        for (const Kw9MotionButton& b : kw9MotionButtons())
            if (b.lowSpeedHoming)
                findChild<QPushButton*>(QString::fromLatin1(b.control))->setEnabled(r.controls->lHoming);
        XThread->setEnabled(r.controls->xThread);
    }
    // The schedule depends on the firmware version, so it cannot be built until start-up has read
    // it.
    schedule_ = buildPollSchedule(kw9Family(), kModelKW9SA, r.firmware);
    if (!r.timerOn)
        Timer1->stop();
}

void Kw9Main::Command4_Click()
{
    // Taken before the exchange on purpose: a failure during it may lower the connected flag, and
    // testing afterwards would tell the operator twice.
    const bool linkUp = session_.hasLink() && session_.LinkUp();
    const std::optional<std::string> reply = aboutVersionReply(
        linkUp, startupVersion_, [this](const std::string& c, std::string& r) { return send(c, r); });
    if (!alive())
        return;
    if (reply)
        showMessage(this, latin1Text(kw9AboutText(*reply)));
    else if (!linkUp)
        showMessage(this, QStringLiteral("Communication Error!"));
    // A failed exchange has been told by the link.
}

// ---------------------------------------------------------------- polling

void Kw9Main::Timer1_Timer()
{
    // A tick does nothing while polling is suspended by the session, but the timer keeps running,
    // so painting takes up again by itself when the suspension ends.
    if (unloaded_ || !panelLinkUp_ || !session_.LinkUp() || session_.PollingSuspended)
        return;
    const auto sendOne = [this](const std::string& c, std::string& r) { return send(c, r); };
    // The pass spends its time in exchanges during which the screen can be unloaded, so the
    // callback tests for that before it paints.
    poller_.runPassUnlessBusy(sendOne, schedule_, [this](const PassResult& pass) {
        if (unloaded_)
            return;
        // A failed pass is painted too, so whatever it read before the failure still reaches the
        // screen.
        paint(pass.snapshot);
        if (pass.failed) {
            // The link has told the operator and is closed; the screen stays.
            panelLinkUp_ = false;
            Timer1->stop();
        }
    });
}

void Kw9Main::paint(const StatusSnapshot& s)
{
    for (int n = 0; n < 4; ++n) {
        setLamp(DO[n], s.digitalOutput[n], kRed);
        setLamp(EO[n], s.enableOutput[n], kRed);
        setLamp(DI[n], s.digitalInput[n], kGreen);
        setText(Pos[n], s.position[n]);
        setText(Speed[n], s.speed[n]);
        // An axis whose limits were not read in this pass keeps the colours of its three lamps.
        if (const auto& l = s.limits[n]) {
            setLamp(PosLim[n], l->plusLimit, kGreen);
            setLamp(NegLim[n], l->minusLimit, kGreen);
            setLamp(Home[n], l->home, kGreen);
        }
        setText(Stat[n], s.motionState[n]);
    }
    setText(Mode, s.moveMode);
    setText(PCStatus, s.programStatus);
    setText(ProgIndex, s.programIndex);
}

// ---------------------------------------------------------------- program panel

ProgramOperations Kw9Main::operations() { return ProgramOperations(session_, kw9Family(), kw9ProgramRules()); }

// Runs a longer operation with the timer stopped, so that status polls do not mix with its
// exchanges. If the link was lost on the way, or the screen closed, the timer stays off.
template <class Op>
void Kw9Main::withPollOff(Op op)
{
    Timer1->stop();
    op();
    if (alive() && panelLinkUp_ && session_.LinkUp())
        Timer1->start();
}

void Kw9Main::CompileAll_Click()
{
    // Compiling asks for no connection, so it works with the panel offline. The adapter lets the
    // operation work on the text box directly and must outlive the call.
    PlainTextProgramBox box(*OrgProgram);
    const auto count = operations().compileBox(box);
    // Without a count the old number of lines stays on the screen.
    if (alive() && count)
        Lines->setText(QString::fromStdString(numberAfterBlank(*count)));
}

void Kw9Main::DownloadSAP_Click()
{
    // Download tells the operator that there is no connection, whereas upload, clear and run just
    // return.
    if (!panelLinkUp_) {
        showMessage(this, QStringLiteral("Communication not open!"));
        return;
    }
    // The line count passed on is the fixed KW9 size, the same one that upload and clear use.
    withPollOff([this] { operations().DownloadProgram(kKw9ProgramLines); });
}

void Kw9Main::Command3_Click()
{
    if (panelLinkUp_)
        withPollOff([this] { operations().ClearProgramSpace(kKw9ProgramLines); });
}

void Kw9Main::UploadSAP_Click()
{
    if (!panelLinkUp_)
        return;
    withPollOff([this] {
        // Made inside the callback, so the adapter lives exactly as long as the upload that fills
        // it.
        PlainTextProgramBox box(*OrgProgram);
        operations().UploadProgramText(box, kKw9ProgramLines);
    });
}

void Kw9Main::ViewCompiled_Click() { showCompiledProgram(session_, this); }

void Kw9Main::RunSAP_Click()
{
    if (!panelLinkUp_)
        return;
    // The start command is sent with the poll off; afterwards the poll resumes if the link still
    // stands, and the status box follows the program from there.
    withPollOff([this] {
        std::string reply;
        send("SR=1", reply);
    });
}

// A stop batch: "ABORT" goes out whatever became of "SR=0"; what failed is
// told once, after both.
// Without a connection nothing goes out, and that is told too.
void Kw9Main::StopSAP_Click()
{
    // The panel flag is looked at for each command and not once for the batch. With the flag up,
    // the command goes through sendStop, so a lowered connected flag alone does not hold a stop
    // back.
    const ProgramStopOutcome stop = stopProgram(
        [this](const std::string& c, std::string& r) { return panelLinkUp_ ? sendStop(c, r) : int{kSendLinkDown}; },
        true, session_.stopBatchFn());
    // The screen may have been unloaded during the two exchanges, and an empty message means there
    // is nothing to tell.
    if (!unloaded_ && !stop.message.empty())
        showMessage(this, latin1Text(stop.message));
}

void Kw9Main::Setup_Click()
{
    // The window shares this screen's session. exec returns when it is closed, and the window is
    // destroyed as the handler ends.
    SetupParam window(session_, this);
    window.exec();
}

// ---------------------------------------------------------------- closing

void Kw9Main::Form_Unload()
{
    if (unloaded_)
        return;
    // Raised before anything is closed, so a second call made during the closing returns at once,
    // and send and sendStop refuse from here on.
    unloaded_ = true;
    Timer1->stop();
    // Last, once the timer can no longer start a poll on the device being released.
    closeDeviceAndEndProgram(session_);
}

}  // namespace kinovar
