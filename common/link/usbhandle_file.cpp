/*
 * Looks up and updates the handle lines of USB devices in memory; reading and writing the file is
 * left to the caller.
 */
#include "common/link/usbhandle_file.h"

#include "common/util/numtext.h"

namespace kinovar {

namespace {
bool isLineOf(const std::string& line, const std::string& number, std::string* handleText)
{
    const size_t comma = line.find(',');
    // The whole text before the comma must match, so number 1 does not take the line "12,5".
    if (comma == std::string::npos || line.compare(0, comma, number) != 0 || comma != number.size())
        return false;
    if (handleText)
        *handleText = line.substr(comma + 1);
    return true;
}
}  // namespace

std::optional<int32_t> recordedUsbHandle(const std::vector<std::string>& lines, int deviceIndex)
{
    const std::string number = std::to_string(deviceIndex);
    for (const auto& line : lines) {
        std::string handleText;
        if (!isLineOf(line, number, &handleText))
            continue;
        // An unreadable handle does not end the search; a later line of the same number can still
        // supply one.
        if (const auto handle = parseInt32(handleText))
            return handle;
    }
    return std::nullopt;
}

std::vector<std::string> recordUsbHandle(std::vector<std::string> lines, int deviceIndex,
                                         int32_t handle)
{
    const std::string number = std::to_string(deviceIndex);
    const std::string entry = number + "," + std::to_string(handle);
    bool replaced = false;
    for (auto& line : lines) {
        // No break here: with handle 4, the lines "1,7" and "1,9" both become "1,4".
        if (isLineOf(line, number, nullptr)) {
            line = entry;
            replaced = true;
        }
    }
    if (!replaced)
        lines.push_back(entry);
    return lines;
}

}  // namespace kinovar
