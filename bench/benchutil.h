#pragma once
// Small helpers the benchmark programs share.
#include <cstdlib>
#include <fstream>
#include <string>

namespace kinovar::bench {

// A memory figure of this process from /proc/self/status, in KiB.
inline long statusKb(const std::string& field)
{
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + field.size());
    return 0;
}

// Peak resident memory of this process so far, in KiB.
inline long peakKb() { return statusKb("VmHWM:"); }
// Resident memory now, in KiB.
inline long residentKb() { return statusKb("VmRSS:"); }

}  // namespace kinovar::bench
