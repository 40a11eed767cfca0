#pragma once
// The command interpreter's table: one per controller family. A handler
// file adds its commands with KINOVAR_SIM_HANDLERS (see below); the file is
// listed in SIM_SOURCES (sim/CMakeLists.txt) and linked whole, so nothing
// else changes.
//
//   // sim/families/kq7_status_handlers.cpp
//   #include "sim/core/simcommands.h"
//   KINOVAR_SIM_HANDLERS(kq7Status, kinovar::sim::Family::KQ7, table) {
//       table.add("MST", [](SimState& s, const SimRequest& r) { ... return "0:0:0:0:0:0:0:0:0"; },
//                 Match::Exact);
//   }
//
// The entry whose key matches the command and is longest wins; at equal
// length an exact match beats a prefix. A command no entry matches gets the
// refusal of an unknown command ("?" and the command). Registering a key a
// second time replaces the earlier entry (a later file can refine a core
// handler).
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "sim/core/simstate.h"

namespace kinovar::sim {

struct SimRequest {
    std::string command;  // the whole command, bytes as received
    std::string key;      // the table key that matched
    // The part of the command after the key.
    std::string_view rest() const { return std::string_view(command).substr(key.size()); }
    // For "KEY=value" commands: true and the value after "=" when the rest
    // begins with "=".
    bool isWrite() const { return !rest().empty() && rest().front() == '='; }
    std::string value() const { return isWrite() ? std::string(rest().substr(1)) : std::string(); }
};

// The reply a controller gives to a command it refuses.
std::string refusal(std::string_view command);

enum class Match { Exact, Prefix };
using SimHandler = std::function<std::string(SimState&, const SimRequest&)>;

class SimCommandTable {
public:
    void add(const std::string& key, SimHandler handler, Match match = Match::Prefix);
    bool has(const std::string& key, Match match) const;
    // The reply of the interpreter to one command.
    std::string run(SimState& state, const std::string& command) const;

private:
    struct Entry {
        std::string key;
        Match match;
        SimHandler handler;
    };
    const Entry* find(const std::string& command) const;
    std::vector<Entry> entries_;
};

// The table of a family, built at first use from every registered file.
const SimCommandTable& commandTable(Family family);

using SimTableFiller = void (*)(SimCommandTable&);
struct SimHandlerRegistrar {
    SimHandlerRegistrar(const char* name, Family family, SimTableFiller fill);
};

}  // namespace kinovar::sim

#define KINOVAR_SIM_HANDLERS(name, family, table)                                          \
    static void kinovarSimFill_##name(::kinovar::sim::SimCommandTable& table);              \
    static const ::kinovar::sim::SimHandlerRegistrar kinovarSimReg_##name(#name, family,    \
                                                                          &kinovarSimFill_##name); \
    static void kinovarSimFill_##name(::kinovar::sim::SimCommandTable& table)
