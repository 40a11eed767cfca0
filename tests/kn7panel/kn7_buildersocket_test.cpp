// The socket link of a program-builder window against the simulated KN7:
// the watchdog's connection, the sender's poll with queued requests
// between its steps, the framing of replies on both paths, a lost reply
// that frees the queue, the link check and the watchdog's time-out.
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>

#include "common/engines/buildersocket.h"
#include "common/engines/socketdispatch.h"
#include "kn7_fixture.h"

using namespace kinovar;
using namespace kinovar::sim;
using Strings = std::vector<std::string>;

namespace {

class BuilderSocket : public test::Kn7Case {
protected:
    void make(Strings cycle)
    {
        cycle_ = std::move(cycle);
        BuilderPoll poll;
        poll.steps = static_cast<int>(cycle_.size());
        poll.command = [this](int step) { return cycle_[static_cast<size_t>(step)]; };
        poll.reply = [this](int step, const std::string& reply) { polled.push_back(cycle_[static_cast<size_t>(step)] + ">" + reply); };
        sinks.firmwareVersion = &firmware;
        sinks.tell = [this](const std::string& t) { told.push_back(t); };
        BuilderSocketLink::Hooks h;
        h.dispatch = [this](const QueuedRequest& r, std::string reply) {
            dispatched.push_back(r.command + ">" + reply);
            DispatchSocketReply(r, reply, sinks);
        };
        h.failed = [this](const QueuedRequest& r) { failed.push_back(r.command); };
        h.tell = [this](const std::string& t) { told.push_back(t); };
        h.linkUp = [this] { return linkUp; };
        h.setLinkUp = [this](bool up) { linkUp = up; };
        link = std::make_unique<BuilderSocketLink>(queue, std::move(poll), std::move(h));
    }
    // Opens the link the way the launcher and the window's start do.
    void open()
    {
        ASSERT_EQ(link->OpenEthernet(app_.shared().DeviceIP.toStdString(), "5001"), 1);
        link->ResetLinkState();
        ASSERT_TRUE(test::processUntil([&] { return linkUp && link->senderOn(); }, 5000));
        EXPECT_FALSE(link->watchdogOn());
        EXPECT_TRUE(link->linkCheckOn());
    }
    bool waitPolled(size_t n) { return test::processUntil([&] { return polled.size() >= n; }, 5000); }
    Strings sentPoll()
    {
        Strings out;
        for (const auto& c : sent())
            if (std::find(cycle_.begin(), cycle_.end(), c) != cycle_.end())
                out.push_back(c);
        return out;
    }

