// The commands every family shares: identity ("DN", "DN=", "ID", "VER"),
// program memory ("SA"), flash ("STORE"), program threads ("SR"), and the
// KQ7 speed parameters as plain values.
#include <cctype>
#include <cstdio>

#include "sim/core/simcommands.h"

namespace kinovar::sim {
namespace {

// As long as one six-character record; programLine() returns it for unwritten lines on models with
// binary records.
std::string blankRecord()
{
    return std::string(6, ' ');
}

// "SA" n, "SA" n "=" text.
std::string programLine(SimState& s, const SimRequest& r)
{
    std::string_view rest = r.rest();
    // Splits the line number from what follows: "SA12=PX" gives 12 and "=PX". A sign or blank
    // before the number leaves no digits and is refused.
    size_t digits = 0;
    while (digits < rest.size() && std::isdigit(static_cast<unsigned char>(rest[digits])))
        ++digits;
    // Nine digits fit even a 32-bit long, so std::stol cannot throw on overflow.
    if (digits == 0 || digits > 9)
        return refusal(r.command);
    long n = std::stol(std::string(rest.substr(0, digits)));
    // Line numbers start at 0, so the last valid one is memoryLines - 1.
    if (n >= s.model.memoryLines)
        return refusal(r.command);
    std::string_view after = rest.substr(digits);
    if (after.empty()) {
        auto it = s.program.find(n);
        if (it != s.program.end())
            return it->second;
        return s.model.binaryRecords ? blankRecord() : std::string();
    }
    if (after.front() != '=')
        return refusal(r.command);
    std::string text(after.substr(1));
    // Without binary records, writing empty text deletes the line. With them the empty text is
    // stored, and a later read returns it instead of six blanks.
    if (text.empty() && !s.model.binaryRecords)
        s.program.erase(n);
    else
        s.program[n] = text;
    return "OK";
}

// The initial value lives in the read handler and enters params only when the value is set. Any
// non-empty text is accepted and read back unchanged, without a number or range check.
void addValue(SimCommandTable& t, const std::string& name, const std::string& initial)
{
    t.add(name, [name, initial](SimState& s, const SimRequest&) {
        auto it = s.params.find(name);
        return it == s.params.end() ? initial : it->second;
    }, Match::Exact);
    t.add(name + "=", [name](SimState& s, const SimRequest& r) {
        std::string v(r.rest());
        if (v.empty())
            return refusal(r.command);
        s.params[name] = v;
        return std::string("OK");
    }, Match::Prefix);
}

void fillCore(SimCommandTable& t)
{
    t.add("DN", [](SimState& s, const SimRequest&) { return s.model.modelWord + s.deviceNumber; },
          Match::Exact);
    t.add("DN=", [](SimState& s, const SimRequest& r) {
        std::string v(r.rest());
        // The empty test has to come first, because v[0] and v.back() need a character. One digit
        // is padded, so "DN=5" stores "05".
        bool ok = !v.empty() && v.size() <= 2 &&
                  std::isdigit(static_cast<unsigned char>(v[0])) &&
                  std::isdigit(static_cast<unsigned char>(v.back()));
        if (!ok)
            return refusal(r.command);
        s.deviceNumber = v.size() == 1 ? "0" + v : v;
        return std::string("OK");
    });
    t.add("ID", [](SimState& s, const SimRequest&) { return s.model.idReply; }, Match::Exact);
    t.add("VER", [](SimState& s, const SimRequest&) {
        char buf[16];
        // Pads to three digits but does not cut longer numbers: 5 gives "V005" and 1785 gives
        // "V1785".
        std::snprintf(buf, sizeof buf, "V%03d", s.model.firmware);
        return std::string(buf);
    }, Match::Exact);
    t.add("SA", programLine);
    t.add("STORE", [](SimState& s, const SimRequest&) {
        // Only params is copied, so values still at their initial setting, the program lines and
        // the device number are not part of it.
        s.flash = s.params;
        return std::string("OK");
    }, Match::Exact);
    // "SR" t "=" v and "SR=" v (thread 0): 0 stops the program thread, 1
    // runs it, 2 pauses it, 3 lets it continue (running again).
    t.add("SR", [](SimState& s, const SimRequest& r) {
        std::string_view rest = r.rest();
        size_t thread = 0;
        // "SR2=3" leaves "2=3": thread 2 is taken off, "=3" remains and the stored state is 1.
        // "SR4=1" keeps its three characters and is refused below, so the index stays within 0 to
        // 3.
        if (rest.size() == 3 && rest[0] >= '0' && rest[0] <= '3') {
            thread = static_cast<size_t>(rest[0] - '0');
            rest.remove_prefix(1);
        }
        if (rest.size() != 2 || rest[0] != '=' || rest[1] < '0' || rest[1] > '3')
            return refusal(r.command);
        int v = rest[1] - '0';
        s.threads[thread] = v == 3 ? 1 : v;
        return std::string("OK");
    });
}

void fillFourAxisValues(SimCommandTable& t)
{
    addValue(t, "HS", "1000");
    addValue(t, "LS", "100");
    addValue(t, "ACC", "300");
    addValue(t, "DEC", "300");
    for (const char* axis : {"X", "Y", "Z", "U"})
        addValue(t, std::string("SSPDM") + axis, "0");
    addValue(t, "SDM", "1");
}

}  // namespace
}  // namespace kinovar::sim

using kinovar::sim::Family;

KINOVAR_SIM_HANDLERS(core_kq7, Family::KQ7, table)
{
    kinovar::sim::fillCore(table);
    kinovar::sim::fillFourAxisValues(table);
}
KINOVAR_SIM_HANDLERS(core_kn7, Family::KN7, table)
{
    kinovar::sim::fillCore(table);
    kinovar::sim::fillFourAxisValues(table);
}
KINOVAR_SIM_HANDLERS(core_kw9, Family::KW9, table)
{
    kinovar::sim::fillCore(table);
    kinovar::sim::fillFourAxisValues(table);
}
// Only the core commands are filled in here; the speed values of the other three families are left
// out.
KINOVAR_SIM_HANDLERS(core_twoaxis, Family::TwoAxis, table)
{
    kinovar::sim::fillCore(table);
}
