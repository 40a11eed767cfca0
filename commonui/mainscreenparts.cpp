/*
 * Builds the control groups of a main screen: axis status, hand motion, on-the-fly changes, inputs
 * and outputs, and program control. Each builder takes a parent, creates the widgets with their
 * object names, lays them out and stores the pointers through its `out` structure or reference
 * arguments, so that the screen can reach them later. The look structures carry what the caller
 * may vary. Axis arrays run from 0 to 3 for X, Y, Z and U, and paintAxisStatus() later fills the
 * status boxes from a snapshot.
 */
#include "commonui/mainscreenparts.h"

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
#include <QVBoxLayout>

#include <utility>

#include "common/engines/motion/motionpanel.h"
#include "common/protocol/statusdecode.h"
#include "commonui/formbuild.h"
#include "commonui/lamp.h"

namespace kinovar::form {

namespace {

// Indexed by axis number and also part of the object names, as in PX or TargetX, so changing a
// letter renames controls.
const char* const kAxes[] = {"X", "Y", "Z", "U"};
const QColor kWhite(255, 255, 255);

QString axisName(int a) { return QString::fromLatin1(kAxes[a]); }

}  // namespace

// ---------------------------------------------------------------- Status

QGroupBox* axisStatusGroup(QWidget* parent, const AxisStatusLook& look, const AxisStatusControls& out)
{
    // The grid has a heading row, four axis rows and a bar in row 5; column 0 holds the axis
    // letter.
    auto* status = new QGroupBox(QStringLiteral("Status"), parent);
    auto* sg = new QGridLayout(status);
    const char* heads[] = {"", "Position", "Encoder", "Speed", "Motor Status", "+L", "H", "-L",
                           "Alm", "Holdtrue", "Delta"};
    // The headings and the row array below are matched by position: heads[1], Position, stands
    // over row[0], P. A new column needs an entry in both and new loop limits.
    for (int c = 0; c < 11; ++c)
        sg->addWidget(label(status, QString::fromLatin1(heads[c])), 0, c);
    for (int a = 0; a < 4; ++a) {
        const QString ax = axisName(a);
        sg->addWidget(label(status, ax), a + 1, 0);
        out.P[a] = box(status, "P" + ax, "0", true, 80);
        out.E[a] = box(status, "E" + ax, "0", true, 80);
        out.S[a] = box(status, "S" + ax, "0", true, 60);
        out.Stat[a] = box(status, "Stat" + ax, QString(), true, 90);
        out.PLim[a] = lamp(status, "PLim" + ax, look.lampColor);
        out.Home[a] = lamp(status, "Home" + ax, look.lampColor);
        out.NLim[a] = lamp(status, "NLim" + ax, look.lampColor);
        out.Alarm[a] = lamp(status, "Alarm" + ax, look.lampColor);
        // Hidden lamps keep their space, because Lamp retains its size when hidden, so the columns
        // stay under their headings.
        if (look.lampsHidden)
            for (Lamp* l : {out.PLim[a], out.Home[a], out.NLim[a], out.Alarm[a]})
                l->hide();
        // The axis number, not the letter, goes into these two names: DX(0) belongs to X, DX(3) to
        // U.
        out.hold[a] = box(status, QStringLiteral("%1(%2)").arg(look.holdName).arg(a), QString(), true, 90);
        out.DX[a] = box(status, QStringLiteral("DX(%1)").arg(a), QString(), true, 60);
        QWidget* row[] = {out.P[a],    out.E[a],    out.S[a],     out.Stat[a], out.PLim[a],
                          out.Home[a], out.NLim[a], out.Alarm[a], out.hold[a], out.DX[a]};
        for (int c = 0; c < 10; ++c)
            sg->addWidget(row[c], a + 1, c + 1);
    }
    auto* sb = new QHBoxLayout;
    sb->addWidget(button(status, "ClearError", "CLR "));
    out.BuffStat = box(status, "BuffStat", "OFF", true, 40);
    out.StartBuffer = box(status, "StartBuffer", "0", true, 50);
    out.EndBuffer = box(status, "EndBuffer", "0", true, 50);
    out.AvailableBuffer = box(status, "AvailableBuffer", "0", true, 50);
    out.MoveModeStat = box(status, "MoveModeStat", look.moveMode, true, 40);
    out.TR = box(status, "TR", QString(), true, 60);
    for (auto [text, w] : {std::pair{"Buffer Status", out.BuffStat}, {"S:", out.StartBuffer},
                           {"E:", out.EndBuffer}, {"A:", out.AvailableBuffer},
                           {"Move Mode", out.MoveModeStat}, {"TR", out.TR}}) {
        auto* l = label(status, QString::fromLatin1(text));
        l->setBuddy(w);
        sb->addWidget(l);
        sb->addWidget(w);
    }
    // Row 5 is the first free one below the axes, and the bar spans all 11 columns.
    sg->addLayout(sb, 5, 0, 1, 11);
    return status;
}

void paintAxisStatus(const AxisStatusControls& b, const StatusSnapshot& s)
{
    // Needs the boxes that axisStatusGroup() created. Only text is filled in here; the limit, home
    // and alarm lamps keep their colours.
    for (int a = 0; a < 4; ++a) {
        setText(b.hold[a], s.holdtrue[a]);
        setText(b.DX[a], s.delta[a]);
        setText(b.P[a], s.position[a]);
        setText(b.E[a], s.encoder[a]);
        setText(b.S[a], s.speed[a]);
        // A snapshot without a motor status for the axis leaves the last text standing instead of
        // blanking it.
        if (const auto& m = s.motor[a])
            setText(b.Stat[a], m->text);
    }
    setText(b.BuffStat, s.bufferMode);
    setText(b.StartBuffer, s.bufferStart);
    setText(b.EndBuffer, s.bufferEnd);
    setText(b.AvailableBuffer, s.bufferAvailable);
    setText(b.MoveModeStat, s.moveMode);
    setText(b.TR, s.tr);
}

// ---------------------------------------------------------------- Control

HandMotionGroup handMotionGroup(QWidget* parent, const HandMotionLook& look, const HandMotionControls& out)
{
    // The group and its grid are returned so the caller can add to them; rows 0 to 5 and columns 0
    // to 4 are taken.
    HandMotionGroup g;
    QGroupBox* control = g.group = new QGroupBox(QStringLiteral("Control"), parent);
    QGridLayout* cg = g.grid = new QGridLayout(control);
    cg->addWidget(label(control, "Target"), 0, 1);
    cg->addWidget(label(control, "Enable"), 0, 2);
    for (int a = 0; a < 4; ++a) {
        const QString ax = axisName(a);
        out.Select[a] = new QCheckBox(ax, control);
        out.Select[a]->setObjectName("Select" + ax);
        out.Target[a] = box(control, "Target" + ax, "1000");
        cg->addWidget(out.Select[a], a + 1, 0);
        cg->addWidget(out.Target[a], a + 1, 1);
        // EO names count from 1, so X has EO1 and U has EO4.
        cg->addWidget(switchLamp(control, QStringLiteral("EO%1").arg(a + 1), look.enableClickNames[a], kWhite,
                                 out.EO[a], out.EOText[a]),
                      a + 1, 2);
    }
    out.Hspd = box(control, "Hspd", "1000");
    out.Lspd = box(control, "Lspd", "1000");
    out.Accel = box(control, "Accel", "1000");
    out.Decel = box(control, "Decel", "1000");
    // The label moves on to the next row with ++r and the box then reuses it, so the speeds take
    // rows 1 to 4 beside the axes.
    int r = 0;
    for (auto [text, w] : {std::pair{"High Speed", out.Hspd}, {"Low Speed", out.Lspd}, {"Accel", out.Accel},
                           {"Decel", out.Decel}}) {
        auto* l = label(control, QString::fromLatin1(text));
        l->setBuddy(w);
        cg->addWidget(l, ++r, 3);
        cg->addWidget(w, r, 4);
    }
    // The axis buttons fill the rows from the left; "ABS" takes two cells.
    const int columns = look.buttonColumns;
    // Cell i lies in row i / columns, column i % columns. With 5 columns and 8 buttons, ABS comes
    // at i = 8, in row 1, columns 3 and 4; i then becomes 10 and Datum starts row 2. buttonColumns
    // must not be zero.
    auto* buttons = new QGridLayout;
    int i = 0;
    for (const AxisButton& b : look.buttons) {
        // The status group already has a ClearError button. Skipping it before ++i leaves no gap
        // in the grid.
        if (QString::fromLatin1(b.control) == QLatin1String("ClearError"))
            continue;
        buttons->addWidget(button(control, b.control, b.caption), i / columns, i % columns);
        ++i;
    }
    g.abs = button(control, "ABS", "ABS");
    g.abs->setMinimumHeight(40);
    buttons->addWidget(g.abs, i / columns, i % columns, 1, 2);
    i += 2;
    // Command5 repeats the caption ABS, so tell it from the wide button by its name.
    for (auto [name, caption] : {std::pair{"Datum", "DAT"}, {"Command5", "ABS"}, {"Command9", "INC"}}) {
        buttons->addWidget(button(control, name, caption), i / columns, i % columns);
        ++i;
    }
    cg->addLayout(buttons, 5, 0, 1, 5);
    return g;
}

// ---------------------------------------------------------------- on the fly

OnTheFlyRow onTheFlyGroups(QWidget* parent, const OnTheFlyLook& look, const OnTheFlyControls& out)
{
    OnTheFlyRow fly;
    // The row layout has no parent yet: the caller has to add it to its own layout, while the two
    // groups already belong to `parent`.
    fly.row = new QHBoxLayout;
    auto* speed = new QGroupBox(QStringLiteral("On-The-Fly-Speed"), parent);
    auto* fg = new QGridLayout(speed);
    fg->addWidget(label(speed, "Speed"), 0, 1);
    fg->addWidget(label(speed, "Acc"), 0, 2);
    fg->addWidget(label(speed, "SSPDM"), 0, 3);
    // Exclusive by default, so at most one axis is chosen; the check on X below makes sure one is
    // chosen from the start.
    auto* selGroup = new QButtonGroup(speed);
    for (int a = 0; a < 4; ++a) {
        const QString ax = axisName(a);
        out.Sel2[a] = new QRadioButton(ax, speed);
        out.Sel2[a]->setObjectName("Sel" + ax + "2");
        selGroup->addButton(out.Sel2[a]);
        out.SSPD[a] = box(speed, "SSPD" + ax, "1000");
        out.acc[a] = box(speed, "acc" + ax, "1000");
        out.SSPDM[a] = new QComboBox(speed);
        out.SSPDM[a]->setObjectName("SSPDM" + ax);
        fg->addWidget(out.Sel2[a], a + 1, 0);
        fg->addWidget(out.SSPD[a], a + 1, 1);
        fg->addWidget(out.acc[a], a + 1, 2);
        fg->addWidget(out.SSPDM[a], a + 1, 3);
    }
    out.Sel2[0]->setChecked(true);
    fg->addWidget(button(speed, look.setSpeedName, "Set Speed"), 5, 0, 1, 2);
    fg->addWidget(button(speed, "Command7", "Set SSPDM"), 5, 2, 1, 2);
    fly.row->addWidget(speed);

    auto* position = new QGroupBox(QStringLiteral("On-The-Fly-Position"), parent);
    auto* pg = new QGridLayout(position);
    // labels[0] is the heading and labels[1] to labels[4] are the axes, hence a + 1 for a label
    // but a for its box.
    fly.labels[0] = label(position, "Position", look.labelNames[0]);
    pg->addWidget(fly.labels[0], 0, 1);
    for (int a = 0; a < 4; ++a) {
        const QString ax = axisName(a);
        QLabel* l = fly.labels[a + 1] = label(position, ax, look.labelNames[a + 1]);
        out.TPosition[a] = box(position, "T" + ax + "Position", "1000");
        l->setBuddy(out.TPosition[a]);
        // Gives Command18 for X up to Command21 for U.
        out.buttons[a] = button(position, QStringLiteral("Command%1").arg(18 + a), "SP");
        pg->addWidget(l, a + 1, 0);
        pg->addWidget(out.TPosition[a], a + 1, 1);
        pg->addWidget(out.buttons[a], a + 1, 2);
    }
    fly.row->addWidget(position);
    return fly;
}

// ---------------------------------------------------------------- inputs, outputs, program

void addIoGroups(QWidget* parent, QVBoxLayout* column, const IoControls& out)
{
    // The three groups join the caller's column from top to bottom: sync outputs, inputs, outputs.
    auto* sync = new QGroupBox(QStringLiteral("Sync Output Status"), parent);
    auto* yg = new QGridLayout(sync);
    for (int a = 0; a < 4; ++a) {
        out.SyncStatX[a] = box(sync, QStringLiteral("SyncStatX(%1)").arg(a), QString(), true, 90);
        auto* l = label(sync, QStringLiteral("%1 (DO%2)").arg(axisName(a)).arg(a + 1));
        l->setBuddy(out.SyncStatX[a]);
        yg->addWidget(l, a, 0);
        yg->addWidget(out.SyncStatX[a], a, 1);
    }
    column->addWidget(sync);

    auto* din = new QGroupBox(QStringLiteral("Digital Input"), parent);
    auto* dig = new QGridLayout(din);
    auto* dout = new QGroupBox(QStringLiteral("Digital Output"), parent);
    auto* dog = new QGridLayout(dout);
    // n is the array index and the column, n + 1 the number shown and used in names: DI[0] is DI1,
    // DO[7] is DO8.
    for (int n = 0; n < 8; ++n) {
        out.DI[n] = lamp(din, QStringLiteral("DI%1").arg(n + 1), kWhite);
        dig->addWidget(label(din, QString::number(n + 1)), 0, n);
        dig->addWidget(out.DI[n], 1, n);
        dog->addWidget(label(dout, QString::number(n + 1)), 0, n);
        dog->addWidget(switchLamp(dout, QStringLiteral("DO%1").arg(n + 1), QStringLiteral("DO%1Text").arg(n + 1),
                                  kWhite, out.DO[n], out.DOText[n]),
                       1, n);
    }
    column->addWidget(din);
    column->addWidget(dout);
}

ProgramControlGroup programControlGroup(QWidget* parent, QLineEdit*& PCStatus, QLineEdit*& ProgIndex)
{
    auto* program = new QGroupBox(QStringLiteral("Program Control"), parent);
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
    // The grid goes back with the group, so the screen can add its own controls from row 2 down.
    return {program, prg};
}

}  // namespace kinovar::form
