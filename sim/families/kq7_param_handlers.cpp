// The KQ7 parameter set, as the parameter window reads and writes it: the
// polarity words "POX".."POU", S-curve, Holdtrue rows, joystick values,
// sync output settings, boot-up and polarity flags, the board models'
// polling mask and settings, the baud code "DB". Every value is a number;
// a write of anything else is refused. Values live in SimState::params, so
// "STORE" puts them in flash; tests preset or read them there by name.
// "SYNXO" and "SYNXF" switch the sync output that "SYNXS" reports.
// "DN=" takes the model word before the digits too.
// "VER" answers SimState::values["version"] when a test has set it.
#include <cctype>
#include <cstdio>

#include "sim/core/simcommands.h"

namespace kinovar::sim {
namespace {

const char* const kAxes[] = {"X", "Y", "Z", "U"};

std::string trimmed(const std::string& s)
{
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// "-12", "3.5": digits with an optional sign and decimal part.
bool isNumber(const std::string& s)
{
    size_t i = !s.empty() && (s[0] == '-' || s[0] == '+') ? 1 : 0;
    bool digits = false, point = false;
    for (; i < s.size(); ++i) {
        if (s[i] >= '0' && s[i] <= '9')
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
    }, Match::Prefix);
}

void fillParams(SimCommandTable& t)
{
    for (const char* flag : {"DIP", "SAP", "IACC", "IERR", "EOP", "DOP", "EDEC", "ES", "TCHE"})
        addParam(t, flag, "0");
    for (const char* word : {"DOBOOT", "EOBOOT", "CFGIO", "SLOAD", "JE", "PM"})
        addParam(t, word, "0");
    addParam(t, "DB", "1");
    for (int n = 1; n <= 12; ++n)
        addParam(t, "JV" + std::to_string(n), "0");
    for (int n = 1; n <= 16; ++n)
        addParam(t, "JL" + std::to_string(n), "0");
    for (const char* ax : kAxes) {
        const std::string a = ax;
        for (const char* p : {"PO", "SCV", "SLR", "SLT", "SLA", "SLE", "SL", "JMAX", "JMIN"})
            addParam(t, p + a, "0");
        addParam(t, "SYN" + a + "C", "1");
        addParam(t, "SYN" + a + "P", "0");
        addParam(t, "SYN" + a + "T", "0");
        t.add("SYN" + a + "O", [a](SimState& s, const SimRequest&) {
            s.values["sync." + a] = "1";
            return std::string("OK");
        }, Match::Exact);
        t.add("SYN" + a + "F", [a](SimState& s, const SimRequest&) {
            s.values["sync." + a] = "0";
            return std::string("OK");
        }, Match::Exact);
    }
    // The parameter window names the new device "DN=" + model word + two
    // digits; the bare digits are taken as well.
    t.add("DN=", [](SimState& s, const SimRequest& r) {
        std::string v(r.rest());
        if (v.starts_with(s.model.modelWord))
            v.erase(0, s.model.modelWord.size());
        const bool ok = !v.empty() && v.size() <= 2 && std::isdigit(static_cast<unsigned char>(v[0])) &&
                        std::isdigit(static_cast<unsigned char>(v.back()));
        if (!ok)
            return refusal(r.command);
        s.deviceNumber = v.size() == 1 ? "0" + v : v;
        return std::string("OK");
    });
    t.add("VER", [](SimState& s, const SimRequest&) {
        if (auto it = s.values.find("version"); it != s.values.end())
            return it->second;
        char buf[16];
        std::snprintf(buf, sizeof buf, "V%03d", s.model.firmware);
        return std::string(buf);
    }, Match::Exact);
}

}  // namespace
}  // namespace kinovar::sim

KINOVAR_SIM_HANDLERS(kq7_params, kinovar::sim::Family::KQ7, table)
{
    kinovar::sim::fillParams(table);
}
// The KN7 keeps the same parameter set (its "IP=" is in kn7_handlers).
KINOVAR_SIM_HANDLERS(kn7_params, kinovar::sim::Family::KN7, table)
{
    kinovar::sim::fillParams(table);
}
