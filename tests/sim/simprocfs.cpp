/*
 * Finds the process that holds a path or a TCP endpoint by reading Linux's /proc. Both lookups end
 * in the same scan of descriptor links and differ only in the test applied to each link; the TCP
 * one first turns address and port into a socket inode. A result of 0 means no holder was found,
 * which includes holders whose descriptor folder could not be opened.
 */
#include "simprocfs.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace kinovar::sim {

namespace {
// The first match ends the scan. The target text lives in a local buffer, so the predicate must
// not keep the pointer.
template <typename F>
pid_t scanFds(F&& matches)
{
    DIR* proc = opendir("/proc");
    if (!proc)
        return 0;
    pid_t found = 0;
    while (dirent* p = readdir(proc)) {
        char* end = nullptr;
        long pid = std::strtol(p->d_name, &end, 10);
        // Skips entries that are not processes: "self" or "net" leaves *end at a letter.
        if (*end || pid <= 0)
            continue;
        std::string fdDir = std::string("/proc/") + p->d_name + "/fd";
        DIR* fds = opendir(fdDir.c_str());
        if (!fds)
            continue;
        while (dirent* f = readdir(fds)) {
            if (f->d_name[0] == '.')
                continue;
            char target[256];
            std::string link = fdDir + "/" + f->d_name;
            // readlink writes no terminating zero, so one byte is held back for it.
            ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
            if (n <= 0)
                continue;
            target[n] = 0;
            if (matches(static_cast<pid_t>(pid), std::atoi(f->d_name), target)) {
                found = static_cast<pid_t>(pid);
                break;
            }
        }
        closedir(fds);
        if (found)
            break;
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
        // Only the caller's own descriptor is passed over; another one in the same process still
        // counts, so a test can find its own pid.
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
