// What the KN7 says beyond the KQ7 status and motion vocabulary: its own
// address ("IP"), homing without a mode digit ("HX+"), and single outputs
// switched one at a time ("DO3=1", "EO2=0").
//
// Tests preset the address with withState(s.values["ip"] = "...").
#include "simcommands.h"

namespace kinovar::sim {
namespace {

const char kAxes[] = {'X', 'Y', 'Z', 'U'};

void fillKn7(SimCommandTable& t)
{
    t.add("IP", [](SimState& s, const SimRequest&) {
        auto it = s.values.find("ip");
        return it == s.values.end() ? std::string("192.168.1.100") : it->second;
    }, Match::Exact);
    // "IP=" a dotted address: taken (it applies after a power reset).
    t.add("IP=", [](SimState& s, const SimRequest& r) {
        const std::string v(r.rest());
        int parts = 0, digits = 0;
        for (char c : v) {
            if (c == '.') {
                if (digits == 0)
                    return refusal(r.command);
                ++parts;
                digits = 0;
            } else if (c >= '0' && c <= '9' && digits < 3) {
                ++digits;
            } else {
                return refusal(r.command);
            }
        }
        if (parts != 3 || digits == 0)
            return refusal(r.command);
        s.values["ip"] = v;
        return std::string("OK");
    });

    // "HX+", "HX-": the plain homing run; it heads for position 0.
    for (int a = 0; a < 4; ++a) {
        for (char dir : {'+', '-'}) {
            t.add(std::string("H") + kAxes[a] + dir, [a](SimState& s, const SimRequest&) {
                s.values[std::string("move.") + kAxes[a]] = "target";
                s.values[std::string("target.") + kAxes[a]] = "0";
                return std::string("OK");
            }, Match::Exact);
        }
    }

    // One output: "DO1=" .. "DO8=", "EO1=" .. "EO4=" with 0 or 1.
    auto output = [](int32_t SimState::*mask, int bit) {
        return [mask, bit](SimState& s, const SimRequest& r) {
            const auto v = r.rest();
            if (v != "0" && v != "1")
                return refusal(r.command);
            if (v == "1")
                s.*mask |= bit;
            else
                s.*mask &= ~bit;
            return std::string("OK");
        };
    };
    for (int n = 1; n <= 8; ++n)
        t.add("DO" + std::to_string(n) + "=", output(&SimState::digitalOutputs, 1 << (n - 1)));
    for (int n = 1; n <= 4; ++n)
        t.add("EO" + std::to_string(n) + "=", output(&SimState::enableOutputs, 1 << (n - 1)));
}

}  // namespace
}  // namespace kinovar::sim

KINOVAR_SIM_HANDLERS(kn7, kinovar::sim::Family::KN7, table)
{
    kinovar::sim::fillKn7(table);
}
