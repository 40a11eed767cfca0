#pragma once
// Runs the real ProgTransfer in a private application folder against the
// simulated controller: the tool is copied into <tmp>/app/EXE, its setup
// file written there, serial ports mapped in EXE/ports, and the simulated
// USB library put first on the search path.
#include "sim/core/sim.h"
#include "sim/core/transfer_models.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace transfertest {

class ProgTransferRun : public ::testing::Test {
protected:
    void SetUp() override;

    const std::string& exeFolder() const { return exe_; }
    void writeSetup(const std::vector<std::string>& lines);
    void writeFile(const std::string& name, const std::string& bytes);
    std::optional<std::string> readFile(const std::string& name) const;
    // The file's lines (CR LF ends); empty when it does not exist.
    std::optional<std::vector<std::string>> resultLines(const std::string& name) const;

    // Runs the tool and waits for it, at most waitSeconds; returns its exit
    // status (-1 on a crash or a time-out).
    int runTool(bool usb = false, int waitSeconds = 60);

    // A device on a serial line mapped to COM3 (115200 baud unless given).
    std::shared_ptr<kinovar::sim::SimDevice> serialDevice(const kinovar::sim::ModelProfile& model,
                                                          const std::string& id = "01", int baud = 115200);
    // The line of the latest serialDevice().
    kinovar::sim::SimSerialLine& line() { return *line_; }
    // Serial setup lines for COM3 (115200 baud unless given).
    static std::vector<std::string> serialSetup(const std::string& op, const std::string& model,
                                                int lines, const std::string& id = "01", int baud = 115200);

    // The commands the simulated controllers received, those beginning with "SA" alone.
    std::vector<std::string> saCommands();
    size_t opens();

    // "L0,1,2" ...: n compiled text lines followed by the closing empty line.
    static std::string textProgram(int lines);
    static std::map<long, std::string> memory(kinovar::sim::SimDevice& device);

    kinovar::sim::SimHarness sim_;
    std::string app_;
    std::string exe_;
    kinovar::sim::SimSerialLine* line_ = nullptr;
};

}  // namespace transfertest
