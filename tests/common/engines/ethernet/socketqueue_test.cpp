// The socket request queue's store and its synchronous service; each
// request code's action on its reply; the buffered-line feed; the steps of
// a builder window's transfer. (The queue over a window's socket is tested
// against the simulated KN7 with the KN7Panel tests.)
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

#include "common/engines/ethernet/buildertransfer.h"
#include "common/engines/ethernet/queuedwindows.h"
#include "common/engines/ethernet/socketdispatch.h"
#include "common/engines/ethernet/socketqueue.h"
#include "common/engines/program/toolrunner.h"

using namespace kinovar;
using Strings = std::vector<std::string>;

namespace {

TEST(SocketRequestQueue, StoreLimitsAndOddEndMarksAreRefused)
{
    SocketRequestQueue q;
    EXPECT_EQ(q.SetBatchItem("X", 1, 0), 0);
    EXPECT_EQ(q.SetBatchItem("X", 1, 10001), 0);
    EXPECT_EQ(q.SetBatchItem("X", 1, 10000), 1);
    EXPECT_FALSE(q.BeginBatch(1));
    EXPECT_FALSE(q.BeginBatch(10002));
    EXPECT_FALSE(q.BatchMode());
    EXPECT_TRUE(q.BeginBatch(10001));
    EXPECT_EQ(q.BatchCount(), 10001);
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
    EXPECT_TRUE(exchangeNext(q, send, handle, [&](const QueuedRequest& r, int) { lost.push_back(r.command); }));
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
        DispatchSocketReply({command, code, {}, nullptr}, reply, sinks);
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
    const Case cases[] = {
        {"HS=1000", 1, "OK", {}, {}},
        {"HS=abc", 1, "?HS=abc", {"Error: HS=abc was answered \"?HS=abc\"."}, {}},
        {"BO", 1, "?BufferError", {"Error Enabling Buffer! Confirm Holdtrue is disabled for all axes."}, {}},
        {"SPC2", 63, "17", {}, {"PI2=17"}},
        {"SASTAT1", 66, "1", {}, {"PS1=Running"}},
        {"SASTAT3", 68, "4", {}, {"PS3=Errored"}},
        {"SASTAT0", 65, "3", {}, {"PS0="}},  // a number it does not name: box emptied
        {"SASTAT0", 65, "x", {}, {}},        // no number: box kept
        {"SR0=0", 700, "?SR0=0", {}, {}},  // a stop of no batch: nobody to tell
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
    s.dispatch("VER", 106, std::string("V230") + '\0');
    EXPECT_EQ(s.firmware, 230);
    s.dispatch("VER", 106, "Vxyz");
    EXPECT_EQ(s.firmware, 230);
}

TEST(DispatchSocketReply, ClosedWindowsGetNothing)
{
    Sinks s;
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
            [&](const QueuedRequest& r, int status) { FailSocketRequest(r, s.sinks, status); });
    };
    step("OK");
    step("?FULL");
    step("OK");
    EXPECT_EQ(sent, Strings({"I1:1:1:1", "I2:2:2:2", "I2:2:2:2"}));
    step("?I3");  // refused: the send stops and the reply is shown
    EXPECT_FALSE(s.feed.lines.active);
    EXPECT_EQ(s.told, Strings({"?I3"}));
    step("OK");
    EXPECT_EQ(sent.size(), 4u);
    // All answered: the send ends.
    s.feed.lines.load({"I1:1:1:1"});
    s.feed.start();
    step("OK");
    s.feed.tick(q);
    EXPECT_FALSE(s.feed.lines.active);
    // A lost line stops the send; it is not sent again.
    s.feed.start();
    s.feed.tick(q);
    const auto lost = q.takeNext();
    q.fail();
    FailSocketRequest(*lost, s.sinks);
    EXPECT_FALSE(s.feed.lines.active);
    EXPECT_FALSE(s.feed.lineInFlight);
}

