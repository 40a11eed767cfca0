// A secondary window's own link: its port opened on the session's
// settings, the window's pauses, stale input dropped, and every failure
// (a link that is down, a command too long for USB, an empty reply)
// returned as a failure.
#include <gtest/gtest.h>

#include <QSerialPort>

#include <vector>

#include "common/engines/session/formlink.h"
#include "common/link/kinovarcom_api.h"
#include "kq7_test_support.h"
#include "kq7panel/kq7params.h"
#include "sim/core/sim.h"

using namespace kinovar;
using namespace kinovar::sim;

namespace {

class FormLinkSerialTest : public test::DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        device_ = sim_.device(kq7Model(1785), "05");
        line_ = &sim_.serialLine(38400, device_);
        mapPort(4, QString::fromStdString(line_->path()));
        session_.LinkType = DeviceSession::LinkRs485;
        session_.DeviceAddress = "05";
        session_.ComPort = 4;
        session_.BaudText = "38400";
        session_.setLinkUp(true);
    }
    SimHarness sim_;
    std::shared_ptr<SimDevice> device_;
    SimSerialLine* line_ = nullptr;
};

using FormLinkUsbTest = test::DeviceTest;

}  // namespace

TEST_F(FormLinkSerialTest, OwnPortPausesAndStaleInput)
{
    // The window's pauses and input rules as they are; only the wait for a
    // reply is long enough for a simulated line on a machine busy on every
    // core. The pauses are checked as asked for, not as a busy machine
    // happens to time them.
    SessionPolicies policies = kq7FormLinkPolicies();
    policies.serial.emptyReadLimit = 5000;
    std::vector<int> pauses;
    policies.serial.waitPause = [&](int ms) { pauses.push_back(ms); };
    FormLink link(session_, policies);
    ASSERT_TRUE(link.OpenFormPort());
    ASSERT_TRUE(link.formPortOpen());
    std::string reply;
    struct Case {
        const char* command;
        std::vector<int> pauses;
    } cases[] = {{"STORE", {200}}, {"DN=KQ705", {200}}, {"SR0=0", {1000}}, {"DN", {}}};
    for (const auto& c : cases) {
        pauses.clear();
        EXPECT_EQ(link.FormSendCommand(c.command, reply), 0) << c.command;
        EXPECT_EQ(pauses, c.pauses) << c.command;
    }
    // A second line after a reply is not the next command's reply.
    device_->addFault(SimFault::rawReply("DN", "KQ705\rJUNK\r"));
    EXPECT_EQ(link.FormSendCommand("DN", reply), 0);
    EXPECT_EQ(reply, "KQ705");
    QSerialPort* port = link.formPort();
    ASSERT_TRUE(processUntil([&] { return port->bytesAvailable() >= 5 || (port->waitForReadyRead(10), false); }));
    EXPECT_EQ(link.FormSendCommand("ID", reply), 0);
    EXPECT_EQ(reply, "Kinovar-KQ7-SA");

    // Once the link is down nothing is sent and the exchange fails.
    device_->addFault(SimFault::crOnlyReply("VER"));
    EXPECT_EQ(link.FormSendCommand("VER", reply), -1);
    EXPECT_FALSE(session_.LinkUp());
    EXPECT_EQ(messages_.shown, QStringList{"No Response!"});
    const auto before = sim_.transcript().commands().size();
    reply = "kept";
    EXPECT_EQ(link.FormSendCommand("DN", reply), kSendLinkDown);
    EXPECT_EQ(reply, "kept");
    EXPECT_EQ(sim_.transcript().commands().size(), before);
}

TEST_F(FormLinkUsbTest, FailsWhatTheDeviceDidNotAnswer)
{
    SimHarness sim;
    auto device = sim.device(kq7Model(1785), "01");
    sim.plugUsb(device);
    auto& api = KinovarComApi::instance();
    ASSERT_TRUE(api.load()) << api.loadError();
    int32_t handle = 1;
    ASSERT_NE(api.open(0, handle), 0);
    session_.LinkType = DeviceSession::LinkUsb;
    session_.UsbHandle = handle;
    session_.attachUsbLink();
    session_.setLinkUp(true);

    FormLink link(session_, kq7FormLinkPolicies());
    EXPECT_TRUE(link.OpenFormPort());
    EXPECT_FALSE(link.formPortOpen());
    std::string reply = "kept";
    EXPECT_EQ(link.FormSendCommand(std::string(65, 'Q'), reply), kSendNotSent);  // nothing went out
    EXPECT_EQ(reply, "kept");
    EXPECT_EQ(link.FormSendCommand("DN", reply), 1);
    EXPECT_EQ(reply, "KQ701");
    device->addFault(SimFault::zeroPacket("VER"));
    EXPECT_EQ(link.FormSendCommand("VER", reply), -1);  // the program goes on
    EXPECT_FALSE(session_.LinkUp());
    EXPECT_EQ(messages_.shown, QStringList{"No Response!"});
    EXPECT_EQ(link.FormSendCommand("DN", reply), kSendLinkDown);
    session_.closeLink();
}
