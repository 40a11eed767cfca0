/*
 * Builds the two-axis main screen in code, wires its controls and polls the controller. Controls,
 * connections and the timer must exist before Form_Load runs the start-up, which fills the widgets
 * and starts the timer. A motion click copies the boxes into strings, passes them to a short-lived
 * TwoAxisPanel and writes back what it left; the panel's exchanges and the poll's both go through
 * send(). Two flags steer this: panelLinkUp_ is the screen's own view of the link, and unloaded_
 * marks a closed screen. Handlers test unloaded_ again after an exchange, because the screen may
 * have closed before it returned.
 */
#include "lq7panel/frmmain.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <array>
#include <tuple>

#include "common/engines/session/aboutversion.h"
#include "common/engines/session/devicesession.h"
#include "common/link/kinovarcom_api.h"
#include "common/util/latin1.h"
#include "commonui/formbuild.h"
#include "commonui/lamp.h"
#include "commonui/messageservice.h"
#include "commonui/programend.h"
#include "commonui/programpanel.h"
#include "lq7panel/setupparam.h"
#include "lq7panel/twoaxiswindows.h"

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
const QString kPortNotAvailable = QStringLiteral(
    "Communication port not available!  Please select available communication port and try again.");
const char* const kAxis[] = {"X", "Y"};

// Matches the whole text of an entry, so "3" selects the fourth entry while "03" finds nothing.
// The list must be filled before this is called.
void selectEntry(QComboBox* list, const std::optional<std::string>& entry)
{
    if (!entry)
        return;
    const int i = list->findText(latin1Text(*entry));
    if (i >= 0)
        list->setCurrentIndex(i);  // a reply outside 0..9 keeps the choice
}

}  // namespace

frmMain::frmMain(const TwoAxisEdition& edition, DeviceSession& session, QWidget* parent)
    : MainScreenDialog(parent), edition_(edition), session_(session)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QString::fromStdString(edition_.mainCaption));
    buildControls();
    connectHandlers();
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // One millisecond makes the next pass due almost as soon as the event loop is free, so the
    // pace comes from the exchanges and not from the interval.
    Timer1->setInterval(1);
    connect(Timer1, &QTimer::timeout, this, &frmMain::Timer1_Timer);
    Form_Load();
}

// Covers a screen destroyed without an unload before it; after one, unloaded_ turns this second
// call into a no-op.
frmMain::~frmMain() { Form_Unload(); }

// Tests the alpha value and not the hue, so any visible colour counts as on, whether a lamp is
// painted red or green.
bool frmMain::lit(const Lamp* l) { return l->color().alpha() != 0; }

// ---------------------------------------------------------------- controls

