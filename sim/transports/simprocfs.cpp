#include "sim/transports/simprocfs.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <fstream>
#include <thread>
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

namespace {
// The inode of the TCP socket from client to server, from one read of
// /proc/net/tcp; 0 when it is not listed.
unsigned long tcpSocketInode(TcpEnd client, TcpEnd server)
{
    std::ifstream in("/proc/net/tcp");
    std::string line;
    std::getline(in, line);
    // The kernel prints an address in network byte order as a host integer.
    const auto is = [](const std::string& text, TcpEnd end) {
        unsigned a = 0, p = 0;
        return std::sscanf(text.c_str(), "%X:%X", &a, &p) == 2 && __builtin_bswap32(a) == end.addr &&
               p == end.port;
    };
    while (std::getline(in, line)) {
        // "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode"
        std::istringstream fields(line);
        std::string sl, local, remote, st, queues, timer, retr, uid, timeout;
        unsigned long ino = 0;
        fields >> sl >> local >> remote >> st >> queues >> timer >> retr >> uid >> timeout >> ino;
        // A closed connection between the same ends may still be listed
        // (TIME_WAIT), with no inode: it is no one's socket.
        if (ino != 0 && is(local, client) && is(remote, server))
            return ino;
    }
    return 0;
}
}  // namespace

pid_t processOwningTcp(TcpEnd client, TcpEnd server)
{
    // The kernel lists /proc/net/tcp a page at a time from the socket table
    // as it stands at each read, so while other programs open and close
    // connections a read can pass over a socket that is there all along:
    // read it again before concluding the peer is unknown.
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (const unsigned long inode = tcpSocketInode(client, server)) {
            const std::string wanted = "socket:[" + std::to_string(inode) + "]";
            if (pid_t pid = scanFds([&](pid_t, int, const char* target) { return wanted == target; }))
                return pid;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(attempt < 5 ? 0 : 5));
    }
    return 0;
}

}  // namespace kinovar::sim
