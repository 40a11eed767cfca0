#pragma once
// A simulated controller on TCP port 5001 of a loopback address
// (127.0.0.N). A request is whatever one read brings (the programs send a
// command in one write, with no terminator); the reply is the reply bytes
// and a NUL, unless the device is set to old firmware (no NUL).
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/core/simdevice.h"
#include "sim/core/simtranscript.h"

namespace kinovar::sim {

class SimTcpServer {
public:
    // Listens on `address`:`port`; throws when that address is taken.
    SimTcpServer(SimTranscript& transcript, std::shared_ptr<SimDevice> device, std::string address,
                 int port = 5001);
    ~SimTcpServer();
    SimTcpServer(const SimTcpServer&) = delete;
    SimTcpServer& operator=(const SimTcpServer&) = delete;

    const std::string& address() const { return address_; }
    int port() const { return port_; }
    // Replies end when no byte follows instead of with a NUL.
    void setNoTerminator(bool on) { noTerminator_ = on; }
    // Closes every open connection (the listener stays).
    void dropConnections();

private:
    void acceptLoop();
    void serve(int fd);

    SimTranscript& transcript_;
    std::shared_ptr<SimDevice> device_;
    std::string address_;
    int port_;
    int listenFd_ = -1;
    int stopPipe_[2] = {-1, -1};
    std::atomic<bool> noTerminator_{false};
    std::thread acceptThread_;
    std::mutex connectionsMutex_;
    std::vector<int> connectionFds_;
    std::vector<std::thread> threads_;
};

}  // namespace kinovar::sim
