// What the KN7 says beyond the KQ7 status and motion vocabulary: its own
// address ("IP"), homing without a mode digit ("HX+"), and single outputs
// switched one at a time ("DO3=1", "EO2=0").
//
// Also the KN7's move buffer switch ("BO", "BF"; "MST" reports it in its
// fifth field), its arc and circle moves ("ARCP" / "ARCN" x ":" y ":"
// absolute ":" relative angle, "CIRP" / "CIRN" x ":" y, whole numbers
// only) and its program threads ("SASTAT0".."SASTAT3", "SPC0".."SPC3").
//
// "IP" answers the address last set with "IP=", else the address the TCP
// server serves the device on, else 192.168.1.100 (a device no server
// serves, as a test talking to the interpreter has). Tests preset the
// address with withState(s.values["ip"] = "...").
#include "sim/core/simcommands.h"
#include "sim/core/simmotion.h"

namespace kinovar::sim {
namespace {

const char kAxes[] = {'X', 'Y', 'Z', 'U'};

void fillKn7(SimCommandTable& t)
{
    t.add("IP", [](SimState& s, const SimRequest&) {
        if (auto it = s.values.find("ip"); it != s.values.end())
            return it->second;
        return s.tcpAddress.empty() ? std::string("192.168.1.100") : s.tcpAddress;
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

    // "HX+", "HX-": the plain homing run; it heads for position 0 at the
    // high speed.
    for (int a = 0; a < 4; ++a) {
        for (char dir : {'+', '-'}) {
            t.add(std::string("H") + kAxes[a] + dir, [a](SimState& s, const SimRequest&) {
                startMove(s, a, 0);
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

    t.add("BO", [](SimState& s, const SimRequest&) { s.values["buffer.mode"] = "1"; return std::string("OK"); },
          Match::Exact);
    t.add("BF", [](SimState& s, const SimRequest&) { s.values["buffer.mode"] = "0"; return std::string("OK"); },
          Match::Exact);
    for (const char* key : {"ARCP", "ARCN", "CIRP", "CIRN"}) {
        const int want = key[0] == 'A' ? 4 : 2;
        t.add(key, [want](SimState& s, const SimRequest& r) {
            int fields = 0;
            bool digits = false;
            for (char c : std::string(r.rest()) + ":") {
                if (c == ':') {
                    if (!digits)
                        return refusal(r.command);
                    ++fields;
                    digits = false;
                } else if (c >= '0' && c <= '9') {
                    digits = true;
                } else if (c != '-' || digits) {
                    return refusal(r.command);
                }
            }
            if (fields != want)
                return refusal(r.command);
            s.values["lastArc"] = r.command;
            return std::string("OK");
        });
    }
    for (int n = 0; n < 4; ++n) {
        t.add("SASTAT" + std::to_string(n),
              [n](SimState& s, const SimRequest&) { return std::to_string(s.threads[n]); }, Match::Exact);
        t.add("SPC" + std::to_string(n), [n](SimState& s, const SimRequest&) {
            auto it = s.values.find("spc." + std::to_string(n));
            return it == s.values.end() ? std::string("1") : it->second;
        }, Match::Exact);
    }
}

}  // namespace
}  // namespace kinovar::sim

KINOVAR_SIM_HANDLERS(kn7, kinovar::sim::Family::KN7, table)
{
    kinovar::sim::fillKn7(table);
}