void frmMain::buildControls()
{
    const form::ScrollPage sp = form::scrollPage(this);
    scroll_ = sp.scroll;
    QVBoxLayout* left = sp.left;
    QVBoxLayout* right = sp.right;
    QWidget* page = sp.page;
    QHBoxLayout* top = sp.top;

    // Status of both axes.
    auto* status = new QGroupBox(QStringLiteral("Status"), this);
    auto* sg = new QGridLayout(status);
    const char* heads[] = {"", "Position", "Encoder", "Speed", "Status", "+Lim", "Home", "-Lim", "Index",
                           "Holdtrue", "Delta"};
    for (int c = 0; c < 11; ++c)
        sg->addWidget(label(status, QString::fromLatin1(heads[c])), 0, c);
    for (int a = 0; a < 2; ++a) {
        // X widgets keep the bare name and Y widgets add a suffix, so a = 1 gives PosY and
        // PosLimY. Object names matter here, since connectHandlers() finds many controls by them.
        const QString y = a ? QStringLiteral("Y") : QString();
        auto* row = new ClickLabel(QString::fromLatin1(kAxis[a]), status);
        row->setObjectName(a ? QStringLiteral("Label25") : QStringLiteral("Label23"));
        sg->addWidget(row, a + 1, 0);
        Pos[a] = box(status, "Pos" + y, "0", true, 80);
        Enc[a] = box(status, "Enc" + y, "0", true, 80);
        Speed[a] = box(status, "Speed" + y, "0", true, 60);
        Stat[a] = box(status, "Stat" + y, QString(), true, 80);
        PosLim[a] = lamp(status, "PosLim" + y);
        Home[a] = lamp(status, "Home" + y);
        NegLim[a] = lamp(status, "NegLim" + y);
        ZIndex[a] = lamp(status, "ZIndex" + y);
        SLS[a] = box(status, a ? QStringLiteral("SLSY") : QStringLiteral("SLS"), QString(), true, 90);
        Delta[a] = box(status, "Delta" + y, QString(), true, 60);
        // The order must match heads from its second entry on: cell 0 goes to column 1 under
        // Position, and cell 9 to column 10 under Delta. Column 0 holds the axis caption.
        QWidget* cells[] = {Pos[a], Enc[a], Speed[a], Stat[a], PosLim[a], Home[a], NegLim[a], ZIndex[a], SLS[a], Delta[a]};
        for (int c = 0; c < 10; ++c)
            sg->addWidget(cells[c], a + 1, c + 1);
    }
    auto* sb = new QHBoxLayout;
    sb->addWidget(button(status, "Command6", "CLR"));
    MoveModeStat = box(status, "MoveModeStat", "???", !edition_.moveModeEditable, 50);
    auto* mm = label(status, "Move Mode");
    mm->setBuddy(MoveModeStat);
    sb->addStretch();
    sb->addWidget(mm);
    sb->addWidget(MoveModeStat);
    sg->addLayout(sb, 3, 0, 1, 11);
    left->addWidget(status);

    // Hand motion.
    auto* control = new QGroupBox(QStringLiteral("Control"), this);
    auto* cg = new QGridLayout(control);
    cg->addWidget(label(control, "Target"), 0, 2);
    cg->addWidget(label(control, "Enable"), 0, 3);
    SelectX = new QCheckBox(control);
    SelectX->setObjectName(QStringLiteral("SelectX"));
    SelectY = new QCheckBox(control);
    SelectY->setObjectName(QStringLiteral("SelectY"));
    SetPosition = box(control, "SetPosition", "1000");
    SetPositionY = box(control, "SetPositionY", "1000");
    QCheckBox* selects[] = {SelectX, SelectY};
    QLineEdit* targets[] = {SetPosition, SetPositionY};
    for (int a = 0; a < 2; ++a) {
        cg->addWidget(selects[a], a + 1, 0);
        cg->addWidget(label(control, QString::fromLatin1(kAxis[a])), a + 1, 1);
        cg->addWidget(targets[a], a + 1, 2);
        // A lamp with a transparent label over it that takes the clicks.
        const QString eo = QStringLiteral("EO") + kAxis[a];
        cg->addWidget(form::switchLamp(control, eo, eo + "O", QColor(Qt::transparent), EO[a], EOO[a]), a + 1, 3);
    }
    SetSpeedI = box(control, "SetSpeedI", "1000");
    LSpeedI = box(control, "LSpeedI", "1000");
    AccelI = box(control, "AccelI", "1000");
    DecelI = box(control, "DecelI", QString::fromStdString(edition_.decelDefault));
    auto* highLabel = new ClickLabel(QStringLiteral("High Speed"), control);
    highLabel->setObjectName(QStringLiteral("Label26"));
    DecelLabel = label(control, "Decel", "DecelLabel");
    QLabel* speedLabels[] = {highLabel, label(control, "Low Speed"), label(control, "Accel"), DecelLabel};
    QLineEdit* speedBoxes[] = {SetSpeedI, LSpeedI, AccelI, DecelI};
    // r % 2 picks the grid row and r / 2 the pair of columns. High and Low Speed (r = 0, 1) take
    // columns 4 and 5, Accel and Decel (r = 2, 3) take columns 6 and 7; r = 3 lands in row 2 with
    // its label in column 6.
    for (int r = 0; r < 4; ++r) {
        speedLabels[r]->setBuddy(speedBoxes[r]);
        cg->addWidget(speedLabels[r], r % 2 + 1, 4 + r / 2 * 2);
        cg->addWidget(speedBoxes[r], r % 2 + 1, 5 + r / 2 * 2);
    }
    auto* buttons = new QGridLayout;
    // The count runs on through both button loops, so the second set follows the motion buttons
    // without a gap, six to a row: i = 7 gives row 1, column 1.
    int i = 0;
    for (const TwoAxisButton& b : twoAxisMotionButtons()) {
        buttons->addWidget(button(control, b.control, b.caption), i / 6, i % 6);
        ++i;
    }
    // Two buttons are captioned ABS. This tall one moves to the target boxes, while Command5 below
    // sends the bare ABS command.
    auto* abs = button(control, "ABS", "ABS");
    abs->setMinimumHeight(40);
    cg->addWidget(abs, 1, 8, 2, 1);
    const std::pair<const char*, const char*> more[] = {{"Datum", "DAT"},   {"ISTOP", "ISTOP"},   {"RSTOP", "RSTOP"},
                                                        {"Command5", "ABS"}, {"Command9", "INC"}, {"Command10", "RP"},
                                                        {"Command11", "RE"}};
    for (auto [name, caption] : more) {
        buttons->addWidget(button(control, name, caption), i / 6, i % 6);
        ++i;
    }
    cg->addLayout(buttons, 3, 0, 1, 9);
    left->addWidget(control);

    // On-the-fly speed and position.
    auto* fly = new QHBoxLayout;
    auto* speed = new QGroupBox(QStringLiteral("On-The-Fly-Speed"), this);
    auto* fg = new QGridLayout(speed);
    fg->addWidget(label(speed, "Speed"), 0, 1);
    auto* accLabel = new ClickLabel(QStringLiteral("Accel"), speed);
    accLabel->setObjectName(QStringLiteral("Label29"));
    fg->addWidget(accLabel, 0, 2);
    fg->addWidget(label(speed, "SSPDM"), 0, 3);
    SelX2 = new QRadioButton(QStringLiteral("X"), speed);
    SelX2->setObjectName(QStringLiteral("SelX2"));
    SelY2 = new QRadioButton(QStringLiteral("Y"), speed);
    SelY2->setObjectName(QStringLiteral("SelY2"));
    QRadioButton* sel2[] = {SelX2, SelY2};
    for (int a = 0; a < 2; ++a) {
        const QString y = a ? QStringLiteral("Y") : QString();
        SSPD[a] = box(speed, QStringLiteral("SSPD") + kAxis[a], "1000");
        SSPDAcc[a] = box(speed, "SSPDAcc" + y, "1000");
        SSPDM[a] = new QComboBox(speed);
        SSPDM[a]->setObjectName(QStringLiteral("SSPDM") + kAxis[a]);
        SSPDM[a]->setEditable(false);
        fg->addWidget(sel2[a], a + 1, 0);
        fg->addWidget(SSPD[a], a + 1, 1);
        fg->addWidget(SSPDAcc[a], a + 1, 2);
        fg->addWidget(SSPDM[a], a + 1, 3);
    }
    // Radio buttons exclude each other among siblings of one parent. This pair lives in the speed
    // group and the position pair in its own, so the two axis choices are independent.
    SelX2->setChecked(true);
    fg->addWidget(button(speed, "Command1", "Set SSPDM"), 3, 0, 1, 2);
    fg->addWidget(button(speed, "Command8", "Set Speed"), 3, 2, 1, 2);
    fly->addWidget(speed);

    auto* position = new QGroupBox(QStringLiteral("On-The-Fly-Position"), this);
    auto* pg = new QGridLayout(position);
    PositionLabel = label(position, "Position", "PositionLabel");
    pg->addWidget(PositionLabel, 0, 1);
    selXPos = new QRadioButton(QStringLiteral("X"), position);
    selXPos->setObjectName(QStringLiteral("selXPos"));
    selYPos = new QRadioButton(QStringLiteral("Y"), position);
    selYPos->setObjectName(QStringLiteral("selYPos"));
    selXPos->setChecked(true);
    TPos[0] = box(position, "TX", "1000");
    TPos[1] = box(position, "TY", "1000");
    pg->addWidget(selXPos, 1, 0);
    pg->addWidget(TPos[0], 1, 1);
    pg->addWidget(selYPos, 2, 0);
    pg->addWidget(TPos[1], 2, 1);
    ChangePos = button(position, "ChangePos", "Set Position");
    pg->addWidget(ChangePos, 3, 0, 1, 2);
    fly->addWidget(position);
    left->addLayout(fly);

    // The command box.
    auto* terminal = new QGroupBox(QStringLiteral("Terminal"), this);
    auto* tg = new QHBoxLayout(terminal);
    CommandText = box(terminal, "CommandText", QString(), false, 200);
    ReplyText = box(terminal, "ReplyText", QString(), false, 200);
    tg->addWidget(CommandText);
    tg->addWidget(ReplyText);
    left->addWidget(terminal);
    left->addStretch();

    // Inputs and outputs.
    auto* din = new QGroupBox(QStringLiteral("DI"), this);
    auto* dig = new QGridLayout(din);
    auto* dout = new QGroupBox(QStringLiteral("DO"), this);
    auto* dog = new QGridLayout(dout);
    // Two rows of four, so that the program area fits beside them.
    for (int n = 0; n < 8; ++n) {
        // Each output takes two grid rows, its label above its lamp. n = 5 gives row 2 and column
        // 1, so the label is in row 2 and the lamp in row 3.
        const int row = n / 4 * 2, col = n % 4;
        DI[n] = lamp(din, QStringLiteral("DI%1").arg(n + 1));
        dig->addWidget(label(din, QStringLiteral("DI%1").arg(n + 1)), row, col);
        dig->addWidget(DI[n], row + 1, col);
        dog->addWidget(label(dout, QStringLiteral("DO%1").arg(n + 1)), row, col);
        const QString name = QStringLiteral("DO%1").arg(n + 1);
        dog->addWidget(form::switchLamp(dout, name, name + "O", QColor(Qt::transparent), DO[n], DOO[n]), row + 1, col);
    }
    right->addWidget(din);
    right->addWidget(dout);

    auto* analog = new QGroupBox(QStringLiteral("Analog Inputs"), this);
    auto* ag = new QGridLayout(analog);
    const char* aiLabels[] = {"Label20", "Label22"};
    for (int n = 0; n < 2; ++n) {
        auto* l = new ClickLabel(QStringLiteral("AI%1").arg(n + 1), analog);
        l->setObjectName(QString::fromLatin1(aiLabels[n]));
        AI[n] = box(analog, QStringLiteral("AI%1").arg(n + 1), QString(), !edition_.analogEditable, 70);
        auto* unit = n == 0 ? new ClickLabel(QStringLiteral("mV"), analog) : new QLabel(QStringLiteral("mV"), analog);
        if (n == 0)
            unit->setObjectName(QStringLiteral("Label27"));
        ag->addWidget(l, n, 0);
        ag->addWidget(AI[n], n, 1);
        ag->addWidget(unit, n, 2);
    }
    right->addWidget(analog);

    // The program area: the text box and the tool buttons in their own
    // column, the run controls in "Program Control".
    ProgramPanelRules style;
    style.programHeading = QStringLiteral("Text Program");
    style.clearButton = QStringLiteral("Command12");
    style.editorButton = QStringLiteral("Command7");
    style.countAfterBlank = true;
    // front() needs at least one model in the edition's family. A first model without a line count
    // gives a memory size of 0.
    style.memorySize = edition_.family.models.front().programLines.value_or(0);
    style.linkUp = [this] { return panelLinkUp_ && !unloaded_; };
    // Clearing the flag is enough to end polling too: the timer may go on ticking, but each tick
    // returns at once while the flag is down.
    style.linkLost = [this] { panelLinkUp_ = false; };
    style.notConnected = QStringLiteral("Communication not open!");
    style.viewHoldsPolling = false;
    programPanel_ = new ProgramPanel(session_, edition_.family, std::move(style), page);
    // Narrower file buttons under the box keep the screen within 1280 pixels.
    for (const char* name : {"OpenProg", "SaveProg", "NewProg", "ViewCompiled"})
        programPanel_->findChild<QPushButton*>(QString::fromLatin1(name))->setFixedWidth(64);
    top->addWidget(programPanel_);

    auto* program = new QGroupBox(QStringLiteral("Program Control"), this);
    auto* prg = new QGridLayout(program);
    PCStatus = box(program, "PCStatus", QString(), true);
    ProgIndex = box(program, "ProgIndex", QString(), true);
    prg->addWidget(label(program, "Status"), 0, 0);
    prg->addWidget(PCStatus, 0, 1);
    prg->addWidget(label(program, "Index"), 1, 0);
    prg->addWidget(ProgIndex, 1, 1);
    prg->addWidget(programPanel_->runControls(), 2, 0, 1, 2);
    Command18 = button(program, "Command18", "XThread");
    prg->addWidget(Command18, 3, 0, 1, 2);
    right->addWidget(program);

    auto* info = new QGridLayout;
    Version = label(this, "V000", "Version");
    ID = label(this, "XXXX", "ID");
    info->addWidget(Version, 0, 0);
    info->addWidget(ID, 0, 1);
    auto* variables = button(this, "Command4", "Variables");
    auto* setup = button(this, "Setup", "Setup");
    info->addWidget(variables, 1, 0);
    info->addWidget(setup, 1, 1);
    info->addWidget(button(this, "Command17", "About"), 3, 0);
    info->addWidget(button(this, "cmdExit", "Close"), 3, 1);
    right->addLayout(info);
    right->addStretch();
}

