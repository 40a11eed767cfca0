// SendCommand over RS-485 against a simulated KQ7 on a pseudo-terminal, and
// the hand-over operations that close and reopen the link's port.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QSerialPort>

#include "common/link/serial_port.h"
#include "kq7_test_support.h"
#include "kq7panel/device/modkinovar.h"
#include "sim.h"

using namespace kinovar;
using namespace kinovar::sim;
namespace mk = kinovar::modKinovar;

namespace {

class SerialLinkTest : public test::DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        device_ = sim_.device(kq7Model(1785), "05");
        line_ = &sim_.serialLine(38400, device_);
        mapPort(4, QString::fromStdString(line_->path()));
        configureSerialPort(port_, 4, 38400, exeDir());
        ASSERT_TRUE(openSerialPort(port_)) << port_.errorString().toStdString();
        mk::LinkType = mk::LinkRs485;
        mk::DeviceAddress = "05";
        mk::ComPort = 4;
        mk::BaudText = "38400";
        mk::LinkPort = &port_;
        mk::LinkUp = true;
    }
    void TearDown() override
    {
        mk::LinkPort = nullptr;
        port_.close();
        DeviceTest::TearDown();
    }

    SimHarness sim_;
    std::shared_ptr<SimDevice> device_;
    SimSerialLine* line_ = nullptr;
    QSerialPort port_;
};

}  // namespace

TEST_F(SerialLinkTest, ExchangesFramedCommands)
{
    std::string reply;
    EXPECT_EQ(mk::SendCommand(std::string("DN"), reply), 0);
    EXPECT_EQ(reply, "KQ705");
    EXPECT_EQ(mk::SendCommand(std::string("ID"), reply), 0);
    EXPECT_EQ(reply, "Kinovar-KQ7-SA");
    // An unused stored line is an empty line: a legal answer to "SA".
    EXPECT_EQ(mk::SendCommand(std::string("SA12"), reply), 0);
    EXPECT_EQ(reply, "");
    QString qreply;
    EXPECT_EQ(mk::SendCommand(QStringLiteral("VER"), qreply), 0);
    EXPECT_TRUE(qreply.startsWith("V"));
    EXPECT_TRUE(mk::LinkUp);
    EXPECT_TRUE(messages_.shown.isEmpty());
    EXPECT_EQ(sim_.transcript().commands(), (std::vector<std::string>{"DN", "ID", "SA12", "VER"}));
}

TEST_F(SerialLinkTest, PausesBeforeReading)
{
    struct Case {
        const char* command;
        int pauseMs;
    } cases[] = {{"STORE", 200}, {"STOREX", 0}, {"DN=05", 200}, {"ZX", 200},
                 {"SR0=0", 300}, {"SASTAT", 0}, {"ZSR", 500}};
    for (const auto& c : cases) {
        std::string reply;
        QElapsedTimer t;
        t.start();
        mk::SendCommand(std::string(c.command), reply);
        const auto ms = t.elapsed();
        EXPECT_GE(ms, c.pauseMs) << c.command;
        // Loose upper bound: tells a 200 ms pause from none.
        EXPECT_LT(ms, c.pauseMs + 150) << c.command;
        EXPECT_TRUE(mk::LinkUp) << c.command << " " << messages_.shown.join("|").toStdString();
    }
}

