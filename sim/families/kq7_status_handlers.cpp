// The KQ7 status and motion vocabulary: positions that move, motor status
// words, Holdtrue and sync states, program status, analog inputs, I/O masks,
// the controller's move buffer (with "?FULL") and the hand-motion commands.
//
// Axes move by the device's clock at the speed "HS=" set (simmotion.h); a
// move ends on its target, a jog runs until "STOP" or "ABORT". Every "MST"
// carries out one queued buffered move. Tests preset or read the rest through
// SimDevice::withState: motorStatus holds the static bits (limits, home,
// alarm, errors) and `values` holds the free-form fields named below.
//
// The KN7 family answers the same reads and commands (kn7_handlers.cpp adds
// what it says differently); the 2-axis family answers the same status reads
// for its axes X and Y (lists and "MST" carry one value per axis of the model).
#include <cctype>
#include <cstdlib>
#include <optional>

#include "sim/core/simcommands.h"
#include "sim/core/simmotion.h"

namespace kinovar::sim {
namespace {

const char kAxes[] = {'X', 'Y', 'Z', 'U'};

int axisIndex(char c)
{
    switch (c) {
    case 'X': return 0;
    case 'Y': return 1;
    case 'Z': return 2;
    case 'U': return 3;
    default: return -1;
    }
}

// The axis of a status read: one of the model's axes, else -1.
int modelAxis(const SimState& s, char c)
{
    const int axis = axisIndex(c);
    return axis < s.model.axes ? axis : -1;
}

std::string value(const SimState& s, const std::string& key, const std::string& fallback)
{
    auto it = s.values.find(key);
    return it == s.values.end() ? fallback : it->second;
}
int64_t number(const SimState& s, const std::string& key, int64_t fallback)
{
    auto it = s.values.find(key);
    return it == s.values.end() ? fallback : std::atoll(it->second.c_str());
}
void setNumber(SimState& s, const std::string& key, int64_t v) { s.values[key] = std::to_string(v); }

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

std::string axisKey(const char* field, int axis) { return std::string(field) + "." + kAxes[axis]; }

std::string ok() { return "OK"; }

// "X1000Z-5": one value per named axis, in any order, each axis once.
std::optional<std::array<std::optional<int64_t>, 4>> parseAxisValues(std::string_view text)
{
    std::array<std::optional<int64_t>, 4> values;
    size_t i = 0;
    if (text.empty())
        return std::nullopt;
    while (i < text.size()) {
        const int axis = axisIndex(text[i]);
        if (axis < 0 || values[axis])
            return std::nullopt;
        size_t j = i + 1;
        while (j < text.size() && axisIndex(text[j]) < 0)
            ++j;
        const auto v = parseNumber(text.substr(i + 1, j - i - 1));
        if (!v)
            return std::nullopt;
        values[axis] = *v;
        i = j;
    }
    return values;
}

void fillStatus(SimCommandTable& t)
{
    // Holdtrue state, delta and sync state per axis.
    t.add("SLS", [](SimState& s, const SimRequest& r) {
        const auto rest = r.rest();
        if (rest.size() != 1 || modelAxis(s, rest[0]) < 0)
            return refusal(r.command);
        return value(s, axisKey("sls", axisIndex(rest[0])), "0");
    });
    t.add("DX", [](SimState& s, const SimRequest& r) {
        const auto rest = r.rest();
        if (rest.size() != 1 || modelAxis(s, rest[0]) < 0)
            return refusal(r.command);
        return value(s, axisKey("delta", axisIndex(rest[0])), "0");
    });
    t.add("SYN", [](SimState& s, const SimRequest& r) {
        const auto rest = r.rest();
        if (rest.size() != 2 || modelAxis(s, rest[0]) < 0 || rest[1] != 'S')
            return refusal(r.command);
        return value(s, axisKey("sync", axisIndex(rest[0])), "0");
    });

    auto list = [](const SimState& s, const std::array<int64_t, 4>& v) {
        std::string reply;
        for (int a = 0; a < s.model.axes && a < 4; ++a)
            reply += (a ? ":" : "") + std::to_string(v[a]);
        return reply;
    };
    t.add("PP", [list](SimState& s, const SimRequest&) { return list(s, s.position); }, Match::Exact);
    t.add("PE", [list](SimState& s, const SimRequest&) { return list(s, s.encoder); }, Match::Exact);
    t.add("PS", [list](SimState& s, const SimRequest&) { return list(s, s.speed); }, Match::Exact);

    // Motor status words, then the move buffer: mode, start, end, space, and
    // the move mode (0 absolute, 1 incremental).
    t.add("MST", [](SimState& s, const SimRequest&) {
        int64_t used = number(s, "buffer.used", 0);
        if (used > 0) {  // one buffered move is carried out
            --used;
            setNumber(s, "buffer.used", used);
            setNumber(s, "buffer.start", number(s, "buffer.start", 0) + 1);
        }
        const int64_t capacity = number(s, "buffer.capacity", 4);
        std::string reply;
        for (int a = 0; a < s.model.axes && a < 4; ++a)
            reply += std::to_string(s.motorStatus[a] | (axisMoving(s, a) ? 4 : 0)) + ":";
        reply += value(s, "buffer.mode", used > 0 ? "1" : "0") + ":";
        reply += std::to_string(number(s, "buffer.start", 0)) + ":";
        reply += std::to_string(number(s, "buffer.end", 0)) + ":";
        reply += std::to_string(capacity - used) + ":";
        reply += value(s, "moveMode", "0");
        return reply;
    }, Match::Exact);

    t.add("TR", [](SimState& s, const SimRequest&) { return value(s, "tr", "0"); }, Match::Exact);
    t.add("SPC", [](SimState& s, const SimRequest&) { return value(s, "spc", "0"); }, Match::Exact);
    t.add("SASTAT", [](SimState& s, const SimRequest&) {
        return value(s, "sastat", std::to_string(s.threads[0]));
    }, Match::Exact);
    t.add("AI", [](SimState& s, const SimRequest& r) {
        const auto rest = r.rest();
        if (rest.size() != 1 || rest[0] < '1' || rest[0] > '8')
            return refusal(r.command);
        return value(s, "ai." + std::string(rest), "0");
    });

    // I/O masks.
    t.add("DI", [](SimState& s, const SimRequest&) { return std::to_string(s.digitalInputs); },
          Match::Exact);
    t.add("DO", [](SimState& s, const SimRequest&) { return std::to_string(s.digitalOutputs); },
          Match::Exact);
    t.add("EO", [](SimState& s, const SimRequest&) { return std::to_string(s.enableOutputs); },
          Match::Exact);
    t.add("DO=", [](SimState& s, const SimRequest& r) {
        const auto v = parseNumber(r.rest());
        if (!v || *v < 0 || *v > 0xFFFFFF)
            return refusal(r.command);
        s.digitalOutputs = static_cast<int32_t>(*v);
        return ok();
    });
    t.add("EO=", [](SimState& s, const SimRequest& r) {
        const auto v = parseNumber(r.rest());
        if (!v || *v < 0 || *v > 15)
            return refusal(r.command);
        s.enableOutputs = static_cast<int32_t>(*v);
        return ok();
    });
}

void fillMotion(SimCommandTable& t)
{
    t.add("ABS", [](SimState& s, const SimRequest&) { s.values["moveMode"] = "0"; return ok(); },
          Match::Exact);
    t.add("INC", [](SimState& s, const SimRequest&) { s.values["moveMode"] = "1"; return ok(); },
          Match::Exact);

    // Moves: "X1000Z1000" (absolute or incremental by the move mode).
    for (const char* key : {"X", "Y", "Z", "U"}) {
        t.add(key, [](SimState& s, const SimRequest& r) {
            const auto values = parseAxisValues(r.command);
            if (!values)
                return refusal(r.command);
            const bool inc = value(s, "moveMode", "0") != "0";
            for (int a = 0; a < 4; ++a)
                if ((*values)[a])
                    startMove(s, a, inc ? s.position[a] + *(*values)[a] : *(*values)[a]);
            return ok();
        });
    }

    // Jog "JX+", home "HX+0" .. "HX-4": the axis must not be in a limit error.
    t.add("J", [](SimState& s, const SimRequest& r) {
        const auto rest = r.rest();
        if (rest.size() != 2 || axisIndex(rest[0]) < 0 || (rest[1] != '+' && rest[1] != '-'))
            return refusal(r.command);
        startJog(s, axisIndex(rest[0]), rest[1] == '+' ? 1 : -1);
        return ok();
    });
    t.add("H", [](SimState& s, const SimRequest& r) {
        const auto rest = r.rest();
        if (rest.size() != 3 || axisIndex(rest[0]) < 0 || (rest[1] != '+' && rest[1] != '-') ||
            rest[2] < '0' || rest[2] > '4')
            return refusal(r.command);
        startMove(s, axisIndex(rest[0]), 0);
        return ok();
    });

    // Stops: "ABORT" stops everything and empties the move buffer.
    t.add("ABORT", [](SimState& s, const SimRequest& r) {
        const auto rest = r.rest();
        if (rest.empty()) {
            for (int a = 0; a < 4; ++a)
                stopAxis(s, a);
            setNumber(s, "buffer.used", 0);
            return ok();
        }
        if (rest.size() != 1 || axisIndex(rest[0]) < 0)
            return refusal(r.command);
        stopAxis(s, axisIndex(rest[0]));
        return ok();
    });
    t.add("STOP", [](SimState& s, const SimRequest& r) {
        const auto rest = r.rest();
        if (rest.size() != 1 || axisIndex(rest[0]) < 0)
            return refusal(r.command);
        stopAxis(s, axisIndex(rest[0]));
        return ok();
    });
    t.add("CLR", [](SimState& s, const SimRequest& r) {
        const auto rest = r.rest();
        if (rest.size() != 1 || axisIndex(rest[0]) < 0)
            return refusal(r.command);
        s.motorStatus[axisIndex(rest[0])] &= ~(128 | 256 | 512);
        return ok();
    });

    // Position and encoder set, on-the-fly target and speed.
    for (int a = 0; a < 4; ++a) {
        const std::string ax(1, kAxes[a]);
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
    }

    // A buffered move "I" x:y:z:u goes into the controller's move buffer;
    // "?FULL" when no space is left.
    t.add("I", [](SimState& s, const SimRequest& r) {
        const auto rest = r.rest();
        int fields = 1;
        for (char c : rest)
            fields += c == ':';
        if (rest.empty() || fields != 4)
            return refusal(r.command);
        const int64_t used = number(s, "buffer.used", 0);
        if (used >= number(s, "buffer.capacity", 4))
            return std::string("?FULL");
        setNumber(s, "buffer.used", used + 1);
        setNumber(s, "buffer.end", number(s, "buffer.end", 0) + 1);
        s.values["buffer.last"] = std::string(rest);
        return ok();
    });
}

}  // namespace
}  // namespace kinovar::sim

KINOVAR_SIM_HANDLERS(kq7_status, kinovar::sim::Family::KQ7, table)
{
    kinovar::sim::fillStatus(table);
    kinovar::sim::fillMotion(table);
}
KINOVAR_SIM_HANDLERS(twoaxis_status, kinovar::sim::Family::TwoAxis, table)
{
    kinovar::sim::fillStatus(table);
}
KINOVAR_SIM_HANDLERS(kn7_status, kinovar::sim::Family::KN7, table)
{
    kinovar::sim::fillStatus(table);
    kinovar::sim::fillMotion(table);
}
