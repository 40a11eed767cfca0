#pragma once
// Small helpers the benchmark programs share.
#include <cstdlib>
#include <fstream>
#include <string>

namespace kinovar::bench {

// Peak resident memory of this process so far, in KiB.
inline long peakKb()
{
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

}  // namespace kinovar::bench