TEST_F(SerialLinkTest, FailedExchanges)
{
    struct Case {
        const char* name;
        SimFault fault;
        std::string command;
        int status;
        std::string reply;
        QString message;
        bool linkUp;
    } cases[] = {
        {"CR only to SA", test::fault(FaultKind::CrOnlyReply, "SA"), "SA3", 0, "", "", true},
        {"CR only to DN", test::fault(FaultKind::CrOnlyReply, "DN"), "DN", -1, "", "No Response!", false},
        {"silence", test::fault(FaultKind::Silence, "DN"), "DN", -1, "", "No Reply to Command: DN", false},
        {"gap of 300 ms", test::fault(FaultKind::SplitReply, "DN", 1, {}, 300, 3), "DN", -1, "KQ7",
         "No Reply to Command: DN", false},
        {"gap of 30 ms", test::fault(FaultKind::SplitReply, "DN", 1, {}, 30, 3), "DN", 0, "KQ705", "", true},
        {"refusal", test::fault(FaultKind::Refusal, "ID", 1, "?ID"), "ID", 0, "?ID", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        device_->clearFaults();
        device_->addFault(c.fault);
        messages_.shown.clear();
        mk::LinkUp = true;
        std::string reply = "before";
        EXPECT_EQ(mk::SendCommand(c.command, reply), c.status);
        EXPECT_EQ(reply, c.reply);
        EXPECT_EQ(mk::LinkUp, c.linkUp);
        EXPECT_EQ(messages_.shown, c.message.isEmpty() ? QStringList() : QStringList{c.message});
        // Let a late rest of the reply arrive and drop it.
        while (port_.waitForReadyRead(c.fault.gapMs + 50))
            port_.readAll();
    }
}

TEST_F(SerialLinkTest, LinkUpClearedBeforeTheMessageShows)
{
    device_->addFault(test::fault(FaultKind::Silence, "DN"));
    bool linkUpWhileShown = true;
    messages_.onShow = [&](const QString&) { linkUpWhileShown = mk::LinkUp; };
    std::string reply;
    EXPECT_EQ(mk::SendCommand(std::string("DN"), reply), -1);
    EXPECT_FALSE(linkUpWhileShown);
}

TEST_F(SerialLinkTest, NothingSentWhileLinkDown)
{
    mk::LinkUp = false;
    std::string reply = "kept";
    EXPECT_EQ(mk::SendCommand(std::string("DN"), reply), 0);
    EXPECT_EQ(reply, "kept");
    EXPECT_TRUE(sim_.transcript().commands().empty());
}

TEST_F(SerialLinkTest, PortFailureTakesTheLinkDown)
{
    // The port's own error (here: the port has gone) is reported with its
    // description and, unlike a silent success, stops the callers.
    port_.close();
    std::string reply = "kept";
    EXPECT_EQ(mk::SendCommand(std::string("DN"), reply), -1);
    EXPECT_EQ(reply, "kept");
    EXPECT_FALSE(mk::LinkUp);
    ASSERT_EQ(messages_.shown.size(), 1);
    EXPECT_TRUE(messages_.shown[0].startsWith("Communication Error! ")) << messages_.shown[0].toStdString();
}

TEST_F(SerialLinkTest, HandOverClosesAndReopensThePort)
{
    mk::PausePolling();
    EXPECT_TRUE(mk::PollingSuspended);
    EXPECT_FALSE(port_.isOpen());
    mk::ResumePolling();
    EXPECT_FALSE(mk::PollingSuspended);
    EXPECT_TRUE(port_.isOpen());

    mk::OpenComProcess();
    EXPECT_TRUE(mk::PollingSuspended);
    EXPECT_FALSE(port_.isOpen());
    mk::CloseComProcess();
    EXPECT_FALSE(mk::PollingSuspended);
    EXPECT_TRUE(port_.isOpen());

    std::string reply;
    EXPECT_EQ(mk::SendCommand(std::string("DN"), reply), 0);
    EXPECT_EQ(reply, "KQ705");

    // With the link down only the flag changes.
    mk::LinkUp = false;
    mk::PausePolling();
    EXPECT_TRUE(port_.isOpen());
    EXPECT_TRUE(mk::PollingSuspended);
    EXPECT_TRUE(sim_.transcript().commands().size() == 1);
}

TEST_F(SerialLinkTest, DroppedLineFailsTheExchange)
{
    device_->addFault(test::fault(FaultKind::DropLink, "DN"));
    std::string reply = "kept";
    EXPECT_EQ(mk::SendCommand(std::string("DN"), reply), -1);
    EXPECT_FALSE(mk::LinkUp);
    ASSERT_EQ(messages_.shown.size(), 1);
    // The port reports the hang-up with its own description.
    EXPECT_TRUE(messages_.shown[0].startsWith("Communication Error! ")) << messages_.shown[0].toStdString();
}

TEST_F(SerialLinkTest, LineThatNeverEndsItsReplyFailsTheExchange)
{
    // Something on the line keeps sending and never a CR: the exchange ends
    // as one without a reply instead of reading for ever.
    test::StreamingLine chatter("0123456789ABCDEF");
    ASSERT_FALSE(chatter.path().isEmpty());
    QSerialPort port;
    mapPort(9, chatter.path());
    configureSerialPort(port, 9, 38400, exeDir());
    ASSERT_TRUE(openSerialPort(port)) << port.errorString().toStdString();
    mk::LinkPort = &port;
    std::string reply;
    EXPECT_EQ(mk::SendCommand(std::string("DN"), reply), -1);
    chatter.stop();
    EXPECT_FALSE(chatter.ranOut()) << "the exchange waited for the line to fall silent";
    EXPECT_FALSE(mk::LinkUp);
    EXPECT_FALSE(reply.empty());
    EXPECT_EQ(messages_.shown, QStringList{"No Reply to Command: DN"});
    mk::LinkPort = &port_;
}

TEST_F(SerialLinkTest, PortThatCannotBeReopenedSaysWhy)
{
    // The port's entry goes away while a window holds the link.
    mk::PausePolling();
    ASSERT_TRUE(QFile::remove(exeFile("ports/COM4")));
    mk::ResumePolling();
    EXPECT_FALSE(port_.isOpen());
    EXPECT_FALSE(mk::LinkUp);
    EXPECT_FALSE(mk::PollingSuspended);
    ASSERT_NE(port_.error(), QSerialPort::NoError);
    EXPECT_EQ(messages_.shown, QStringList{"Communication Error! " + port_.errorString()});
}
