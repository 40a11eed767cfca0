/*
 * Keeps the lists of permitted serial settings and uses them to filter what is read from the setup
 * file. Reading starts from the defaults and replaces a setting only by a line that equals an
 * entry of its list.
 */
#include "common/link/commsetup_file.h"

#include "common/files/textfile.h"

#include <algorithm>

namespace kinovar {

const std::vector<std::string>& portEntries()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<std::string> entries = [] {
        std::vector<std::string> v;
        for (int i = 1; i <= 15; ++i)
            v.push_back("COM" + std::to_string(i));
        return v;
    }();
    return entries;
}

const std::vector<std::string>& baudEntries()
{
    static const std::vector<std::string> entries = {"9600", "19200", "38400", "57600", "115200"};
    return entries;
}

const std::vector<std::string>& deviceIdEntries()
{
    static const std::vector<std::string> entries = [] {
        std::vector<std::string> v;
        // Pads to two digits: 7 becomes "07", and a line "7" is no match.
        for (int i = 0; i <= 99; ++i)
            v.push_back((i < 10 ? "0" : "") + std::to_string(i));
        return v;
    }();
    return entries;
}

namespace {
void takeEntry(const std::vector<std::string>& lines, size_t index,
               const std::vector<std::string>& entries, std::string& target)
{
    // A missing or unknown line leaves `target` as it was.
    if (index < lines.size() && std::find(entries.begin(), entries.end(), lines[index]) != entries.end())
        target = lines[index];
}
}  // namespace

CommSetup readCommSetup(const std::string& path)
{
    CommSetup setup;
    const auto lines = readTextLines(path);
    if (!lines)
        return setup;
    // The line numbers must follow the order in which writeCommSetup() writes.
    takeEntry(*lines, 0, portEntries(), setup.port);
    takeEntry(*lines, 1, baudEntries(), setup.baud);
    takeEntry(*lines, 2, deviceIdEntries(), setup.deviceId);
    return setup;
}

bool writeCommSetup(const std::string& path, const CommSetup& setup)
{
    // Values are written unchecked; one outside its list reads back as the default.
    return writeTextLines(path, {setup.port, setup.baud, setup.deviceId});
}

}  // namespace kinovar
