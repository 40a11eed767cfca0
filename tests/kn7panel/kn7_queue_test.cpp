// The socket request queue against the simulated KN7: over a socket of its
// own (the link of the windows that hold one), and serviced by the main
// screen over its link for the arc and circle, buffered-move and
// multi-thread windows.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>

#include "common/engines/ethernet/buildersocket.h"
#include "common/engines/ethernet/socketdispatch.h"
#include "common/engines/ethernet/socketqueue.h"
#include "kn7_fixture.h"
#include "kn7panel/form1.h"

using namespace kinovar;
using namespace kinovar::kn7;
using namespace kinovar::sim;
using Commands = std::vector<std::string>;

namespace {

// Fixture for both kinds of test: those that run a queue on a link of their own, and those that
// drive the main screen and the windows it opens. The screen is made on request, so a test of the
// first kind leaves screen_ null. Window tests share app_'s queue, session and reply sinks with
// the screen.
class Kn7Queue : public test::Kn7Case {
protected:
    // The screen was built on app_, which the base fixture provides, so it has to be destroyed
    // before the base tears down.
    void TearDown() override
    {
        screen_.reset();
        Kn7Case::TearDown();
    }
    // Tests call plug() before this, so the screen finds its controller when it starts.
    Form1& load()
    {
        screen_ = std::make_unique<Form1>(app_);
        screen_->StopPolling();  // no status poll, no feed unless a test starts it
        return *screen_;
    }
    // Uses EXPECT because ASSERT cannot return from a function with a result. Callers use the
    // pointer without checking it, so the name and type must match a real child.
    template <typename T>
    static T* child(QWidget* w, const char* name)
    {
        T* c = w->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // The commands sent since the last clearSent, once `n` of them are in.
    Commands waitSent(size_t n)
    {
        // The result of the wait is dropped on purpose: after five seconds the list comes back as
        // it is, and the caller's comparison then shows what is absent. The list may also hold
        // more than n commands.
        test::processUntil([&] { return sent().size() >= n; }, 5000);
        return sent();
    }
    bool sentHas(const std::string& command)
    {
        const Commands s = sent();
        return std::find(s.begin(), s.end(), command) != s.end();
    }
    // Clicks `opener` on the screen and runs `inside` in the window it opens.
    void inWindow(const char* opener, const std::function<void(QWidget*)>& inside)
    {
        // The handler is set before the click because the window runs modally inside it. `inside`
        // must therefore close the window as its last act, or the click does not return. `ran`
        // proves that the window opened; an ASSERT failing in `inside` leaves only `inside`, and
        // `ran` is still set.
        bool ran = false;
        test::whenModal([&](QWidget* w) {
            inside(w);
            ran = true;
        });
        child<QPushButton>(screen_.get(), opener)->click();
        EXPECT_TRUE(ran);
    }
    std::unique_ptr<Form1> screen_;
};

// ---------------------------------------------------------------- own socket

TEST_F(Kn7Queue, OwnSocketSendsBatchThenSingleAndRoutesEachReply)
{
    plug(224);  // replies end in a NUL
    SocketRequestQueue queue;
    int32_t firmware = 224;
    bool linkUp = false;
    std::vector<std::string> told, index;
    SocketReplySinks sinks;
    sinks.firmwareVersion = &firmware;
    sinks.tell = [&](const std::string& t) { told.push_back(t); };
    // Records the thread number and the text in one string, so an answer of "1" for thread 1 reads
    // "1=1".
    sinks.programIndex = [&](int n, const std::string& t) { index.push_back(std::to_string(n) + "=" + t); };
    BuilderSocketLink::Hooks hooks;
    hooks.dispatch = [&](const QueuedRequest& r, std::string reply) { DispatchSocketReply(r, reply, sinks); };
    hooks.tell = [&](const std::string& t) { told.push_back(t); };
    hooks.linkUp = [&] { return linkUp; };
    hooks.setLinkUp = [&](bool up) { linkUp = up; };
    // Declared after everything its hooks capture by reference, and so destroyed before any of it.
    BuilderSocketLink link(queue, BuilderPoll{}, hooks);  // no status poll
    const std::string ip = app_.shared().DeviceIP.toStdString();
    ASSERT_EQ(link.OpenEthernet(ip, "5001"), 1);
    link.ResetLinkState();
    // OpenEthernet only starts the connection. It completes in the event loop, so nothing is
    // queued until the link is up and the sender runs.
    ASSERT_TRUE(test::processUntil([&] { return linkUp && link.senderOn(); }, 5000));

    clearSent();
    // VER is queued first but goes out last, because a pending batch takes precedence over single
    // requests. The items fill slots 1 to 4, BeginBatch gets 5, and BO follows as the fifth
    // command.
    queue.QueueRequest("VER", request_code::Version);
    const char* batch[] = {"HS=1200", "LS=120", "EO1=7", "SPC1"};
    for (int i = 0; i < 4; ++i)
        queue.SetBatchItem(batch[i], i == 3 ? 62 : 1, i + 1);
    queue.BeginBatch(5);
    queue.QueueRequest("BO", request_code::Plain);  // joins the batch
    // The wait asks for an idle queue and for nothing in flight, so the checks below also cover
    // the last reply.
    ASSERT_TRUE(test::processUntil([&] { return queue.IsSocketIdle() && !queue.InFlight(); }, 5000));
    EXPECT_EQ(sent(), Commands({"HS=1200", "LS=120", "EO1=7", "SPC1", "BO", "VER"}));
    // A refused item is reported but does not end the batch: SPC1, BO and VER still went out after
    // EO1=7.
    EXPECT_EQ(told, std::vector<std::string>({"Error: EO1=7 was answered \"?EO1=7\"."}));
    EXPECT_EQ(index, std::vector<std::string>({"1=1"}));
    EXPECT_EQ(firmware, 224);
    EXPECT_FALSE(queue.PollingSuspended());

    // Connected: OpenEthernet closes it and starts nothing; then connects.
    link.StopPolling();
    EXPECT_EQ(link.OpenEthernet(ip, "5001"), -1);
    EXPECT_EQ(link.socketState(), BuilderSocketLink::kStateClosed);
    EXPECT_EQ(link.OpenEthernet(ip, "5001"), 1);
    EXPECT_TRUE(test::processUntil([&] { return link.socketState() == BuilderSocketLink::kStateConnected; }, 5000));
}

// ---------------------------------------------------------------- windows

TEST_F(Kn7Queue, WindowButtonsAreAvailable)
{
    plug();
    load();
    // These are the openers that the tests below hand to inWindow: Command1 for arc and circle,
    // Command12 for buffered moves, Command28 for the threads.
    for (const char* name : {"Command1", "Command12", "Command28"}) {
        auto* b = child<QPushButton>(screen_.get(), name);
        EXPECT_TRUE(b->isEnabled()) << name;
        EXPECT_TRUE(b->toolTip().isEmpty()) << name;
    }
}

TEST_F(Kn7Queue, ArcAndCircleGoAfterTheSpeedBatch)
{
    plug();
    load();
    // The expected speeds are read from the screen's boxes, so the test holds whatever defaults
    // the screen starts with.
    const auto box = [&](const char* name) { return child<QLineEdit>(screen_.get(), name)->text().toStdString(); };
    const Commands speeds = {"HS=" + box("Hspd"), "LS=" + box("Lspd"), "ACC=" + box("Accel"), "DEC=" + box("Decel")};
    inWindow("Command1", [&](QWidget* w) {
        clearSent();
        child<QPushButton>(w, "Command1")->click();
        Commands want = speeds;
        // With the window's fields untouched the arc is ARCP0:0:90000:90000, and its last field
        // comes from "arcr". Four speeds and one move make the five commands waited for.
        want.push_back("ARCP0:0:90000:90000");
        EXPECT_EQ(waitSent(5), want);

        clearSent();
        // The second entry of CirDir turns CIRP into CIRN, and the centre follows as X:Y, here
        // 100:200.
        child<QComboBox>(w, "CirDir")->setCurrentIndex(1);
        child<QLineEdit>(w, "CircX")->setText("100");
        child<QLineEdit>(w, "CircY")->setText("200");
        child<QPushButton>(w, "RunSAP")->click();
        want = speeds;
        want.push_back("CIRN100:200");
        EXPECT_EQ(waitSent(5), want);

        // The controller's refusal is shown as it came.
        child<QLineEdit>(w, "arcr")->setText("x");
        messages_.shown.clear();
        child<QPushButton>(w, "Command1")->click();
        EXPECT_TRUE(test::processUntil([&] { return !messages_.shown.isEmpty(); }, 5000));
        EXPECT_EQ(messages_.shown.value(0), QStringLiteral("?ARCP0:0:90000:x"));
        child<QPushButton>(w, "Close")->click();
    });
    EXPECT_TRUE(app_.queue().IsSocketIdle());
}

// A value too long for one command is named by its box; nothing of it goes
// out, the rest of its batch is not sent, and the queue and link go on.
TEST_F(Kn7Queue, ArcAndCircleValueTooLongIsToldByItsBox)
{
    // Seventy digits exceed the limit with even the shortest prefix: "HS=" makes 73 characters,
    // the arc's prefix 84.
    const std::string longValue(70, '9');
    // `caption` is the name the message must give the box, and `unsent` is the command that would
    // have gone out had the value been accepted.
    struct Case {
        const char* box;     // on the main screen, or in the window
        bool onMainScreen;
        const char* button;  // in the window
        std::string caption;
        std::string unsent;
    } cases[] = {
        {"Hspd", true, "Command1", "High Speed", "HS=" + longValue},
        {"arcr", false, "Command1", "Relative Angle", "ARCP0:0:90000:" + longValue},
        {"CircY", false, "RunSAP", "Circle Center (X,Y)", "CIRP0:" + longValue},
    };
    plug();
    load();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        auto* mainBox = child<QLineEdit>(screen_.get(), "Hspd");
        // The first case leaves its long value in this box. Without the reset the speed batch
        // would fail in the later cases too, before their own box was reached.
        mainBox->setText("1000");
        if (c.onMainScreen)
            child<QLineEdit>(screen_.get(), c.box)->setText(QString::fromStdString(longValue));
        inWindow("Command1", [&](QWidget* w) {
            if (!c.onMainScreen)
                child<QLineEdit>(w, c.box)->setText(QString::fromStdString(longValue));
            clearSent();
            messages_.shown.clear();
            child<QPushButton>(w, c.button)->click();
            EXPECT_TRUE(test::processUntil([&] { return !messages_.shown.isEmpty(); }, 5000));
            EXPECT_EQ(messages_.shown,
                      QStringList({QString::fromStdString("The value in \"" + c.caption +
                                                          "\" is too long for one command to the controller, so it "
                                                          "was not sent.")}));
            EXPECT_TRUE(
                test::processUntil([&] { return app_.queue().IsSocketIdle() && !app_.queue().InFlight(); }, 5000));
            EXPECT_FALSE(sentHas(c.unsent));
            // HS is the first command of the batch, so when it is too long nothing precedes it. A
            // long value in the window belongs to the move, which comes fifth, after HS, LS, ACC
            // and DEC.
            if (c.onMainScreen)
                EXPECT_TRUE(sent().empty());
            else
                EXPECT_EQ(sent().size(), 4u);  // the speeds went
            child<QPushButton>(w, "Close")->click();
        });
        EXPECT_TRUE(app_.session().LinkUp());
        EXPECT_FALSE(app_.queue().PollingSuspended());
    }
    // The next request goes out as ever.
    clearSent();
    app_.queue().QueueRequest("VER", request_code::Version);
    EXPECT_TRUE(test::processUntil([&] { return sentHas("VER"); }, 5000));
}

TEST_F(Kn7Queue, BufferedLineTooLongStopsTheSendAndIsTold)
{
    auto device = plug();
    // The simulated controller reports its buffer as on, so the window ticks EnableBufferedMove by
    // itself when it loads. Load and START are refused while that box is off.
    device->withState([](SimState& s) { s.values["buffer.mode"] = "1"; });
    load();
    // No single number is extreme here; the line as a whole is: 1 + 30 + 9 + 30 = 70 characters.
    const std::string longLine = "I" + std::string(30, '1') + ":100:100:" + std::string(30, '2');
    inWindow("Command12", [&](QWidget* w) {
        auto* enable = child<QCheckBox>(w, "EnableBufferedMove");
        EXPECT_TRUE(test::processUntil([&] { return enable->isChecked(); }, 5000));
        child<QPlainTextEdit>(w, "BufferedMoveList")
            ->setPlainText(QString::fromStdString("I1000:100:100:400\n" + longLine + "\nI3000:100:100:600"));
        child<QPushButton>(w, "StartBufferedMove")->click();
        // Loading accepts the long line and counts it. The length matters only when the line is
        // about to be sent.
        EXPECT_EQ(messages_.shown.value(0), QStringLiteral(" 3 commands loaded"));
        messages_.shown.clear();
        clearSent();
        // load() stopped the feed timer along with the polling, so it has to run again before
        // START for the lines to go out.
        screen_->timer3()->start();
        child<QPushButton>(w, "RunSAP")->click();
        EXPECT_TRUE(test::processUntil([&] { return !messages_.shown.isEmpty(); }, 5000));
        EXPECT_EQ(messages_.shown,
                  QStringList({QStringLiteral("The value in \"Buffered Move Control\" is too long for one command to "
                                              "the controller, so it was not sent.")}));
        // The feed ends at the second line, so the third, valid by itself, is not sent either.
        EXPECT_FALSE(app_.bufferFeed().lines.active);
        EXPECT_EQ(sent(), Commands({"I1000:100:100:400"}));
        EXPECT_TRUE(app_.session().LinkUp());
        child<QPushButton>(w, "Command6")->click();
    });
}

// ABORT is a stop batch on the main screen's link: "ABORT" goes out whatever
// became of "BF", and what failed is told once, after it.
TEST_F(Kn7Queue, BufferedAbortSendsEveryStopAndTellsOnce)
{
    auto device = plug();
    device->withState([](SimState& s) { s.values["buffer.mode"] = "1"; });
    load();
    inWindow("Command12", [&](QWidget* w) {
        auto* enable = child<QCheckBox>(w, "EnableBufferedMove");
        EXPECT_TRUE(test::processUntil([&] { return enable->isChecked(); }, 5000));
        // The faults are set only after the window's opening requests are answered, so they can
        // hit nothing but the stop batch.
        EXPECT_TRUE(test::processUntil([&] { return app_.queue().IsSocketIdle() && !app_.queue().InFlight(); }, 5000));
        device->addFault(SimFault::refusal("BF", "?"));
        device->addFault(SimFault::silence("ABORT"));
        clearSent();
        messages_.shown.clear();
        child<QPushButton>(w, "StopSAP")->click();
        // There is no wait between the click and this check: both stops must have gone out by the
        // time the click returns.
        EXPECT_EQ(sent(), Commands({"BF", "ABORT"}));
        EXPECT_EQ(messages_.shown.size(), 1);
        const std::string told = messages_.shown.value(0).toStdString();
        // Searching backwards from position 0 tests for a prefix, so the wording after the ABORT
        // line is left open.
        EXPECT_EQ(told.rfind("The controller refused BF (\"?\").\r\nNo Reply to Command: ABORT", 0), 0u) << told;
        // The box is cleared even though the controller refused BF.
        EXPECT_FALSE(enable->isChecked());
        child<QPushButton>(w, "Command6")->click();
    });
}

TEST_F(Kn7Queue, BufferedMovesLoadFeedRepeatOnFullAndAbort)
{
    auto device = plug();
    device->withState([](SimState& s) {
        s.values["buffer.mode"] = "1";
        // Room for three moves makes the fourth line the first to be refused.
        s.values["buffer.capacity"] = "3";
        s.params["IACC"] = "1";
    });
    load();
    inWindow("Command12", [&](QWidget* w) {
        auto* enable = child<QCheckBox>(w, "EnableBufferedMove");
        auto* iaccel = child<QCheckBox>(w, "iaccel");
        // The load reads both switches; the buffer state is not sent back,
        // the I acceleration is.
        ASSERT_TRUE(test::processUntil([&] { return enable->isChecked() && iaccel->isChecked() && sentHas("IACC=1"); },
                                       5000));
        EXPECT_FALSE(sentHas("BO"));

        child<QPushButton>(w, "StartBufferedMove")->click();
        // The nine lines are the window's own initial list; the test does not fill it.
        EXPECT_EQ(messages_.shown.value(0), QStringLiteral(" 9 commands loaded"));
        clearSent();
        screen_->timer3()->start();
        child<QPushButton>(w, "RunSAP")->click();
        // Three lines fill the controller's buffer; the fourth is refused
        // "?FULL" and posted again, never the fifth before it is taken.
        ASSERT_TRUE(test::processUntil([&] {
            const Commands s = sent();
            // The second I4000 is what proves the repeat; one alone would only show the first
            // attempt.
            return std::count(s.begin(), s.end(), "I4000:100:100:700") >= 2;
        }, 10000));
        Commands s = sent();
        EXPECT_EQ(Commands(s.begin(), s.begin() + 4),
                  Commands({"I1000:100:100:400", "I2000:100:100:500", "I3000:100:100:600", "I4000:100:100:700"}));
        EXPECT_FALSE(sentHas("I5000:100:100:800"));

        clearSent();
        child<QPushButton>(w, "StopSAP")->click();
        EXPECT_FALSE(enable->isChecked());
        ASSERT_TRUE(test::processUntil([&] { return sentHas("ABORT"); }, 5000));
        s = sent();
        const auto bf = std::find(s.begin(), s.end(), "BF");
        ASSERT_NE(bf, s.end());
        EXPECT_LT(bf - s.begin(), std::find(s.begin(), s.end(), "ABORT") - s.begin());
        EXPECT_FALSE(app_.bufferFeed().lines.active);

        // START and Load with the buffer off.
        messages_.shown.clear();
        child<QPushButton>(w, "RunSAP")->click();
        child<QPushButton>(w, "StartBufferedMove")->click();
        EXPECT_EQ(messages_.shown, QStringList({QStringLiteral("Buffered Move disabled.  Enable first!"),
                                                QStringLiteral("Buffered Move disabled.  Enable first!")}));
        child<QPushButton>(w, "Command6")->click();
    });
    // A closed window gets no reply.
    EXPECT_FALSE(app_.sinks().bufferEnabled);
    EXPECT_FALSE(app_.sinks().iAcceleration);
}

TEST_F(Kn7Queue, BufferedListLoadRefusesAMalformedLineAndStartNeedsLines)
{
    plug();
    load();
    inWindow("Command12", [&](QWidget* w) {
        auto* enable = child<QCheckBox>(w, "EnableBufferedMove");
        // The opening replies can set the box themselves, so the click waits until they are in. It
        // then turns the buffer on, which sends BO.
        ASSERT_TRUE(test::processUntil([&] { return app_.queue().IsSocketIdle() && !app_.queue().InFlight(); }, 5000));
        enable->click();
        ASSERT_TRUE(test::processUntil([&] { return sentHas("BO"); }, 5000));
        messages_.shown.clear();
        child<QPushButton>(w, "RunSAP")->click();
        auto* list = child<QPlainTextEdit>(w, "BufferedMoveList");
        list->setPlainText("I1:2:3:4\n\nI5:6:7:8\nJ1:1\nI9:9:9:9");
        child<QPushButton>(w, "StartBufferedMove")->click();
        list->setPlainText("I1:2:3:4\n\nI5:6:7:8");
        child<QPushButton>(w, "StartBufferedMove")->click();
        EXPECT_EQ(messages_.shown, QStringList({QStringLiteral("Buffer array not loaded. Load first!"),
                                                QStringLiteral("Line 4 is not a buffered move."),
                                                QStringLiteral(" 2 commands loaded")}));
        child<QPushButton>(w, "Command6")->click();
    });
}

TEST_F(Kn7Queue, ThreadPanelShowsStatusSendsCommandsAndClosesAfterTheBatch)
{
    auto device = plug();
    device->withState([](SimState& s) {
        // Thread 2 starts as running. Thread 0 is not set and must show as Idle.
        s.threads[2] = 1;
        s.threads[3] = 3;  // a state the decoder has no name for
        s.values["spc.2"] = "17";
    });
    load();
    bool suspendedInside = false;
    inWindow("Command28", [&](QWidget* w) {
        // Kept in a variable because polling resumes once the window has closed; both states are
        // checked after inWindow returns.
        suspendedInside = app_.session().PollingSuspended;
        ASSERT_TRUE(test::processUntil([&] {
            return child<QLineEdit>(w, "ProgStatus(2)")->text() == QLatin1String("Running") &&
                   child<QLineEdit>(w, "ProgIndex(2)")->text() == QLatin1String("17");
        }, 5000));
        EXPECT_EQ(child<QLineEdit>(w, "ProgStatus(0)")->text(), QStringLiteral("Idle"));
        EXPECT_TRUE(test::processUntil([&] { return child<QLineEdit>(w, "ProgStatus(3)")->text().isEmpty(); }, 5000));
        // The selected thread's number becomes part of the command, so ProgSel1 with RunProg sends
        // SR1=1. The panel's own status requests then bring back "Running".
        child<QRadioButton>(w, "ProgSel1")->setChecked(true);
        child<QPushButton>(w, "RunProg")->click();
        ASSERT_TRUE(test::processUntil([&] { return sentHas("SR1=1"); }, 5000));
        EXPECT_TRUE(test::processUntil([&] {
            return child<QLineEdit>(w, "ProgStatus(1)")->text() == QLatin1String("Running");
        }, 5000));
        // Close waits for the batch in flight.
        const bool busy = !app_.queue().IsSocketIdle();
        child<QPushButton>(w, "Command1")->click();
        // Whether a batch is under way at this moment depends on timing. The window must stay open
        // only if one was; with an idle queue it may close at once.
        if (busy) {
            EXPECT_TRUE(w->isVisible());
        }
        EXPECT_TRUE(test::processUntil([&] { return !w->isVisible(); }, 5000));
        EXPECT_TRUE(app_.queue().IsSocketIdle());
    });
    EXPECT_TRUE(suspendedInside);
    EXPECT_FALSE(app_.session().PollingSuspended);
    // The sink led to the window's boxes, so it has to be empty once the window is gone.
    EXPECT_FALSE(app_.sinks().programStatus);
}

}  // namespace
