/*
 * Describes the KQ7 parameter window as data and hands it to the shared ParamWindow, which does
 * the work. The description names controls by string, puts them in groups laid out by column
 * count, and maps some names to captions. Names are built from an axis letter or an axis index, so
 * a group's list must follow the order of its headings. showSetupParam runs the window with
 * polling paused.
 */
#include "kq7panel/windows/setupparam.h"

#include "kq7panel/kq7params.h"

namespace kinovar {

namespace {

// Builds the name of an indexed control; idx("dir", 2) gives "dir(2)".
std::string idx(const char* name, int i) { return std::string(name) + "(" + std::to_string(i) + ")"; }

ParamWindowData kq7WindowData()
{
    ParamWindowData d;
    d.caption = "Setup Parameters";
    d.note = "Note: Sync Output parameters are not stored to flash memory ";
    d.saveTitle = "Save Setup Parameters As";
    d.saveFilter = "Parameter Files (*.par)";
    d.openTitle = "Open KVR-KQ7-SA Parameter File";
    d.openFilter = "KVR-KQ7-SA Parameter Files (*.par)";
    const char* axes[] = {"X", "Y", "Z", "U"};

    // Each axis adds seven controls, one per column: six under the headings and a seventh that
    // belongs to no axis. The X row is PolXHome, PolXLim, PolXAlarm, scvx, dir(0), EncPol(0) and
    // LimitPol.
    ParamGroup polarity{"Polarity Settings", 7, {"Home", "Lim", "Alm", "S-crv", "Dir", "Enc"}, {}};
    for (int a = 0; a < 4; ++a) {
        const std::string ax = axes[a];
        for (const auto& n : {"Pol" + ax + "Home", "Pol" + ax + "Lim", "Pol" + ax + "Alarm",
                              std::string("scv") + char(std::tolower(ax[0])), idx("dir", a), idx("EncPol", a)})
            polarity.controls.push_back(n);
        polarity.controls.push_back(std::vector<std::string>{"LimitPol", "DOPOL", "EOPOL", "DIPOL"}[size_t(a)]);
        // The first control of a row carries the axis letter as its caption, and so labels the
        // row.
        d.captions["Pol" + ax + "Home"] = QString::fromStdString(ax);
    }
    // Six blanks fill the row up to the last column, which puts SAErrPol under DIPOL.
    polarity.controls.insert(polarity.controls.end(), {"", "", "", "", "", "", "SAErrPol"});
    for (const auto& [c, t] : std::vector<std::pair<std::string, QString>>{
             {"LimitPol", "Limit"}, {"Label_DeviceName", "Device Name"}, {"Label_Baud", "Baud Rate (RS485)"}, {"DOPOL", "DOP"}, {"EOPOL", "EOP"}, {"DIPOL", "DIP"}, {"SAErrPol", "SAP"},
             {"ignore", "IERR"}, {"iacc", "IACC"}, {"EDEC", "EDEC"}, {"ES", "ES"}, {"TCHE", "TCHE"},
             {"Label10", "Auto Run 0"}, {"Label46", "Auto Run 1"}, {"Label49", "Auto Run 2"},
             {"Label50", "Auto Run 3"}, {"Label51", "DOBOOT"}, {"Label52", "EOBOOT"}, {"Label53", "DOP"},
             {"Label56", "EOP"}, {"Label57", "EDEC"}, {"SyncEnableX", "DO1"}, {"SyncEnableY", "DO2"},
             {"SyncEnableZ", "DO3"}, {"SyncEnableU", "DO4"}})
        d.captions[c] = t;
    const char* polling[] = {"Multi Threading", "AI", "Sync Outputs", "Latch Inputs", "Limit/Alarm State",
                             "Holdtrue", "Teach Mode"};
    for (int i = 0; i < 7; ++i)
        d.captions[idx("PollingMask", i)] = polling[i];

    // With two columns and no headings, labels and controls alternate: a label on the left, its
    // control on the right.
    ParamGroup comm{"Communication", 2, {}, {"Label_DeviceName", "DeviceIDCombo", "Label_Baud", "baudCombo"}};
    // The blank before CFGIO takes the label's place; without it the pairs would end on a half
    // row.
    ParamGroup boot{"Bootup Parameters", 2, {},
                    {"Label10", idx("Sload", 0), "Label46", idx("Sload", 1), "Label49", idx("Sload", 2), "Label50",
                     idx("Sload", 3), "Label51", "DOBOOT", "Label52", "EOBOOT", "", "CFGIO"}};
    ParamGroup misc{"Misc", 1, {}, {"ignore", "iacc", "EDEC", "ES", "TCHE"}};
    ParamGroup holdtrue{"Holdtrue Parameters", 5, {"Factor", "Tolerance", "Max Attempt", "Error Range", "Enable"}, {}};
    ParamGroup sync{"Sync Output Parameters", 4, {"Condition", "Sync Pos", "Pulse (ms)", "Enable"}, {}};
    ParamGroup joystick{"Joystick Parameters", 10,
                        {"Max Spd", "Spd Delta", "Zero Tol", "Neg Outer", "Neg Inner", "Pos Inner", "Pos Outer",
                         "Max Volts", "Min Volts", "Enable"},
                        {}};
    // These seven, with maxjoy, minjoy and enable added below, make the ten controls that the ten
    // joystick headings call for.
    const char* cols[] = {"maxSpeed", "delta", "zeroTol", "negOut", "negIn", "posIn", "posOut"};
    for (int a = 0; a < 4; ++a) {
        for (const char* n : {"HDTR", "HDTT", "HDTA", "HDTE", "HDTENA"})
            holdtrue.controls.push_back(idx(n, a));
        // The axis letter goes in front of "Sel" but after the other names, giving XSel, SyncPosX,
        // SynTimeX and SyncEnableX. Comparing with a std::string compares the text and not the
        // pointers.
        for (const char* n : {"Sel", "SyncPos", "SynTime", "SyncEnable"})
            sync.controls.push_back(n == std::string("Sel") ? axes[a] + std::string("Sel") : n + std::string(axes[a]));
        for (const char* c : cols)
            joystick.controls.push_back(c + std::string(axes[a]));
        joystick.controls.push_back(idx("maxjoy", a));
        joystick.controls.push_back(idx("minjoy", a));
        joystick.controls.push_back("enable" + std::string(axes[a]));
    }
    ParamGroup pollingGroup{"Polling Selection", 7, {}, {}};
    for (int i = 0; i < 7; ++i)
        pollingGroup.controls.push_back(idx("PollingMask", i));
    // This comes last because the lists copy the groups; a control added to a group afterwards
    // would not reach the window.
    d.rows = {{polarity, comm, boot, misc}, {holdtrue, sync}, {joystick}, {pollingGroup}};
    return d;
}

}  // namespace

// The model name and firmware version are read from the session at this moment, so both must be
// set before the window is built.
SetupParam::SetupParam(DeviceSession& session, QWidget* parent)
    : ParamWindow(session, kq7ParamTable(), kq7ParLayout(), kq7ParamSheet(),
                  kq7ParamContext(session.ModelName.toStdString(), session.FirmwareVersion), kq7FormLinkPolicies(),
                  kq7WindowData(), parent)
{
}

void showSetupParam(DeviceSession& session, QWidget* owner)
{
    if (!session.LinkUp())
        return;
    session.PausePolling();
    {
        // The inner block destroys the window before polling resumes.
        SetupParam window(session, owner);
        window.exec();
    }
    session.ResumePolling();
}

}  // namespace kinovar