void frmMain::connectHandlers()
{
    for (const TwoAxisButton& b : twoAxisMotionButtons()) {
        // The handler keeps a pointer into the table, so twoAxisMotionButtons() has to return
        // storage that outlives this screen and not a temporary.
        const TwoAxisButton* row = &b;
        connect(findChild<QPushButton*>(QString::fromLatin1(b.control)), &QPushButton::clicked, this, [this, row] {
            // The panel may change s while it works, for instance when it corrects a speed, and
            // writeSpeeds() then shows whatever it left there. The other motion handlers follow
            // the same pattern.
            TwoAxisSpeeds s = readSpeeds();
            panel().motionButton(*row, choice(), latin1Bytes(SLS[0]->text()), latin1Bytes(SLS[1]->text()), s);
            writeSpeeds(s);
        });
    }
    auto on = [this](const char* name, auto handler) {
        connect(findChild<QPushButton*>(QString::fromLatin1(name)), &QPushButton::clicked, this, handler);
    };
    on("ABS", [this] {
        TwoAxisSpeeds s = readSpeeds();
        panel().move(choice(), latin1Bytes(SetPosition->text()), latin1Bytes(SetPositionY->text()),
                     latin1Bytes(SLS[0]->text()), latin1Bytes(SLS[1]->text()), s);
        writeSpeeds(s);
    });
    on("Datum", [this] {
        TwoAxisSpeeds s = readSpeeds();
        panel().datum(choice(), datumView(), latin1Bytes(SLS[1]->text()), s);
        writeSpeeds(s);
    });
    // One loop wires both buttons: ISTOP passes abort as true and RSTOP as false. Each lambda
    // captures its own copy, so the loop variable may go.
    for (bool abort : {true, false})
        on(abort ? "ISTOP" : "RSTOP", [this, abort] {
            TwoAxisSpeeds s = readSpeeds();
            panel().stop(abort, choice(), s);
            writeSpeeds(s);
        });
    on("Command5", [this] { panel().direct({"ABS"}); });
    on("Command9", [this] { panel().direct({"INC"}); });
    on("Command10", [this] {
        // Both axes ticked gives PX=0 and then PY=0; with neither ticked the panel receives an
        // empty list.
        std::vector<std::string> c;
        if (SelectX->isChecked()) c.push_back("PX=0");
        if (SelectY->isChecked()) c.push_back("PY=0");
        panel().direct(c);
    });
    on("Command11", [this] {
        std::vector<std::string> c;
        if (SelectX->isChecked()) c.push_back("EX=0");
        if (SelectY->isChecked()) c.push_back("EY=0");
        panel().direct(c);
    });
    on("Command6", [this] { panel().clearErrors(); });
    // DecelI has no entry, so Enter does nothing there; its text reaches the panel through
    // readSpeeds() with the next motion command.
    const std::tuple<QLineEdit*, const char*, const char*> enterBoxes[] = {
        {SetSpeedI, "HSPD=", twoaxiscaption::kHighSpeed},
        {LSpeedI, "LSPD=", twoaxiscaption::kLowSpeed},
        {AccelI, "ACC=", twoaxiscaption::kAccel}};
    for (auto [b, prefix, caption] : enterBoxes) {
        // Copies under plain names, because C++17 does not let a lambda capture structured
        // bindings. The strings also keep the handler independent of the local array.
        const std::string p = prefix, c = caption;
        QLineEdit* edit = b;
        connect(edit, &QLineEdit::returnPressed, this,
                [this, edit, p, c] { panel().speedEnter(p, latin1Bytes(edit->text()), c); });
    }
    on("Command8", [this] {
        // Y is taken when it alone is checked; every other state falls back to X, so this handler
        // has an axis in any case. ChangePos differs and gives up when neither button is checked.
        const int a = SelY2->isChecked() && !SelX2->isChecked() ? 1 : 0;
        std::string acc = latin1Bytes(SSPDAcc[a]->text()), spd = latin1Bytes(SSPD[a]->text());
        panel().setSpeed(a, acc, spd, edition_.setSpeedAsTyped);
        // setSpeed() works on the two local strings, so the boxes change only here, and only if
        // the screen is still open after the exchange.
        if (!unloaded_) {
            SSPDAcc[a]->setText(latin1Text(acc));
            SSPD[a]->setText(latin1Text(spd));
        }
    });
    on("Command1", [this] {
        const int a = SelY2->isChecked() && !SelX2->isChecked() ? 1 : 0;
        panel().setSspdm(a, latin1Bytes(SSPDM[a]->currentText()));
    });
    on("ChangePos", [this] {
        const int a = selXPos->isChecked() ? 0 : selYPos->isChecked() ? 1 : -1;
        if (a < 0)
            return;
        // A named copy, because the panel may rewrite the text; the box then shows the text as the
        // panel left it.
        std::string text = latin1Bytes(TPos[a]->text());
        panel().setPosition(a, text);
        if (!unloaded_)
            TPos[a]->setText(latin1Text(text));
    });
    // Digital outputs are passed on as 1 to 8, but the enable outputs below as 0 and 1.
    // switchOutput() relies on this difference.
    for (int n = 0; n < 8; ++n)
        connect(DOO[n], &ClickLabel::clicked, this, [this, n] { switchOutput(false, n + 1); });
    for (int a = 0; a < 2; ++a)
        connect(EOO[a], &ClickLabel::clicked, this, [this, a] { switchOutput(true, a); });
    for (const OutputCaption& c : outputCaptions()) {
        const OutputCaption* row = &c;
        // The label names come from a table, and findChild() returns null for a name without a
        // ClickLabel. Each name listed there must therefore be given to a ClickLabel in
        // buildControls().
        connect(findChild<ClickLabel*>(QString::fromLatin1(c.label)), &ClickLabel::clicked, this,
                [this, row] { switchOutput(row->enable, row->output); });
    }
    connect(CommandText, &QLineEdit::returnPressed, this, [this] {
        // Without the link Enter does nothing and the typed command stays in the box; it is
        // cleared only after an exchange.
        if (!panelLinkUp_)
            return;
        const std::string reply = panel().commandBox(latin1Bytes(CommandText->text()));
        if (unloaded_)
            return;
        ReplyText->setText(latin1Text(reply));
        CommandText->clear();
    });
    // The parameter window talks over this screen's link; polling goes on.
    on("Setup", [this] {
        if (!unloaded_)
            showTwoAxisSetupParam(edition_, session_, this);
    });
    // The variables window and the editor share this screen's link with
    // its poll switched off; the two-thread window's poll runs beside it.
    on("Command4", [this] { withPollingOff([this] { showTwoAxisVariables(session_, variables_, this); }); });
    on("Command18", [this] {
        if (!unloaded_)
            showTwoAxisThreads(session_, this);
    });
    programPanel_->setOpenTextHandler([this] {
        withPollingOff([this] {
            showTwoAxisProgramEditor(edition_, session_, *programPanel_->programBox(), panelLinkUp_, this);
        });
    });
    on("Command17", [this] { Command17_Click(); });
    on("cmdExit", [this] { close(); });
}