TEST(QueuedWindows, SpeedBatchTakesTheMoveAndThreadsBatchTakesTheCommand)
{
    SocketRequestQueue q;
    QueueSpeedParams(q, "1000", "100", "300", "400");
    q.QueueRequest(queuedArcCommand(true, "0", "0", "90000", "90000"), 904);
    Strings out;
    while (const auto r = q.takeNext()) {
        out.push_back(r->command + "/" + std::to_string(r->code));
        q.complete();
    }
    EXPECT_EQ(out, Strings({"HS=1000/1", "LS=100/1", "ACC=300/1", "DEC=400/1", "ARCP0:0:90000:90000/904"}));
    EXPECT_EQ(queuedCircleCommand(false, "100", "200"), "CIRN100:200");

    QueuedThreads threads(q);
    EXPECT_TRUE(threads.tick());
    EXPECT_FALSE(threads.tick());  // a batch runs: no second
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

TEST(QueuedWindows, BufferedAbortDropsTheLineNotYetSentAndRunsTheStops)
{
    for (bool inBatch : {false, true}) {
        SCOPED_TRACE(inBatch);
        SocketRequestQueue q;
        Sinks s;
        Strings stops, told;
        QueuedBufferedMoves moves({q, s.feed, [&](const std::string& t) { told.push_back(t); }, {},
                                   [&](const std::vector<std::string>& c) { stops = c; }});
        moves.applyBufferState(true);  // read at load: not sent back
        if (inBatch) {
            // A batch runs: the line joins its end.
            QueueSpeedParams(q, "1", "2", "3", "4");
            ASSERT_TRUE(q.takeNext());
        }
        s.feed.lines.load({"I1:1:1:1", "I2:2:2:2"});
        s.feed.start();
        s.feed.tick(q);
        ASSERT_TRUE(s.feed.lineInFlight);
        moves.abort();
        EXPECT_EQ(stops, Strings({"BF", "ABORT"}));
        EXPECT_FALSE(s.feed.lines.active);
        EXPECT_FALSE(s.feed.lineInFlight);
        if (inBatch)
            q.complete();
        Strings after;
        while (const auto r = q.takeNext()) {
            after.push_back(r->command);
            q.complete();
        }
        EXPECT_EQ(after, inBatch ? Strings({"LS=2", "ACC=3", "DEC=4"}) : Strings{});
        EXPECT_TRUE(q.IsSocketIdle());
        EXPECT_TRUE(told.empty());
    }
}

// ---------------------------------------------------------------- transfer

// A builder window's transfer with the tool's run and the window's link as
// a log; CompileOut.txt holds a good compile.
struct TransferRig {
    QTemporaryDir exe;
    Strings log;
    bool closed = false;
    bool toolFails = false;
    std::unique_ptr<BuilderTransfer> transfer;
    TransferRig()
    {
        QFile compiled(exe.filePath(QStringLiteral("CompileOut.txt")));
        EXPECT_TRUE(compiled.open(QIODevice::WriteOnly));
        compiled.write("V1=5\r\n");
        compiled.close();
        BuilderTransfer::Hooks h;
        h.exePath = [this](const char* name) { return exe.filePath(QString::fromLatin1(name)); };
        h.linkUp = [] { return true; };
        h.setPollingSuspended = [this](bool on) { log.push_back(on ? "hold" : "release"); };
        h.closeSocket = [this] { log.push_back("close"); };
        h.socketClosed = [this] { return closed; };
        h.stopPolling = [this] { log.push_back("stopPolling"); };
        h.runTool = [this](const char* name) {
            log.push_back(std::string("tool:") + name);
            if (toolFails)
                throw ToolError(QStringLiteral("ProgTransfer could not be started."));
            QFile out(exe.filePath(QStringLiteral("DownloadOut.txt")));
            out.open(QIODevice::WriteOnly);
            out.write("DOWNLOAD SUCCESS!\r\n");
        };
        h.reconnect = [this] { log.push_back("reconnect"); };
        h.resetLinkState = [this] { log.push_back("reset"); };
        h.tell = [this](const QString& t) { log.push_back("tell:" + t.toStdString()); };
        transfer = std::make_unique<BuilderTransfer>(std::move(h));
    }
    bool begin(SocketRequestQueue& q)
    {
        const bool begun = transfer->begin(BuilderTransfer::Kind::Download, q, "10.0.0.5");
        log.clear();
        return begun;
    }
};

// One stop through the queue as a builder window's service does it: its
// reply dispatched after the queue is completed, or its failure noted.
void serve(SocketRequestQueue& q, const QueuedRequest& r, int status, const std::string& reply)
{
    Sinks s;
    if (status >= 0) {
        q.complete();
        DispatchSocketReply(r, reply, s.sinks);
    } else {
        q.fail();
        FailSocketRequest(r, s.sinks, status);
    }
}

TEST(BuilderTransfer, WaitsForTheStopsThenClosesThenRunsTheToolInALaterTick)
{
    for (bool toolFails : {false, true}) {
        SCOPED_TRACE(toolFails);
        SocketRequestQueue q;
        TransferRig rig;
        rig.toolFails = toolFails;
        ASSERT_TRUE(rig.begin(q));
        Strings stops;
        while (const auto r = q.takeNext()) {
            EXPECT_EQ(r->code, 700);
            stops.push_back(r->command);
            rig.transfer->tick(q);  // a stop in flight or waiting: nothing
            EXPECT_TRUE(rig.log.empty());
            serve(q, *r, 0, "OK");
        }
        EXPECT_EQ(stops, Strings({"SR0=0", "SR1=0", "SR2=0", "SR3=0", "ABORT"}));
        rig.transfer->tick(q);
        EXPECT_EQ(rig.log, Strings({"close", "stopPolling"}));
        rig.transfer->tick(q);  // the socket is not closed yet
        EXPECT_EQ(rig.log.size(), 2u);
        rig.closed = true;
        rig.transfer->tick(q);
        const Strings tail = toolFails
                                 ? Strings{"tool:ProgTransfer", "tell:ProgTransfer could not be started.", "reconnect", "reset"}
                                 : Strings{"tool:ProgTransfer", "tell:Done!", "reconnect", "reset"};
        EXPECT_EQ(Strings(rig.log.begin() + 2, rig.log.end()), tail);
        EXPECT_FALSE(rig.transfer->running());
        EXPECT_EQ(rig.transfer->step(), 2);
        rig.transfer->tick(q);
        EXPECT_EQ(rig.log.size(), 2 + tail.size());
    }
    EXPECT_EQ(BuilderTransfer::setupLines("10.0.0.5", BuilderTransfer::Kind::Download).at(1),
              (std::pair<std::string, std::string>{"IPA", "10.0.0.5"}));
}

TEST(BuilderTransfer, AFailedStopCancelsOnceAfterEveryStopWent)
{
    // What became of "SR1=0" and "ABORT"; every other stop is answered "OK".
    struct Case {
        int status1;
        std::string reply1;
        int statusAbort;
        std::string replyAbort;
        std::string told;
    } cases[] = {
        {0, "?SR1=0", 0, "OK", "tell:The controller refused SR1=0 (\"?SR1=0\").\r\nDownload cancelled."},
        {-1, "", 0, "OK", "tell:No Reply to Command: SR1=0\r\nDownload cancelled."},
        {kSendNotSent, "", 0, "OK",
         "tell:The command SR1=0 is too long for one command to the controller, so it was not sent.\r\n"
         "Download cancelled."},
        {-1, "", 0, "?",
         "tell:No Reply to Command: SR1=0\r\nThe controller refused ABORT (\"?\").\r\nDownload cancelled."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.told);
        SocketRequestQueue q;
        TransferRig rig;
        ASSERT_TRUE(rig.begin(q));
        Strings sent;
        while (const auto r = q.takeNext()) {
            sent.push_back(r->command);
            if (r->command == "SR1=0")
                serve(q, *r, c.status1, c.reply1);
            else if (r->command == "ABORT")
                serve(q, *r, c.statusAbort, c.replyAbort);
            else
                serve(q, *r, 0, "OK");
            if (!q.IsSocketIdle())
                rig.transfer->tick(q);
            EXPECT_TRUE(rig.log.empty()) << "told before the last stop";
        }
        // Every stop still goes out; then the cancel is told once and the
        // poll released, and the socket is never freed.
        EXPECT_EQ(sent, Strings({"SR0=0", "SR1=0", "SR2=0", "SR3=0", "ABORT"}));
        rig.transfer->tick(q);
        rig.closed = true;
        rig.transfer->tick(q);
        EXPECT_FALSE(rig.transfer->running());
        EXPECT_TRUE(rig.transfer->cancelled());
        EXPECT_EQ(rig.log, Strings({"release", c.told}));
        // The next click begins afresh.
        ASSERT_TRUE(rig.begin(q));
        EXPECT_FALSE(rig.transfer->cancelled());
    }
}

TEST(BuilderTransfer, EveryEarlyEndLeavesNoHoldAndAResetBatchCancels)
{
    // A setup file that cannot be written: told, nothing queued, no hold.
    {
        SocketRequestQueue q;
        TransferRig rig;
        ASSERT_TRUE(QDir(rig.exe.path()).mkdir(QStringLiteral("progtransfer_setup.txt")));
        EXPECT_FALSE(rig.transfer->begin(BuilderTransfer::Kind::Upload, q, "10.0.0.5"));
        ASSERT_EQ(rig.log.size(), 1u);
        EXPECT_EQ(rig.log[0].rfind("tell:Cannot write file: ", 0), 0u) << rig.log[0];
        EXPECT_TRUE(q.IsSocketIdle());
        EXPECT_FALSE(rig.transfer->running());
    }
    // A missing compile: told, nothing queued, no hold.
    {
        SocketRequestQueue q;
        TransferRig rig;
        QFile::remove(rig.exe.filePath(QStringLiteral("CompileOut.txt")));
        EXPECT_FALSE(rig.transfer->begin(BuilderTransfer::Kind::Download, q, "10.0.0.5"));
        EXPECT_EQ(std::count(rig.log.begin(), rig.log.end(), "hold"), 0);
        EXPECT_TRUE(q.IsSocketIdle());
    }
    // The link lost under the stops: the transfer does not go on as if they
    // had been confirmed, and the stops that never went out are named.
    {
        SocketRequestQueue q;
        TransferRig rig;
        ASSERT_TRUE(rig.begin(q));
        const auto r = q.takeNext();
        serve(q, *r, 0, "OK");
        q.dropStops();
        rig.transfer->tick(q);
        EXPECT_EQ(rig.log, Strings({"release", "tell:SR1=0 could not be sent: the link is down.\r\n"
                                               "SR2=0 could not be sent: the link is down.\r\n"
                                               "SR3=0 could not be sent: the link is down.\r\n"
                                               "ABORT could not be sent: the link is down.\r\n"
                                               "Download cancelled."}));
        EXPECT_FALSE(rig.transfer->running());
    }
}

// The window closes during a transfer: one still at its stops lets them
// all go out and ends there, told, and one past them ends at once; the
// tool never runs.
TEST(BuilderTransfer, AClosingWindowCancelsItAfterItsStops)
{
    for (bool pastTheStops : {false, true}) {
        SCOPED_TRACE(pastTheStops);
        SocketRequestQueue q;
        TransferRig rig;
        ASSERT_TRUE(rig.begin(q));
        Strings sent;
        if (!pastTheStops) {
            const auto first = q.takeNext();
            sent.push_back(first->command);
            EXPECT_FALSE(builderMayClose(*rig.transfer, q, true));
            serve(q, *first, 0, "OK");
        }
        while (const auto r = q.takeNext()) {
            sent.push_back(r->command);
            serve(q, *r, !pastTheStops && r->command == "SR2=0" ? -1 : 0, "OK");
        }
        if (pastTheStops) {
            rig.transfer->tick(q);
            ASSERT_EQ(rig.transfer->step(), 2);
            EXPECT_FALSE(builderMayClose(*rig.transfer, q, true));
        } else {
            // Without the link nothing waits.
            EXPECT_TRUE(builderMayClose(*rig.transfer, q, false));
        }
        EXPECT_EQ(sent, Strings({"SR0=0", "SR1=0", "SR2=0", "SR3=0", "ABORT"}));
        rig.closed = true;
        rig.transfer->tick(q);
        EXPECT_FALSE(rig.transfer->running());
        EXPECT_TRUE(builderMayClose(*rig.transfer, q, true));
        EXPECT_EQ(std::count_if(rig.log.begin(), rig.log.end(), [](const std::string& e) { return e.starts_with("tool:"); }),
                  0);
        EXPECT_EQ(rig.log.back(),
                  pastTheStops ? "tell:Download cancelled." : "tell:No Reply to Command: SR2=0\r\nDownload cancelled.");
    }
}

}  // namespace

