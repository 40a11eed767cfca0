// SendCommand over USB through the simulated build of the USB layer, the
// hand-over operations on a USB link, and the ordered shutdown after a lost
// link.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include "common/link/kinovarcom_api.h"
#include "kq7_test_support.h"
#include "common/engines/session/devicesession.h"
#include "commonui/programend.h"
#include "sim/core/sim.h"

using namespace kinovar;
using namespace kinovar::sim;

namespace {

// Gives the session an opened USB device before each test: a simulated KQ7 at address 01 is
// plugged in, opened through KinovarComApi, and its handle passed to session_. The tests then
// compare the status and reply of a send with what the transcript says reached the device and what
// messages_ was asked to show. An answered command returns 1 here, where the serial link returns
// 0.
class UsbLinkTest : public test::DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        device_ = sim_.device(kq7Model(1785), "01");
        slot_ = sim_.plugUsb(device_);
        auto& usb = KinovarComApi::instance();
        ASSERT_TRUE(usb.load()) << usb.loadError();
        int32_t handle = 1;
        ASSERT_NE(usb.open(0, handle), 0);
        session_.LinkType = DeviceSession::LinkUsb;
        session_.UsbHandle = handle;
        session_.UsbDeviceIndex = 0;
        session_.attachUsbLink();
        session_.setLinkUp(true);
    }

    size_t count(EventKind kind) { return sim_.transcript().count(kind); }

    SimHarness sim_;
    std::shared_ptr<SimDevice> device_;
    int slot_ = 0;
};

}  // namespace

