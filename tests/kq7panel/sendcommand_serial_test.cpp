// SendCommand over RS-485 against a simulated KQ7 on a pseudo-terminal, and
// the hand-over operations that close and reopen the link's port.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QSerialPort>

#include <algorithm>
#include <vector>

#include "common/link/serial_port.h"
#include "kq7_test_support.h"
#include "common/engines/session/devicesession.h"
#include "sim/core/sim.h"

using namespace kinovar;
using namespace kinovar::sim;

namespace {

class SerialLinkTest : public test::DeviceTest {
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
        ASSERT_TRUE(session_.openSerialLink()) << session_.serialPort()->errorString().toStdString();
        session_.setLinkUp(true);
    }
    // The link's own port.
    QSerialPort& port() { return *session_.serialPort(); }

    SimHarness sim_;
    std::shared_ptr<SimDevice> device_;
    SimSerialLine* line_ = nullptr;
};

}  // namespace

TEST_F(SerialLinkTest, ExchangesFramedCommands)
{
    std::string reply;
    EXPECT_EQ(session_.SendCommand(std::string("DN"), reply), 0);
    EXPECT_EQ(reply, "KQ705");
    EXPECT_EQ(session_.SendCommand(std::string("ID"), reply), 0);
    EXPECT_EQ(reply, "Kinovar-KQ7-SA");
    // An unused stored line is an empty line: a legal answer to "SA".
    EXPECT_EQ(session_.SendCommand(std::string("SA12"), reply), 0);
    EXPECT_EQ(reply, "");
    EXPECT_EQ(session_.SendCommand(std::string("VER"), reply), 0);
    EXPECT_TRUE(reply.starts_with("V"));
    EXPECT_TRUE(session_.LinkUp());
    EXPECT_TRUE(messages_.shown.isEmpty());
    EXPECT_EQ(sim_.transcript().commands(), (std::vector<std::string>{"DN", "ID", "SA12", "VER"}));
}

TEST_F(SerialLinkTest, PausesBeforeReading)
{
    // The session's own rules, with the pauses taken down as the exchange
    // asks for them instead of timed on a machine that may be busy.
    SessionPolicies rules = session_.policies();
    std::vector<int> pauses;
    rules.serial.waitPause = [&](int ms) { pauses.push_back(ms); };
    struct Case {
        const char* command;
        std::vector<int> pauses;
    } cases[] = {{"STORE", {200}}, {"STOREX", {}}, {"DN=05", {200}}, {"ZX", {200}},
                 {"SR0=0", {300}}, {"SASTAT", {}}, {"ZSR", {500}}};
    for (const auto& c : cases) {
        pauses.clear();
        std::string reply;
        session_.SendCommand(std::string(c.command), reply, rules);
        EXPECT_EQ(pauses, c.pauses) << c.command;
        EXPECT_TRUE(session_.LinkUp()) << c.command << " " << messages_.shown.join("|").toStdString();
    }
    // Without a waiting of its own the exchange sleeps out the pause.
    QElapsedTimer t;
    t.start();
    std::string reply;
    EXPECT_EQ(session_.SendCommand(std::string("STORE"), reply), 0);
    EXPECT_GE(t.elapsed(), 200);
}

