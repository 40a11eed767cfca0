#pragma once
// Finding the process on the other end of a file or a socket through /proc.
#include <sys/types.h>

#include <string>

namespace kinovar::sim {

// A process other than ourselves that has `path` open, or ourselves when we
// have it open through a descriptor other than `ownFd`; 0 when none.
pid_t processHoldingPath(const std::string& path, int ownFd);
// The process that owns the client end of a TCP connection: the socket whose
// local end is client and whose remote end is server (addresses and ports
// in host order); 0 when none is found. Both ends are needed: the kernel
// gives one local port to connections of several programs when they go to
// different addresses.
struct TcpEnd {
    uint32_t addr = 0;
    uint16_t port = 0;
};
pid_t processOwningTcp(TcpEnd client, TcpEnd server);

}  // namespace kinovar::sim
