// Every stop of KN7Panel's windows, as an operator meets it against the
// simulated KN7: the main screen's program Stop and the buffered-move
// window's ABORT (exchanged at once on the main screen's socket), the
// thread window's Stop (queued on it), the DXF screen's ABORT and its
// program Stop, and the graphical programmer's Stop (each on the window's
// own socket). A stop that is refused, whose reply is lost (also during an
// outage the link has already told), or that meets a lost or never-opened
// socket is always named; nothing is said when it is confirmed. What the
// operator does while a stop waits (the DXF screen's Parameter Setup, which
// restarts its link, or closing the window) neither drops it nor blames the
// link: it still goes out, and the window closes once it has. A restart
// while the stop waits behind a request whose reply is still to come does
// not hand that reply to the stop.
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>

#include "common/engines/ethernet/buildersocket.h"
#include "commonui/graphicalprogrammer.h"
#include "kn7_fixture.h"
#include "kn7panel/dxfconverter.h"
#include "kn7panel/form1.h"
#include "kn7panel/graphprog.h"

using namespace kinovar;
using namespace kinovar::kn7;
using namespace kinovar::sim;
using Commands = std::vector<std::string>;

namespace {

enum class Window { MainStop, BufferAbort, ThreadStop, DxfAbort, DxfStop, DxfUpload, GraphStop, GraphDownload };
enum class State {
    Answered,           // the controller confirms the stop
    Refused,            // "?"
    LastRefused,        // "?" to the last stop (the DXF screen's ABORT)
    Lost,               // no reply to the stop
    LostInAnOutage,     // the controller has fallen silent, and the link has told it
    SocketHungUp,       // the controller closed the socket, and the window has told it
    SocketNeverOpened,  // the main screen could not open its socket
};

// What the operator does while the window's first stop waits for its reply.
enum class Meanwhile {
    Nothing,
    SetupCancelled,  // the DXF screen's "Parameter Setup", closed again: the screen is activated
    Closed,          // the window's Close
    // A poll step has gone out and its reply is held by the controller, so
    // the stops wait behind it; "Parameter Setup" is closed again before
    // that reply comes.
    SetupCancelledOverAHeldPoll,
};

struct Row {
    const char* name;
    Window window;
    State state;
    Commands sent;              // the stops that went out
    std::vector<QString> told;  // every message, in order ("*" : any text)
    Meanwhile meanwhile = Meanwhile::Nothing;
};

const QString kAny = QStringLiteral("*");

class Kn7Stops : public test::Kn7Case, public ::testing::WithParamInterface<Row> {
protected:
    void TearDown() override
    {
        graph_.reset();
        graphLink_.reset();
        dxf_.reset();
        screen_.reset();
        Kn7Case::TearDown();
    }

    static bool isStop(const std::string& c) { return c.starts_with("SR") || c == "ABORT"; }
    Commands stopsSent()
    {
        Commands out;
        for (const auto& c : sent())
            if (isStop(c))
                out.push_back(c);
        return out;
    }
    bool toldAtLeast(qsizetype n) { return test::processUntil([&] { return messages_.shown.size() >= n; }, 15000); }

    // Brings the state about on an open window (before its stop is clicked).
    void bringAbout(State state, const char* stop)
    {
        switch (state) {
        case State::Answered:
        case State::SocketNeverOpened:
            break;
        case State::Refused:
            device_->addFault(SimFault::refusal(stop, "?"));
            break;
        case State::LastRefused:
            device_->addFault(SimFault::refusal("ABORT", "?"));
            break;
        case State::Lost:
            device_->addFault(SimFault::silence(stop));
            break;
        case State::LostInAnOutage:
            device_->addFault(SimFault::silence("", -1));
            ASSERT_TRUE(toldAtLeast(1));
            break;
        case State::SocketHungUp:
            // The controller hangs up a connection it has served (on a busy
            // machine its accept may come late), and the window has seen the
            // connection go, not only a late reply: the main screen's link is
            // closed, a socket window's link is down.
            ASSERT_TRUE(test::processUntil([&] { return !sent().empty(); }, 15000));
            server_->dropConnections();
            ASSERT_TRUE(test::processUntil([&] {
                const DeviceLink* link = app_.session().link();
                return !messages_.shown.empty() && (link ? !link->isOpen() : !app_.session().LinkUp());
            }, 15000));
            break;
        }
        clearSent();
    }