    Strings cycle_;
    SocketRequestQueue queue;
    SocketReplySinks sinks;
    int32_t firmware = 0;
    bool linkUp = false;
    Strings polled, dispatched, failed, told;
    std::unique_ptr<BuilderSocketLink> link;
};

TEST_F(BuilderSocket, PollsStepByStepWithQueuedRequestsBetweenAndFramedReplies)
{
    plug(224);
    device_->withState([](SimState& s) { s.values["spc"] = "17"; });
    make({"SASTAT", "SPC", "DO"});
    open();
    ASSERT_TRUE(waitPolled(2));
    queue.QueueRequest("VER", request_code::Version);
    queue.SetBatchItem("DO3=1", request_code::Plain, 1);
    queue.SetBatchItem("ABORT", request_code::Plain, 2);
    queue.BeginBatch(3);
    ASSERT_TRUE(test::processUntil([&] { return dispatched.size() == 3 && polled.size() >= 7; }, 5000));

    // The batch, then the single, each between two poll steps; the cycle
    // goes on where it was.
    const Strings s = sent();
    const auto at = [&](const std::string& c) { return std::find(s.begin(), s.end(), c) - s.begin(); };
    EXPECT_LT(at("DO3=1"), at("ABORT"));
    EXPECT_LT(at("ABORT"), at("VER"));
    const Strings poll = sentPoll();
    for (size_t i = 0; i < poll.size(); ++i)
        EXPECT_EQ(poll[i], cycle_[i % cycle_.size()]) << i;
    EXPECT_EQ(dispatched, Strings({"DO3=1>OK", "ABORT>OK", "VER>V224"}));
    EXPECT_EQ(firmware, 224);
    // The NUL that ends each reply never reaches the poll.
    EXPECT_NE(std::find(polled.begin(), polled.end(), "SPC>17"), polled.end());
    EXPECT_NE(std::find(polled.begin(), polled.end(), "DO>4"), polled.end());
    EXPECT_TRUE(told.empty());
}

TEST_F(BuilderSocket, RepliesWithoutTerminatorEndWhenTheBytesStop)
{
    plug(218);
    server_->setNoTerminator(true);
    device_->withState([](SimState& s) { s.values["spc"] = "5"; });
    make({"SASTAT", "SPC"});
    open();
    ASSERT_TRUE(waitPolled(4));
    EXPECT_EQ(Strings(polled.begin(), polled.begin() + 4), Strings({"SASTAT>0", "SPC>5", "SASTAT>0", "SPC>5"}));
}

TEST_F(BuilderSocket, LostReplyIsToldAndFreesTheQueueForAbort)
{
    plug(224);
    device_->addFault(SimFault::silence("HX-"));
    make({"SASTAT"});
    queue.setTimeoutMs(300);
    open();
    queue.QueueRequest("HX-", request_code::Shown);
    queue.QueueRequest("SR=0", request_code::Plain);
    queue.SetBatchItem("SR=0", request_code::StopBeforeTransfer, 1);
    queue.SetBatchItem("ABORT", request_code::StopBeforeTransfer, 2);
    queue.BeginBatch(3);
    ASSERT_TRUE(test::processUntil([&] { return queue.IsSocketIdle() && !queue.InFlight(); }, 5000));
    EXPECT_EQ(failed, Strings({"HX-"}));
    EXPECT_EQ(told, Strings({SocketQueueService::lostReplyText("HX-")}));
    EXPECT_NE(std::find(dispatched.begin(), dispatched.end(), "ABORT>OK"), dispatched.end());
    // The poll runs again afterwards.
    const size_t before = polled.size();
    EXPECT_TRUE(waitPolled(before + 2));
}

TEST_F(BuilderSocket, LinkCheckTakesADroppedLinkDownAndStopsSending)
{
    plug();
    make({"SASTAT"});
    open();
    ASSERT_TRUE(waitPolled(1));
    server_->dropConnections();
    ASSERT_TRUE(test::processUntil([&] { return !told.empty(); }, 5000));
    EXPECT_EQ(told, Strings({"Connection Error! Socket State:0"}));
    EXPECT_FALSE(linkUp);
    EXPECT_FALSE(link->senderOn());
    EXPECT_FALSE(link->linkCheckOn());
    EXPECT_EQ(link->socketState(), BuilderSocketLink::kStateClosed);
}

TEST_F(BuilderSocket, WatchdogGivesUpAfterItsTicksAndResetStartsTheCycleAgain)
{
    // A port with no listener: refused at once, so state 0 at the limit.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const std::string port = std::to_string(probe.serverPort());
    probe.close();
    make({"SASTAT", "SPC"});
    linkUp = true;  // left up by another window
    ASSERT_EQ(link->OpenEthernet("127.0.0.1", port), 1);
    link->ResetLinkState();
    queue.QueueRequest("SR=1", request_code::Plain);
    ASSERT_TRUE(test::processUntil([&] { return !told.empty(); }, 10000));
    EXPECT_EQ(told, Strings({"Connection timeout: 0"}));
    EXPECT_EQ(link->connectTicks(), BuilderSocketLink::kConnectTicks + 1);
    EXPECT_FALSE(linkUp);
    EXPECT_FALSE(link->senderOn());
    EXPECT_FALSE(link->watchdogOn());
    // The restart drops the request that waited and the poll starts at 0.
    link->ResetLinkState();
    EXPECT_TRUE(queue.IsSocketIdle());
    EXPECT_EQ(link->pollIndex(), 0);
    EXPECT_EQ(link->connectTicks(), 0);
    EXPECT_TRUE(link->watchdogOn());
    link->StopPolling();
    EXPECT_FALSE(link->watchdogOn());
}

}  // namespace
