/*
 * Describes the KW9 parameter window as data and hands it to the shared base class with the table,
 * file layout and sheet. The context takes the session's firmware number at construction, so that
 * number must be set before the window is created.
 */
#include "kw9panel/setupparam.h"

#include "kw9panel/kw9models.h"
#include "kw9panel/kw9params.h"

namespace kinovar {

namespace {

ParamWindowData kw9WindowData()
{
    ParamWindowData d;
    d.caption = "Setup Parameters";
    d.saveTitle = "Save KVR-KW9-SA Parameters As";
    d.saveFilter = "Parameter Files (*.par)";
    d.openTitle = "Open KVR-KW9-SA Parameter File";
    d.openFilter = "KVR-KW9-SA Parameter Files (*.par)";
    d.storeButton = true;
    d.storeQuestion = "Store Data to Flash?";
    ParamGroup name{"Device Name", 1, {}, {"DeviceName"}};
    // Each row a label, then its High and Low choices.
    ParamGroup polarity{"Polarity", 3, {}, {"DOPol", "OutputPolHigh", "OutputPolLow", "EOPol", "EnablePolHigh",
                                            "EnablePolLow", "DIPol", "InputPolHigh", "InputPolLow", "SAPolLabel",
                                            "SAPolHigh", "SAPolLow"}};
    // Eight names at two a row give four rows: each boot label beside its field, then Sload with
    // Sload1 and Sload2 with Sload3.
    ParamGroup boot{"Boot Up", 2, {}, {"DOBOOTLabel", "DOBOOT", "EOBOOTLabel", "EOBOOT", "Sload", "Sload1", "Sload2", "Sload3"}};
    ParamGroup homing{"Homing", 2, {}, {"LCALabel", "LCA", "HCALabel", "HCA"}};
    d.rows = {{name, polarity}, {boot, homing}};
    // Each pair names the Low choice first, then its High partner. The sheet has one value per
    // polarity, so a clear value needs this link to reach the Low choice.
    d.clearChoices = {{"OutputPolLow", "OutputPolHigh"},
                      {"EnablePolLow", "EnablePolHigh"},
                      {"InputPolLow", "InputPolHigh"},
                      {"SAPolLow", "SAPolHigh"}};
    d.captions = {{"DOPol", "DO"},          {"EOPol", "EO"},           {"DIPol", "DI"},
                  {"SAPolLabel", "SA Err"}, {"DOBOOTLabel", "DO Boot"}, {"EOBOOTLabel", "EO Boot"},
                  {"LCALabel", "LCA"},      {"HCALabel", "HCA"},       {"Sload", "Auto Run 0"},
                  {"Sload1", "Auto Run 1"}, {"Sload2", "Auto Run 2"},  {"Sload3", "Auto Run 3"}};
    d.note = "Polarity: High on the left, Low on the right.";
    return d;
}

}  // namespace

SetupParam::SetupParam(DeviceSession& session, QWidget* parent)
    : ParamWindow(session, kw9ParamTable(), kw9ParLayout(), kw9ParamSheet(), kw9ParamContext(session.FirmwareVersion),
                  kw9LinkPolicies(), kw9WindowData(), parent)
{
}

}  // namespace kinovar