    // The main screen's program Stop, or the buffered-move window's ABORT
    // (opened by "Buffer"); the screen polls, so an outage is told by it.
    void mainStop(State state, bool buffer)
    {
        if (state == State::SocketNeverOpened)
            app_.shared().SocketPort = QString::number(server_->port() + 1);
        screen_ = std::make_unique<Form1>(app_);
        if (!buffer) {
            bringAbout(state, "SR=0");
            screen_->findChild<QPushButton*>(QStringLiteral("StopSAP"))->click();
            return;
        }
        bool ran = false;
        test::whenModal([&](QWidget* w) {
            ran = true;
            bringAbout(state, "ABORT");
            w->findChild<QPushButton*>(QStringLiteral("StopSAP"))->click();
            device_->clearFaults();
            w->close();
        });
        screen_->findChild<QPushButton*>(QStringLiteral("Command12"))->click();
        EXPECT_TRUE(ran);
    }

    // The thread window over the main screen's queue: Stop of Program 0.
    void threadStop(State state)
    {
        if (state == State::SocketNeverOpened)
            app_.shared().SocketPort = QString::number(server_->port() + 1);
        screen_ = std::make_unique<Form1>(app_);
        screen_->StopPolling();  // the queue alone talks to the controller
        bool ran = false;
        test::whenModal([&](QWidget* w) {
            ran = true;
            bringAbout(state, "SR0=0");
            const qsizetype before = messages_.shown.size();
            w->findChild<QPushButton*>(QStringLiteral("StopProg"))->click();
            if (state != State::Answered)
                toldAtLeast(before + 1);
            else
                test::processUntil([&] { return !stopsSent().empty(); }, 15000);
            device_->clearFaults();
            w->findChild<QPushButton*>(QStringLiteral("Command1"))->click();
            EXPECT_TRUE(test::processUntil([&] { return !w->isVisible(); }, 15000));
        });
        screen_->findChild<QPushButton*>(QStringLiteral("Command28"))->click();
        EXPECT_TRUE(ran);
    }

    // A reply that never comes fails its request after the queue's
    // time-out. A shorter one only where every stop of the row goes
    // unanswered (still long enough for the controller to have read the
    // stop before the window sends on: it takes each read as one command);
    // where a stop is answered, its reply has the queue's own time, many
    // times what it takes on a busy machine.
    void setReplyTime(const Row& row)
    {
        const bool allSilent =
            row.state == State::LostInAnOutage || (row.state == State::Lost && row.sent.size() == 1);
        // A held poll step must not time out before the test lets its
        // reply go, however busy the machine.
        const bool held = row.meanwhile == Meanwhile::SetupCancelledOverAHeldPoll;
        app_.queue().setTimeoutMs(allSilent ? 1000 : held ? 10000 : SocketRequestQueue::kDefaultTimeoutMs);
    }

    // A download or upload needs an application folder to write its set-up
    // in (the tools never run here: the window closes before them).
    void useExeFolder()
    {
        ASSERT_TRUE(exe_.isValid());
        app_.session().setExeFolder(exe_.path());
        QFile compiled(exe_.filePath(QStringLiteral("CompileOut.txt")));
        ASSERT_TRUE(compiled.open(QIODevice::WriteOnly));
        compiled.write("COMPILE SUCCESS!\r\n");
    }

    // Once `stop` has gone out: what the row does meanwhile. A closing
    // window stays until its stops have ended.
    void meanwhile(Meanwhile what, const std::string& stop, QDialog& window)
    {
        if (what == Meanwhile::Nothing)
            return;
        ASSERT_TRUE(test::processUntil([&] {
            const Commands s = stopsSent();
            return std::find(s.begin(), s.end(), stop) != s.end();
        }, 15000));
        if (what == Meanwhile::SetupCancelled) {
            cancelSetup(window);
            return;
        }
        window.findChild<QPushButton*>(QStringLiteral("Close"))->click();
        EXPECT_TRUE(test::processUntil([&] { return !window.isVisible(); }, 30000));
        EXPECT_FALSE(app_.queue().hasStops());
    }