// ---------------------------------------------------------------- link use

void frmMain::withPollingOff(const std::function<void()>& show)
{
    if (unloaded_)
        return;
    // The timer must be stopped before show(), since a window with its own event loop would let
    // ticks fire between its exchanges. show() has to return only when the window has closed, or
    // the restart below comes too early.
    Timer1->stop();
    show();
    // A tick does nothing on a screen without its connection: the timer
    // only runs again on a live one.
    if (!unloaded_ && !programEnding() && panelLinkUp_)
        Timer1->start();
}

int frmMain::send(const std::string& command, std::string& reply)
{
    if (unloaded_)
        return -1;  // a closed screen sends nothing more
    // A link that an earlier failure took down carries nothing: that is a
    // failed exchange here, never one that succeeds without being sent.
    if (!session_.LinkUp())
        return kSendLinkDown;
    return session_.SendCommand(command, reply);
}

// Makes a new panel for each use, so nothing is carried from one click to the next. The callbacks
// capture this, so a panel must not outlive the screen. They read the flags when called and not
// when built, so a link lost halfway through a sequence is seen by its next step.
TwoAxisPanel frmMain::panel()
{
    TwoAxisIo io;
    io.send = [this](const std::string& c, std::string& r) { return send(c, r); };
    io.panelLinkUp = [this] { return panelLinkUp_ && !unloaded_; };
    io.panelLinkDown = [this] { panelLinkUp_ = false; };
    // Messages are dropped once the screen is closed or the program is ending, so no box appears
    // over a screen that is gone.
    io.show = [this](const std::string& text) {
        if (!unloaded_ && !programEnding())
            showMessage(this, latin1Text(text));
    };
    io.alive = [this] { return !unloaded_ && !programEnding(); };
    // The parameter send hides the member function of the same name: the batch uses the function
    // that the panel passes in.
    io.stopBatch = [this](const std::vector<std::string>& commands, const SendFn& send) {
        // A stop goes out even over a link that an earlier failure marked
        // down (the port or device may carry it yet); the link stays down.
        const bool wasUp = session_.LinkUp();
        // frmMain::send() refuses every command while LinkUp() is false, so without this a stop
        // that passes through it would end as kSendLinkDown and never reach the session.
        session_.setLinkUp(true);
        StopBatchResult result = session_.SendStopBatch(commands, send);
        // Only a link that was down before is put back. If it was up, the state that the batch
        // left stands, so a failure during the stop is not covered up.
        if (!wasUp)
            session_.setLinkUp(false);
        return result;
    };
    return TwoAxisPanel(std::move(io));
}