TEST_F(UsbLinkTest, ExchangeTable)
{
    // Used whole and with one more character, to test both sides of the 64-character limit.
    // Replies have the same limit: "?" and 64 Q's would make 65, so the last Q is lost and 63
    // remain.
    const std::string max(64, 'Q');
    // The row with bytes after a zero gives its string length, 6, because a std::string built from
    // the bare literal would end at "OK" and never test the cut.
    struct Case {
        const char* name;
        SimFault fault;
        std::string command;
        int status;
        std::string reply;
    } cases[] = {
        {"plain", test::fault(FaultKind::None, ""), "DN", 1, "KQ701"},
        {"64 characters fill the packet", test::fault(FaultKind::None, ""), max, 1, "?" + std::string(63, 'Q')},
        {"65 characters are refused", test::fault(FaultKind::None, ""), max + "Q", kSendNotSent, "before"},
        {"64 non-zero reply bytes", test::fault(FaultKind::RawReply, "ID", 1, std::string(70, 'r')), "ID", 1,
         std::string(64, 'r')},
        {"zero packet to SA", test::fault(FaultKind::ZeroPacket, "SA"), "SA7", 1, ""},
        {"bytes after the first zero", test::fault(FaultKind::RawReply, "VER", 1, std::string("OK\0XYZ", 6)),
         "VER", 1, "OK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        device_->clearFaults();
        if (c.fault.kind != FaultKind::None)
            device_->addFault(c.fault);
        sim_.transcript().clear();
        // A preset text tells an untouched reply from an emptied one: the refused 65 characters
        // leave "before", the zero packet to SA7 gives "".
        std::string reply = "before";
        EXPECT_EQ(session_.SendCommand(c.command, reply), c.status);
        EXPECT_EQ(reply, c.reply);
        const auto sent = sim_.transcript().commands();
        if (c.status < 0)
            EXPECT_TRUE(sent.empty());
        else
            EXPECT_EQ(sent, std::vector<std::string>{c.command});
    }
    EXPECT_TRUE(session_.LinkUp());
    EXPECT_TRUE(messages_.shown.isEmpty());
    EXPECT_FALSE(programEnding());
}

// Unlike on RS-485, a cleared LinkUp does not hold a send back while the device is still open.
TEST_F(UsbLinkTest, UsbIgnoresLinkUp)
{
    session_.setLinkUp(false);
    std::string reply;
    EXPECT_EQ(session_.SendCommand(std::string("DN"), reply), 1);
    EXPECT_EQ(reply, "KQ701");
}

// A zero packet is a legal empty line for SA but a lost reply for PP, which starts the whole
// shutdown.
TEST_F(UsbLinkTest, EmptyReplyClosesTheDeviceAndEndsTheProgramInOrder)
{
    device_->addFault(test::fault(FaultKind::ZeroPacket, "PP"));
    bool exited = false;
    // Replaces the exit step with a flag, so that the test can go on and check that the shutdown
    // got that far.
    setProgramExitStep([&] { exited = true; });

    // Two windows open, the upper one modal, as when the main screen polls.
    QStringList closedOrder;
    // Declared before the windows it filters, so it is destroyed after them.
    test::CloseRecorder recorder(closedOrder);
    QWidget start;
    start.setObjectName("start");
    start.installEventFilter(&recorder);
    start.show();
    QDialog screen(&start);
    screen.setObjectName("screen");
    screen.installEventFilter(&recorder);
    bool linkUpWhileShown = true;
    messages_.onShow = [&](const QString&) { linkUpWhileShown = session_.LinkUp(); };

    int16_t status = 0;
    std::string reply = "before";
    // The timer fires only once exec() runs its event loop, so the reply is lost while the modal
    // window is open.
    QTimer::singleShot(0, &screen, [&] { status = session_.SendCommand(std::string("PP"), reply); });
    screen.exec();  // returns once the shutdown has closed it
    QApplication::processEvents();

    EXPECT_EQ(status, -1);
    EXPECT_EQ(reply, "");
    EXPECT_FALSE(session_.LinkUp());
    EXPECT_FALSE(linkUpWhileShown);
    EXPECT_EQ(messages_.shown, QStringList{"Error communication.  Closing application..."});
    EXPECT_TRUE(programEnding());
    EXPECT_EQ(count(EventKind::Close), 1u) << sim_.transcript().dump();
    EXPECT_TRUE(exited);
    EXPECT_FALSE(start.isVisible());
    EXPECT_EQ(closedOrder, (QStringList{"screen", "start"}));

    // Nothing more goes to a device that has been given up.
    sim_.transcript().clear();
    EXPECT_EQ(session_.SendCommand(std::string("DN"), reply), kSendLinkDown);
    EXPECT_TRUE(sim_.transcript().commands().empty());
}

TEST_F(UsbLinkTest, HandOverOnUsb)
{
    const int32_t first = session_.UsbHandle;
    session_.PausePolling();
    EXPECT_TRUE(session_.PollingSuspended);
    EXPECT_EQ(sim_.usb().holder(slot_), first);  // the device stays open
    session_.ResumePolling();
    EXPECT_FALSE(session_.PollingSuspended);

    session_.OpenComProcess();
    EXPECT_TRUE(session_.PollingSuspended);
    EXPECT_EQ(sim_.usb().holder(slot_), 0);  // released for the tool
    session_.CloseComProcess();
    EXPECT_FALSE(session_.PollingSuspended);
    // Checked first because the comparison below would also hold if both handles were 0.
    EXPECT_NE(sim_.usb().holder(slot_), 0);
    EXPECT_EQ(sim_.usb().holder(slot_), session_.UsbHandle);

    std::string reply;
    EXPECT_EQ(session_.SendCommand(std::string("DN"), reply), 1);
    EXPECT_EQ(reply, "KQ701");
}

// Over USB a lost reply in a stop batch closes the device and ends the
// program only after the batch: the stops after it still go out.
TEST_F(UsbLinkTest, StopBatchClosesTheDeviceOnlyAfterItsLastStop)
{
    device_->addFault(test::fault(FaultKind::ZeroPacket, "SR=0"));
    bool exited = false;
    setProgramExitStep([&] { exited = true; });
    sim_.transcript().clear();
    // No send function is passed, so the session sends by itself; one unconfirmed stop is enough
    // for false.
    EXPECT_FALSE(session_.RunStopBatch({"SR=0", "ABORT"}));
    QApplication::processEvents();
    EXPECT_EQ(sim_.transcript().commands(), (std::vector<std::string>{"SR=0", "ABORT"}));
    EXPECT_EQ(count(EventKind::Close), 1u) << sim_.transcript().dump();
    // The lost reply and the closing notice share one message, joined by a line break.
    EXPECT_EQ(messages_.shown,
              QStringList{"No Reply to Command: SR=0\r\nError communication.  Closing application..."});
    EXPECT_TRUE(programEnding());
}