namespace {

// ---------------------------------------------------------------- stop batches

// Every stop of a batch is heard of: one that never went out (a reset, the
// link lost, the link down at the click) and one in flight whose reply will
// not come are named in the batch's one message.
TEST(QueuedStopBatch, NoStopIsDroppedUnheard)
{
    struct Case {
        const char* name;
        std::function<void(SocketRequestQueue&)> act;  // after "A" went out
    } cases[] = {
        {"link lost", [](SocketRequestQueue& q) { q.dropStops(); }},
        {"reset, then the link lost", [](SocketRequestQueue& q) {
             q.reset();
             q.dropStops();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SocketRequestQueue q;
        Strings told;
        ASSERT_TRUE(QueuedStopBatch::queue(q, {"A", "B"}, [&](const StopBatchResult& r) { told.push_back(r.text()); }));
        ASSERT_EQ(q.takeNext()->command, "A");
        q.QueueRequest("DO1=1", request_code::Plain);  // joins the batch's end, and goes with it
        c.act(q);
        EXPECT_EQ(told, Strings({"No Reply to Command: A\r\nB could not be sent: the link is down."}));
        EXPECT_FALSE(q.InFlight());
        EXPECT_FALSE(q.takeNext());
    }
    // Losing the link ends the stop batches alone.
    {
        SocketRequestQueue q;
        q.QueueRequest("HX-", request_code::Shown);
        QueuedStopBatch::queue(q, {"A"}, {});
        q.dropStops();
        ASSERT_TRUE(q.RequestPending());
        EXPECT_EQ(q.takeNext()->command, "HX-");
    }

    // The link down at the click: nothing is queued, each stop is told at once.
    SocketRequestQueue q;
    std::vector<std::string> told;
    EXPECT_FALSE(QueuedStopBatch::queue(
        q, {"SR=0", "ABORT"}, [&](const StopBatchResult& r) { told.push_back(r.text()); }, false));
    EXPECT_EQ(told, Strings({"SR=0 could not be sent: the link is down.\r\nABORT could not be sent: the link is down."}));
    EXPECT_TRUE(q.IsSocketIdle());
}

// A reset (a window's activation, a transfer's end) is no loss of the link:
// it drops every other request, but a stop batch keeps its place, its stop
// in flight included, and every stop still goes out. What it forgets in
// flight is named by the end of its time-out.
TEST(QueuedStopBatch, AResetLetsTheStopsGoOut)
{
    struct Case {
        const char* name;
        bool stopInFlight;  // "A" went out before the reset; else "MST" did
    } cases[] = {{"a stop in flight", true}, {"the status batch in flight", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SocketRequestQueue q;
        Strings told;
        q.QueueRequest("HX-", request_code::Shown);
        q.QueueRequest("SR=1", request_code::Plain);
        q.SetBatchItem("MST", request_code::MotorStatus, 1);
        q.BeginBatch(2);
        ASSERT_TRUE(QueuedStopBatch::queue(q, {"A", "B"}, [&](const StopBatchResult& r) { told.push_back(r.text()); }));
        Strings out;
        std::optional<QueuedRequest> r = q.takeNext();
        out.push_back(r->command);
        if (c.stopInFlight) {
            // The status batch, then the singles clicked before the stops;
            // then "A" goes out.
            while (r->command != "A") {
                serve(q, *r, 0, "OK");
                r = q.takeNext();
                out.push_back(r->command);
            }
            q.QueueRequest("DO1=1", request_code::Plain);  // joins the stop batch's end
        }
        // A request forgotten in flight has its reply owed until its own
        // time-out; a stop kept in flight owes nothing.
        const auto sentBy = SocketRequestQueue::Clock::now();
        const auto owed = q.reset();
        EXPECT_EQ(owed.has_value(), !c.stopInFlight);
        if (owed) {
            EXPECT_LE(*owed, sentBy + std::chrono::milliseconds(q.timeoutMs()));
        }
        EXPECT_TRUE(q.hasStops());
        EXPECT_EQ(q.InFlight(), c.stopInFlight);
        if (c.stopInFlight)
            serve(q, *r, 0, "OK");  // "A" answered after the reset
        while ((r = q.takeNext())) {
            out.push_back(r->command);
            serve(q, *r, 0, "OK");
        }
        EXPECT_EQ(out, c.stopInFlight ? Strings({"MST", "HX-", "SR=1", "A", "B"}) : Strings({"MST", "A", "B"}));
        EXPECT_EQ(told, Strings({""}));
        EXPECT_FALSE(q.hasStops());
        EXPECT_TRUE(q.IsSocketIdle());
    }
}

// A stop never lets a run or a move clicked before it go out after it: the
// singles waiting when it began go first; what is posted later joins it.
TEST(QueuedStopBatch, GoesAfterWhatWasClickedBeforeIt)
{
    SocketRequestQueue q;
    q.QueueRequest("SR=1", request_code::Plain);
    q.QueueRequest("HX-", request_code::Shown);
    QueuedStopBatch::queue(q, {"SR=0", "ABORT"}, {});
    q.QueueRequest("SR=2", request_code::Plain);
    Strings out;
    while (const auto r = q.takeNext()) {
        out.push_back(r->command);
        q.complete();
    }
    EXPECT_EQ(out, Strings({"SR=1", "HX-", "SR=0", "ABORT", "SR=2"}));
}

// Over a synchronous link the link's own notice of a lost stop reply goes to
// the batch: said once, and not at all where it only repeats a stop named.
TEST(QueuedStopBatch, TheLinksNoticeOfALostStopIsToldByTheBatch)
{
    struct Case {
        std::string notice;
        std::string told;
    } cases[] = {
        {"Comm Error! No resposne to command: SR0=0.", "No Reply to Command: SR0=0"},
        {"", "No Reply to Command: SR0=0"},  // an outage already told
        {"Error communication.  Closing application...",
         "No Reply to Command: SR0=0\r\nError communication.  Closing application..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notice);
        SocketRequestQueue q;
        Strings told, shownByLink;
        bool holding = false;
        std::string held;
        const SendFn send = [&](const std::string&, std::string&) {
            if (!c.notice.empty())
                (holding ? held : shownByLink.emplace_back()) = c.notice;
            return -1;
        };
        const FailureHoldFn hold = [&](bool on) {
            holding = on;
            return on ? std::string() : std::exchange(held, std::string());
        };
        QueuedThreads threads(q, 4, [] { return true; }, [&](const std::string& t) { told.push_back(t); });
        threads.act(0, ThreadAction::Stop);
        EXPECT_TRUE(exchangeNext(
            q, send, {}, [](const QueuedRequest& r, int status) { noteStopOutcome(r, status, std::string()); },
            hold));
        EXPECT_EQ(told, Strings({c.told}));
        EXPECT_TRUE(shownByLink.empty());
        EXPECT_TRUE(q.IsSocketIdle());
    }
}

}  // namespace
