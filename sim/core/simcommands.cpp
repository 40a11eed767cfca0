/*
 * Finds the handler for a command in a table kept per controller family. Registrar objects collect
 * fill functions in one shared list; commandTable() builds a family's table from it on first use
 * and keeps it. run() then picks the best matching key and calls its handler, or answers with a
 * refusal. Registrations must be made before the first request for their family, since a built
 * table is not filled again.
 */
#include "sim/core/simcommands.h"

#include <algorithm>
#include <mutex>

namespace kinovar::sim {

std::string refusal(std::string_view command)
{
    return "?" + std::string(command);
}

// Adding the same key and match kind again replaces the handler, which lets a later filler refine
// an earlier one.
void SimCommandTable::add(const std::string& key, SimHandler handler, Match match)
{
    for (Entry& e : entries_) {
        if (e.key == key && e.match == match) {
            e.handler = std::move(handler);
            return;
        }
    }
    entries_.push_back({key, match, std::move(handler)});
}

bool SimCommandTable::has(const std::string& key, Match match) const
{
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const Entry& e) { return e.key == key && e.match == match; });
}

const SimCommandTable::Entry* SimCommandTable::find(const std::string& command) const
{
    const Entry* best = nullptr;
    for (const Entry& e : entries_) {
        bool hit = e.match == Match::Exact ? command == e.key : command.starts_with(e.key);
        if (!hit)
            continue;
        // The longest key wins: with prefixes "SR" and "SR=", "SR=1" goes to "SR=". At equal
        // length an exact entry beats a prefix.
        if (!best || e.key.size() > best->key.size() ||
            (e.key.size() == best->key.size() && e.match == Match::Exact))
            best = &e;
    }
    return best;
}

std::string SimCommandTable::run(SimState& state, const std::string& command) const
{
    const Entry* e = find(command);
    if (!e)
        return refusal(command);
    SimRequest request{command, e->key};
    return e->handler(state, request);
}

namespace {
struct Registration {
    std::string name;
    Family family;
    SimTableFiller fill;
};
std::vector<Registration>& registrations()
{
    // A local static is constructed on first use, so registrars in other source files can add to
    // it during start-up in any order.
    static std::vector<Registration> list;
    return list;
}
}  // namespace

SimHandlerRegistrar::SimHandlerRegistrar(const char* name, Family family, SimTableFiller fill)
{
    registrations().push_back({name, family, fill});
}

const SimCommandTable& commandTable(Family family)
{
    static std::mutex mutex;
    static std::map<Family, SimCommandTable> tables;
    // Held while the table is built, so two threads cannot fill it together. The returned
    // reference stays valid, because std::map does not move its elements.
    std::lock_guard lock(mutex);
    auto it = tables.find(family);
    if (it != tables.end())
        return it->second;
    // Core files ("core" in their name) fill first, so that other files can
    // refine their entries; otherwise the order is by name.
    std::vector<Registration> list = registrations();
    std::stable_sort(list.begin(), list.end(), [](const Registration& a, const Registration& b) {
        bool ca = a.name.find("core") != std::string::npos;
        bool cb = b.name.find("core") != std::string::npos;
        if (ca != cb)
            return ca;
        return a.name < b.name;
    });
    SimCommandTable& table = tables[family];
    for (const Registration& r : list)
        if (r.family == family)
            r.fill(table);
    return table;
}

}  // namespace kinovar::sim
