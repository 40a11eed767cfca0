#pragma once
// Finding the process on the other end of a file or a socket through /proc.
#include <sys/types.h>

#include <string>

namespace kinovar::sim {

// A process other than ourselves that has `path` open, or ourselves when we
// have it open through a descriptor other than `ownFd`; 0 when none.
pid_t processHoldingPath(const std::string& path, int ownFd);
// The process that owns the TCP socket whose local end is addr:port
// (addr and port in host order); 0 when none is found.
pid_t processOwningTcp(uint32_t addr, uint16_t port);

}  // namespace kinovar::sim
