// The socket link of a program-builder window against the simulated KN7:
// the watchdog's connection, the queue's discipline on the window's socket
// (one request in flight, batches first, joiners, the status poll only
// while the queue is empty), the framing of replies on both paths, a lost
// reply that frees the queue, a request the link refuses, the reply of a
// request a reset forgot, the link check and the watchdog's time-out.
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <chrono>
#include <functional>

#include "common/engines/ethernet/buildersocket.h"
#include "common/engines/ethernet/socketdispatch.h"
#include "common/engines/session/notsent.h"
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
        h.failed = [this](const QueuedRequest& r, int status) {
            // Whatever goes out next waits for its reply the full time.
            queue.setTimeoutMs(SocketRequestQueue::kDefaultTimeoutMs);
            failed.push_back(r.command);
            FailSocketRequest(r, sinks, status);
        };
        h.carries = [](const std::string& c) { return socketCarries(kn7::kn7LinkPolicies().tcp, c); };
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
    // Processes events until `ready`, with the controller silent to
    // `silent`: that request alone waits a short time-out (no reply can
    // come, so the time cannot change the outcome); every other one waits
    // the full time-out, so that a reply late on a busy machine is still a
    // reply.
    bool processUntilWithSilent(const std::string& silent, const std::function<bool()>& ready)
    {
        return test::processUntil([&] {
            const bool waitingForSilence = queue.InFlight() && queue.PendingCommand() == silent;
            queue.setTimeoutMs(waitingForSilence ? 300 : SocketRequestQueue::kDefaultTimeoutMs);
            return ready();
        }, 20000);
    }
    bool waitPolled(size_t n) { return test::processUntil([&] { return polled.size() >= n; }, 5000); }
    bool waitDispatched(size_t n) { return test::processUntil([&] { return dispatched.size() >= n; }, 5000); }
    // The commands of the replies dispatched, in order.
    Strings dispatchedCommands() const
    {
        Strings out;
        for (const auto& d : dispatched)
            out.push_back(d.substr(0, d.find('>')));
        return out;
    }
    Strings sentPoll()
    {
        Strings out;
        for (const auto& c : sent())
            if (std::find(cycle_.begin(), cycle_.end(), c) != cycle_.end())
                out.push_back(c);
        return out;
    }

    // What went out besides the poll.
    Strings sentOurs()
    {
        Strings out;
        for (const auto& c : sent())
            if (std::find(cycle_.begin(), cycle_.end(), c) == cycle_.end())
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

TEST_F(BuilderSocket, SinglesWaitInOrderOneInFlight)
{
    plug(224);
    make({});  // no status poll
    open();
    device_->addFault(SimFault::delay("HS=", 300));  // the replies come late
    device_->addFault(SimFault::delay("ABORT", 300));
    EXPECT_EQ(queue.QueueRequest("HS=10", request_code::Plain), 1);
    EXPECT_EQ(queue.QueueRequest("ABORT", request_code::Plain), 1);  // waits, never dropped
    EXPECT_TRUE(queue.IsRequestBusy());
    ASSERT_TRUE(test::processUntil([&] { return queue.InFlight(); }, 5000));
    // The first reply is not in: nothing more goes out.
    EXPECT_EQ(queue.PendingCommand(), "HS=10");
    EXPECT_TRUE(queue.RequestPending());
    EXPECT_FALSE(queue.IsSocketIdle());  // "ABORT" still waits
    ASSERT_TRUE(test::processUntil([&] { return queue.PendingCommand() == "ABORT"; }, 5000));
    // Only the sent one in flight: idle already.
    EXPECT_TRUE(queue.IsSocketIdle());
    EXPECT_TRUE(queue.ReplyAwaited());
    ASSERT_TRUE(waitDispatched(2));
    EXPECT_EQ(dispatched, Strings({"HS=10>OK", "ABORT>OK"}));
    EXPECT_FALSE(queue.IsRequestBusy());
}

TEST_F(BuilderSocket, BatchGoesFirstTakesJoinersAndHoldsThePoll)
{
    plug(224);
    make({"SASTAT", "SPC"});
    open();
    ASSERT_TRUE(waitPolled(1));
    queue.QueueRequest("BF", request_code::Plain);  // waits for the batch
    for (int i = 1; i <= 4; ++i)
        queue.SetBatchItem("DO" + std::to_string(i) + "=1", request_code::Plain, i);
    queue.BeginBatch(5);
    EXPECT_TRUE(queue.PollingSuspended());
    EXPECT_EQ(queue.QueueRequest("EO1=1", request_code::Plain), 2);  // joins the batch's end
    // A second batch waits for the first; its items were taken at begin.
    queue.SetBatchItem("SPC0", request_code::ProgramCounter, 1);
    queue.BeginBatch(2);
    queue.SetBatchItem("overwritten later", request_code::Plain, 1);
    ASSERT_TRUE(waitDispatched(7));
    EXPECT_EQ(dispatchedCommands(), Strings({"DO1=1", "DO2=1", "DO3=1", "DO4=1", "EO1=1", "SPC0", "BF"}));
    EXPECT_FALSE(queue.PollingSuspended());
    // No poll step from the first item to the last request.
    const Strings s = sent();
    const auto from = std::find(s.begin(), s.end(), "DO1=1");
    const auto to = std::find(s.begin(), s.end(), "BF");
    ASSERT_LT(from, to);
    EXPECT_EQ(std::count_if(from, to, [&](const std::string& c) { return c == "SASTAT" || c == "SPC"; }), 0);
    // Then the status poll again, its cycle in turn.
    const size_t before = polled.size();
    EXPECT_TRUE(waitPolled(before + 2));
}

TEST_F(BuilderSocket, PollRunsOnlyWhenQueueEmptyAndNotHeld)
{
    plug(224);
    device_->withState([](SimState& s) { s.values["spc"] = "7"; });
    make({"SASTAT", "SPC"});
    device_->addFault(SimFault::delay("SASTAT", 300));
    open();
    ASSERT_TRUE(test::processUntil([&] { return link->pollReplyAwaited(); }, 5000));
    clearSent();
    queue.QueueRequest("BO", request_code::Plain);
    // The poll reply is awaited: nothing else goes out.
    test::processUntil([] { return false; }, 100);
    EXPECT_TRUE(queue.RequestPending());
    ASSERT_TRUE(waitDispatched(1));
    ASSERT_TRUE(waitPolled(2));
    EXPECT_EQ(Strings(polled.begin(), polled.begin() + 2), Strings({"SASTAT>0", "SPC>7"}));
    const Strings s = sent();
    ASSERT_GE(s.size(), 3u);
    EXPECT_EQ(Strings(s.begin(), s.begin() + 3), Strings({"SASTAT", "BO", "SPC"}));
    // The window's hold stops the poll.
    link->setPollingSuspended(true);
    test::processUntil([&] { return !link->pollReplyAwaited(); }, 5000);
    clearSent();
    test::processUntil([] { return false; }, 100);
    EXPECT_TRUE(sent().empty());
    // A socket that is not connected gets nothing; the request stays.
    link->StopPolling();
    link->closeSocket();
    queue.QueueRequest("BO", request_code::Plain);
    link->senderTick();
    EXPECT_TRUE(queue.RequestPending());
    EXPECT_FALSE(queue.InFlight());
}

TEST_F(BuilderSocket, LostReplyFailsOnceEndsTheBatchAndFreesThePoll)
{
    // A lost item ends its batch (with what had joined it); a lost stop
    // ahead of a transfer does not: every stop goes out.
    struct Case {
        RequestCode code;
        Strings answered;
    } cases[] = {{request_code::Plain, {"SR0=0", "BO"}},
                 {request_code::StopBeforeTransfer, {"SR0=0", "SR2=0", "ABORT", "BO"}}};
    plug(224);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        polled.clear();
        dispatched.clear();
        failed.clear();
        told.clear();
        make({"SASTAT"});
        open();
        device_->addFault(SimFault::silence("SR1=0"));
        queue.QueueRequest("BO", request_code::Plain);  // waits for the batch
        const char* items[] = {"SR0=0", "SR1=0", "SR2=0"};
        for (int i = 0; i < 3; ++i)
            queue.SetBatchItem(items[i], c.code, i + 1);
        queue.BeginBatch(4);
        queue.QueueRequest("ABORT", c.code);  // joins the batch
        ASSERT_TRUE(processUntilWithSilent("SR1=0", [&] {
            return queue.IsSocketIdle() && !queue.InFlight() && !queue.BatchMode() && !failed.empty() &&
                   dispatched.size() >= c.answered.size();
        }));
        EXPECT_EQ(failed, Strings({"SR1=0"}));
        EXPECT_EQ(told, Strings({"No reply to SR1=0."}));
        EXPECT_EQ(dispatchedCommands(), c.answered);
        EXPECT_FALSE(queue.PollingSuspended());
        const size_t before = polled.size();
        EXPECT_TRUE(waitPolled(before + 2));
    }
}

