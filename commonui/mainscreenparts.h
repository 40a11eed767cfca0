#pragma once
// The groups of controls that the four-axis main screens (KN7Panel's and
// KQ7Panel's) lay out alike: "Status" with its buffer row, "Control" for hand
// motion, the on-the-fly speed and position groups, "Sync Output Status",
// the digital inputs and outputs, and the boxes of "Program Control".
//
// Each builder makes the same named controls for every screen and hands
// them back through the screen's own members (the structs below hold
// references to them); what differs between the screens (the parent, a
// name, a first text, a colour) comes in as an argument. The builders
// return the group for the screen to place.
#include <QColor>
#include <QString>

#include <array>
#include <vector>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;
class QWidget;

namespace kinovar {

class ClickLabel;
class Lamp;
struct AxisButton;
struct StatusSnapshot;

namespace form {

// ---------------------------------------------------------------- Status

// The screen's members that "Status" fills.
struct AxisStatusControls {
    std::array<QLineEdit*, 4> &P, &E, &S, &Stat;  // position, encoder, speed, motor status
    std::array<Lamp*, 4> &PLim, &Home, &NLim, &Alarm;
    std::array<QLineEdit*, 4> &hold, &DX;  // the "Holdtrue" and "Delta" columns
    QLineEdit *&BuffStat, *&StartBuffer, *&EndBuffer, *&AvailableBuffer, *&MoveModeStat, *&TR;
};

struct AxisStatusLook {
    QString holdName;          // the "Holdtrue" boxes are named holdName(axis)
    QColor lampColor;          // the limit, home and alarm lamps
    bool lampsHidden = false;  // the lamps start hidden
    QString moveMode;          // what "Move Mode" shows before the first poll
};

// "Status": a heading row, a row per axis X, Y, Z, U, then "CLR " and the
// buffer row.
QGroupBox* axisStatusGroup(QWidget* parent, const AxisStatusLook& look, const AxisStatusControls& out);
// Shows what a poll pass read in the group's boxes (the lamps are the
// screen's to paint).
void paintAxisStatus(const AxisStatusControls& boxes, const StatusSnapshot& s);

// ---------------------------------------------------------------- Control

// The screen's members that "Control" fills.
struct HandMotionControls {
    std::array<QCheckBox*, 4>& Select;
    std::array<QLineEdit*, 4>& Target;
    std::array<Lamp*, 4>& EO;
    std::array<ClickLabel*, 4>& EOText;
    QLineEdit *&Hspd, *&Lspd, *&Accel, *&Decel;
};

struct HandMotionLook {
    std::array<QString, 4> enableClickNames;  // the labels over the EO lamps
    const std::vector<AxisButton>& buttons;   // the axis buttons but "ClearError" (in "Status")
    int buttonColumns = 6;
};

struct HandMotionGroup {
    QGroupBox* group = nullptr;
    QGridLayout* grid = nullptr;  // rows 0 to 5 are taken
    QPushButton* abs = nullptr;   // "ABS"
};

// "Control": an axis a row (tick, target, enable lamp), the four speed
// boxes beside them, and under them the axis buttons, "ABS", "DAT" and the
// "ABS" and "INC" mode buttons.
HandMotionGroup handMotionGroup(QWidget* parent, const HandMotionLook& look, const HandMotionControls& out);

// ---------------------------------------------------------------- on the fly

// The screen's members that the on-the-fly groups fill.
struct OnTheFlyControls {
    std::array<QRadioButton*, 4>& Sel2;
    std::array<QLineEdit*, 4> &SSPD, &acc;
    std::array<QComboBox*, 4>& SSPDM;
    std::array<QLineEdit*, 4>& TPosition;
    std::array<QPushButton*, 4>& buttons;  // Command18..Command21
};

struct OnTheFlyLook {
    QString setSpeedName;  // the "Set Speed" button
    // The "Position" heading and the axes' labels; unnamed where empty.
    std::array<QString, 5> labelNames{};
};

struct OnTheFlyRow {
    QHBoxLayout* row = nullptr;  // "On-The-Fly-Speed" beside "On-The-Fly-Position"
    std::array<QLabel*, 5> labels{};  // the heading and the axes' labels of the second
};

OnTheFlyRow onTheFlyGroups(QWidget* parent, const OnTheFlyLook& look, const OnTheFlyControls& out);

// ---------------------------------------------------------------- inputs, outputs, program

// The screen's members that the sync and digital groups fill.
struct IoControls {
    std::array<QLineEdit*, 4>& SyncStatX;
    std::array<Lamp*, 8> &DI, &DO;
    std::array<ClickLabel*, 8>& DOText;  // the click labels over the DO lamps
};

// Adds "Sync Output Status", "Digital Input" and "Digital Output" to `column`.
void addIoGroups(QWidget* parent, QVBoxLayout* column, const IoControls& out);

struct ProgramControlGroup {
    QGroupBox* group = nullptr;
    QGridLayout* grid = nullptr;  // rows 0 and 1 are taken
};

// "Program Control" with its "Status" and "Index" boxes; the screen adds
// the run controls and what else it shows there.
ProgramControlGroup programControlGroup(QWidget* parent, QLineEdit*& PCStatus, QLineEdit*& ProgIndex);

}  // namespace form
}  // namespace kinovar