TwoAxisSpeeds frmMain::readSpeeds() const
{
    // Filled by position as high, low, accel, decel. All four are strings, so a changed order
    // would still compile and send, say, the acceleration as the low speed.
    return {latin1Bytes(SetSpeedI->text()), latin1Bytes(LSpeedI->text()), latin1Bytes(AccelI->text()),
            latin1Bytes(DecelI->text())};
}

void frmMain::writeSpeeds(const TwoAxisSpeeds& s)
{
    if (unloaded_)
        return;
    SetSpeedI->setText(latin1Text(s.high));
    LSpeedI->setText(latin1Text(s.low));
    AccelI->setText(latin1Text(s.accel));
    DecelI->setText(latin1Text(s.decel));
}

AxisChoice frmMain::choice() const { return axisChoice(SelectX->isChecked(), SelectY->isChecked()); }

DatumView frmMain::datumView() const
{
    // These are the texts on screen, as recent as the last poll, and not fresh reads. They too are
    // filled by position, so the order must follow the fields of DatumView.
    return {latin1Bytes(MoveModeStat->text()), latin1Bytes(SLS[0]->text()), latin1Bytes(Pos[0]->text()),
            latin1Bytes(Pos[1]->text()), latin1Bytes(Enc[0]->text()), latin1Bytes(Enc[1]->text())};
}

