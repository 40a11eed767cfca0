#include "sim/transports/simprocfs.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kinovar::sim {

namespace {
// Whether one process has a descriptor that matches.
template <typename F>
bool processMatches(pid_t pid, F& matches)
{
    const std::string fdDir = "/proc/" + std::to_string(pid) + "/fd";
    DIR* fds = opendir(fdDir.c_str());
    if (!fds)
        return false;
    bool found = false;
    while (dirent* f = readdir(fds)) {
        if (f->d_name[0] == '.')
            continue;
        char target[256];
        std::string link = fdDir + "/" + f->d_name;
        ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        if (n <= 0)
            continue;
        target[n] = 0;
        if (matches(pid, std::atoi(f->d_name), target)) {
            found = true;
            break;
        }
    }
    closedir(fds);
    return found;
}

// Ourselves and our descendants, nearest first: the programs under test are
// started by the test process, so they are found without walking all of
// /proc, which is slow on a loaded machine.
std::vector<pid_t> selfAndDescendants()
{
    std::vector<pid_t> out{getpid()};
    for (size_t i = 0; i < out.size() && out.size() < 4096; ++i) {
        const std::string taskDir = "/proc/" + std::to_string(out[i]) + "/task";
        DIR* tasks = opendir(taskDir.c_str());
        if (!tasks)
            continue;
        while (dirent* t = readdir(tasks)) {
            if (t->d_name[0] == '.')
                continue;
            std::ifstream in(taskDir + "/" + t->d_name + "/children");
            long child = 0;
            while (in >> child)
                out.push_back(static_cast<pid_t>(child));
        }
        closedir(tasks);
    }
    return out;
}

template <typename F>
pid_t scanFds(F&& matches)
{
    for (pid_t pid : selfAndDescendants())
        if (processMatches(pid, matches))
            return pid;
    DIR* proc = opendir("/proc");
    if (!proc)
        return 0;
    pid_t found = 0;
    while (dirent* p = readdir(proc)) {
        char* end = nullptr;
        long pid = std::strtol(p->d_name, &end, 10);
        if (*end || pid <= 0)
            continue;
        if (processMatches(static_cast<pid_t>(pid), matches)) {
            found = static_cast<pid_t>(pid);
            break;
        }
    }
    closedir(proc);
    return found;
}
}  // namespace

pid_t processHoldingPath(const std::string& path, int ownFd)
{
    const pid_t self = getpid();
    return scanFds([&](pid_t pid, int fd, const char* target) {
        if (path != target)
            return false;
        return pid != self || fd != ownFd;
    });
}

pid_t processOwningTcp(uint32_t addr, uint16_t port)
{
    std::ifstream in("/proc/net/tcp");
    std::string line;
    std::getline(in, line);
    unsigned long inode = 0;
    while (std::getline(in, line)) {
        // "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode"
        std::istringstream fields(line);
        std::string sl, local, remote, st, queues, timer, retr, uid, timeout;
        unsigned long ino = 0;
        fields >> sl >> local >> remote >> st >> queues >> timer >> retr >> uid >> timeout >> ino;
        unsigned a = 0, p = 0;
        if (std::sscanf(local.c_str(), "%X:%X", &a, &p) != 2)
            continue;
        // The kernel prints the address in network byte order as a host integer.
        uint32_t hostAddr = __builtin_bswap32(a);
        if (hostAddr == addr && p == port) {
            inode = ino;
            break;
        }
    }
    if (!inode)
        return 0;
    const std::string wanted = "socket:[" + std::to_string(inode) + "]";
    return scanFds([&](pid_t, int, const char* target) { return wanted == target; });
}

}  // namespace kinovar::sim