TEST_F(SerialLinkTest, FailedExchanges)
{
    // A controller that answers is given seconds of silence between its
    // characters, so that a machine busy on every core cannot turn a late
    // answer into a lost one; one that falls silent is waited for as the
    // session's own rules say (its silence cannot become an answer).
    SessionPolicies patient = session_.policies();
    patient.serial.emptyReadLimit = 5000 / std::max(1, patient.serial.readPauseMs);
    struct Case {
        const char* name;
        SimFault fault;
        std::string command;
        int status;
        std::string reply;
        QString message;
        bool linkUp;
        bool silent = false;  // the controller falls silent
    } cases[] = {
        {"CR only to SA", test::fault(FaultKind::CrOnlyReply, "SA"), "SA3", 0, "", "", true},
        {"CR only to DN", test::fault(FaultKind::CrOnlyReply, "DN"), "DN", -1, "", "No Response!", false},
        {"silence", test::fault(FaultKind::Silence, "DN"), "DN", -1, "", "No Reply to Command: DN", false, true},
        {"reply cut short", test::fault(FaultKind::RawReply, "DN", 1, "KQ7"), "DN", -1, "KQ7",
         "No Reply to Command: DN", false, true},
        {"gap of 30 ms", test::fault(FaultKind::SplitReply, "DN", 1, {}, 30, 3), "DN", 0, "KQ705", "", true},
        {"refusal", test::fault(FaultKind::Refusal, "ID", 1, "?ID"), "ID", 0, "?ID", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        device_->clearFaults();
        device_->addFault(c.fault);
        messages_.shown.clear();
        session_.setLinkUp(true);
        std::string reply = "before";
        const int status = c.silent ? session_.SendCommand(c.command, reply)
                                    : session_.SendCommand(c.command, reply, patient);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(reply, c.reply);
        EXPECT_EQ(session_.LinkUp(), c.linkUp);
        EXPECT_EQ(messages_.shown, c.message.isEmpty() ? QStringList() : QStringList{c.message});
    }
}

TEST_F(SerialLinkTest, LinkUpClearedBeforeTheMessageShows)
{
    device_->addFault(test::fault(FaultKind::Silence, "DN"));
    bool linkUpWhileShown = true;
    messages_.onShow = [&](const QString&) { linkUpWhileShown = session_.LinkUp(); };
    std::string reply;
    EXPECT_EQ(session_.SendCommand(std::string("DN"), reply), -1);
    EXPECT_FALSE(linkUpWhileShown);
}

// A send over a link already down is never an answer: nothing goes out and
// the status says so.
TEST_F(SerialLinkTest, NothingSentWhileLinkDown)
{
    session_.setLinkUp(false);
    std::string reply = "kept";
    EXPECT_EQ(session_.SendCommand(std::string("DN"), reply), kSendLinkDown);
    EXPECT_EQ(reply, "kept");
    EXPECT_TRUE(sim_.transcript().commands().empty());
}

TEST_F(SerialLinkTest, PortFailureTakesTheLinkDown)
{
    // The port's own error (here: the port has gone) is reported with its
    // description and, unlike a silent success, stops the callers. Nothing
    // went out: the command is not sent, never unanswered.
    port().close();
    std::string reply = "kept";
    EXPECT_EQ(session_.SendCommand(std::string("DN"), reply), kSendLinkDown);
    EXPECT_EQ(reply, "kept");
    EXPECT_FALSE(session_.LinkUp());
    ASSERT_EQ(messages_.shown.size(), 1);
    EXPECT_TRUE(messages_.shown[0].startsWith("Communication Error! ")) << messages_.shown[0].toStdString();
}

TEST_F(SerialLinkTest, HandOverClosesAndReopensThePort)
{
    session_.PausePolling();
    EXPECT_TRUE(session_.PollingSuspended);
    EXPECT_FALSE(port().isOpen());
    session_.ResumePolling();
    EXPECT_FALSE(session_.PollingSuspended);
    EXPECT_TRUE(port().isOpen());

    session_.OpenComProcess();
    EXPECT_TRUE(session_.PollingSuspended);
    EXPECT_FALSE(port().isOpen());
    session_.CloseComProcess();
    EXPECT_FALSE(session_.PollingSuspended);
    EXPECT_TRUE(port().isOpen());

    std::string reply;
    EXPECT_EQ(session_.SendCommand(std::string("DN"), reply), 0);
    EXPECT_EQ(reply, "KQ705");

    // With the link down only the flag changes.
    session_.setLinkUp(false);
    session_.PausePolling();
    EXPECT_TRUE(port().isOpen());
    EXPECT_TRUE(session_.PollingSuspended);
    EXPECT_TRUE(sim_.transcript().commands().size() == 1);
}

TEST_F(SerialLinkTest, DroppedLineFailsTheExchange)
{
    device_->addFault(test::fault(FaultKind::DropLink, "DN"));
    std::string reply = "kept";
    EXPECT_EQ(session_.SendCommand(std::string("DN"), reply), -1);
    EXPECT_FALSE(session_.LinkUp());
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
    mapPort(9, chatter.path());
    session_.ComPort = 9;
    ASSERT_TRUE(session_.openSerialLink()) << port().errorString().toStdString();
    std::string reply;
    EXPECT_EQ(session_.SendCommand(std::string("DN"), reply), -1);
    chatter.stop();
    EXPECT_FALSE(chatter.ranOut()) << "the exchange waited for the line to fall silent";
    EXPECT_FALSE(session_.LinkUp());
    EXPECT_FALSE(reply.empty());
    EXPECT_EQ(messages_.shown, QStringList{"No Reply to Command: DN"});
}

TEST_F(SerialLinkTest, ReplyOfUpToFourThousandNinetySixCharactersIsTaken)
{
    // The longest reply taken has 4096 characters before its CR; one more
    // and the exchange fails as one without a reply.
    device_->addFault(test::fault(FaultKind::RawReply, "ID", 1, std::string(4096, 'A') + "\r"));
    std::string reply;
    EXPECT_EQ(session_.SendCommand(std::string("ID"), reply), 0);
    EXPECT_EQ(reply, std::string(4096, 'A'));
    EXPECT_TRUE(messages_.shown.isEmpty());

    device_->addFault(test::fault(FaultKind::RawReply, "ID", 1, std::string(4097, 'B') + "\r"));
    EXPECT_EQ(session_.SendCommand(std::string("ID"), reply), -1);
    EXPECT_FALSE(session_.LinkUp());
    EXPECT_EQ(messages_.shown, QStringList{"No Reply to Command: ID"});
}

TEST_F(SerialLinkTest, PortThatCannotBeReopenedSaysWhy)
{
    // The port's entry goes away while a window holds the link.
    session_.PausePolling();
    ASSERT_TRUE(QFile::remove(exeFile("ports/COM4")));
    session_.ResumePolling();
    EXPECT_FALSE(port().isOpen());
    EXPECT_FALSE(session_.LinkUp());
    EXPECT_FALSE(session_.PollingSuspended);
    ASSERT_NE(port().error(), QSerialPort::NoError);
    EXPECT_EQ(messages_.shown, QStringList{"Communication Error! " + port().errorString()});
}

// A stop batch sends every stop whatever became of the one before it, and
// tells what failed once, after the last one, naming each command; a lost
// reply takes the link down only then.
TEST_F(SerialLinkTest, StopBatchSendsEveryStopAndTellsOnceAtTheEnd)
{
    struct Case {
        const char* name;
        std::vector<SimFault> faults;
        QString message;  // empty: every stop confirmed
        bool linkUp;
    } cases[] = {
        {"confirmed", {}, "", true},
        {"lost SR=0", {test::fault(FaultKind::Silence, "SR=0")}, "No Reply to Command: SR=0", false},
        {"refused SR=0 and lost ABORT",
         {test::fault(FaultKind::Refusal, "SR=0", 1, "?"), test::fault(FaultKind::Silence, "ABORT")},
         "The controller refused SR=0 (\"?\").\r\nNo Reply to Command: ABORT", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        device_->clearFaults();
        for (const auto& f : c.faults)
            device_->addFault(f);
        messages_.shown.clear();
        session_.setLinkUp(true);
        sim_.transcript().clear();
        bool linkUpAtEachStop = true;
        const SendFn send = [&](const std::string& command, std::string& reply) {
            linkUpAtEachStop = linkUpAtEachStop && session_.LinkUp();
            return static_cast<int>(session_.SendCommand(command, reply));
        };
        EXPECT_EQ(session_.RunStopBatch({"SR=0", "ABORT"}, send), c.message.isEmpty());
        EXPECT_EQ(sim_.transcript().commands(), (std::vector<std::string>{"SR=0", "ABORT"}));
        EXPECT_TRUE(linkUpAtEachStop);
        EXPECT_EQ(session_.LinkUp(), c.linkUp);
        EXPECT_EQ(messages_.shown, c.message.isEmpty() ? QStringList() : QStringList{c.message});
    }
}

// The reading of a reply is bounded by the same time at every baud rate.
TEST(SerialReplyBound, DoesNotShrinkAsTheBaudRateRises)
{
    LinkPolicy policy;  // 100 empty reads of 1 ms
    const int64_t bound = serialReplyTimeLimitMs(policy);
    // 80 characters and their CR, each after a gap as long as the allowance.
    EXPECT_GE(bound, 81 * 100);
    policy.emptyReadLimit = 1000;
    EXPECT_EQ(serialReplyTimeLimitMs(policy), kNeverEndingReplyLimitMs);
    EXPECT_LT(kNeverEndingReplyLimitMs, 30000);
}
