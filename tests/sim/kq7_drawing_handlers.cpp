// What the DXF screen's device panel says to a KQ7 beyond the status and
// motion vocabulary: the program variables ("V1" reads variable 1, the pen
// state of the drawing programs; "V1=1" sets it) and homing without a mode
// digit ("HX-", "HY-"), which heads for position 0.
//
// Tests preset a variable with withState(s.values["var.1"] = "1").
#include <cctype>

#include "simcommands.h"

namespace kinovar::sim {
namespace {

const char kAxes[] = {'X', 'Y', 'Z', 'U'};

// The variable number of "V<n>" or "V<n>=...": 0 to 99, or -1.
int variableIndex(std::string_view rest)
{
    if (rest.empty() || rest.size() > 2)
        return -1;
    int n = 0;
    for (char c : rest) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

void fillDrawing(SimCommandTable& t)
{
    t.add("V", [](SimState& s, const SimRequest& r) {
        const std::string_view rest = r.rest();
        const size_t eq = rest.find('=');
        const int n = variableIndex(rest.substr(0, eq));
        if (n < 0)
            return refusal(r.command);
        const std::string key = "var." + std::to_string(n);
        if (eq == std::string_view::npos) {
            auto it = s.values.find(key);
            return it == s.values.end() ? std::string("0") : it->second;
        }
        s.values[key] = std::string(rest.substr(eq + 1));
        return std::string("OK");
    });
    for (int a = 0; a < 4; ++a) {
        for (char dir : {'+', '-'}) {
            t.add(std::string("H") + kAxes[a] + dir, [a](SimState& s, const SimRequest&) {
                s.values[std::string("move.") + kAxes[a]] = "target";
                s.values[std::string("target.") + kAxes[a]] = "0";
                return std::string("OK");
            }, Match::Exact);
        }
    }
}

}  // namespace
}  // namespace kinovar::sim

KINOVAR_SIM_HANDLERS(kq7_drawing, kinovar::sim::Family::KQ7, table)
{
    kinovar::sim::fillDrawing(table);
}
