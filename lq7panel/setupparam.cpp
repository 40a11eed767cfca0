/*
 * Describes the 2-axis parameter window as data and opens it over the shared frame. One function
 * fills the captions, file dialog texts, link flags and control groups, and the constructor passes
 * them on with the edition's table, file layout and sheet. Captions and groups refer to the same
 * controls by name strings, so a name must be spelled alike in both.
 */
#include "lq7panel/setupparam.h"

#include "lq7panel/twoaxisparams.h"

namespace kinovar {

namespace {

ParamWindowData twoAxisWindowData(const TwoAxisEdition& edition)
{
    const QString model = QString::fromStdString(edition.modelName);
    ParamWindowData d;
    d.caption = "Setup Parameters";
    d.saveTitle = "Save " + model + " Parameters As";
    d.saveFilter = "Parameter Files (*.par)";
    d.openTitle = "Open " + model + " Parameter File";
    d.openFilter = model + " Parameter Files (*.par)";
    d.sessionLink = true;
    d.storeButton = true;
    d.storeQuestion = "Store Data to Flash?";
    d.readsWhileDown = true;
    for (const auto& [c, t] : std::vector<std::pair<std::string, QString>>{
             {"LabelPolX", "X"}, {"LabelPolY", "Y"}, {"LimitPolHigh", "Limit"}, {"LabelDO", "DO"},
             {"LabelEO", "EO"}, {"LabelDI", "DI"}, {"LabelSAErr", "SA Err"}, {"LabelDOBoot", "DO Boot"},
             {"LabelEOBoot", "EO Boot"}, {"LabelAutoRun0", "Auto Run 0"}, {"LabelAutoRun1", "Auto Run 1"},
             {"LabelLCA", "LCA"}, {"LabelHCA", "HCA"}, {"LabelHomeX", "X"}, {"LabelHomeY", "Y"},
             {"LabelGlobal", "Global"}, {"LabelRZ", "Return to Zero"}, {"LabelIgnore", "Ignore Error"},
             {"LabelEnaDec", "Enable Decel"}, {"LabelHoldX", "X"}, {"LabelHoldY", "Y"}, {"LabelJoyX", "X"},
             {"LabelJoyY", "Y"}})
        d.captions[c] = t;

    // The number is the column count and the names fill the grid row by row: LabelPolX with six
    // boxes, LabelPolY with six, then seven names from LimitPolHigh to DIPOL. Adding or dropping
    // one name shifts those after it into other columns.
    ParamGroup polarity{"Polarity", 7, {"", "Dir", "Pulse", "Home", "Z-i", "S-crv", "Encoder"},
                        {"LabelPolX", "DirPolHigh", "PulsePolHigh", "HomePolHigh", "ZIndexPolHigh", "scvx", "Encoder",
                         "LabelPolY", "DirPolHighY", "Check4", "HomePolHighY", "ZIndexPolHighY", "scvy", "EncoderY",
                         "LimitPolHigh", "LabelDO", "DOPOL", "LabelEO", "EOPOL", "LabelDI", "DIPOL", "LabelSAErr",
                         "SAErrPolHigh"}};
    ParamGroup boot{"Boot Up", 2, {},
                    {"LabelDOBoot", "DOBOOT", "LabelEOBoot", "EOBOOT", "LabelAutoRun0", "Sload", "LabelAutoRun1",
                     "Sload1"}};
    // The empty first name leaves the corner blank, so LabelLCA and LabelHCA head columns two and
    // three.
    ParamGroup homing{"Homing Parameters", 3, {},
                      {"", "LabelLCA", "LabelHCA", "LabelHomeX", "LCAX", "HCAX", "LabelHomeY", "LCAY", "HCAY",
                       "LabelGlobal", "LCA", "HCA", "LabelRZ", "RZ"}};
    ParamGroup misc{"Misc", 2, {}, {"LabelIgnore", "ignore", "LabelEnaDec", "EnaDec"}};
    ParamGroup device{"Device Name", 1, {}, {"DeviceName"}};
    ParamGroup holdtrue{"Holdtrue Parameters", 6, {"", "Ratio", "Max Attempt", "Tolerance", "Error", "Enable"}, {}};
    ParamGroup joystick{"Joystick Parameters", 9,
                        {"", "Max Spd", "Spd Delta", "Zero Tol", "Neg Outer", "Neg Inner", "Pos Inner", "Pos Outer",
                         "Enable"},
                        {}};
    // Holdtrue boxes carry a suffix for Y alone (ClosedRatio, ClosedRatioY), joystick boxes for
    // both axes (JoyMaxSpdX, JoyMaxSpdY).
    for (const std::string a : {"X", "Y"}) {
        const std::string y = a == "Y" ? "Y" : "";
        for (const std::string& c : {"LabelHold" + a, "ClosedRatio" + y, "ClosedLoopMax" + y,
                                    "ClosedLoopTolerance" + y, "ClosedLoopError" + y, "ClosedLoopEnable" + y})
            holdtrue.controls.push_back(c);
        for (const std::string& c : {"LabelJoy" + a, "JoyMaxSpd" + a, "JoyMaxDelta" + a, "JoyZeroTol" + a,
                                    "NegOuter" + a, "NegInner" + a, "PosInner" + a, "PosOuter" + a})
            joystick.controls.push_back(c);
        // JoyEn is one box for both axes; the empty name in the Y row keeps both rows at nine
        // entries, matching the nine headers.
        joystick.controls.push_back(a == "X" ? "JoyEn" : "");
    }
    // The groups are copied here, so holdtrue and joystick must be filled before this.
    d.rows = {{polarity, boot}, {homing, misc, device}, {holdtrue}, {joystick}};
    return d;
}

}  // namespace

// The firmware number is taken from the session, so it has to be known before the window is built.
TwoAxisSetupParam::TwoAxisSetupParam(const TwoAxisEdition& edition, DeviceSession& session, QWidget* parent)
    : ParamWindow(session, twoAxisParamTableOf(edition), twoAxisParLayoutOf(edition), twoAxisParamSheet(edition),
                  twoAxisParamContext(session.FirmwareVersion), SessionPolicies{}, twoAxisWindowData(edition), parent)
{
}

void showTwoAxisSetupParam(const TwoAxisEdition& edition, DeviceSession& session, QWidget* owner)
{
    TwoAxisSetupParam window(edition, session, owner);
    window.exec();
}

}  // namespace kinovar