// The lamp on screen tells the panel the present state; the controller is not asked first. Digital
// outputs count from 1, so output 3 reads DO[2], while enable output 1 reads EO[1] directly.
void frmMain::switchOutput(bool enable, int output)
{
    if (enable)
        panel().switchEnableOutput(output, lit(EO[output]));
    else
        panel().switchDigitalOutput(output, lit(DO[output - 1]));
}

// ---------------------------------------------------------------- start-up

bool frmMain::HasUsbDevice() const
{
    KinovarComApi& usb = session_.usb();
    int32_t count = 0;
    // Any status other than 1 counts as no device. With a good status and a count of 0 the loop
    // does not run and the answer is false as well.
    if (usb.getNumDevices(count) != 1)
        return false;
    const QString word = QString::fromStdString(edition_.family.modelWord);
    for (int32_t i = 0; i < count; ++i) {
        // Zeroed for each device, so a read that writes nothing leaves an empty name and not the
        // one of the device before.
        std::array<uint8_t, kProductStringBufferSize> buffer{};
        usb.getProductString(i, buffer.data(), 0);
        // Only the device's string is put in upper case, so modelWord has to be in upper case
        // already to be found in it.
        if (BytesToString(buffer).toUpper().contains(word))
            return true;
    }
    return false;
}

