#pragma once
// Small helpers the benchmark programs share.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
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

// One whole run of a tool as the GUIs start it: the program copied into
// `folder` (a tool works in its own folder), started there with its window
// on the offscreen platform, timed from start to exit.
struct ProcessRun {
    double seconds = 0;
    long peakKb = 0;  // the child's peak resident memory
    int status = -1;  // exit status, -1 when it did not exit normally
};

inline ProcessRun runToolProcess(const std::string& exe, const std::string& folder, const std::string& name)
{
    namespace fs = std::filesystem;
    const fs::path copy = fs::path(folder) / name;
    fs::copy_file(exe, copy, fs::copy_options::overwrite_existing);
    ProcessRun r;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const std::string prog = copy.string();
        execl(prog.c_str(), prog.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.peakKb = usage.ru_maxrss;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace kinovar::bench
