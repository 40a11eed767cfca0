/*
 * Implements the dialogs that edit one step of a graphical program, one dialog per step kind, and
 * the factory that picks among them. The caller gets a dialog from makeStepDialog and runs showFor
 * with a StepValues variant holding the values of that same kind. Each dialog's load fills its
 * widgets from the variant, and on OK its store reads them back into a copy. A store that returns
 * false has refused the input and keeps the dialog open; the caller's variant changes only after
 * an accepted OK. Number parsing, refusal messages and the speed block live in the StepDialog
 * base.
 */
#include "commonui/stepdialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/util/latin1.h"
#include "common/util/numtext.h"
#include "commonui/messageservice.h"

namespace kinovar {

using namespace graphprog;

namespace {

QLineEdit* box(QWidget* parent, const char* name)
{
    auto* b = new QLineEdit(parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QRadioButton* option(QWidget* parent, const QString& name, const QString& caption)
{
    auto* o = new QRadioButton(caption, parent);
    o->setObjectName(name);
    return o;
}

// Radio buttons named name0..name<n-1>, with the captions, in one exclusive
// group, laid out in `frame`.
std::vector<QRadioButton*> options(QGroupBox* frame, const char* name, const QStringList& captions,
                                   QButtonGroup* group, int columns = 4)
{
    // A frame that already has a grid is extended instead of being given a second layout, which Qt
    // would not install.
    auto* grid = qobject_cast<QGridLayout*>(frame->layout());
    if (!grid)
        grid = new QGridLayout(frame);
    std::vector<QRadioButton*> out;
    // Counting on from the items already in the grid places new buttons after them. With 4 columns
    // and an empty grid, button 4 lands in row 1, column 0.
    const int start = grid->count();
    for (int i = 0; i < captions.size(); ++i) {
        auto* o = option(frame, QString::fromLatin1(name) + QString::number(i), captions[i]);
        // No id is given to the group: select and selected work by position in the returned
        // vector, so the order of the captions decides the number that is stored.
        group->addButton(o);
        grid->addWidget(o, (start + i) / columns, (start + i) % columns);
        out.push_back(o);
    }
    return out;
}

// Checks one button of an exclusive group, or none (index out of range).
void select(const std::vector<QRadioButton*>& buttons, int index, QButtonGroup* group)
{
    // An exclusive group does not let its checked button be unchecked, so clearing the whole
    // group, as with index -1, works only while exclusivity is off.
    group->setExclusive(false);
    for (int i = 0; i < int(buttons.size()); ++i)
        buttons[i]->setChecked(i == index);
    group->setExclusive(true);
}

// Returns the position of the checked button, or -1 when none is checked; callers must test for -1
// before storing.
int selected(const std::vector<QRadioButton*>& buttons)
{
    for (int i = 0; i < int(buttons.size()); ++i)
        if (buttons[i]->isChecked())
            return i;
    return -1;
}

QString text(int32_t n) { return QString::number(n); }

// The position in this list is the axis number kept in the step values: X is 0 and U is 3.
// Reordering it would change the meaning of stored steps.
const QStringList kAxisCaptions = {"X", "Y", "Z", "U"};

// Captions count from 1 but positions from 0, so choosing "DI3" stores bit 2.
QStringList inputCaptions()
{
    QStringList c;
    for (int i = 1; i <= 8; ++i)
        c << QStringLiteral("DI") + QString::number(i);
    return c;
}

}  // namespace

// ---------------------------------------------------------------- base

StepDialog::StepDialog(const char* name, const char* caption, QWidget* owner) : QDialog(owner)
{
    setObjectName(QString::fromLatin1(name));
    setWindowTitle(QString::fromLatin1(caption));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* outer = new QVBoxLayout(this);
    // An empty layout above the buttons; derived constructors add their frames to it through
    // body(), so OK and Cancel stay at the bottom.
    body_ = new QVBoxLayout;
    outer->addLayout(body_);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OK"));
    // Enter presses OK unless another auto-default button has the focus; Cancel gives up
    // auto-default below so that Enter does not trigger it.
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("Cancel"));
    cancel->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);
    // The window follows the size its contents ask for. This also covers the widgets that derived
    // constructors add after this one has finished.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    connect(ok, &QPushButton::clicked, this, &StepDialog::OK_Click);
    connect(cancel, &QPushButton::clicked, this, &StepDialog::Cancel_Click);
}

// Runs the dialog modally and returns true only when the user confirmed valid input. The variant
// must hold the type this dialog's load expects, or std::get throws std::bad_variant_access. On
// false, `in` is left as it was.
bool StepDialog::showFor(StepValues& in)
{
    // values has to be set before Form_Load() runs, and retStat is cleared so that an earlier
    // accepted run of the same dialog cannot count for this one.
    values = in;
    retStat = false;
    Form_Load();
    if (exec() != QDialog::Accepted || !retStat)
        return false;
    in = values;
    return true;
}

// Works on a copy, so a store that fails halfway leaves values untouched and the user can correct
// the input and press OK again.
void StepDialog::OK_Click()
{
    StepValues v = values;
    if (!store(v))
        return;
    values = v;
    retStat = true;
    accept();
}

// Leaves values alone; showFor then returns false and copies nothing back to the caller.
void StepDialog::Cancel_Click()
{
    retStat = false;
    reject();
}

void StepDialog::refuse(const QString& text) { showMessage(this, text); }

// Reads a whole number from a box, ignoring spaces around it. On failure it puts the focus on the
// box, shows the text and leaves out unchanged. With emptyIsZero, a blank box, or one of spaces
// only, counts as 0 without a message.
bool StepDialog::number(QLineEdit* b, int32_t& out, bool emptyIsZero)
{
    const QString t = b->text().trimmed();
    if (t.isEmpty() && emptyIsZero) {
        out = 0;
        return true;
    }
    if (const auto n = parseInt32(latin1Bytes(t))) {
        out = *n;
        return true;
    }
    b->setFocus();
    refuse(QStringLiteral("Not a whole number: \"") + b->text() + QStringLiteral("\""));
    return false;
}

// Parses as 32 bits first and then checks the range, because the cast alone would wrap: 40000
// would be stored as -25536. out is written only when the value fits.
bool StepDialog::number16(QLineEdit* b, int16_t& out)
{
    int32_t n = 0;
    if (!number(b, n))
        return false;
    if (n < -32768 || n > 32767) {
        b->setFocus();
        refuse(QStringLiteral("Out of range (-32768 to 32767): ") + b->text());
        return false;
    }
    out = static_cast<int16_t>(n);
    return true;
}

// Returns true when the text may be stored; otherwise it has already shown the refusal, so callers
// only need to return false.
bool StepDialog::noSeparator(const QString& t)
{
    if (!t.contains(QLatin1Char(';')))
        return true;
    refuse(QStringLiteral("A step cannot hold \";\": it would become a line break when the program is saved."));
    return false;
}

// Adds the three speed boxes to the body and fills the member pointers that loadSpeed and
// storeSpeed use, so it must run in the constructor before either is called. withGlobal also adds
// the check box and picks the shorter unit words.
QGroupBox* StepDialog::makeSpeedBlock(bool withGlobal)
{
    auto* frame = new QGroupBox(QStringLiteral("Set Speed Accel"), this);
    auto* grid = new QGridLayout(frame);
    int row = 0;
    if (withGlobal) {
        useglobalspd_check = new QCheckBox(QStringLiteral("Use Global Speed"), frame);
        useglobalspd_check->setObjectName(QStringLiteral("useglobalspd_check"));
        grid->addWidget(useglobalspd_check, row++, 0, 1, 3);
    }
    const char* unit = withGlobal ? "pulses/sec" : "pulses/second";
    const char* msUnit = withGlobal ? "millisec" : "millisecond";
    // Each row carries the address of a member pointer, so the loop can both create the box and
    // store it in the right member. The pointers are meant to be set here, not read.
    struct Row {
        const char* name;
        const char* label;
        const char* unit;
        QLineEdit** box;
    };
    for (const Row& r : {Row{"highspeed_txt", "High Speed", unit, &highspeed_txt},
                         Row{"lowspeed_txt", "Low Speed", unit, &lowspeed_txt},
                         Row{"accel_txt", "Acceleration", msUnit, &accel_txt}}) {
        *r.box = box(frame, r.name);
        grid->addWidget(new QLabel(QString::fromLatin1(r.label), frame), row, 0);
        grid->addWidget(*r.box, row, 1);
        grid->addWidget(new QLabel(QString::fromLatin1(r.unit), frame), row, 2);
        ++row;
    }
    body()->addWidget(frame);
    return frame;
}

// Fills the speed block and may change s on the way, so callers pass the speed part of their own
// copy and not the caller's values.
void StepDialog::loadSpeed(SpeedValues& s)
{
    if (useglobalspd_check) {
        useglobalspd_check->setChecked(s.UseGlobalSpd == 1);
        // A step on global speed shows 1000, 100 and 300 in the boxes in place of its own numbers.
        // These give the user a starting point when the box is unticked; while it stays ticked,
        // storeSpeed does not read them.
        if (s.UseGlobalSpd == 1) {
            s.HighSpeed = 1000;
            s.LowSpeed = 100;
            s.Accel = 300;
        }
    }
    highspeed_txt->setText(text(s.HighSpeed));
    lowspeed_txt->setText(text(s.LowSpeed));
    accel_txt->setText(text(s.Accel));
}

// Reads the speed block back. s is assigned only when the whole block is valid, so a false return
// leaves it as it was.
bool StepDialog::storeSpeed(SpeedValues& s)
{
    // On global speed the three boxes are not parsed, so text that is no number cannot block OK;
    // the speeds are stored as 0 with the flag set.
    if (useglobalspd_check && useglobalspd_check->isChecked()) {
        s = SpeedValues{0, 0, 0, 1};
        return true;
    }
    SpeedValues n{0, 0, 0, 0};
    // The || chain stops at the first bad box, so the user gets one message at a time.
    if (!number(highspeed_txt, n.HighSpeed) || !number(lowspeed_txt, n.LowSpeed) || !number(accel_txt, n.Accel))
        return false;
    s = n;
    return true;
}

// ---------------------------------------------------------------- the dialogs

namespace {

class SetSpdAccForm : public StepDialog {
public:
    explicit SetSpdAccForm(QWidget* owner) : StepDialog("SetSpdAccForm", "Set Speed Accel", owner)
    {
        // Without the global check box, because this step carries speeds of its own. Its values
        // are a SetSpeedValues, not a SpeedValues, which is why load and store below handle the
        // boxes directly.
        makeSpeedBlock(false);
    }
    void load(const StepValues& in) override
    {
        const auto& v = std::get<SetSpeedValues>(in);
        highspeed_txt->setText(text(v.HighSpeed));
        lowspeed_txt->setText(text(v.LowSpeed));
        accel_txt->setText(text(v.Accel));
    }
    bool store(StepValues& out) override
    {
        SetSpeedValues v;
        if (!number(highspeed_txt, v.HighSpeed) || !number(lowspeed_txt, v.LowSpeed) || !number(accel_txt, v.Accel))
            return false;
        out = v;
        return true;
    }
};

// One position box and one check box per axis, where the array index is the axis number. The tick
// decides whether the axis takes part in the move.
class MoveToTargetForm : public StepDialog {
public:
    explicit MoveToTargetForm(QWidget* owner) : StepDialog("MoveToTargetForm", "Move to Target", owner)
    {
        auto* frame = new QGroupBox(QStringLiteral("Target Position"), this);
        auto* grid = new QGridLayout(frame);
        for (int a = 0; a < 4; ++a) {
            // Created without a name because the name depends on the axis; the next line sets it.
            numericalPosText[a] = box(frame, "");
            numericalPosText[a]->setObjectName(QStringLiteral("numericalPosText") + QString::number(a));
            doNumerical[a] = new QCheckBox(frame);
            doNumerical[a]->setObjectName(QStringLiteral("doNumerical") + QString::number(a));
            grid->addWidget(new QLabel(kAxisCaptions[a], frame), a, 0);
            grid->addWidget(numericalPosText[a], a, 1);
            grid->addWidget(doNumerical[a], a, 2);
        }
        body()->addWidget(frame);
        makeSpeedBlock();
    }
    void load(const StepValues& in) override
    {
        auto v = std::get<MoveValues>(in);
        for (int a = 0; a < 4; ++a) {
            numericalPosText[a]->setText(text(v.numericalPos[a]));
            doNumerical[a]->setChecked(v.enabled[a] != 0);
        }
        loadSpeed(v.speed);
    }
    bool store(StepValues& out) override
    {
        auto v = std::get<MoveValues>(out);
        bool any = false;
        for (int a = 0; a < 4; ++a) {
            // All four boxes are parsed, ticked or not, because the position of an unticked axis
            // is stored too. Text that is no number is therefore refused even on an axis that will
            // not move.
            if (!number(numericalPosText[a], v.numericalPos[a]))
                return false;
            v.enabled[a] = doNumerical[a]->isChecked() ? 1 : 0;
            any = any || v.enabled[a];
        }
        // A move with no ticked axis is refused before the speed block is read, and out is still
        // unchanged at this point.
        if (!any) {
            refuse(QStringLiteral("Need at least one axis to move."));
            return false;
        }
        if (!storeSpeed(v.speed))
            return false;
        out = v;
        return true;
    }

private:
    std::array<QLineEdit*, 4> numericalPosText{};
    std::array<QCheckBox*, 4> doNumerical{};
};

// Three separate choices, each with a button group of its own, followed by the speed block.
class JogForm : public StepDialog {
public:
    explicit JogForm(QWidget* owner) : StepDialog("JogForm", "Jog", owner)
    {
        auto* mode = new QGroupBox(QStringLiteral("Jog / Home"), this);
        modeGroup_ = new QButtonGroup(this);
        mode_ = options(mode, "JogHomeSel", {"Jog", "Home"}, modeGroup_);
        // options names the buttons by number; these two get names of their own instead, while
        // mode_ still finds them by position: 0 is Jog and 1 is Home.
        mode_[0]->setObjectName(QStringLiteral("SelJog"));
        mode_[1]->setObjectName(QStringLiteral("SelHome"));
        auto* axis = new QGroupBox(QStringLiteral("Axis"), this);
        axisGroup_ = new QButtonGroup(this);
        SelAxis = options(axis, "SelAxis", kAxisCaptions, axisGroup_);
        auto* dir = new QGroupBox(QStringLiteral("Direction"), this);
        dirGroup_ = new QButtonGroup(this);
        dir_ = options(dir, "JogDirSel", {"Negative", "Positive"}, dirGroup_);
        dir_[0]->setObjectName(QStringLiteral("JogNegSel"));
        dir_[1]->setObjectName(QStringLiteral("JogPosSel"));
        for (auto* f : {mode, axis, dir})
            body()->addWidget(f);
        makeSpeedBlock();
    }
    void load(const StepValues& in) override
    {
        auto v = std::get<JogValues>(in);
        select(SelAxis, v.whichAxis, axisGroup_);
        // Only 1 means Positive. Other values show as Negative and are saved as -1, so a step
        // loaded with 0 comes back as -1 after OK.
        select(dir_, v.whichDir == 1 ? 1 : 0, dirGroup_);
        // The flag and the button position run opposite ways: JogHome 1 is the button at 0, Jog,
        // and 0 is the button at 1, Home.
        select(mode_, v.JogHome == 1 ? 0 : 1, modeGroup_);
        loadSpeed(v.speed);
    }
    bool store(StepValues& out) override
    {
        auto v = std::get<JogValues>(out);
        // With no axis checked, which happens when the loaded number was out of range, the earlier
        // axis number is kept. The other dialogs with radio lists treat an empty choice the same
        // way.
        if (const int a = selected(SelAxis); a >= 0)
            v.whichAxis = static_cast<int16_t>(a);
        v.whichDir = dir_[1]->isChecked() ? 1 : -1;
        v.JogHome = mode_[0]->isChecked() ? 1 : 0;
        if (!storeSpeed(v.speed))
            return false;
        out = v;
        return true;
    }

private:
    std::vector<QRadioButton*> mode_, SelAxis, dir_;
    QButtonGroup *modeGroup_, *axisGroup_, *dirGroup_;
};

class StopForm : public StepDialog {
public:
    explicit StopForm(QWidget* owner) : StepDialog("StopForm", "Stop Configuration", owner)
    {
        // Two frames, one choice.
        group_ = new QButtonGroup(this);
        auto* ramp = new QGroupBox(QStringLiteral("Ramp Stop"), this);
        auto* immediate = new QGroupBox(QStringLiteral("Immediate Stop"), this);
        const QStringList captions = {"X", "Y", "Z", "U", "All"};
        // Five columns keep X, Y, Z, U and All on one row; "All" is therefore axis number 4. Both
        // lists join the same group, so picking a button in one frame clears the other.
        SelAxis = options(ramp, "SelAxis", captions, group_, 5);
        ImmedAxis = options(immediate, "ImmedAxis", captions, group_, 5);
        body()->addWidget(ramp);
        body()->addWidget(immediate);
    }
    void load(const StepValues& in) override
    {
        const auto& v = std::get<StopValues>(in);
        // The two lists are joined so that one index covers both frames: 0 to 4 are the ramp
        // buttons, 5 to 9 the immediate ones. An immediate stop of Y, axis 1, becomes index 6.
        // Using one select call also clears whatever was checked in the other frame.
        std::vector<QRadioButton*> all = SelAxis;
        all.insert(all.end(), ImmedAxis.begin(), ImmedAxis.end());
        select(all, v.whichType == 1 ? v.whichAxis : 5 + v.whichAxis, group_);
    }
    bool store(StepValues& out) override
    {
        auto v = std::get<StopValues>(out);
        // The shared group allows one checked button at most, so the frame it is found in gives
        // the type: 1 for ramp, 2 for immediate. If none is checked, type and axis stay as loaded.
        if (const int a = selected(SelAxis); a >= 0) {
            v.whichAxis = static_cast<int16_t>(a);
            v.whichType = 1;
        } else if (const int b = selected(ImmedAxis); b >= 0) {
            v.whichAxis = static_cast<int16_t>(b);
            v.whichType = 2;
        }
        out = v;
        return true;
    }

private:
    std::vector<QRadioButton*> SelAxis, ImmedAxis;
    QButtonGroup* group_;
};

// The smallest of the radio dialogs: a single axis choice and no speed block, so its store has no
// input to refuse.
class WaitMoveForm : public StepDialog {
public:
    explicit WaitMoveForm(QWidget* owner) : StepDialog("WaitMoveForm", "Wait Move Done", owner)
    {
        auto* frame = new QGroupBox(QStringLiteral("Wait Move Axis"), this);
        group_ = new QButtonGroup(this);
        SelAxis = options(frame, "SelAxis", kAxisCaptions, group_);
        body()->addWidget(frame);
    }
    void load(const StepValues& in) override { select(SelAxis, std::get<WaitMoveValues>(in).whichAxis, group_); }
    bool store(StepValues& out) override
    {
        auto v = std::get<WaitMoveValues>(out);
        if (const int a = selected(SelAxis); a >= 0)
            v.whichAxis = static_cast<int16_t>(a);
        out = v;
        return true;
    }

private:
    std::vector<QRadioButton*> SelAxis;
    QButtonGroup* group_;
};

class DelayForm : public StepDialog {
public:
    explicit DelayForm(QWidget* owner) : StepDialog("DelayForm", "Delay Configuration", owner)
    {
        auto* row = new QHBoxLayout;
        DelayVal = box(this, "DelayVal");
        row->addWidget(DelayVal);
        row->addWidget(new QLabel(QStringLiteral("milli-sec"), this));
        body()->addLayout(row);
    }
    void load(const StepValues& in) override { DelayVal->setText(text(std::get<DelayValues>(in).delayValue)); }
    bool store(StepValues& out) override
    {
        DelayValues v;
        // The only caller that passes emptyIsZero: a blank delay is accepted and stored as 0.
        if (!number(DelayVal, v.delayValue, true))
            return false;
        out = v;
        return true;
    }

private:
    QLineEdit* DelayVal;
};

// The input bit and state frames of the wait and check dialogs. The wait
// dialog shows the state in a frame "Input State" of its own; the check
// dialog in a frame "State" inside the "Input Bit" frame.
struct InputChoice {
    enum class StateFrame { Beside, Inside };
    std::vector<QRadioButton*> Option1, state;
    QButtonGroup *bits = nullptr, *states = nullptr;
    // Creates the widgets and adds them to the body layout. It must run before load or store,
    // which use the vectors and groups filled here. The dialog d owns the frames and groups
    // through Qt's parent links, so this struct deletes nothing.
    void build(QDialog* d, QVBoxLayout* body, StateFrame where)
    {
        auto* frame = new QGroupBox(QStringLiteral("Input Bit"), d);
        bits = new QButtonGroup(d);
        Option1 = options(frame, "Option1", inputCaptions(), bits);
        const bool inside = where == StateFrame::Inside;
        // The parent follows the place of the frame: inside the bit frame it has to be a child of
        // that frame, beside it a child of the dialog.
        auto* stateFrame = new QGroupBox(inside ? QStringLiteral("State") : QStringLiteral("Input State"),
                                         inside ? static_cast<QWidget*>(frame) : d);
        states = new QButtonGroup(d);
        state = options(stateFrame, "State", {"On", "Off"}, states);
        state[0]->setObjectName(QStringLiteral("WaitOn"));
        state[1]->setObjectName(QStringLiteral("WaitDIOff"));
        body->addWidget(frame);
        if (inside) {
            // The cast holds because options has just given this frame a QGridLayout. Eight bits
            // in four columns fill rows 0 and 1, so the state frame goes to row 2 and spans all
            // four columns.
            auto* grid = static_cast<QGridLayout*>(frame->layout());
            grid->addWidget(stateFrame, grid->rowCount(), 0, 1, grid->columnCount());
        } else {
            body->addWidget(stateFrame);
        }
    }
    void load(int16_t bit, int16_t on)
    {
        select(Option1, bit, bits);
        // State 1 checks "On", at position 0; other values check "Off", so one of the two is
        // always checked after loading.
        select(state, on == 1 ? 0 : 1, states);
    }
    // Writes straight into the caller's fields and cannot fail; the bit keeps its old number when
    // no input is checked.
    void store(int16_t& bit, int16_t& on) const
    {
        if (const int b = selected(Option1); b >= 0)
            bit = static_cast<int16_t>(b);
        on = state[0]->isChecked() ? 1 : 0;
    }
};

class WaitInputForm : public StepDialog {
public:
    explicit WaitInputForm(QWidget* owner) : StepDialog("WaitInputForm", "Wait For Input", owner)
    {
        input_.build(this, body(), InputChoice::StateFrame::Beside);
    }
    void load(const StepValues& in) override
    {
        const auto& v = std::get<WaitInputValues>(in);
        input_.load(v.whichBit, v.whichState);
    }
    bool store(StepValues& out) override
    {
        auto v = std::get<WaitInputValues>(out);
        input_.store(v.whichBit, v.whichState);
        out = v;
        return true;
    }

private:
    InputChoice input_;
};

// The bit list and On/Off choice of the two output dialogs.
class OutputDialog : public StepDialog {
protected:
    // The constructor is protected because this is only a shared base. The On and Off buttons sit
    // in group_, which a derived dialog may extend with further choices.
    OutputDialog(const char* name, const char* caption, const char* frameCaption, const QStringList& items,
                 QWidget* owner)
        : StepDialog(name, caption, owner)
    {
        auto* frame = new QGroupBox(QString::fromLatin1(frameCaption), this);
        auto* layout = new QVBoxLayout(frame);
        BitSelect = new QListWidget(frame);
        BitSelect->setObjectName(QStringLiteral("BitSelect"));
        BitSelect->addItems(items);
        group_ = new QButtonGroup(this);
        SelBitOn = option(frame, QStringLiteral("SelBitOn"), QStringLiteral("On"));
        SelBitOff = option(frame, QStringLiteral("SelBitOff"), QStringLiteral("Off"));
        group_->addButton(SelBitOn);
        group_->addButton(SelBitOff);
        layout->addWidget(BitSelect);
        layout->addWidget(SelBitOn);
        layout->addWidget(SelBitOff);
        body()->addWidget(frame);
    }
    void loadBit(int16_t whichBit, int16_t bitState)
    {
        BitSelect->setCurrentRow(whichBit - 1);
        // With exclusivity off, both buttons can be cleared. A bitState other than 0 or 1 leaves
        // neither checked, and SetDOForm passes -1 to get just that.
        group_->setExclusive(false);
        SelBitOn->setChecked(bitState == 1);
        SelBitOff->setChecked(bitState == 0);
        group_->setExclusive(true);
    }

