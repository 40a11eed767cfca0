#pragma once
// The commands of a poll schedule as plain lists, for the tests that check
// what a schedule sends: the fast series in order, and one slow step.
#include <string>
#include <vector>

#include "common/engines/polling/statuspoll.h"

namespace kinovar::test {

inline std::vector<std::string> scheduleCommands(const std::vector<ScheduleEntry>& entries)
{
    std::vector<std::string> commands;
    commands.reserve(entries.size());
    for (const ScheduleEntry& e : entries)
        commands.push_back(e.command);
    return commands;
}

inline std::vector<std::string> fastCommands(const PollSchedule& schedule)
{
    return scheduleCommands(schedule.fast);
}

// Step 1..N of the slow rotation; empty for a step outside it.
inline std::vector<std::string> slowCommands(const PollSchedule& schedule, int step)
{
    if (step < 1 || step > int(schedule.slow.size()))
        return {};
    return scheduleCommands(schedule.slow[size_t(step - 1)]);
}

}  // namespace kinovar::test
