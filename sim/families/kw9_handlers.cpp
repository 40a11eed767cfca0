// The KW9 vocabulary: the status reads of the main screen's poll ("DO",
// "EO", "DI", "MM", "PX", "SX", "MIOX", "MSTX", "SASTAT", "SPC"), the speeds,
// the hand motion with the axis letter and a sign at the end ("JOGX+",
// "HLHOMEZ-"), moves ("Y250"), stops ("STOPX", "ABORTU"), the position
// counter ("PX=0"), single output switches ("DO2=1", "EO4=0") and the
// parameters of the parameter window ("POL", "DOBOOT", "EOBOOT", "SLOAD",
// "LCA", "HCA"; "SLOAD=" and "POL=" take a blank before the number).
//
// Axes move by the device's clock at the speed "HSPD=" set (simmotion.h):
// a move ends on its target, a jog runs until a stop. Tests preset the limit
// inputs as values "mio.X".."mio.U", the program index as "spc" and "mst.X"
// for a motion state of their own.
#include <cctype>
#include <cstdlib>
#include <optional>

#include "sim/core/simcommands.h"
#include "sim/core/simmotion.h"

namespace kinovar::sim {
namespace {

const char* const kAxes = "XYZU";

std::string axisKey(const char* field, int axis) { return std::string(field) + "." + kAxes[axis]; }

std::string value(const SimState& s, const std::string& key, const std::string& fallback)
{
    auto it = s.values.find(key);
    return it == s.values.end() ? fallback : it->second;
}

std::optional<int64_t> parseNumber(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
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

void addValue(SimCommandTable& t, const std::string& name, const std::string& initial, bool blankBefore = false)
{
    t.add(name, [name, initial](SimState& s, const SimRequest&) {
        auto it = s.params.find(name);
        return it == s.params.end() ? initial : it->second;
    }, Match::Exact);
    t.add(name + "=", [name, blankBefore](SimState& s, const SimRequest& r) {
        std::string v(r.rest());
        if (blankBefore) {
            if (v.empty() || v.front() != ' ')
                return refusal(r.command);
            v.erase(0, 1);
        }
        if (!parseNumber(v) || v.front() == ' ')
            return refusal(r.command);
        s.params[name] = v;
        return ok();
    });
}

// One output of a mask: "DO3=1" sets bit 4, "DO3=0" clears it.
void addOutputs(SimCommandTable& t, const char* group, int32_t SimState::*mask)
{
    t.add(group, [mask](SimState& s, const SimRequest&) { return std::to_string(s.*mask); }, Match::Exact);
    for (int n = 1; n <= 4; ++n)
        t.add(group + std::to_string(n) + "=", [mask, n](SimState& s, const SimRequest& r) {
            if (r.rest() != "0" && r.rest() != "1")
                return refusal(r.command);
            const int32_t bit = 1 << (n - 1);
            s.*mask = r.rest() == "1" ? (s.*mask | bit) : (s.*mask & ~bit);
            return ok();
        });
}

void fillKw9(SimCommandTable& t)
{
    addOutputs(t, "DO", &SimState::digitalOutputs);
    addOutputs(t, "EO", &SimState::enableOutputs);
    t.add("DI", [](SimState& s, const SimRequest&) { return std::to_string(s.digitalInputs); }, Match::Exact);
    t.add("MM", [](SimState& s, const SimRequest&) { return value(s, "moveMode", "0"); }, Match::Exact);
    t.add("ABS", [](SimState& s, const SimRequest&) { s.values["moveMode"] = "0"; return ok(); }, Match::Exact);
    t.add("INC", [](SimState& s, const SimRequest&) { s.values["moveMode"] = "1"; return ok(); }, Match::Exact);
    t.add("SASTAT", [](SimState& s, const SimRequest&) { return std::to_string(s.threads[0]); }, Match::Exact);
    t.add("SPC", [](SimState& s, const SimRequest&) { return value(s, "spc", "0"); }, Match::Exact);
    for (int a = 0; a < 4; ++a) {
        const std::string ax(1, kAxes[a]);
        t.add("P" + ax, [a](SimState& s, const SimRequest&) { return std::to_string(s.position[a]); },
              Match::Exact);
        t.add("P" + ax + "=", [a](SimState& s, const SimRequest& r) {
            const auto v = parseNumber(r.rest());
            if (!v || r.rest().front() == ' ')
                return refusal(r.command);
            s.position[a] = *v;
            return ok();
        });
        t.add("S" + ax, [a](SimState& s, const SimRequest&) { return std::to_string(s.speed[a]); }, Match::Exact);
        t.add("MIO" + ax, [a](SimState& s, const SimRequest&) { return value(s, axisKey("mio", a), "0"); },
              Match::Exact);
        t.add("MST" + ax, [a](SimState& s, const SimRequest&) {
            const std::string own = value(s, axisKey("mst", a), "");
            if (!own.empty())
                return own;
            return std::string(axisMoving(s, a) ? "1" : "0");
        }, Match::Exact);
        // A move of one axis: "Y250" (absolute or relative by the move mode).
        t.add(ax, [a](SimState& s, const SimRequest& r) {
            const auto v = parseNumber(r.rest());
            if (!v || r.rest().front() == ' ')
                return refusal(r.command);
            const bool inc = value(s, "moveMode", "0") != "0";
            startMove(s, a, inc ? s.position[a] + *v : *v);
            return ok();
        });
        for (const char* stop : {"STOP", "ABORT"})
            t.add(stop + ax, [a](SimState& s, const SimRequest&) {
                stopAxis(s, a);
                return ok();
            }, Match::Exact);
        for (const char* stem : {"JOG", "HOME", "LHOME", "HLHOME"})
            for (const char sign : {'+', '-'}) {
                const std::string key = stem + ax + sign;
                const bool jog = std::string(stem) == "JOG";
                t.add(key, [a, jog, sign](SimState& s, const SimRequest& r) {
                    if (jog)
                        startJog(s, a, sign == '+' ? 1 : -1);
                    else
                        startMove(s, a, 0);
                    s.values["lastMotion"] = r.command;
                    return ok();
                }, Match::Exact);
            }
    }
    // "ABORT" alone stops every axis (the program panel's Stop sends it).
    t.add("ABORT", [](SimState& s, const SimRequest&) {
        for (int a = 0; a < 4; ++a)
            stopAxis(s, a);
        return ok();
    }, Match::Exact);
    // The device number is written with the model word: "DN=KW907".
    t.add("DN=KW9", [](SimState& s, const SimRequest& r) {
        const std::string v(r.rest());
        if (v.size() != 2 || !std::isdigit(static_cast<unsigned char>(v[0])) ||
            !std::isdigit(static_cast<unsigned char>(v[1])))
            return refusal(r.command);
        s.deviceNumber = v;
        return ok();
    });
    addValue(t, "HSPD", "1000");
    addValue(t, "LSPD", "500");
    addValue(t, "ACC", "300");
    addValue(t, "POL", "0", true);
    addValue(t, "SLOAD", "0", true);
    addValue(t, "DOBOOT", "0");
    addValue(t, "EOBOOT", "0");
    addValue(t, "LCA", "100");
    addValue(t, "HCA", "100");
}

}  // namespace
}  // namespace kinovar::sim

KINOVAR_SIM_HANDLERS(kw9_vocabulary, kinovar::sim::Family::KW9, table)
{
    kinovar::sim::fillKw9(table);
}
