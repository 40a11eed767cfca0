/*
 * Turns the KN7 parameter tables into a window by adding what the user sees: captions, groups,
 * file dialog texts and a send function. The constructor hands all of it to the shared
 * ParamWindow, which does the work. Control names tie the groups to the sheet, so a name used here
 * must match one from kn7ParamSheet or one of the labels added below.
 */
#include "kn7panel/setupparam.h"

#include "kn7panel/kn7models.h"
#include "kn7panel/kn7params.h"
#include "kn7panel/wirepost.h"

namespace kinovar::kn7 {

namespace {

// Must give the same form as the helper in kn7params.cpp, "scv(1)" for instance, because the names
// are matched as text.
std::string idx(const char* name, int i) { return std::string(name) + "(" + std::to_string(i) + ")"; }

ParamWindowData kn7WindowData(DeviceSession& session)
{
    ParamWindowData d;
    d.caption = "Setup Parameters";
    d.note = "Sync Output parameters are not stored to flash";
    d.saveTitle = "Save Setup Parameters As";
    d.saveFilter = "Parameter Files (*.par)";
    d.openTitle = "Open KVR-KN7-SA Parameter File";
    d.openFilter = "KVR-KN7-SA Parameter Files (*.par)";
    // Holds the session by reference, so the session must outlive the window that keeps this
    // function. The commands go through the KN7 SendCommand and so get its checks and its status
    // values.
    d.send = [&session](const std::string& command, std::string& reply) {
        return int(SendCommand(session, command, reply));
    };
    d.storeButton = true;
    d.sharedLink = true;
    const char* axes[] = {"X", "Y", "Z", "U"};

    ParamGroup polarity{"Polarity Settings", 5, {"Hm", "Alm", "Scv", "Dir", "EOP"}, {}};
    for (int a = 0; a < 4; ++a) {
        for (const char* n : {"PolHome", "PolAlarm", "scv", "dir", "EOPOL"})
            polarity.controls.push_back(idx(n, a));
        // The first box of each row carries the axis letter and thereby labels the whole row,
        // while the column headings name the settings.
        d.captions[idx("PolHome", a)] = QString::fromLatin1(axes[a]);
    }
    // Controls fill the grid row by row. After four axis rows of five, these five entries make the
    // last row, and the empty name keeps its fifth cell free.
    polarity.controls.insert(polarity.controls.end(), {"LimitPol", "DOPOL", "DIP", "SAPOL", ""});
    // The empty names fill the second column, so each Auto Run box stands on its own row and the
    // label and box pairs below stay side by side.
    ParamGroup boot{"Bootup Parameters", 2, {}, {idx("Sload", 0), "", idx("Sload", 1), "", idx("Sload", 2), "",
                                                 idx("Sload", 3), "", "LabelDOBOOT", "DOBOOT", "LabelEOBOOT", "EOBOOT"}};
    ParamGroup misc{"Misc", 1, {}, {"ignore", "iacc", "edec"}};
    ParamGroup comm{"Comm", 2, {}, {"LabelIP", "IPAddr"}};
    ParamGroup holdtrue{"Holdtrue Parameters", 5, {"Factor", "Tolerance", "Max Attempt", "Error Range", "Enable"}, {}};
    ParamGroup sync{"Sync Output", 4, {"Conditional", "Sync Pos", "Pulse (ms)", "Enable"}, {}};
    for (int a = 0; a < 4; ++a) {
        for (const char* n : {"HDTR", "HDTT", "HDTA", "HDTE", "HDTENA"})
            holdtrue.controls.push_back(idx(n, a));
        for (const char* n : {"SSel", "SyncPos", "SynTime", "SyncEnable"})
            sync.controls.push_back(idx(n, a));
        d.captions[idx("Sload", a)] = QStringLiteral("Auto Run %1").arg(a);
        // Outputs are numbered from 1 and Auto Run from 0, so axis index 0 gives "DO1" here and
        // "Auto Run 0" above.
        d.captions[idx("SyncEnable", a)] = QStringLiteral("DO%1").arg(a + 1);
    }
    for (const auto& [c, t] : std::vector<std::pair<std::string, QString>>{
             {"LimitPol", "Limit"}, {"DOPOL", "DOP"}, {"DIP", "DIP"}, {"SAPOL", "SA Err"}, {"ignore", "IERR"},
             {"iacc", "IACC"}, {"edec", "EDEC"}, {"LabelDOBOOT", "DOBOOT"}, {"LabelEOBOOT", "EOBOOT"},
             {"LabelIP", "IP Address"}})
        d.captions[c] = t;
    // The groups are copied here, so controls added to them after this line would not appear.
    d.rows = {{polarity, boot, misc, comm}, {holdtrue, sync}};
    return d;
}

// The groups name three labels that the parameter sheet does not hold, because they carry no
// value. They are added to this window's own copy of the sheet.
ParamSheet sheetWithLabels()
{
    ParamSheet s = kn7ParamSheet();
    for (const char* label : {"LabelDOBOOT", "LabelEOBOOT", "LabelIP"})
        s.addLabel(label);
    return s;
}

}  // namespace

// The firmware is read from the session once, at construction, so the version must be known before
// the window is created.
SetupParam::SetupParam(DeviceSession& session, QWidget* parent)
    : ParamWindow(session, kn7ParamTable(), kn7ParLayout(), sheetWithLabels(),
                  kn7ParamContext(session.FirmwareVersion), kn7LinkPolicies(), kn7WindowData(session), parent)
{
}

}  // namespace kinovar::kn7
