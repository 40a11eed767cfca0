#pragma once
// The simulated USB bus behind the simulated build of libKinovarCom.so.
// It listens on a Unix socket (socketPath()); setting KINOVAR_SIM_USB_SOCKET
// to that path (SimHarness does it for the test process and its children)
// and putting the simulated library first on the search path
// (simUsbLibraryDir()) makes every fnKinovarCom* call reach it, from any
// process.
//
// Devices are listed in the order they were plugged in, each with its
// product string. An open holds the device exclusively until it is closed,
// by any process that presents the handle, or until the process that opened
// it ends (unless keepClaimsOfEndedProcesses(true), which leaves a stale
// claim behind as a crashed driver client would). Handles are unique across
// the bus.
#include <sys/types.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/core/simdevice.h"
#include "sim/core/simtranscript.h"

namespace kinovar::sim {

class SimUsbBus {
public:
    SimUsbBus(SimTranscript& transcript, std::string socketPath);
    ~SimUsbBus();
    SimUsbBus(const SimUsbBus&) = delete;
    SimUsbBus& operator=(const SimUsbBus&) = delete;

    const std::string& socketPath() const { return socketPath_; }

    // Plugs a device in; returns its slot number (stable, not the index the
    // library reports, which counts only the devices present).
    int plug(std::shared_ptr<SimDevice> device, std::string productString);
    // Removes a device, as if unplugged: it leaves the list, and exchanges
    // on its handle fail.
    void unplug(int slot);
    void replug(int slot);

    void keepClaimsOfEndedProcesses(bool keep) { keepClaims_ = keep; }
    // Upper bound of the wait for a reply that never comes (the caller's
    // read time-out applies when shorter).
    void setMaxSilenceWaitMs(int ms) { maxSilenceWaitMs_ = ms; }

    // The handle that holds a slot, 0 when it is free.
    int32_t holder(int slot) const;

private:
    struct Slot {
        std::shared_ptr<SimDevice> device;
        std::string product;
        bool present = true;
        int32_t handle = 0;
        pid_t owner = 0;
        int ownerConnection = -1;
    };
    struct Connection;

    void acceptLoop();
    void serve(int fd, pid_t pid, int id);
    Slot* slotForIndex(int32_t index);
    Slot* slotForHandle(int32_t handle);
    std::string linkName(const Slot& slot) const;
    SimEvent event(EventKind kind, pid_t pid, const Slot* slot) const;

    SimTranscript& transcript_;
    std::string socketPath_;
    int listenFd_ = -1;
    int stopPipe_[2] = {-1, -1};
    std::atomic<bool> keepClaims_{false};
    std::atomic<int> maxSilenceWaitMs_{60000};
    mutable std::mutex mutex_;
    std::vector<Slot> slots_;
    int32_t nextHandle_ = 1001;
    std::thread acceptThread_;
    std::mutex connectionsMutex_;
    std::vector<std::thread> connectionThreads_;
    std::vector<int> connectionFds_;
    std::atomic<bool> stopping_{false};
};

}  // namespace kinovar::sim
