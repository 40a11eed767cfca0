#pragma once
// An RS-485 line on a pseudo-terminal. The program under test opens path()
// (usually through an EXE/ports/COMn symbolic link); every frame "@", two
// digits, command, CR goes to the attached device with that device number,
// which answers with its reply and CR. Frames for other numbers, and frames
// sent at another baud rate than the line's, get no answer. Opens and
// closes of the port are seen through inotify and recorded with the
// process that holds the port.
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

class SimSerialLine {
public:
    explicit SimSerialLine(SimTranscript& transcript, int baud = 9600);
    ~SimSerialLine();
    SimSerialLine(const SimSerialLine&) = delete;
    SimSerialLine& operator=(const SimSerialLine&) = delete;

    // The pseudo-terminal the program opens ("/dev/pts/N").
    const std::string& path() const { return path_; }
    // Baud rate the devices listen at (9600, 19200, 38400, 57600, 115200).
    void setBaud(int baud) { baud_ = baud; }
    int baud() const { return baud_; }
    void attach(std::shared_ptr<SimDevice> device);
    void detach(const std::shared_ptr<SimDevice>& device);
    // Closes the line: the program's port reports an error from now on.
    void dropLine();
    // Number of times a program opened the port so far.
    int opens() const { return opens_; }
    // Trickles (SimFault::trickle) that went on for their whole minute: no
    // program cut them off by sending again or by opening or closing the
    // port. A program that gives up on such a reply and then sends on or
    // closes the port within the minute leaves this 0.
    int tricklesRanOut() const { return tricklesRanOut_; }

private:
    void run();
    void handleBytes();
    void handleNotify();
    void answer(const std::string& id, const std::string& command);
    bool baudMatches() const;
    std::shared_ptr<SimDevice> deviceFor(const std::string& id) const;
    pid_t findHolder() const;
    void writeAll(const std::string& bytes);
    void trickle(const std::string& text, int gapMs);
    void slowly(const std::string& bytes, int gapMs);

    SimTranscript& transcript_;
    std::atomic<int> baud_;
    std::string path_;
    int master_ = -1;
    int slave_ = -1;   // our own slave descriptor keeps the line alive between opens
    int notify_ = -1;
    int stopPipe_[2] = {-1, -1};
    std::atomic<bool> dropped_{false};
    std::atomic<int> opens_{0};
    std::atomic<int> tricklesRanOut_{0};
    pid_t holder_ = 0;
    int holders_ = 0;
    std::string buffer_;
    mutable std::mutex devicesMutex_;
    std::vector<std::shared_ptr<SimDevice>> devices_;
    std::thread thread_;
};

}  // namespace kinovar::sim
