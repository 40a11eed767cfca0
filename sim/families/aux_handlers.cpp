// What the auxiliary windows read and send: the program variables "V0"..
// "V99" (read, and "Vn=" a whole number), the per-thread status "SASTAT0"..
// "SASTAT3" and program counters "SPC0".."SPC3", the position latches
// ("LTX=1", "LTXS", "LTXP", "LTXE"), the move buffer switch ("BO", "BF"; "MST"
// reports it in its fifth field) and the arc and circle moves ("ARCP" /
// "ARCN" x ":" y ":" angle, "CIRP" / "CIRN" x ":" y, whole numbers only).
// Variables live in SimState::values["v.<n>"], latches in "latch.<axis>.*",
// thread counters in "spc.<n>"; tests preset or read them there.
#include <cctype>
#include <string>
#include <vector>

#include "sim/core/simcommands.h"

namespace kinovar::sim {
namespace {

bool wholeNumber(std::string_view t)
{
    size_t i = !t.empty() && (t[0] == '-' || t[0] == '+') ? 1 : 0;
    if (i >= t.size())
        return false;
    for (; i < t.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(t[i])))
            return false;
    return true;
}

std::vector<std::string_view> fields(std::string_view t)
{
    std::vector<std::string_view> out;
    size_t start = 0;
    for (;;) {
        const size_t colon = t.find(':', start);
        out.push_back(t.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start));
        if (colon == std::string_view::npos)
            return out;
        start = colon + 1;
    }
}

std::string valueOr(const SimState& s, const std::string& key, const char* fallback)
{
    auto it = s.values.find(key);
    return it == s.values.end() ? fallback : it->second;
}

void fillVariables(SimCommandTable& t)
{
    for (int n = 0; n < 100; ++n) {
        const std::string name = "V" + std::to_string(n);
        t.add(name, [n](SimState& s, const SimRequest&) { return valueOr(s, "v." + std::to_string(n), "0"); },
              Match::Exact);
        t.add(name + "=", [n](SimState& s, const SimRequest& r) {
            const std::string v(r.rest());
            if (!wholeNumber(v))
                return refusal(r.command);
            s.values["v." + std::to_string(n)] = v;
            return std::string("OK");
        });
    }
}

void fillThreads(SimCommandTable& t)
{
    for (int n = 0; n < 4; ++n) {
        t.add("SASTAT" + std::to_string(n),
              [n](SimState& s, const SimRequest&) { return std::to_string(s.threads[n]); }, Match::Exact);
        t.add("SPC" + std::to_string(n),
              [n](SimState& s, const SimRequest&) { return valueOr(s, "spc." + std::to_string(n), "1"); },
              Match::Exact);
    }
}

void fillKq7Extras(SimCommandTable& t)
{
    for (const char* axis : {"X", "Y", "Z", "U"}) {
        const std::string a = axis;
        t.add("LT" + a + "=", [a](SimState& s, const SimRequest& r) {
            const std::string v(r.rest());
            if (v != "0" && v != "1")
                return refusal(r.command);
            s.values["latch." + a + ".enabled"] = v;
            s.values["latch." + a + ".state"] = v == "1" ? "1" : "0";
            return std::string("OK");
        });
        for (const char* part : {"S", "P", "E"}) {
            const std::string key = std::string("latch.") + a + "." + (part[0] == 'S' ? "state" : part[0] == 'P' ? "position" : "encoder");
            t.add("LT" + a + part, [key](SimState& s, const SimRequest&) { return valueOr(s, key, "0"); },
                  Match::Exact);
        }
    }
    t.add("BO", [](SimState& s, const SimRequest&) { s.values["buffer.mode"] = "1"; return std::string("OK"); },
          Match::Exact);
    t.add("BF", [](SimState& s, const SimRequest&) { s.values["buffer.mode"] = "0"; return std::string("OK"); },
          Match::Exact);
    for (const char* key : {"ARCP", "ARCN", "CIRP", "CIRN"}) {
        const size_t want = key[0] == 'A' ? 3 : 2;
        t.add(key, [want](SimState& s, const SimRequest& r) {
            const auto f = fields(r.rest());
            if (f.size() != want)
                return refusal(r.command);
            for (auto v : f)
                if (!wholeNumber(v))
                    return refusal(r.command);
            s.values["lastArc"] = r.command;
            return std::string("OK");
        });
    }
}

}  // namespace
}  // namespace kinovar::sim

KINOVAR_SIM_HANDLERS(kq7_aux, kinovar::sim::Family::KQ7, table)
{
    kinovar::sim::fillVariables(table);
    kinovar::sim::fillThreads(table);
    kinovar::sim::fillKq7Extras(table);
}

// KN7Panel's variables window.
KINOVAR_SIM_HANDLERS(kn7_variables, kinovar::sim::Family::KN7, table)
{
    kinovar::sim::fillVariables(table);
}

// KW9Panel's variables and four-thread windows.
KINOVAR_SIM_HANDLERS(kw9_aux, kinovar::sim::Family::KW9, table)
{
    kinovar::sim::fillVariables(table);
    kinovar::sim::fillThreads(table);
}

// The 2-axis GUI's variables and two-thread windows.
KINOVAR_SIM_HANDLERS(twoaxis_aux, kinovar::sim::Family::TwoAxis, table)
{
    kinovar::sim::fillVariables(table);
    kinovar::sim::fillThreads(table);
}
