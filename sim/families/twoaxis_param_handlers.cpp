// The 2-axis parameter set, as the LQ7 and LF3 parameter windows read and
// write it: S-curve, boot states, error and deceleration switches, the
// auto-run word "SLOAD", homing speeds, Holdtrue per axis, joystick values
// ("JS" reports what "JO" and "JF" switched). Every value is a number (a
// write may have blanks before it); anything else is refused. Values live
// in SimState::params, so "STORE" puts them in flash; tests preset or read
// them there by name. "DN=" takes the model word before the digits.
#include <cctype>

#include "sim/core/simcommands.h"

namespace kinovar::sim {
namespace {

std::string trimmed(const std::string& s)
{
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

bool isNumber(const std::string& s)
{
    size_t i = !s.empty() && (s[0] == '-' || s[0] == '+') ? 1 : 0;
    bool digits = false, point = false;
    for (; i < s.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(s[i])))
            digits = true;
        else if (s[i] == '.' && !point)
            point = true;
        else
            return false;
    }
    return digits;
}

void addParam(SimCommandTable& t, const std::string& name, const std::string& initial)
{
    t.add(name, [name, initial](SimState& s, const SimRequest&) {
        auto it = s.params.find(name);
        return it == s.params.end() ? initial : it->second;
    }, Match::Exact);
    t.add(name + "=", [name](SimState& s, const SimRequest& r) {
        const std::string v = trimmed(std::string(r.rest()));
        if (!isNumber(v))
            return refusal(r.command);
        s.params[name] = v;
        return std::string("OK");
    });
}

void fillTwoAxisParams(SimCommandTable& t)
{
    for (const char* name : {"SCVX", "SCVY", "DOBOOT", "EOBOOT", "IERR", "RZ", "EDEC", "SLOAD", "JS"})
        addParam(t, name, "0");
    for (const char* name : {"LCAX", "HCAX", "LCAY", "HCAY", "LCA", "HCA"})
        addParam(t, name, "100");
    for (const char* ax : {"X", "Y"})
        for (const char* p : {"SLR", "SLT", "SLA", "SLE", "SL"})
            addParam(t, std::string(p) + ax, "0");
    for (int n = 1; n <= 6; ++n)
        addParam(t, "JV" + std::to_string(n), "0");
    for (int n = 1; n <= 8; ++n)
        addParam(t, "JL" + std::to_string(n), "0");
    t.add("JO", [](SimState& s, const SimRequest&) { s.params["JS"] = "1"; return std::string("OK"); }, Match::Exact);
    t.add("JF", [](SimState& s, const SimRequest&) { s.params["JS"] = "0"; return std::string("OK"); }, Match::Exact);
    t.add("DN=", [](SimState& s, const SimRequest& r) {
        std::string v(r.rest());
        if (v.starts_with(s.model.modelWord))
            v.erase(0, s.model.modelWord.size());
        const bool ok = v.size() == 2 && std::isdigit(static_cast<unsigned char>(v[0])) &&
                        std::isdigit(static_cast<unsigned char>(v[1]));
        if (!ok)
            return refusal(r.command);
        s.deviceNumber = v;
        return std::string("OK");
    });
}

}  // namespace
}  // namespace kinovar::sim

KINOVAR_SIM_HANDLERS(twoaxis_params, kinovar::sim::Family::TwoAxis, table)
{
    kinovar::sim::fillTwoAxisParams(table);
}