void frmMain::Form_Load()
{
    panelLinkUp_ = true;
    Timer1->stop();
    session_.ModelName = QString::fromStdString(edition_.modelName);
    // The entries must be in place before selectEntry() looks for the start-up replies further
    // down.
    for (QComboBox* list : SSPDM)
        for (int n = 0; n <= 9; ++n)
            list->addItem(QString::number(n));

    const bool serial = session_.LinkType != DeviceSession::LinkUsb;
    if (serial) {
        if (!session_.openSerialLink()) {
            // Both flags go down: the session's makes send() refuse, and the screen's blocks the
            // handlers that test it. The early return leaves Timer1 stopped and schedule_ unbuilt,
            // while the screen itself stays open.
            session_.setLinkUp(false);
            panelLinkUp_ = false;
            showMessage(this, kPortNotAvailable);
            return;
        }
        session_.setLinkUp(true);
    }
    StartupIo io;
    io.send = [this](const std::string& c, std::string& r) { return send(c, r); };
    io.hasUsbDevice = [this] { return HasUsbDevice(); };
    io.serialLink = serial;
    const StartupResult r = runStartup(edition_, io);
    // The screen may have been closed during the start-up exchanges, so this test comes before any
    // result is painted or stored.
    if (unloaded_ || programEnding())
        return;

    panelLinkUp_ = r.panelLinkUp;
    if (r.id) ID->setText(latin1Text(*r.id));
    if (r.version) Version->setText(latin1Text(*r.version));
    // Kept for the About box, which passes it to aboutVersionReply() along with the state of the
    // link.
    startupVersion_ = r.version;
    session_.FirmwareVersion = r.firmware;
    if (r.eoxLit) setLamp(EO[0], r.eoxLit, kRed);
    setText(SetSpeedI, r.high);
    setText(LSpeedI, r.low);
    setText(AccelI, r.accel);
    setText(DecelI, r.decel);
    selectEntry(SSPDM[0], r.sspdmX);
    selectEntry(SSPDM[1], r.sspdmY);
    // Without a gate result the buttons and boxes keep the enabled state they were built with.
    if (r.controls)
        applyControls(*r.controls);
    if (r.moveModeAbs)
        MoveModeStat->setText(QStringLiteral("ABS"));
    // The schedule depends on the firmware just read and must be ready before the timer starts,
    // because each pass works from it.
    schedule_ = buildPollSchedule(edition_.family, edition_.modelName, r.firmware);
    if (r.timerOn)
        Timer1->start();
    // Comes last, so the replies that did arrive are already on screen when the message appears.
    if (r.commError)
        showMessage(this, QStringLiteral("Communication Error!"));
}

