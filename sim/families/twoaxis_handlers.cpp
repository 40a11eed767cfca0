// The 2-axis vocabulary of the LQ7 and LF3 editions: one status read per
// axis ("PX", "MSTX", "EOX", ...), the speed and polarity parameters, the
// hand motion with the axis letter after the command ("HLX+", "ZHY-"; both
// axes without it), stops, on-the-fly changes and the move mode "MM".
//
// Axes move by the device's clock at the speed "HSPD=" set (simmotion.h):
// a move ends on its target, a jog runs until a stop. Tests preset the
// rest through SimDevice::withState: motorStatus holds the static bits,
// `values` the Holdtrue codes ("sls.X"), delta ("delta.X"), analog inputs
// ("ai.1") and the enable outputs ("eo.X").
#include <cctype>
#include <cstdlib>
#include <optional>

#include "sim/core/simcommands.h"
#include "sim/core/simmotion.h"

namespace kinovar::sim {
namespace {

int axisOf(char c) { return c == 'X' ? 0 : c == 'Y' ? 1 : -1; }
std::string axisKey(const char* field, int axis) { return std::string(field) + (axis ? ".Y" : ".X"); }

std::string value(const SimState& s, const std::string& key, const std::string& fallback)
{
    auto it = s.values.find(key);
    return it == s.values.end() ? fallback : it->second;
}

std::optional<int64_t> parseNumber(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (i == text.size())
        return std::nullopt;
    for (size_t j = i; j < text.size(); ++j)
        if (!std::isdigit(static_cast<unsigned char>(text[j])))
            return std::nullopt;
    return std::atoll(std::string(text).c_str());
}

std::string ok() { return "OK"; }

void moveTo(SimState& s, int axis, int64_t v)
{
    const bool inc = value(s, "moveMode", "0") != "0";
    startMove(s, axis, inc ? s.position[axis] + v : v);
}

// A read "KEY" and a write "KEY=v" of a parameter.
void addValue(SimCommandTable& t, const std::string& name, const std::string& initial)
{
    t.add(name, [name, initial](SimState& s, const SimRequest&) {
        auto it = s.params.find(name);
        return it == s.params.end() ? initial : it->second;
    }, Match::Exact);
    t.add(name + "=", [name](SimState& s, const SimRequest& r) {
        const std::string v(r.rest());
        if (!parseNumber(v))
            return refusal(r.command);
        s.params[name] = v;
        return ok();
    });
}

// "KEY" + sign, "KEY" + axis + sign: the motion of one or both axes.
void addAxisMotion(SimCommandTable& t, const std::string& key, const std::string& how)
{
    t.add(key, [how](SimState& s, const SimRequest& r) {
        std::string_view rest = r.rest();
        int only = -1;
        if (rest.size() == 2) {
            only = axisOf(rest[0]);
            if (only < 0)
                return refusal(r.command);
            rest.remove_prefix(1);
        }
        if (rest.size() != 1 || (rest[0] != '+' && rest[0] != '-'))
            return refusal(r.command);
        for (int a = 0; a < 2; ++a)
            if (only < 0 || only == a) {
                if (how == "jog")
                    startJog(s, a, rest[0] == '+' ? 1 : -1);
                else
                    startMove(s, a, 0);
            }
        s.values["lastMotion"] = r.command;
        return ok();
    });
}

// "KEY" (both axes) or "KEY" + axis.
void addAxisStop(SimCommandTable& t, const std::string& key)
{
    t.add(key, [](SimState& s, const SimRequest& r) {
        const std::string_view rest = r.rest();
        if (rest.empty()) {
            stopAxis(s, 0);
            stopAxis(s, 1);
            return ok();
        }
        if (rest.size() != 1 || axisOf(rest[0]) < 0)
            return refusal(r.command);
        stopAxis(s, axisOf(rest[0]));
        return ok();
    });
}

void fillTwoAxis(SimCommandTable& t)
{
    for (int a = 0; a < 2; ++a) {
        const std::string ax = a ? "Y" : "X";
        t.add("P" + ax, [a](SimState& s, const SimRequest&) { return std::to_string(s.position[a]); },
              Match::Exact);
        t.add("E" + ax, [a](SimState& s, const SimRequest&) { return std::to_string(s.encoder[a]); }, Match::Exact);
        t.add("PS" + ax, [a](SimState& s, const SimRequest&) { return std::to_string(s.speed[a]); }, Match::Exact);
        t.add("MST" + ax, [a](SimState& s, const SimRequest&) {
            return std::to_string(s.motorStatus[a] | (axisMoving(s, a) ? 4 : 0));
        }, Match::Exact);
        t.add("EO" + ax, [a](SimState& s, const SimRequest&) { return value(s, axisKey("eo", a), "0"); },
              Match::Exact);
        t.add("EO" + ax + "=", [a](SimState& s, const SimRequest& r) {
            if (r.rest() != "0" && r.rest() != "1")
                return refusal(r.command);
            s.values[axisKey("eo", a)] = std::string(r.rest());
            return ok();
        });
        t.add("P" + ax + "=", [a](SimState& s, const SimRequest& r) {
            const auto v = parseNumber(r.rest());
            if (!v)
                return refusal(r.command);
            s.position[a] = *v;
            return ok();
        });
        t.add("E" + ax + "=", [a](SimState& s, const SimRequest& r) {
            const auto v = parseNumber(r.rest());
            if (!v)
                return refusal(r.command);
            s.encoder[a] = *v;
            return ok();
        });
        // A move of one axis "X500", an on-the-fly target "TX500".
        t.add(ax, [a](SimState& s, const SimRequest& r) {
            const auto v = parseNumber(r.rest());
            if (!v)
                return refusal(r.command);
            moveTo(s, a, *v);
            return ok();
        });
        t.add("T" + ax, [a](SimState& s, const SimRequest& r) {
            const auto v = parseNumber(r.rest());
            if (!v)
                return refusal(r.command);
            retarget(s, a, *v);
            return ok();
        });
        t.add("SSPD" + ax + "=", [a](SimState& s, const SimRequest& r) {
            const auto v = parseNumber(r.rest());
            if (!v)
                return refusal(r.command);
            s.values[axisKey("sspd", a)] = std::string(r.rest());
            changeSpeed(s, a, *v);
            return ok();
        });
        t.add("CLR" + ax, [a](SimState& s, const SimRequest&) {
            s.motorStatus[a] &= ~(128 | 256);
            s.values[axisKey("sls", a)] = "0";
            return ok();
        }, Match::Exact);
        addValue(t, "SSPDM" + ax, "0");
        addValue(t, "POL" + ax, "0");
    }
    // "POLX+" with a polarity word: accepted, changes nothing.
    t.add("POLX+", [](SimState&, const SimRequest& r) {
        return parseNumber(r.rest()) ? ok() : refusal(r.command);
    });
    // Both axes: "I500:-300".
    t.add("I", [](SimState& s, const SimRequest& r) {
        const std::string_view rest = r.rest();
        const size_t colon = rest.find(':');
        if (colon == std::string_view::npos)
            return refusal(r.command);
        const auto x = parseNumber(rest.substr(0, colon));
        const auto y = parseNumber(rest.substr(colon + 1));
        if (!x || !y)
            return refusal(r.command);
        moveTo(s, 0, *x);
        moveTo(s, 1, *y);
        return ok();
    });
    addValue(t, "HSPD", "1000");
    addValue(t, "LSPD", "100");
    addValue(t, "ACC", "300");
    addValue(t, "DEC", "300");
    t.add("MM", [](SimState& s, const SimRequest&) { return value(s, "moveMode", "0"); }, Match::Exact);
    t.add("ABS", [](SimState& s, const SimRequest&) { s.values["moveMode"] = "0"; return ok(); }, Match::Exact);
    t.add("INC", [](SimState& s, const SimRequest&) { s.values["moveMode"] = "1"; return ok(); }, Match::Exact);
    addAxisMotion(t, "J", "jog");
    for (const char* key : {"H", "HL", "L", "ZH", "Z"})
        addAxisMotion(t, key, "home");
    addAxisStop(t, "ABORT");
    addAxisStop(t, "STOP");
}

}  // namespace
}  // namespace kinovar::sim

KINOVAR_SIM_HANDLERS(twoaxis_vocabulary, kinovar::sim::Family::TwoAxis, table)
{
    kinovar::sim::fillTwoAxis(table);
}