// A request the link's rules refuse is never written: it is told by its
// box, its batch ends there, and the link and the poll go on.
TEST_F(BuilderSocket, ARequestTheLinkRefusesIsToldByItsBoxAndNothingGoesOut)
{
    plug(224);
    make({"SASTAT"});
    open();
    const std::string tooLong = "HS=" + std::string(62, '1');
    clearSent();
    queue.SetBatchItem(tooLong, request_code::Plain, 1, "High Speed");
    queue.SetBatchItem("LS=100", request_code::Plain, 2, "Low Speed");
    queue.BeginBatch(3);
    ASSERT_TRUE(test::processUntil([&] { return !told.empty() && !queue.BatchMode(); }, 5000));
    queue.QueueRequest("HX-\r", request_code::Shown);
    ASSERT_TRUE(test::processUntil([&] { return told.size() >= 2 && queue.IsSocketIdle(); }, 5000));
    EXPECT_EQ(failed, Strings({tooLong, "HX-\r"}));
    EXPECT_EQ(told, Strings({notSentText("High Speed", tooLong), notSentText("", "HX-\r")}));
    const size_t before = polled.size();
    EXPECT_TRUE(waitPolled(before + 2));
    EXPECT_EQ(sentPoll(), sent()) << "nothing but the poll went out";
    EXPECT_TRUE(linkUp);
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
    open();
    queue.QueueRequest("HX-", request_code::Shown);
    queue.QueueRequest("SR=0", request_code::Plain);
    queue.SetBatchItem("SR=0", request_code::StopBeforeTransfer, 1);
    queue.SetBatchItem("ABORT", request_code::StopBeforeTransfer, 2);
    queue.BeginBatch(3);
    ASSERT_TRUE(processUntilWithSilent("HX-", [&] { return queue.IsSocketIdle() && !queue.InFlight(); }));
    EXPECT_EQ(failed, Strings({"HX-"}));
    EXPECT_EQ(told, Strings({lostReplyText("HX-")}));
    EXPECT_NE(std::find(dispatched.begin(), dispatched.end(), "ABORT>OK"), dispatched.end());
    // The poll runs again afterwards.
    const size_t before = polled.size();
    EXPECT_TRUE(waitPolled(before + 2));
}

