#pragma once
// A KN7Panel test case: a simulated KN7 on TCP port 5001 of its own
// loopback address, the program's shared state pointed at it, and the
// messages the program shows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kn7panel/kn7app.h"
#include "kn7panel/kn7models.h"
#include "sim.h"
#include "uitest.h"

namespace kinovar::test {

class Kn7Case : public ::testing::Test {
protected:
    void SetUp() override { beginWindowCase(messages_); }
    void TearDown() override { endWindowCase(); }

    // A KN7 of firmware `firmware`, with the dialog's address and port set.
    std::shared_ptr<sim::SimDevice> plug(int firmware = 218)
    {
        sim::ModelProfile model = sim::kn7Model();
        model.firmware = firmware;
        device_ = sim_.device(model);
        server_ = &sim_.tcp(device_);
        app_.shared().DeviceIP = QString::fromStdString(server_->address());
        app_.shared().SocketPort = QStringLiteral("5001");
        app_.session().SoftwareVersion = QString::fromLatin1(kn7::kSoftwareVersion);
        return device_;
    }

    std::vector<std::string> sent() { return sim_.transcript().commands(sim::Transport::Tcp); }
    void clearSent() { sim_.transcript().clear(); }

    sim::SimHarness sim_;
    std::shared_ptr<sim::SimDevice> device_;
    sim::SimTcpServer* server_ = nullptr;
    kn7::Kn7App app_;
    RecordingMessages messages_;
};

inline QString noReply(const std::string& command)
{
    return QStringLiteral("Comm Error! No resposne to command: ") + QString::fromStdString(command) +
           QLatin1Char('.');
}

}  // namespace kinovar::test
