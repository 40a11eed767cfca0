#pragma once
// commsetup.ini: the serial settings of the start-up window, three lines
// ended by CR LF: the port entry ("COM1" to "COM15"), the baud entry
// ("9600" to "115200") and the device ID ("00" to "99").
#include <string>
#include <vector>

namespace kinovar {

struct CommSetup {
    std::string port = "COM1";
    std::string baud = "9600";
    std::string deviceId = "01";
    bool operator==(const CommSetup&) const = default;
};

// The entries of the three lists, in list order.
const std::vector<std::string>& portEntries();      // "COM1" .. "COM15"
const std::vector<std::string>& baudEntries();      // "9600" .. "115200"
const std::vector<std::string>& deviceIdEntries();  // "00" .. "99"

// Reads the file. A missing file gives the defaults; in a file that is
// short or holds a line that is no entry of its list, each such line gives
// its default and the good lines are kept.
CommSetup readCommSetup(const std::string& path);

// Writes (creates or replaces) the file; false on a write error.
bool writeCommSetup(const std::string& path, const CommSetup& setup);

}  // namespace kinovar