// A reset (the window activated again) forgets a request that has gone
// out, but the controller still answers it on the same connection: that
// reply is waited out, never taken for the stops queued behind it, and
// nothing goes out before it has come or the request's own time-out has
// passed. The refusal of either stop is told as it would be with nothing
// held, and the poll's replies stay in step.
TEST_F(BuilderSocket, AResetWaitsOutTheReplyOfTheRequestItForgot)
{
    using Clock = std::chrono::steady_clock;
    struct Case {
        const char* name;
        const char* refused;
        bool replyComes;  // false: the forgotten request is never answered
        // What the controller answers the forgotten request (empty: its
        // own "OK"). Taken for "SR=0", an "OK" would hide its refusal, and a
        // "?" would be told as its refusal where ABORT is the one refused.
        const char* forgottenReply;
        Strings told;
        Strings dispatched;
    } cases[] = {
        {"SR=0 refused", "SR=0", true, "", {"The controller refused SR=0 (\"?\")."}, {"SR=0>?", "ABORT>OK"}},
        {"ABORT refused", "ABORT", true, "?", {"The controller refused ABORT (\"?\")."}, {"SR=0>OK", "ABORT>?"}},
        {"the forgotten reply never comes", "SR=0", false, "", {"The controller refused SR=0 (\"?\")."},
         {"SR=0>?", "ABORT>OK"}},
    };
    plug(224);
    device_->withState([](SimState& s) { s.values["spc"] = "17"; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        polled.clear();
        dispatched.clear();
        failed.clear();
        told.clear();
        device_->clearFaults();
        make({"SASTAT", "SPC"});
        open();
        ASSERT_TRUE(waitPolled(2));
        device_->addFault(c.replyComes ? SimFault::held("DO1=1", c.forgottenReply) : SimFault::silence("DO1=1"));
        device_->addFault(SimFault::refusal(c.refused, "?"));
        const int forgottenTimeoutMs = c.replyComes ? 10000 : 300;
        queue.setTimeoutMs(forgottenTimeoutMs);
        const Clock::time_point before = Clock::now();
        clearSent();
        queue.QueueRequest("DO1=1", request_code::Plain);
        // The controller has it, and its reply is still to come.
        ASSERT_TRUE(test::processUntil([&] { return !sentOurs().empty(); }, 5000));
        ASSERT_TRUE(queue.InFlight());
        const Clock::time_point seen = Clock::now();
        ASSERT_TRUE(queueToldStops(queue, {"SR=0", "ABORT"}, true, [&](const std::string& t) { told.push_back(t); }));

        link->ResetLinkState();
        queue.setTimeoutMs(SocketRequestQueue::kDefaultTimeoutMs);
        // Owed until the forgotten request's own time-out, never later.
        const auto owed = link->replyOwedUntil();
        ASSERT_TRUE(owed);
        EXPECT_GE(*owed, before + std::chrono::milliseconds(forgottenTimeoutMs));
        EXPECT_LE(*owed, seen + std::chrono::milliseconds(forgottenTimeoutMs));
        // The connection is found again; its sender's next tick sends
        // nothing while the reply is owed.
        ASSERT_TRUE(test::processUntil([&] { return link->senderOn(); }, 5000));
        link->senderTick();
        if (c.replyComes)
            device_->releaseHeld();
        ASSERT_TRUE(test::processUntil(
            [&] { return dispatched.size() >= 2 && queue.IsSocketIdle() && !queue.InFlight(); }, 20000));
        EXPECT_EQ(told, c.told);
        EXPECT_EQ(dispatched, c.dispatched);
        EXPECT_TRUE(failed.empty());
        EXPECT_EQ(sentOurs(), Strings({"DO1=1", "SR=0", "ABORT"}));
        // The poll gets its own replies.
        polled.clear();
        ASSERT_TRUE(waitPolled(4));
        for (const std::string& p : polled)
            EXPECT_TRUE(p == "SASTAT>0" || p == "SPC>17") << p;
    }

    // Over a new connection (a transfer's end) nothing is owed: what went
    // out on the old one is answered there or not at all.
    device_->clearFaults();
    device_->addFault(SimFault::held("DO1=1"));
    queue.QueueRequest("DO1=1", request_code::Plain);
    ASSERT_TRUE(test::processUntil([&] { return queue.InFlight() && queue.PendingCommand() == "DO1=1"; }, 5000));
    link->StopPolling();
    link->closeSocket();
    ASSERT_EQ(link->OpenEthernet(app_.shared().DeviceIP.toStdString(), "5001"), 1);
    link->ResetLinkState();
    EXPECT_FALSE(link->replyOwedUntil());
    device_->releaseHeld();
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
