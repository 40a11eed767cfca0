// The socket request queue over a fake socket: order and one request in
// flight, batches and the requests that join or wait for them, the status
// poll between them, a lost reply; each request code's action on its reply;
// the buffered-line feed; the socket download's steps.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "common/engines/queuedwindows.h"
#include "common/engines/socketdispatch.h"
#include "common/engines/socketdownload.h"
#include "common/engines/socketqueue.h"
#include "common/engines/toolrunner.h"

using namespace kinovar;
using Strings = std::vector<std::string>;

namespace {

// Stands in for the connection: each write is kept as one entry, and replies come from the test
// through dataArrived(). Setting up to false plays a lost connection.
class FakeSocket : public RequestSocket {
public:
    bool up = true;
    Strings written;
    bool connected() const override { return up; }
    void write(const std::string& bytes) override { written.push_back(bytes); }
};

// A queue serviced over a fake socket whose replies the test gives.
class QueueOverSocket : public ::testing::Test {
protected:
    // Each hook adds to its own list, written as "command>reply" or "index>reply", so one
    // comparison checks both content and order. The two status commands give the poll a cycle of
    // indexes 0 and 1.
    QueueOverSocket()
    {
        SocketQueueService::Hooks h;
        h.handle = [this](const QueuedRequest& r, std::string reply) { handled.push_back(r.command + ">" + reply); };
        h.pollReply = [this](int index, const std::string& reply) { polled.push_back(std::to_string(index) + ">" + reply); };
        h.failed = [this](const QueuedRequest& r) { failed.push_back(r.command); };
        h.tell = [this](const std::string& t) { told.push_back(t); };
        h.linkUp = [] { return true; };
        // Read through this at every call, so a test can hold or free the status poll in the
        // middle of its run by changing windowHold.
        h.pollingSuspended = [this] { return windowHold; };
        service = std::make_unique<SocketQueueService>(queue, socket, Strings{"SASTAT", "SPC"}, std::move(h));
    }
    // Ticks and answers every request "OK" until nothing more goes out.
    void drain(const std::string& reply = "OK")
    {
        // The limit matters when the status poll is free to run: there is then always another
        // command to send, and the check for an unchanged write count would not end the loop.
        for (int i = 0; i < 100; ++i) {
            const size_t before = socket.written.size();
            service->tick();
            if (socket.written.size() == before)
                return;
            service->dataArrived(reply);
        }
    }
    // The queue and the socket are declared before the service that works on them, so they are
    // destroyed after it.
    SocketRequestQueue queue;
    FakeSocket socket;
    std::unique_ptr<SocketQueueService> service;
    Strings handled, polled, failed, told;
    bool windowHold = true;  // no status poll unless a test lets it run
};

TEST_F(QueueOverSocket, SinglesWaitInOrderOneInFlight)
{
    // The result tells where a request went: 1 means it waits as a single, 2 that it joined a
    // batch, and 0 that it was refused.
    EXPECT_EQ(queue.QueueRequest("HS=10", 1), 1);
    EXPECT_EQ(queue.QueueRequest("ABORT", 1), 1);  // waits, never dropped
    EXPECT_TRUE(queue.IsRequestBusy());
    service->tick();
    service->tick();  // the first reply is not in: nothing more goes out
    EXPECT_EQ(socket.written, Strings({"HS=10"}));
    EXPECT_FALSE(queue.IsSocketIdle());  // "ABORT" still waits
    service->dataArrived("OK");
    service->tick();
    EXPECT_EQ(socket.written, Strings({"HS=10", "ABORT"}));
    // Only the sent one in flight: idle already.
    EXPECT_TRUE(queue.IsSocketIdle());
    // Idle speaks of waiting requests and ReplyAwaited() of the one in flight. Code that needs the
    // line to be quiet has to look at both, or at IsRequestBusy(), which stays true until the last
    // reply.
    EXPECT_TRUE(queue.ReplyAwaited());
    service->dataArrived("OK");
    EXPECT_EQ(handled, Strings({"HS=10>OK", "ABORT>OK"}));
    EXPECT_FALSE(queue.IsRequestBusy());
}

TEST_F(QueueOverSocket, BatchGoesFirstTakesJoinersAndHoldsThePoll)
{
    windowHold = false;
    queue.QueueRequest("BF", 1);  // waits for the batch
    for (int i = 1; i <= 4; ++i)
        queue.SetBatchItem("I" + std::to_string(i), 1000, i);
    // The argument is the end mark, one past the last item: items 1 to 4 need 5.
    queue.BeginBatch(5);
    EXPECT_TRUE(queue.PollingSuspended());
    EXPECT_EQ(queue.QueueRequest("ARCP0:0:1:1", 904), 2);  // joins the batch's end
    // A second batch waits for the first; its items were taken at begin.
    queue.SetBatchItem("SPC0", 61, 1);
    // Beginning a batch takes its items out of the store at once, so the store can be filled again
    // while this batch still waits. The text written to item 1 afterwards must not be sent.
    queue.BeginBatch(2);
    queue.SetBatchItem("overwritten later", 1, 1);
    drain();
    // The joiner goes out at the end of the first batch and ahead of the second. BF was queued
    // before both, yet comes last because a single waits for the batches.
    EXPECT_EQ(handled, Strings({"I1>OK", "I2>OK", "I3>OK", "I4>OK", "ARCP0:0:1:1>OK", "SPC0>OK", "BF>OK"}));
    EXPECT_FALSE(queue.PollingSuspended());
    EXPECT_TRUE(queue.IsSocketIdle());
    // Only then the status poll, one command at a time, its cycle in turn.
    ASSERT_GE(polled.size(), 3u);
    EXPECT_EQ(Strings(polled.begin(), polled.begin() + 3), Strings({"0>OK", "1>OK", "0>OK"}));
}

TEST_F(QueueOverSocket, PollRunsOnlyWhenQueueEmptyAndNotHeld)
{
    windowHold = false;
    service->tick();
    EXPECT_TRUE(service->pollReplyAwaited());
    // Requests and the poll share one reply slot, so BO has to wait for the answer to SASTAT even
    // though the queue goes before the poll.
    queue.QueueRequest("BO", 1);
    service->tick();  // the poll reply is awaited: nothing else goes out
    EXPECT_EQ(socket.written, Strings({"SASTAT"}));
    service->dataArrived("1");
    service->tick();
    service->dataArrived("OK");
    service->tick();
    // After BO the poll goes on with SPC, the next in its cycle, and does not start again at
    // SASTAT.
    EXPECT_EQ(socket.written, Strings({"SASTAT", "BO", "SPC"}));
    service->dataArrived("7");
    EXPECT_EQ(polled, Strings({"0>1", "1>7"}));
    windowHold = true;
    service->tick();
    EXPECT_EQ(socket.written.size(), 3u);
    // A socket that is not connected gets nothing.
    socket.up = false;
    queue.QueueRequest("BO", 1);
    service->tick();
    EXPECT_EQ(socket.written.size(), 3u);
}

TEST_F(QueueOverSocket, LostReplyFailsOnceEndsTheBatchAndFreesThePoll)
{
    // A short timeout makes the loss happen quickly. The loop below has its own limit of five
    // seconds, so a timeout that never fires ends in a failed check and not in a hanging test.
    queue.setTimeoutMs(20);
    queue.QueueRequest("BO", 1);  // waits for the batch
    for (int i = 1; i <= 3; ++i)
        queue.SetBatchItem("SR" + std::to_string(i) + "=0", 700, i);
    queue.BeginBatch(4);
    service->tick();
    EXPECT_EQ(socket.written, Strings({"SR1=0"}));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (failed.empty() && std::chrono::steady_clock::now() < until) {
        service->tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The loop ends with the tick that reports the loss, and BO is already written by then: the
    // same tick that gives up SR1=0 sends the next request. SR2=0 and SR3=0 never reach the
    // socket.
    EXPECT_EQ(failed, Strings({"SR1=0"}));
    EXPECT_EQ(told, Strings({"No reply to SR1=0."}));
    EXPECT_FALSE(queue.BatchMode());
    EXPECT_FALSE(queue.PollingSuspended());
    // The rest of the batch is dropped (with what had joined it); the
    // single request goes on.
    EXPECT_EQ(socket.written, Strings({"SR1=0", "BO"}));
    // A late reply to the lost one finds "BO" in flight and is taken for it;
    // data nobody asked for is dropped.
    service->dataArrived("OK");
    service->dataArrived("stray");
    EXPECT_EQ(handled, Strings({"BO>OK"}));
}

// Items are numbered 1 to 10000, so end marks run from 2 to 10001. A mark of 1 would be an empty
// batch and 10002 would reach past the store.
TEST(SocketRequestQueue, StoreLimitsAndOddEndMarksAreRefused)
{
    SocketRequestQueue q;
    EXPECT_EQ(q.SetBatchItem("X", 1, 0), 0);
    EXPECT_EQ(q.SetBatchItem("X", 1, 10001), 0);
    EXPECT_EQ(q.SetBatchItem("X", 1, 10000), 1);
    EXPECT_FALSE(q.BeginBatch(1));
    EXPECT_FALSE(q.BeginBatch(10002));
    EXPECT_FALSE(q.BatchMode());
    // Accepted with just item 10000 filled: the mark is checked, not whether each item before it
    // was set.
    EXPECT_TRUE(q.BeginBatch(10001));
    EXPECT_EQ(q.BatchCount(), 10001);
    // While a batch runs a request joins at its end, which here would be item 10001, so it is
    // refused instead of being kept as a single.
    EXPECT_EQ(q.QueueRequest("Y", 1), 0);  // the store is full
    q.reset();
    EXPECT_TRUE(q.IsSocketIdle());
}

TEST(ExchangeNext, SynchronousLinkFailsTheRequestWithoutItsBatch)
{
    SocketRequestQueue q;
    Strings seen, lost;
    q.SetBatchItem("IACC", 1001, 1);
    q.SetBatchItem("MST", 1002, 2);
    q.BeginBatch(3);
    auto send = [](const std::string& c, std::string& r) {
        r = c == "IACC" ? "" : "OK";
        return c == "IACC" ? -1 : 1;
    };
    auto handle = [&](const QueuedRequest& r, std::string reply) { seen.push_back(r.command + ">" + reply); };
    // True means that a request was taken, even though its exchange failed. The next call returns
    // false because the failure dropped MST along with the rest of the batch, so MST never reaches
    // the send function.
    EXPECT_TRUE(exchangeNext(q, send, handle, [&](const QueuedRequest& r) { lost.push_back(r.command); }));
    EXPECT_FALSE(exchangeNext(q, send, handle));
    EXPECT_EQ(lost, Strings({"IACC"}));
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(q.IsSocketIdle());
}

// ---------------------------------------------------------------- dispatch

struct Sinks {
    SocketReplySinks sinks;
    Strings told, boxes;
    int32_t firmware = 218;
    BufferFeed feed;
    // Box updates become short texts such as "PI2=17". The hooks hold this and the sinks hold
    // pointers to firmware and feed, so an object of this type must stay where it was built; a
    // copy would still write to the first one.
    Sinks()
    {
        sinks.tell = [this](const std::string& t) { told.push_back(t); };
        sinks.firmwareVersion = &firmware;
        sinks.buffer = &feed;
        sinks.programIndex = [this](int n, const std::string& t) { boxes.push_back("PI" + std::to_string(n) + "=" + t); };
        sinks.programStatus = [this](int n, const std::string& t) { boxes.push_back("PS" + std::to_string(n) + "=" + t); };
        sinks.iAcceleration = [this](bool on) { boxes.push_back(std::string("iaccel=") + (on ? "1" : "0")); };
        sinks.bufferEnabled = [this](bool on) { boxes.push_back(std::string("buffer=") + (on ? "1" : "0")); };
    }
    void dispatch(const std::string& command, RequestCode code, const std::string& reply)
    {
        DispatchSocketReply({command, code}, reply, sinks);
    }
};

TEST(DispatchSocketReply, EachCodeActsOnItsReply)
{
    struct Case {
        std::string command;
        RequestCode code;
        std::string reply;
        Strings told, boxes;
    };
    const std::string nul(1, '\0');
    // Thread numbers come from the request code: 61 to 64 are the SPC reads, so 63 fills box 2,
    // and 65 to 68 are the SASTAT reads, so 68 fills box 3. For MST the fifth field decides the
    // buffer box, and a reply with four fields changes nothing.
    const Case cases[] = {
        {"HS=1000", 1, "OK", {}, {}},
        {"HS=abc", 1, "?HS=abc", {"Error: HS=abc was answered \"?HS=abc\"."}, {}},
        {"BO", 1, "?BufferError", {"Error Enabling Buffer! Confirm Holdtrue is disabled for all axes."}, {}},
        {"SPC2", 63, "17", {}, {"PI2=17"}},
        {"SASTAT1", 66, "1", {}, {"PS1=Running"}},
        {"SASTAT3", 68, "4", {}, {"PS3=Errored"}},
        {"SASTAT0", 65, "3", {}, {"PS0="}},  // a number it does not name: box emptied
        {"SASTAT0", 65, "x", {}, {}},        // no number: box kept
        {"SR0=0", 700, "?SR0=0", {}, {}},
        {"ARCP0:0:1:1", 904, "OK", {}, {}},
        {"ARCP0:0:1:1", 904, "?ARCP", {"?ARCP"}, {}},
        {"HX-", 904, "", {""}, {}},  // shown even empty
        {"IACC", 1001, "1", {}, {"iaccel=1"}},
        {"IACC", 1001, "x", {}, {}},
        {"MST", 1002, "0:0:0:0:0:3:4:5:0", {}, {"buffer=0"}},
        {"MST", 1002, "0:0:0:0:1:3:4:5:0", {}, {"buffer=1"}},
        {"MST", 1002, "0:0:0:0", {}, {}},
        {"OK" + nul, 1, "OK" + nul, {"Error: OK" + nul + " was answered \"OK" + nul + "\"."}, {}},  // 218: no trim
    };
    for (const Case& c : cases) {
        // Fresh sinks for every row. Both lists are compared whole, so a row also fails when its
        // reply touches something it should leave alone.
        Sinks s;
        s.dispatch(c.command, c.code, c.reply);
        EXPECT_EQ(s.told, c.told) << c.command << " " << c.code;
        EXPECT_EQ(s.boxes, c.boxes) << c.command << " " << c.code;
    }
}

TEST(DispatchSocketReply, FirmwareAbove223DropsATrailingNulAndVersionUpdatesIt)
{
    Sinks s;
    s.firmware = 224;
    s.dispatch("HS=1", 1, std::string("OK") + '\0');
    s.dispatch("HS=1", 1, "OK");  // no NUL left: nothing else is cut
    EXPECT_TRUE(s.told.empty());
    // The sinks point at the firmware number, so a version reply changes how later replies are
    // trimmed. "V230" gives 230, and a reply without a number leaves the old value.
    s.dispatch("VER", 106, std::string("V230") + '\0');
    EXPECT_EQ(s.firmware, 230);
    s.dispatch("VER", 106, "Vxyz");
    EXPECT_EQ(s.firmware, 230);
}

TEST(DispatchSocketReply, ClosedWindowsGetNothing)
{
    Sinks s;
    // An empty sink stands for a closed window. A late reply for it has to be skipped, since
    // calling an empty std::function throws.
    s.sinks.programIndex = nullptr;
    s.sinks.iAcceleration = nullptr;
    s.sinks.bufferEnabled = nullptr;
    s.dispatch("SPC0", 61, "5");
    s.dispatch("IACC", 1001, "1");
    s.dispatch("MST", 1002, "0:0:0:0:1");
    EXPECT_TRUE(s.boxes.empty());
}

TEST(BufferFeed, OneLineInFlightFullRepeatsRefusalStops)
{
    SocketRequestQueue q;
    Sinks s;
    s.feed.lines.load({"I1:1:1:1", "I2:2:2:2", "I3:3:3:3"});
    s.feed.start();
    Strings sent;
    // One round of the feed: post a line, send it over a synchronous link and hand the given reply
    // to the dispatcher, which tells the feed to advance, repeat or stop.
    auto step = [&](const std::string& reply) {
        s.feed.tick(q);
        s.feed.tick(q);  // the line is in flight: no second post
        exchangeNext(
            q,
            [&](const std::string& c, std::string& r) {
                sent.push_back(c);
                r = reply;
                return 1;
            },
            [&](const QueuedRequest& r, std::string reply) { DispatchSocketReply(r, reply, s.sinks); },
            [&](const QueuedRequest& r) { FailSocketRequest(r, s.sinks); });
    };
    step("OK");
    step("?FULL");
    step("OK");
    // "?FULL" leaves the feed on the same line, so I2 goes out twice. Any other refusal ends the
    // send, as the next step shows.
    EXPECT_EQ(sent, Strings({"I1:1:1:1", "I2:2:2:2", "I2:2:2:2"}));
    step("?I3");  // refused: the send stops and the reply is shown
    EXPECT_FALSE(s.feed.lines.active);
    EXPECT_EQ(s.told, Strings({"?I3"}));
    step("OK");
    // Still the four sends I1, I2, I2 and I3: a stopped feed posts nothing, so this last step had
    // no request to exchange.
    EXPECT_EQ(sent.size(), 4u);
    // All answered: the send ends.
    s.feed.lines.load({"I1:1:1:1"});
    s.feed.start();
    step("OK");
    // No line is left to post, and after this tick the feed must be inactive.
    s.feed.tick(q);
    EXPECT_FALSE(s.feed.lines.active);
    // A lost line stops the send; it is not sent again.
    s.feed.start();
    s.feed.tick(q);
    const auto lost = q.takeNext();
    // Two things have to be cleared after a loss: fail() frees the queue's flight slot, and
    // FailSocketRequest() stops the feed and takes back its own in-flight mark.
    q.fail();
    FailSocketRequest(*lost, s.sinks);
    EXPECT_FALSE(s.feed.lines.active);
    EXPECT_FALSE(s.feed.lineInFlight);
}

TEST(QueuedWindows, SpeedBatchTakesTheMoveAndThreadsBatchTakesTheCommand)
{
    SocketRequestQueue q;
    QueueSpeedParams(q, "1000", "100", "300", "400");
    // Queued while the speed batch runs, so the move joins its end and cannot start before HS, LS,
    // ACC and DEC are set.
    q.QueueRequest(queuedArcCommand(true, "0", "0", "90000", "90000"), 904);
    Strings out;
    while (const auto r = q.takeNext()) {
        out.push_back(r->command + "/" + std::to_string(r->code));
        // Each request must be completed before the next is taken, as the queue allows one in
        // flight.
        q.complete();
    }
    EXPECT_EQ(out, Strings({"HS=1000/1", "LS=100/1", "ACC=300/1", "DEC=400/1", "ARCP0:0:90000:90000/904"}));
    EXPECT_EQ(queuedCircleCommand(false, "100", "200"), "CIRN100:200");

    QueuedThreads threads(q);
    // Posts one read of SPC and one of SASTAT for each of the four threads, eight requests in one
    // batch. The false from the next call keeps a slow link from piling up further batches.
    EXPECT_TRUE(threads.tick());
    EXPECT_FALSE(threads.tick());  // a batch runs: no second
    // The batch is still running, so the command joins it and goes out after the eight reads. Run
    // is SR with value 1; the checks below give Stop 0, Pause 2 and Continue 3.
    threads.act(2, ThreadAction::Run);
    out.clear();
    while (const auto r = q.takeNext()) {
        out.push_back(r->command + "/" + std::to_string(r->code));
        q.complete();
    }
    EXPECT_EQ(out, Strings({"SPC0/61", "SPC1/62", "SPC2/63", "SPC3/64", "SASTAT0/65", "SASTAT1/66", "SASTAT2/67",
                            "SASTAT3/68", "SR2=1/1"}));
    EXPECT_TRUE(threads.mayClose());
    EXPECT_EQ(QueuedThreads::actionCommand(0, ThreadAction::Continue), "SR0=3");
    EXPECT_EQ(QueuedThreads::actionCommand(3, ThreadAction::Pause), "SR3=2");
    EXPECT_EQ(QueuedThreads::actionCommand(1, ThreadAction::Stop), "SR1=0");
}

// ---------------------------------------------------------------- download

struct DownloadRig {
    Strings log;
    bool closed = false;
    bool toolFails = false;
    std::unique_ptr<SocketDownload> download;
    // All hooks write to one log, so the tests can check the order between them and not just that
    // each was called.
    DownloadRig()
    {
        SocketDownload::Hooks h;
        h.closeSocket = [this] { log.push_back("close"); };
        h.socketClosed = [this] { return closed; };
        h.stopPolling = [this] { log.push_back("stopPolling"); };
        // The call is logged before the throw, so a tool that fails to start still leaves its mark
        // in the order.
        h.runTool = [this] {
            log.push_back("tool");
            if (toolFails)
                throw ToolError(QStringLiteral("ProgTransfer could not be started."));
        };
        h.judgeResult = [this] { log.push_back("judge"); };
        h.reconnect = [this] { log.push_back("reconnect"); };
        h.resetLinkState = [this] { log.push_back("reset"); };
        h.tell = [this](const std::string& t) { log.push_back("tell:" + t); };
        download = std::make_unique<SocketDownload>(std::move(h));
    }
};

TEST(SocketDownload, WaitsForTheStopsThenClosesThenRunsTheToolInALaterTick)
{
    for (bool toolFails : {false, true}) {
        SocketRequestQueue q;
        DownloadRig rig;
        rig.toolFails = toolFails;
        // Queues the four thread stops and ABORT under code 700. The socket is kept until all five
        // are answered, because they travel over it.
        rig.download->begin(q);
        Strings stops;
        while (const auto r = q.takeNext()) {
            EXPECT_EQ(r->code, 700);
            stops.push_back(r->command);
            rig.download->tick(q);  // a stop in flight or waiting: nothing
            EXPECT_TRUE(rig.log.empty());
            rig.download->stopReplied("OK");
            q.complete();
        }
        EXPECT_EQ(stops, Strings({"SR0=0", "SR1=0", "SR2=0", "SR3=0", "ABORT"}));
        rig.download->tick(q);
        EXPECT_EQ(rig.log, Strings({"close", "stopPolling"}));
        rig.download->tick(q);  // the socket is not closed yet
        EXPECT_EQ(rig.log.size(), 2u);
        // The tool waits for the socket to be really closed, not just for the request to close it.
        // Once it is, a single tick runs everything that is left.
        rig.closed = true;
        rig.download->tick(q);
        // A tool that cannot start has no result to judge, so the operator is told instead.
        // Reconnect and reset follow in both cases, or the program would stay without its link.
        const Strings tail = toolFails ? Strings{"tool", "tell:ProgTransfer could not be started.", "reconnect", "reset"}
                                       : Strings{"tool", "judge", "reconnect", "reset"};
        EXPECT_EQ(Strings(rig.log.begin() + 2, rig.log.end()), tail);
        EXPECT_FALSE(rig.download->running());
        EXPECT_EQ(rig.download->step(), 2);
        rig.download->tick(q);
        EXPECT_EQ(rig.log.size(), 2 + tail.size());
    }
    EXPECT_EQ(SocketDownload::setupLines("10.0.0.5").at(1), (std::pair<std::string, std::string>{"IPA", "10.0.0.5"}));
}

TEST(SocketDownload, ARefusedOrLostStopCancelsBeforeTheSocketIsFreed)
{
    // The first reply is a refusal, the second the empty text of a lost exchange. Either one must
    // cancel the download.
    for (const std::string reply : {"?SR1=0", ""}) {
        SocketRequestQueue q;
        DownloadRig rig;
        rig.download->begin(q);
        q.takeNext();
        q.complete();
        rig.download->stopReplied(reply);
        // The remaining stops still go out after the cancel. The two ticks that follow must add
        // nothing more than one message: no "close" and no "tool" in the log.
        while (q.takeNext())
            q.complete();
        rig.download->tick(q);
        rig.download->tick(q);
        EXPECT_FALSE(rig.download->running());
        EXPECT_TRUE(rig.download->cancelled());
        ASSERT_EQ(rig.log.size(), 1u);
        // rfind with position 0 looks at the start alone, so this checks the beginning of the
        // message and leaves its reason open.
        EXPECT_EQ(rig.log[0].rfind("tell:Download cancelled", 0), 0u) << rig.log[0];
    }
}

}  // namespace
