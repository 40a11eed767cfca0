#pragma once
// The test fixture of the simulated controller: owns the transcript and
// every device and transport a test creates, and tears them down at the end.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sim/core/simdevice.h"
#include "sim/transports/simserial.h"
#include "sim/transports/simtcp.h"
#include "sim/core/simtranscript.h"
#include "sim/transports/simusb.h"

namespace kinovar::sim {

class SimHarness {
public:
    SimHarness();
    ~SimHarness();
    SimHarness(const SimHarness&) = delete;
    SimHarness& operator=(const SimHarness&) = delete;

    SimTranscript& transcript() { return transcript_; }
    // A private folder under $TMPDIR (removed at the end).
    const std::string& tempDir() const { return tempDir_; }

    // A new device of `model` answering to `deviceNumber`, at the harness's
    // time scale.
    std::shared_ptr<SimDevice> device(ModelProfile model, std::string deviceNumber = "01");
    // The time scale (SimDevice::setTimeScale) of every device made here,
    // those made already and those to come.
    void setTimeScale(double scale);
    double timeScale() const { return timeScale_; }

    // A pseudo-terminal RS-485 line at `baud`, with `device` attached when
    // given (attach more with line.attach()).
    SimSerialLine& serialLine(int baud = 9600, std::shared_ptr<SimDevice> device = nullptr);
    // Makes port `port` of the application folder `appFolder` the file
    // `target`: the symbolic link EXE/ports/COM<port> (folders created).
    static void mapComPort(const std::string& appFolder, int port, const std::string& target);
    // Both in one: `device` on a new line at `baud`, mapped as COM<port>.
    SimSerialLine& serialOnComPort(const std::string& appFolder, int port, int baud,
                                   std::shared_ptr<SimDevice> device);

    // The simulated USB bus; started at first use, which also sets
    // KINOVAR_SIM_USB_SOCKET in this process's environment (children
    // inherit it).
    SimUsbBus& usb();
    // Plugs `device` into the bus; an empty product string becomes
    // productString(device).
    int plugUsb(std::shared_ptr<SimDevice> device, std::string product = {});
    // "Kinovar " + model word + device number + " Motion Controller".
    static std::string productString(const SimDevice& device);

    // `device` on TCP port 5001 of a free loopback address 127.0.0.N.
    SimTcpServer& tcp(std::shared_ptr<SimDevice> device);

    // The folder of the simulated libKinovarCom.so: put it first on
    // LD_LIBRARY_PATH of a program that must reach the simulated bus.
    static std::string simUsbLibraryDir();
    // Variables a child process needs to reach the simulated bus: the
    // socket variable and LD_LIBRARY_PATH (with the simulated library first).
    std::vector<std::pair<std::string, std::string>> childEnvironment();

private:
    SimTranscript transcript_;
    std::string tempDir_;
    double timeScale_ = 1.0;
    std::vector<std::shared_ptr<SimDevice>> devices_;
    std::vector<std::unique_ptr<SimSerialLine>> lines_;
    std::vector<std::unique_ptr<SimTcpServer>> tcp_;
    std::unique_ptr<SimUsbBus> usb_;
};

}  // namespace kinovar::sim