void frmMain::applyControls(const TwoAxisControls& c)
{
    // These names must be among the controls in twoAxisMotionButtons(), which names the buttons;
    // findChild() would return null for any other.
    for (const char* name : {"LHOMEMINUS", "LHOMEPLUS", "HLHOMEMINUS", "HLHOMEPLUS"})
        findChild<QPushButton*>(QString::fromLatin1(name))->setEnabled(c.lHoming);
    // The list type is spelled out because the members are of different widget classes, from which
    // no common element type can be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{selXPos, selYPos, TPos[0], TPos[1], ChangePos})
        w->setEnabled(c.onTheFlyPosition);
    // The LF3 edition greys the frame's caption with it.
    if (edition_.startup == StartupOrder::Lf3)
        PositionLabel->setEnabled(c.onTheFlyPosition);
    DecelI->setEnabled(c.decel);
    if (edition_.startup == StartupOrder::Lf3)
        DecelLabel->setEnabled(c.decel);
    Command18->setEnabled(c.xThread);
}

void frmMain::Command17_Click()
{
    const std::optional<std::string> reply =
        aboutVersionReply(session_.LinkUp(), startupVersion_,
                          [this](const std::string& c, std::string& r) { return send(c, r); });
    // No reply is treated as a lost link: the flag goes down before the message is shown, and
    // polling ends with it.
    if (!reply)
        panelLinkUp_ = false;
    if (unloaded_ || programEnding())
        return;
    showMessage(this, reply ? latin1Text(twoAxisAboutText(edition_, *reply)) : QStringLiteral("Communication Error!"));
}

// ---------------------------------------------------------------- polling

void frmMain::Timer1_Timer()
{
    // The timer keeps running through all of these cases, so polling resumes by itself once
    // PollingSuspended is cleared. A lost panelLinkUp_ is different: in this code only Form_Load()
    // can raise it, so later ticks go on returning here.
    if (unloaded_ || !panelLinkUp_ || !session_.LinkUp() || session_.PollingSuspended)
        return;
    const auto sendOne = [this](const std::string& c, std::string& r) { return send(c, r); };
    poller_.runPassUnlessBusy(sendOne, schedule_, [this](const PassResult& pass) {
        if (unloaded_)
            return;
        // Painted even when the pass failed, so values read before the failure still reach the
        // screen.
        paint(pass.snapshot);
        if (pass.failed) {
            // Cleared before the message, because the timer can still fire while a message box is
            // open; a tick then returns at once and does not start another pass on the failed
            // link.
            panelLinkUp_ = false;
            if (!programEnding())
                showMessage(this, QStringLiteral("Communication Error!"));
        }
    });
}

void frmMain::paint(const StatusSnapshot& s)
{
    for (int n = 0; n < 2; ++n) {
        setText(AI[n], s.analog[n]);
        setLamp(EO[n], s.enableOutput[n], kRed);
        setText(Pos[n], s.position[n]);
        setText(Enc[n], s.encoder[n]);
        setText(Speed[n], s.speed[n]);
        // When a pass brings no motor entry for an axis, its status text and its four lamps stay
        // as they were.
        if (const auto& m = s.motor[n]) {
            setText(Stat[n], m->text);
            setLamp(PosLim[n], m->plusLimit, kGreen);
            setLamp(Home[n], m->home, kGreen);
            setLamp(NegLim[n], m->minusLimit, kGreen);
            setLamp(ZIndex[n], m->index, kGreen);
        }
        setText(SLS[n], s.holdtrue[n]);
        setText(Delta[n], s.delta[n]);
    }
    for (int n = 0; n < 8; ++n) {
        setLamp(DI[n], s.digitalInput[n], kGreen);
        // The DO and EO lamps are more than display: switchOutput() reads them, so the last poll
        // decides which state the next click starts from.
        setLamp(DO[n], s.digitalOutput[n], kRed);
    }
    setText(PCStatus, s.programStatus);
    setText(ProgIndex, s.programIndex);
    setText(MoveModeStat, s.moveMode);
}

// ---------------------------------------------------------------- closing

void frmMain::Form_Unload()
{
    if (unloaded_)
        return;
    // Set before the device is closed, so whatever still runs during the closing sees it: send()
    // then refuses, and a tick returns at once.
    unloaded_ = true;
    Timer1->stop();
    closeDeviceAndEndProgram(session_);
}

}  // namespace kinovar