    // "Parameter Setup" opened and closed again: the screen is activated.
    static void cancelSetup(QDialog& window)
    {
        test::whenModal([](QWidget* dialog) { dialog->close(); });
        window.findChild<QPushButton*>(QStringLiteral("SetupDraw"))->click();
    }

    // A poll step of the DXF screen ("SPC") has reached the controller,
    // which holds its reply (`reply`, or its own); from now on the
    // controller's program line is 17.
    void holdPollStep(const std::string& reply)
    {
        device_->addFault(SimFault::held("SPC", reply));
        ASSERT_TRUE(test::processUntil([&] {
            const auto events = sim_.transcript().events();
            return std::any_of(events.begin(), events.end(), [](const SimEvent& e) { return e.fault == "held"; });
        }, 15000));
        device_->withState([](SimState& s) { s.values["spc"] = "17"; });
    }

    // The stops wait behind the held step; the screen is activated, and
    // its link finds the connection again. Its sender's next tick, and
    // then the held reply.
    void cancelSetupOverTheHeldStep()
    {
        cancelSetup(*dxf_);
        ASSERT_TRUE(test::processUntil([&] { return dxf_->link().senderOn(); }, 15000));
        dxf_->link().senderTick();
        device_->releaseHeld();
    }

    // The DXF screen on its own socket, as the launcher opens it.
    void dxfStop(const Row& row, const char* button)
    {
        if (row.window == Window::DxfUpload)
            useExeFolder();
        dxf_ = std::make_unique<DXFConverter>(app_);
        ASSERT_EQ(dxf_->OpenEthernet(), 1);
        dxf_->show();
        ASSERT_TRUE(test::processUntil([&] { return app_.session().LinkUp() && dxf_->link().senderOn(); }, 5000));
        // The "VER" queued at activation has been answered.
        ASSERT_TRUE(test::processUntil([&] { return app_.session().FirmwareVersion == 224; }, 5000));
        setReplyTime(row);
        const std::string stop = row.window == Window::DxfUpload ? "SR0=0" : "SR=0";
        bringAbout(row.state, stop.c_str());
        const bool held = row.meanwhile == Meanwhile::SetupCancelledOverAHeldPoll;
        // Taken for "SR=0", the held reply would hide its refusal, or
        // (a "?") be told as its refusal where ABORT is the one refused.
        if (held)
            holdPollStep(row.state == State::LastRefused ? "?" : "");
        dxf_->findChild<QPushButton*>(QString::fromLatin1(button))->click();
        if (held)
            cancelSetupOverTheHeldStep();
        else
            meanwhile(row.meanwhile, stop, *dxf_);
        settle();
        if (held) {
            // The poll's replies are in step: the line shown is the
            // controller's.
            auto* line = dxf_->findChild<QLineEdit*>(QStringLiteral("ProgIndex"));
            EXPECT_TRUE(test::processUntil([&] { return line->text() == QStringLiteral("17"); }, 15000))
                << line->text().toStdString();
        }
    }

    // The graphical programmer on its own socket, as the launcher opens it.
    void graphStop(const Row& row)
    {
        if (row.window == Window::GraphDownload)
            useExeFolder();
        graphLink_ = std::make_unique<GraphProgSocketLink>(app_);
        graph_ = std::make_unique<GraphicalProgrammer>(*graphLink_, QString::fromLatin1(kGraphicalProgrammerCaption));
        ASSERT_EQ(graphLink_->openEthernet(), 1);
        graph_->show();
        ASSERT_TRUE(test::processUntil(
            [&] { return app_.session().LinkUp() && graphLink_->socketLink().senderOn(); }, 5000));
        setReplyTime(row);
        const bool download = row.window == Window::GraphDownload;
        bringAbout(row.state, download ? "SR0=0" : "SR=0");
        graph_->findChild<QPushButton*>(download ? QStringLiteral("Download") : QStringLiteral("StopSAP"))->click();
        meanwhile(row.meanwhile, download ? "SR0=0" : "SR=0", *graph_);
        settle();
    }

    // The stops have gone out or been told, and the queue has none left.
    void settle()
    {
        EXPECT_TRUE(test::processUntil([&] { return app_.queue().IsSocketIdle() && !app_.queue().InFlight(); },
                                       15000));
    }

