/*
 * Builds a test's simulated controllers and the serial, USB and TCP transports in front of them,
 * and takes them down again. Devices come from device() and are then handed to a transport; all
 * transports share the one transcript. The USB bus starts when usb() is first called, also by way
 * of plugUsb() or childEnvironment(), and has its socket in the private folder made by the
 * constructor.
 */
#include "sim/core/simharness.h"

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "sim/transports/simusb_protocol.h"

#ifndef KINOVAR_SIM_USB_DIR
#error "KINOVAR_SIM_USB_DIR must name the folder of the simulated libKinovarCom.so"
#endif

namespace fs = std::filesystem;

namespace kinovar::sim {

SimHarness::SimHarness()
{
    std::string base = "/tmp";
    // A long TMPDIR is passed over to keep the socket path short: at most 59 characters, 13 for
    // the folder and 9 for the socket make 81, and Linux has room for 108 bytes in a Unix socket
    // address.
    if (const char* t = std::getenv("TMPDIR"); t && *t && std::string(t).size() < 60)
        base = t;
    std::string pattern = base + "/kvsim-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a folder in " + base);
    tempDir_ = pattern;
}

SimHarness::~SimHarness()
{
    if (usb_) {
        // The variable is cleared only while it still names this bus, and the path must be read
        // before usb_ is gone.
        if (const char* v = std::getenv(usbwire::kSocketVariable); v && usb_->socketPath() == v)
            unsetenv(usbwire::kSocketVariable);
        usb_.reset();
    }
    tcp_.clear();
    lines_.clear();
    std::error_code ec;
    fs::remove_all(tempDir_, ec);
}

std::shared_ptr<SimDevice> SimHarness::device(ModelProfile model, std::string deviceNumber)
{
    auto d = std::make_shared<SimDevice>(std::move(model), std::move(deviceNumber));
    d->setTimeScale(timeScale_);
    devices_.push_back(d);
    return d;
}

void SimHarness::setTimeScale(double scale)
{
    // Checked before the loop so that a bad scale changes no device.
    if (!(scale > 0) || !std::isfinite(scale))
        throw std::invalid_argument("a time scale must be a number above 0");
    for (const auto& d : devices_)
        d->setTimeScale(scale);
    timeScale_ = scale;
}

SimSerialLine& SimHarness::serialLine(int baud, std::shared_ptr<SimDevice> device)
{
    // Held by pointer, so the returned reference stays valid when lines_ grows.
    lines_.push_back(std::make_unique<SimSerialLine>(transcript_, baud));
    if (device)
        lines_.back()->attach(std::move(device));
    return *lines_.back();
}

void SimHarness::mapComPort(const std::string& appFolder, int port, const std::string& target)
{
    fs::path dir = fs::path(appFolder) / "EXE" / "ports";
    fs::create_directories(dir);
    fs::path link = dir / ("COM" + std::to_string(port));
    std::error_code ec;
    // Removes an old link, not what it points to, and a missing one is no error. create_symlink
    // would throw if the name still existed.
    fs::remove(link, ec);
    fs::create_symlink(target, link);
}

SimSerialLine& SimHarness::serialOnComPort(const std::string& appFolder, int port, int baud,
                                           std::shared_ptr<SimDevice> device)
{
    SimSerialLine& line = serialLine(baud, std::move(device));
    mapComPort(appFolder, port, line.path());
    return line;
}

SimUsbBus& SimHarness::usb()
{
    if (!usb_) {
        usb_ = std::make_unique<SimUsbBus>(transcript_, tempDir_ + "/usb.sock");
        setenv(usbwire::kSocketVariable, usb_->socketPath().c_str(), 1);
    }
    return *usb_;
}

int SimHarness::plugUsb(std::shared_ptr<SimDevice> device, std::string product)
{
    // The product string must be read before the device is moved into plug().
    if (product.empty())
        product = productString(*device);
    return usb().plug(std::move(device), std::move(product));
}

std::string SimHarness::productString(const SimDevice& device)
{
    return "Kinovar " + device.model().modelWord + device.deviceNumber() + " Motion Controller";
}

SimTcpServer& SimHarness::tcp(std::shared_ptr<SimDevice> device)
{
    // Parallel tests each find their own address.
    int start = static_cast<int>(getpid() % 200);
    // Process 1234 starts at 34, so its first address ends in 36. Each ending from 2 to 251 gets
    // one try; a runtime_error from the server moves on to the next.
    for (int i = 0; i < 250; ++i) {
        int n = 2 + (start + i) % 250;
        try {
            tcp_.push_back(std::make_unique<SimTcpServer>(transcript_, device, "127.0.0." + std::to_string(n)));
            return *tcp_.back();
        } catch (const std::runtime_error&) {
        }
    }
    throw std::runtime_error("no free loopback address for a TCP controller");
}

std::string SimHarness::simUsbLibraryDir()
{
    return KINOVAR_SIM_USB_DIR;
}

std::vector<std::pair<std::string, std::string>> SimHarness::childEnvironment()
{
    std::string path = simUsbLibraryDir();
    if (const char* old = std::getenv("LD_LIBRARY_PATH"); old && *old)
        path += std::string(":") + old;
    return {{usbwire::kSocketVariable, usb().socketPath()}, {"LD_LIBRARY_PATH", path}};
}

}  // namespace kinovar::sim