    QListWidget* BitSelect;
    QRadioButton *SelBitOn, *SelBitOff;
    QButtonGroup* group_;
};

// Sets either one output bit or the whole port. On, Off and Value form one choice of three, and
// the one that is checked tells store which mode the step uses.
class SetDOForm : public OutputDialog {
public:
    explicit SetDOForm(QWidget* owner)
        : OutputDialog("SetDOForm", "Set Digital Output", "Bit Control",
                       {"Bit 1", "Bit 2", "Bit 3", "Bit 4", "Bit 5", "Bit 6", "Bit 7", "Bit 8"}, owner)
    {
        auto* port = new QGroupBox(QStringLiteral("Port Control"), this);
        auto* row = new QHBoxLayout(port);
        SelPortVal = option(port, QStringLiteral("SelPortVal"), QStringLiteral("Value"));
        group_->addButton(SelPortVal);  // one choice with "On" and "Off"
        PortValue = box(port, "PortValue");
        row->addWidget(SelPortVal);
        row->addWidget(PortValue);
        body()->addWidget(port);
    }
    void load(const StepValues& in) override
    {
        const auto& v = std::get<DigitalOutValues>(in);
        // bitORport 1 means a single bit; other values load as a port value.
        if (v.bitORport == 1) {
            loadBit(v.whichBit, v.bitState);
            SelPortVal->setChecked(false);
            // Only a filler for the unused box: store reads PortValue just when Value is checked,
            // so this 0 does not reach a step in bit mode.
            PortValue->setText(QStringLiteral("0"));
        } else {
            // The -1 clears On and Off. This comes first, because store looks at those two before
            // it looks at Value.
            loadBit(1, -1);
            SelPortVal->setChecked(true);
            PortValue->setText(text(v.portVal));
        }
    }
    bool store(StepValues& out) override
    {
        auto v = std::get<DigitalOutValues>(out);
        if (SelBitOn->isChecked() || SelBitOff->isChecked()) {
            v.bitORport = 1;
            v.whichBit = static_cast<int16_t>(BitSelect->currentRow());
            v.bitState = SelBitOn->isChecked() ? 1 : 0;
        } else if (SelPortVal->isChecked()) {
            // portVal has 16 bits, so the range is checked as well. A bad number returns before
            // out is written.
            if (!number16(PortValue, v.portVal))
                return false;
            v.bitORport = 2;
        }
        out = v;
        return true;
    }

private:
    QRadioButton* SelPortVal;
    QLineEdit* PortValue;
};

// Uses the base dialog with the four axes as its bits and adds no widgets, so On and Off are its
// only states.
class SetEOForm : public OutputDialog {
public:
    explicit SetEOForm(QWidget* owner)
        : OutputDialog("SetEOForm", "Set Enable Output", "Axis Enable Bit Control",
                       {"X Axis", "Y Axis", "Z Axis", "U Axis"}, owner)
    {
    }
    void load(const StepValues& in) override
    {
        const auto& v = std::get<EnableOutValues>(in);
        loadBit(v.whichBit, v.bitState);
    }
    bool store(StepValues& out) override
    {
        auto v = std::get<EnableOutValues>(out);
        // If neither button is checked, both the bit and its state keep their loaded values.
        if (SelBitOn->isChecked() || SelBitOff->isChecked()) {
            v.whichBit = static_cast<int16_t>(BitSelect->currentRow());
            v.bitState = SelBitOn->isChecked() ? 1 : 0;
        }
        out = v;
        return true;
    }
};

// Joins an input condition with the move to make when it holds: the input part is left to
// InputChoice and the speed part to the base, while the move type, axis, target and stop flag are
// handled here.
class CheckInputMoveForm : public StepDialog {
public:
    explicit CheckInputMoveForm(QWidget* owner) : StepDialog("CheckInputMoveForm", "Check Input and Move", owner)
    {
        input_.build(this, body(), InputChoice::StateFrame::Inside);
        auto* moveFrame = new QGroupBox(QStringLiteral("Move Type"), this);
        moves_ = new QButtonGroup(this);
        // The position is the stored moveType, from 0 for "Home +" to 6 for "Abort", so a new type
        // must go at the end to keep older steps valid.
        Option2 = options(moveFrame, "Option2", {"Home +", "Home -", "Jog +", "Jog -", "Move", "Stop", "Abort"}, moves_);
        auto* axisFrame = new QGroupBox(QStringLiteral("Axis"), this);
        axes_ = new QButtonGroup(this);
        Option3 = options(axisFrame, "Option3", kAxisCaptions, axes_);
        body()->addWidget(moveFrame);
        body()->addWidget(axisFrame);
        auto* row = new QHBoxLayout;
        TARGETText = box(this, "TARGETText");
        row->addWidget(new QLabel(QStringLiteral("Target Position"), this));
        row->addWidget(TARGETText);
        StopPrevMoveCheck = new QCheckBox(QStringLiteral("Stop Prev Move"), this);
        StopPrevMoveCheck->setObjectName(QStringLiteral("StopPrevMoveCheck"));
        row->addWidget(StopPrevMoveCheck);
        body()->addLayout(row);
        makeSpeedBlock();
    }
    void load(const StepValues& in) override
    {
        // Copied rather than bound by reference, since loadSpeed may overwrite the speed fields.
        auto v = std::get<CheckInputValues>(in);
        input_.load(v.whichBit, v.whichState);
        select(Option2, v.moveType, moves_);
        select(Option3, v.whichAxis, axes_);
        TARGETText->setText(text(v.target));
        StopPrevMoveCheck->setChecked(v.StopPrevMove == 1);
        loadSpeed(v.speed);
    }
    bool store(StepValues& out) override
    {
        auto v = std::get<CheckInputValues>(out);
        input_.store(v.whichBit, v.whichState);
        if (const int m = selected(Option2); m >= 0)
            v.moveType = static_cast<int16_t>(m);
        if (const int a = selected(Option3); a >= 0)
            v.whichAxis = static_cast<int16_t>(a);
        // The target is read whatever the move type is, so it must be a whole number even for
        // "Stop" or "Abort". Speeds are checked first, so their message comes first when both are
        // wrong.
        if (!storeSpeed(v.speed) || !number(TARGETText, v.target))
            return false;
        v.StopPrevMove = StopPrevMoveCheck->isChecked() ? 1 : 0;
        out = v;
        return true;
    }

private:
    InputChoice input_;
    std::vector<QRadioButton*> Option2, Option3;
    QButtonGroup *moves_, *axes_;
    QLineEdit* TARGETText;
    QCheckBox* StopPrevMoveCheck;
};

// Edits free program text. In the step the lines are held in one string, each ended by a comma; in
// the box they are ordinary lines, and load and store convert between the two.
class CustomCodeForm : public StepDialog {
public:
    explicit CustomCodeForm(QWidget* owner) : StepDialog("CustomCodeForm", "Customized Program", owner)
    {
        auto* row = new QHBoxLayout;
        CustomDescriptionText = box(this, "CustomDescriptionText");
        row->addWidget(new QLabel(QStringLiteral("Description:"), this));
        row->addWidget(CustomDescriptionText);
        body()->addLayout(row);
        CustomProgramText = new QPlainTextEdit(this);
        CustomProgramText->setObjectName(QStringLiteral("CustomProgramText"));
        CustomProgramText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        body()->addWidget(CustomProgramText);
    }
    void load(const StepValues& in) override
    {
        const auto& v = std::get<CustomValues>(in);
        CustomDescriptionText->setText(latin1Text(v.customDescription));
        QString code = latin1Text(v.customText);
        // Undoes the joining done in store. "A,B," shows as A and B followed by an empty last
        // line, which store drops again, so repeated edits do not add blank lines.
        code.replace(QLatin1Char(','), QLatin1Char('\n'));
        CustomProgramText->setPlainText(code);
    }
    bool store(StepValues& out) override
    {
        auto v = std::get<CustomValues>(out);
        const QString description = CustomDescriptionText->text();
        const QString code = CustomProgramText->toPlainText();
        if (description.isEmpty()) {
            refuse(QStringLiteral("Need description."));
            return false;
        }
        if (code.isEmpty()) {
            refuse(QStringLiteral("Need custom code."));
            return false;
        }
        // Both texts are checked, since either would be split at a ";" in the saved program. The
        // test is on the text as typed, before any joining.
        if (!noSeparator(description) || !noSeparator(code))
            return false;
        // A comma inside a statement would come back from load as a line break, so it has to be
        // refused here. The description is stored apart and may hold commas.
        if (code.contains(QLatin1Char(','))) {
            refuse(QStringLiteral("Custom code cannot hold \",\": each \",\" ends a program line. "
                                  "Put each statement on a line of its own."));
            return false;
        }
        v.customDescription = latin1Bytes(description);
        std::string joined;
        // Empty lines are skipped and every kept line gets a comma, the last one too: "A", an
        // empty line and "B" become "A,B,".
        for (QString line : code.split(QLatin1Char('\n'))) {
            line.remove(QLatin1Char('\r'));
            if (!line.isEmpty())
                joined += latin1Bytes(line) + ",";
        }
        v.customText = joined;
        out = v;
        return true;
    }

private:
    QLineEdit* CustomDescriptionText;
    QPlainTextEdit* CustomProgramText;
};

// The circle and the arc: centre, direction, (angle,) speed block.
template <class Values>
class CircularForm : public StepDialog {
public:
    // The arc flag decides whether the angle box exists, while Values decides whether load and
    // store use it. The two must agree: ArcValues with arc false would make them use a null arcd.
    CircularForm(const char* name, const char* caption, const char* frameCaption, const char* centreLabel,
                 bool arc, QWidget* owner)
        : StepDialog(name, caption, owner)
    {
        auto* frame = new QGroupBox(QString::fromLatin1(frameCaption), this);
        auto* grid = new QGridLayout(frame);
        CenterX = box(frame, "CenterX");
        CenterY = box(frame, "CenterY");
        grid->addWidget(new QLabel(QString::fromLatin1(centreLabel), frame), 0, 0);
        auto* centre = new QHBoxLayout;
        centre->addWidget(new QLabel(QStringLiteral("("), frame));
        centre->addWidget(CenterX);
        centre->addWidget(new QLabel(QStringLiteral(","), frame));
        centre->addWidget(CenterY);
        centre->addWidget(new QLabel(QStringLiteral(")"), frame));
        grid->addLayout(centre, 0, 1);
        CirDir = new QComboBox(frame);
        CirDir->setObjectName(QStringLiteral("CirDir"));
        // Editable, so that a stored direction that is neither CW nor CCW can still be shown and
        // kept.
        CirDir->setEditable(true);
        grid->addWidget(new QLabel(QStringLiteral("Move Direction"), frame), 1, 0);
        grid->addWidget(CirDir, 1, 1);
        if (arc) {
            arcd = box(frame, "arcd");
            // The angle is a whole number of thousandths of a degree, so 45 degrees is entered as
            // 45000.
            grid->addWidget(new QLabel(QStringLiteral("Arc Degree (90 degree = 90,000)"), frame), 2, 0);
            grid->addWidget(arcd, 2, 1);
        }
        body()->addWidget(frame);
        makeSpeedBlock();
    }
    void load(const StepValues& in) override
    {
        auto v = std::get<Values>(in);
        // The list is rebuilt on each load, so showing the dialog again does not double the
        // entries. The edit text is set last, because adding items to an empty box selects the
        // first one and would replace it.
        CirDir->clear();
        CirDir->addItems({QStringLiteral("CW"), QStringLiteral("CCW")});
        CirDir->setEditText(latin1Text(v.MoveDir));
        CenterX->setText(text(v.XCenter));
        CenterY->setText(text(v.YCenter));
        // Decided at compile time, so Values needs an ArcDegree member only when it is ArcValues.
        if constexpr (std::is_same_v<Values, ArcValues>)
            arcd->setText(text(v.ArcDegree));
        loadSpeed(v.speed);
    }
    bool store(StepValues& out) override
    {
        auto v = std::get<Values>(out);
        const QString dir = CirDir->currentText();
        // Because the direction is free text, it is checked for ";" but not against the list. The
        // || chain stops at the first refusal, before the remaining boxes are read.
        if (!noSeparator(dir) || !number(CenterX, v.XCenter) || !number(CenterY, v.YCenter))
            return false;
        if constexpr (std::is_same_v<Values, ArcValues>)
            if (!number(arcd, v.ArcDegree))
                return false;
        if (!storeSpeed(v.speed))
            return false;
        // Written only after every check has passed; v is a local copy, so the earlier returns
        // leave out as it was.
        v.MoveDir = latin1Bytes(dir);
        out = v;
        return true;
    }

private:
    QLineEdit *CenterX, *CenterY, *arcd = nullptr;
    QComboBox* CirDir;
};

}  // namespace

// Creates the dialog for a step kind. The caller owns it through the unique_ptr but owner is also
// its Qt parent and deletes its children, so the pointer must be released before owner is
// destroyed. Pass showFor the value type that belongs to the same kind.
std::unique_ptr<StepDialog> makeStepDialog(StepKind kind, QWidget* owner)
{
    switch (kind) {
    case StepKind::SetSpeed: return std::make_unique<SetSpdAccForm>(owner);
    case StepKind::Move: return std::make_unique<MoveToTargetForm>(owner);
    case StepKind::JogHome: return std::make_unique<JogForm>(owner);
    case StepKind::Stop: return std::make_unique<StopForm>(owner);
    case StepKind::WaitMove: return std::make_unique<WaitMoveForm>(owner);
    case StepKind::Delay: return std::make_unique<DelayForm>(owner);
    case StepKind::WaitInput: return std::make_unique<WaitInputForm>(owner);
    case StepKind::CheckInput: return std::make_unique<CheckInputMoveForm>(owner);
    case StepKind::DigitalOut: return std::make_unique<SetDOForm>(owner);
    case StepKind::EnableOut: return std::make_unique<SetEOForm>(owner);
    case StepKind::Custom: return std::make_unique<CustomCodeForm>(owner);
    case StepKind::Circle:
        // Circle and arc share one template; the flag false goes with CircleValues here and true
        // with ArcValues below.
        return std::make_unique<CircularForm<CircleValues>>("CircleForm", "XY Circle Move", "Circle Parameters",
                                                            "Circle Center (X,Y)", false, owner);
    case StepKind::Arc:
        return std::make_unique<CircularForm<ArcValues>>("ArcForm", "XY Arc Move", "Arc Parameters",
                                                         "Arc Center (X,Y)", true, owner);
    }
    // Reached only when kind holds a number outside the cases above; the caller then gets a null
    // pointer.
    return nullptr;
}

}  // namespace kinovar