    std::unique_ptr<Form1> screen_;
    std::unique_ptr<DXFConverter> dxf_;
    std::unique_ptr<GraphProgSocketLink> graphLink_;
    std::unique_ptr<GraphicalProgrammer> graph_;
    QTemporaryDir exe_;
};

TEST_P(Kn7Stops, EveryStopIsSentOrToldAndEveryFailureNamed)
{
    const Row& row = GetParam();
    plug(224);
    app_.session().FirmwareVersion = 0;
    switch (row.window) {
    case Window::MainStop:
        mainStop(row.state, false);
        break;
    case Window::BufferAbort:
        mainStop(row.state, true);
        break;
    case Window::ThreadStop:
        threadStop(row.state);
        break;
    case Window::DxfAbort:
        dxfStop(row, "ABORT");
        break;
    case Window::DxfStop:
        dxfStop(row, "StopSAP");
        break;
    case Window::DxfUpload:
        dxfStop(row, "UploadSAP");
        break;
    case Window::GraphStop:
    case Window::GraphDownload:
        graphStop(row);
        break;
    }
    EXPECT_EQ(stopsSent(), row.sent);
    ASSERT_EQ(messages_.shown.size(), static_cast<qsizetype>(row.told.size())) << messages_.shown.join("|").toStdString();
    for (size_t n = 0; n < row.told.size(); ++n) {
        if (row.told[n] != kAny) {
            EXPECT_EQ(messages_.shown[static_cast<qsizetype>(n)], row.told[n]);
        }
    }
}

const QString kThreadDown = QStringLiteral("SR0=0 could not be sent: the link is down.");
const QString kSrDown = QStringLiteral("SR=0 could not be sent: the link is down.");
const QString kLostSocket = QStringLiteral("Connection Error! Socket State:0");
const Commands kTransferStops = {"SR0=0", "SR1=0", "SR2=0", "SR3=0", "ABORT"};

INSTANTIATE_TEST_SUITE_P(
    Windows, Kn7Stops,
    ::testing::Values(
        // The main screen's program Stop (answered: Kn7Program.RunButtonsSendOneCommandEach).
        Row{"MainRefused", Window::MainStop, State::Refused, {"SR=0"},
            {QStringLiteral("The controller refused SR=0 (\"?\").")}},
        Row{"MainLostInAnOutage", Window::MainStop, State::LostInAnOutage, {"SR=0"},
            {kAny, QStringLiteral("No Reply to Command: SR=0")}},
        Row{"MainSocketHungUp", Window::MainStop, State::SocketHungUp, {}, {kAny, kSrDown}},
        Row{"MainSocketNeverOpened", Window::MainStop, State::SocketNeverOpened, {},
            {QStringLiteral("Error opening socket!"), kSrDown}},
        // The buffered-move window's ABORT (refused and lost:
        // Kn7Queue.BufferedAbortSendsEveryStopAndTellsOnce).
        Row{"BufferLostInAnOutage", Window::BufferAbort, State::LostInAnOutage, {"ABORT"},
            {kAny, QStringLiteral("No Reply to Command: ABORT")}},
        Row{"BufferSocketHungUp", Window::BufferAbort, State::SocketHungUp, {},
            {kAny, QStringLiteral("ABORT could not be sent: the link is down.")}},
        // The thread window's Stop, on the main screen's socket.
        Row{"ThreadAnswered", Window::ThreadStop, State::Answered, {"SR0=0"}, {}},
        Row{"ThreadRefused", Window::ThreadStop, State::Refused, {"SR0=0"},
            {QStringLiteral("The controller refused SR0=0 (\"?\").")}},
        Row{"ThreadLost", Window::ThreadStop, State::Lost, {"SR0=0"}, {QStringLiteral("No Reply to Command: SR0=0")}},
        Row{"ThreadLostInAnOutage", Window::ThreadStop, State::LostInAnOutage, {"SR0=0"},
            {kAny, QStringLiteral("No Reply to Command: SR0=0")}},
        Row{"ThreadSocketHungUp", Window::ThreadStop, State::SocketHungUp, {}, {kAny, kThreadDown}},
        Row{"ThreadSocketNeverOpened", Window::ThreadStop, State::SocketNeverOpened, {},
            {QStringLiteral("Error opening socket!"), kThreadDown}},
        // The DXF screen's ABORT and its program Stop, on its own socket
        // (ABORT answered, refused and lost: Kn7Dxf.AbortSendsBothStopsAndTellsWhatFailedOnceAfterThem).
        Row{"DxfAbortSocketHungUp", Window::DxfAbort, State::SocketHungUp, {},
            {kLostSocket, kSrDown + QStringLiteral("\r\nABORT could not be sent: the link is down.")}},
        // The screen's link restarted (Parameter Setup closed) while "SR=0"
        // waits: ABORT still goes out, and the link is not blamed.
        Row{"DxfAbortLost", Window::DxfAbort, State::Lost, {"SR=0", "ABORT"}, {QStringLiteral("No Reply to Command: SR=0")}},
        Row{"DxfAbortLostThroughASetup", Window::DxfAbort, State::Lost, {"SR=0", "ABORT"},
            {QStringLiteral("No Reply to Command: SR=0")}, Meanwhile::SetupCancelled},
        Row{"DxfAbortAnsweredThroughASetup", Window::DxfAbort, State::Answered, {"SR=0", "ABORT"}, {},
            Meanwhile::SetupCancelled},
        // The same while the stops wait behind a poll step whose reply the
        // controller holds: that reply answers neither stop.
        Row{"DxfAbortRefusedThroughASetupOverAHeldPoll", Window::DxfAbort, State::Refused, {"SR=0", "ABORT"},
            {QStringLiteral("The controller refused SR=0 (\"?\").")}, Meanwhile::SetupCancelledOverAHeldPoll},
        Row{"DxfAbortLastRefusedThroughASetupOverAHeldPoll", Window::DxfAbort, State::LastRefused, {"SR=0", "ABORT"},
            {QStringLiteral("The controller refused ABORT (\"?\").")}, Meanwhile::SetupCancelledOverAHeldPoll},
        // Closed while the stops wait: they all go out, and the window
        // closes after them.
        Row{"DxfAbortLostThroughAClose", Window::DxfAbort, State::Lost, {"SR=0", "ABORT"},
            {QStringLiteral("No Reply to Command: SR=0")}, Meanwhile::Closed},
        // Closed while the stops before an Upload wait: every stop goes
        // out, and the upload is told as cancelled with what failed.
        Row{"DxfUploadLostThroughAClose", Window::DxfUpload, State::Lost, kTransferStops,
            {QStringLiteral("No Reply to Command: SR0=0\r\nUpload cancelled.")}, Meanwhile::Closed},
        Row{"DxfUploadAnsweredThroughAClose", Window::DxfUpload, State::Answered, kTransferStops,
            {QStringLiteral("Upload cancelled.")}, Meanwhile::Closed},
        Row{"DxfStopAnswered", Window::DxfStop, State::Answered, {"SR=0"}, {}},
        Row{"DxfStopRefused", Window::DxfStop, State::Refused, {"SR=0"},
            {QStringLiteral("The controller refused SR=0 (\"?\").")}},
        Row{"DxfStopLost", Window::DxfStop, State::Lost, {"SR=0"}, {QStringLiteral("No Reply to Command: SR=0")}},
        Row{"DxfStopSocketHungUp", Window::DxfStop, State::SocketHungUp, {}, {kLostSocket, kSrDown}},
        // The graphical programmer's Stop, on its own socket.
        Row{"GraphAnswered", Window::GraphStop, State::Answered, {"SR=0"}, {}},
        Row{"GraphRefused", Window::GraphStop, State::Refused, {"SR=0"},
            {QStringLiteral("The controller refused SR=0 (\"?\").")}},
        Row{"GraphLost", Window::GraphStop, State::Lost, {"SR=0"}, {QStringLiteral("No Reply to Command: SR=0")}},
        Row{"GraphSocketHungUp", Window::GraphStop, State::SocketHungUp, {}, {kLostSocket, kSrDown}},
        Row{"GraphLostThroughAClose", Window::GraphStop, State::Lost, {"SR=0"},
            {QStringLiteral("No Reply to Command: SR=0")}, Meanwhile::Closed},
        Row{"GraphDownloadRefusedThroughAClose", Window::GraphDownload, State::Refused, kTransferStops,
            {QStringLiteral("The controller refused SR0=0 (\"?\").\r\nDownload cancelled.")}, Meanwhile::Closed}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
