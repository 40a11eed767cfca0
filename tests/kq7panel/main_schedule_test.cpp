// The poll schedule, model gates, motion commands, output masks and the
// buffered-move queue as plain units.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "kq7panel/main/bufferqueue.h"
#include "kq7panel/main/modelgates.h"
#include "kq7panel/main/motionpanel.h"
#include "kq7panel/main/outputtoggle.h"
#include "kq7panel/main/statuspoll.h"

using namespace kinovar;

namespace {
using QStringListLike = std::vector<std::string>;

// Answers from a fixed table and records what was sent; "!" fails the exchange.
struct Script {
    // A command without an entry is answered "0", so a test lists just the replies that matter to
    // it.
    std::map<std::string, std::string> replies;
    std::vector<std::string> sent;
    SendFn fn()
    {
        // The function holds a pointer to this Script: the Script must outlive it, and replies
        // changed between passes take effect at once.
        return [this](const std::string& cmd, std::string& reply) {
            // Recorded before the outcome is known, so a failed command is also in sent, as its
            // last entry if the caller gives up there.
            sent.push_back(cmd);
            auto it = replies.find(cmd);
            reply = it == replies.end() ? "0" : it->second;
            return reply == "!" ? -1 : 1;
        };
    }
};
}  // namespace

TEST(MainSchedule, FastSeriesFollowsModelAndFirmware)
{
    const auto sa136 = fastCommands({"KVR-KQ7-SA", 136});
    ASSERT_EQ(sa136.size(), 16u);
    EXPECT_EQ(std::vector<std::string>(sa136.begin(), sa136.begin() + 3),
              (std::vector<std::string>{"SLSX", "DXX", "SLSY"}));
    EXPECT_EQ(std::vector<std::string>(sa136.end() - 5, sa136.end()),
              (std::vector<std::string>{"SYNUS", "PP", "PE", "PS", "MST"}));
    // Firmware 136 is the step for this model: 135 gets 8 commands, 136 gets 16. The two QZV
    // models get all 16 even at firmware 0 and 100.
    EXPECT_EQ(fastCommands({"KVR-KQ7-SA", 135}).size(), 8u);
    EXPECT_EQ(fastCommands({"KVR-KQ7-QZV", 0}).size(), 16u);
    EXPECT_EQ(fastCommands({"KVR-KQ7-QZV-F", 100}).size(), 16u);
}

TEST(MainSchedule, SlowRotationAdvancesOnlyOnSuccess)
{
    Script s;
    StatusPoller poller;
    const PollContext sa{"KVR-KQ7-SA", 160};
    std::vector<size_t> perPass;
    for (int i = 0; i < 5; ++i) {
        s.sent.clear();
        poller.runPass(s.fn(), sa);
        // Each pass first sends the 16 fast commands of this model at firmware 160; what is left
        // over belongs to the slow step of that pass.
        perPass.push_back(s.sent.size() - 16);
    }
    // One entry per slow step, 1 to 5. Step 3 has nothing to send but still takes a pass, and
    // after step 5 the rotation is back at 1.
    EXPECT_EQ(perPass, (std::vector<size_t>{1, 2, 0, 8, 3}));
    EXPECT_EQ(poller.SlowPollStep(), 1);

    // A failed "SPC" keeps the rotation at step 2.
    poller.runPass(s.fn(), sa);  // step 1
    s.replies["SPC"] = "!";
    const PassResult failed = poller.runPass(s.fn(), sa);
    EXPECT_TRUE(failed.failed);
    EXPECT_EQ(failed.failedCommand, "SPC");
    EXPECT_EQ(poller.SlowPollStep(), 2);
    s.replies.erase("SPC");
    s.sent.clear();
    poller.runPass(s.fn(), sa);
    // The retried step 2 runs through to its second command, "SASTAT", and only then does the
    // rotation move on to step 3.
    EXPECT_EQ(s.sent.back(), "SASTAT");
    EXPECT_EQ(poller.SlowPollStep(), 3);
}

TEST(MainSchedule, FailedFastExchangeEndsThePass)
{
    Script s;
    // "PP" is the fourth command from the end of the fast series, so "PE", "PS", "MST" and the
    // slow step must all stay unsent.
    s.replies["PP"] = "!";
    StatusPoller poller;
    const PassResult r = poller.runPass(s.fn(), {"KVR-KQ7-SA", 160});
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(s.sent.back(), "PP");
    // "SYNUS" comes just before "PP" in the series, so the replies up to and including that one
    // are in the snapshot.
    EXPECT_TRUE(r.snapshot.holdtrue[3]);  // what came before is kept for painting
    EXPECT_EQ(poller.SlowPollStep(), 1);
}

TEST(MainSchedule, BoardModelReadsOneAnalogInputUnchecked)
{
    // Step 4 is a single command here, against eight for the SA model in the rotation test above.
    EXPECT_EQ(slowCommands(4, {"KVR-KQ7-QZV", 200}), (std::vector<std::string>{"AI1"}));
    Script s;
    s.replies["AI1"] = "!";
    StatusPoller poller;
    // Three passes take the poller through steps 1 to 3, so that the next pass is the one that
    // sends "AI1".
    for (int i = 0; i < 3; ++i)
        poller.runPass(s.fn(), {"KVR-KQ7-QZV", 200});
    const PassResult r = poller.runPass(s.fn(), {"KVR-KQ7-QZV", 200});
    EXPECT_FALSE(r.failed);
    // The "!" reply to "AI1" neither fails the pass nor holds the rotation at step 4, unlike the
    // failed "SPC" of the SA model.
    EXPECT_EQ(poller.SlowPollStep(), 5);
}

// The three I/O reads of step 5 are not tested: a failed one is painted as
// any unreadable reply and the rotation goes on.
TEST(MainSchedule, FailedIoReadDoesNotEndTheSlowStep)
{
    Script s;
    s.replies["EO"] = "!";
    StatusPoller poller;
    const PollContext sa{"KVR-KQ7-SA", 160};
    // Four good passes bring the rotation to step 5; "EO" is not sent before that, so its "!"
    // reply does no harm yet.
    for (int i = 0; i < 4; ++i)
        poller.runPass(s.fn(), sa);
    ASSERT_EQ(poller.SlowPollStep(), 5);
    s.replies["DO"] = "3";
    s.sent.clear();
    const PassResult r = poller.runPass(s.fn(), sa);
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(std::vector<std::string>(s.sent.end() - 3, s.sent.end()),
              (std::vector<std::string>{"EO", "DI", "DO"}));
    EXPECT_FALSE(r.snapshot.enableOutput[0]);  // the failed read paints nothing
    // The reply "3" is binary 11, so the second output, index 1, is on. value_or(false) makes a
    // missing reading fail the check as well.
    EXPECT_TRUE(r.snapshot.digitalOutput[1].value_or(false));
    EXPECT_EQ(poller.SlowPollStep(), 1);
}

TEST(MainGates, IdentificationAndProbes)
{
    EXPECT_EQ(identifyModel("Kinovar-KQ7-QZV")->programLines, 8388607);
    EXPECT_EQ(identifyModel("Kinovar-KQ7-QZV-F")->model, "KVR-KQ7-QZV-F");
    EXPECT_TRUE(identifyModel("Kinovar-KQ7-ZQ8")->needsProbe);
    EXPECT_EQ(identifyModel("Kinovar-KQ7-SA")->model, "KVR-KQ7-SA");
    // The comparison is case-sensitive: the same name in lower case gives no model at all.
    EXPECT_FALSE(identifyModel("kinovar-kq7-sa"));
    // The reply to the first probe picks the second: a refusal, "?", leads to the lower number,
    // and any other reply tried here, even an empty one, to the higher.
    EXPECT_EQ(secondProbe("?"), "SA1529");
    EXPECT_EQ(secondProbe(""), "SA3229");  // an empty line exists
    // The two replies together choose one of four sizes. When the second probe is accepted, the
    // size is the probed number plus one: "SA1529" gives 1530 and "SA3229" gives 3230. A reply
    // that starts with "?" counts as a refusal whatever follows it.
    EXPECT_EQ(probedProgramLines("?", "?NO"), 1275);
    EXPECT_EQ(probedProgramLines("?", "LINE"), 1530);
    EXPECT_EQ(probedProgramLines("", "?"), 1785);
    EXPECT_EQ(probedProgramLines("X", ""), 3230);
}

TEST(MainGates, FirmwareNumber)
{
    EXPECT_EQ(firmwareFromVersionReply("V161"), 161);
    // At most three digits after the "V" are used, so "15599" is read as 155; fewer digits are
    // accepted too.
    EXPECT_EQ(firmwareFromVersionReply("V15599"), 155);
    EXPECT_EQ(firmwareFromVersionReply("V1"), 1);
    // Without a digit after the "V" there is no value, rather than a firmware number of 0.
    EXPECT_FALSE(firmwareFromVersionReply("Vabc"));
    EXPECT_FALSE(firmwareFromVersionReply("V"));
    EXPECT_FALSE(firmwareFromVersionReply(""));
}

TEST(MainGates, ControlGatesByModelAndFirmware)
{
    auto g = [](const char* model, int fw) { return controlGates(model, fw); };
    // The default gates are the full set for the SA model. Each expected set below is a copy of an
    // earlier one with a few fields changed, and whole structs are compared, so a gate that
    // changes unasked fails the test too.
    ControlGates all;
    EXPECT_EQ(g("KVR-KQ7-SA", 156), all);
    ControlGates sa155 = all;
    sa155.decel = sa155.onTheFly = false;
    EXPECT_EQ(g("KVR-KQ7-SA", 155), sa155);
    // xThread is still on at 155 and off at 150; in the same way latches is on at 150 and off at
    // 146.
    ControlGates sa150 = sa155;
    sa150.xThread = false;
    EXPECT_EQ(g("KVR-KQ7-SA", 150), sa150);
    ControlGates sa146 = sa150;
    sa146.latches = false;
    EXPECT_EQ(g("KVR-KQ7-SA", 146), sa146);

    // This model numbers its firmware on its own scale: decel and onTheFly go off between 104 and
    // 103 here, but between 156 and 155 on the SA model.
    ControlGates f104 = all;
    f104.analog = f104.view = false;
    f104.greyOutputs = true;
    EXPECT_EQ(g("KVR-KQ7-QZV-F", 104), f104);
    ControlGates f103 = f104;
    f103.decel = f103.onTheFly = false;
    EXPECT_EQ(g("KVR-KQ7-QZV-F", 103), f103);
    ControlGates qzv = f104;
    qzv.clearSpace = false;
    EXPECT_EQ(g("KVR-KQ7-QZV", 200), qzv);

    EXPECT_FALSE(readsIdLabel("KVR-KQ7-SA", 143));
    EXPECT_TRUE(readsIdLabel("KVR-KQ7-SA", 144));
    EXPECT_TRUE(readsIdLabel("KVR-KQ7-QZV", 1));
    EXPECT_FALSE(readsDeceleration("KVR-KQ7-SA", 155));
    // Reading the deceleration is decided apart from the decel control, which is off for this same
    // model and firmware above.
    EXPECT_TRUE(readsDeceleration("KVR-KQ7-QZV-F", 103));
}

TEST(MainGates, AboutText)
{
    const std::string head160 =
        "Software Version: 147\r\rModel: KVR-KQ7-SA\r\rFirmware Version: V160\r\r";
    EXPECT_EQ(aboutText("147", "KVR-KQ7-SA", 160), head160);
    // The list of unsupported features depends on the model as well: firmware 100 is far below
    // 158, yet no list is added here.
    EXPECT_EQ(aboutText("147", "KVR-KQ7-QZV", 100),
              "Software Version: 147\r\rModel: KVR-KQ7-QZV\r\rFirmware Version: V100\r\r");
    EXPECT_EQ(aboutText("147", "KVR-KQ7-SA", 158),
              "Software Version: 147\r\rModel: KVR-KQ7-SA\r\rFirmware Version: V158\r\r"
              "The following GUI features are not supported by this firmware:\r"
              "\r - Standalone error polarity\r - Digital input polarity");
    const std::string t146 = aboutText("147", "KVR-KQ7-SA", 146);
    size_t lines = 0;
    // Each feature starts with "\r - ", so counting that marker counts the features; at + 1 steps
    // past the match just found.
    for (size_t at = t146.find("\r - "); at != std::string::npos; at = t146.find("\r - ", at + 1))
        ++lines;
    EXPECT_EQ(lines, 14u);
    EXPECT_TRUE(t146.ends_with("\r - Latch support\r - Larger radius for circular interpolation"));
}

TEST(MainMotion, CommandBuilders)
{
    SpeedBoxes boxes{"1000", "", "50", "60"};
    // The empty low speed is sent as "0", and the next check shows that the box itself is
    // rewritten to match.
    EXPECT_EQ(speedCommands(boxes), (std::vector<std::string>{"HS=1000", "LS=0", "ACC=50", "DEC=60"}));
    EXPECT_EQ(boxes.low, "0");

    std::map<std::string, std::string> forX, forU;
    for (const auto& b : axisButtons()) {
        // Axis numbers 0 to 3 stand for the letters X, Y, Z and U. The targets differ, "500" and
        // "-200", so a command that carries one shows which axis text it took.
        forX[b.control] = axisCommand(b, 0, "500");
        forU[b.control] = axisCommand(b, 3, "-200");
    }
    // Checked before the lookups, because operator[] would add an empty entry for a missing name
    // and change the size.
    EXPECT_EQ(forX.size(), 19u);
    EXPECT_EQ(forX["ABORT"], "ABORTX");
    EXPECT_EQ(forX["STOP"], "STOPX");
    EXPECT_EQ(forX["JOGMINUS"], "JX-");
    EXPECT_EQ(forX["HOMEP"], "HX+0");
    EXPECT_EQ(forX["LHOMEN"], "HX-1");
    EXPECT_EQ(forX["ZHOMEPLUS"], "HX+2");
    EXPECT_EQ(forX["Command2"], "HX-3");
    EXPECT_EQ(forX["Command16"], "HX+4");
    EXPECT_EQ(forU["ClearError"], "CLRU");
    EXPECT_EQ(forU["Command10"], "PU=0");
    EXPECT_EQ(forU["Command11"], "EU=0");
    EXPECT_EQ(forU["Command14"], "PU=-200");
    EXPECT_EQ(forX["Command15"], "EX=500");

    // The ticked axes are joined into one command without a separator; with none ticked the result
    // is an empty string.
    EXPECT_EQ(absMoveCommand({true, false, true, false}, {"1000", "1", "1000", "2"}), "X1000Z1000");
    EXPECT_EQ(absMoveCommand({}, {"1", "2", "3", "4"}), "");
    EXPECT_EQ(datumCommand({true, true, false, false}), "X0Y0");
    EXPECT_EQ(onTheFlyPositionCommand(2, "2500"), "TZ2500");
    EXPECT_EQ(onTheFlySpeedCommand(1, "300"), "SSPDY=300");
    EXPECT_EQ(onTheFlyModeCommand(3, "7"), "SSPDMU=7");
}

// A click's rules: speeds first, the order of axes, refusals and failures.
TEST(MainMotion, ClickRules)
{
    Script s;
    bool up = true;
    QStringListLike shown;
    // Builds a new panel for every click. The script, the link flag and the shown texts are
    // captured by reference, so they carry over from click to click until the test resets them.
    auto panel = [&] {
        MotionIo io;
        io.send = s.fn();
        io.linkUp = [&] { return up; };
        io.linkDown = [&] { up = false; };
        io.show = [&](const std::string& t) { shown.push_back(t); };
        io.alive = [] { return true; };
        return MotionPanel(std::move(io));
    };
    const auto& buttons = axisButtons();
    // The name must be one in axisButtons(), since the iterator found is dereferenced directly.
    auto row = [&](const char* name) -> const AxisButton& {
        return *std::find_if(buttons.begin(), buttons.end(),
                             [&](const AxisButton& b) { return std::string(b.control) == name; });
    };
    const AxisTexts targets{"1000", "1000", "1000", "1000"};
    const std::vector<std::string> speeds = {"HS=1", "LS=2", "ACC=3", "DEC=4"};
    // Takes the list by value, so speeds stays as it is for the next check.
    auto with = [](std::vector<std::string> a, std::initializer_list<const char*> b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    SpeedBoxes boxes{"1", "2", "3", "4"};

    // No axis ticked: the jog sends the speeds only, the stop nothing.
    panel().axisButton(row("JOGPLUS"), {}, targets, boxes);
    panel().axisButton(row("ABORT"), {}, targets, boxes);
    EXPECT_EQ(s.sent, speeds);

    // DAT in absolute mode: speeds and the move; in incremental mode a
    // refused move is shown and the mode still goes back.
    s.sent.clear();
    s.replies["X0"] = "OK";
    panel().datum({true, false, false, false}, "ABS", boxes);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(s.sent, with(speeds, {"X0"}));
    s.sent.clear();
    // A refusal is an exchange that succeeded with a "?" text, so the link stays up and the next
    // click can still send.
    s.replies["X0"] = "?LIMIT";
    panel().datum({true, false, false, false}, "INC", boxes);
    // In incremental mode the move is enclosed by "ABS" and "INC"; in absolute mode neither was
    // sent.
    EXPECT_EQ(s.sent, with(speeds, {"ABS", "X0", "INC"}));
    EXPECT_EQ(shown, QStringListLike{"?LIMIT"});

    // A failed move of DAT: one message, no switch back, link down.
    s.sent.clear();
    shown.clear();
    s.replies["X0"] = "!";
    panel().datum({true, false, false, false}, "INC", boxes);
    EXPECT_EQ(s.sent, with(speeds, {"ABS", "X0"}));
    EXPECT_EQ(shown, QStringListLike{"Communication Error!"});
    EXPECT_FALSE(up);

    // With the link down nothing goes out and nothing is shown.
    s.sent.clear();
    shown.clear();
    // All axes are ticked and all texts filled, so only the link state can keep these clicks
    // silent.
    panel().axisButton(row("JOGPLUS"), {true, true, true, true}, targets, boxes);
    panel().absMove({true, true, true, true}, targets, boxes);
    panel().single("TX1000");
    panel().setSpeed(0, "1", "2");
    panel().unchecked("ABS");
    EXPECT_TRUE(s.sent.empty());
    EXPECT_TRUE(shown.empty());

    // A failed "LS=": one message, neither "ACC=" nor "DEC=" nor the jog.
    up = true;
    s.replies["LS=2"] = "!";
    panel().axisButton(row("JOGPLUS"), {true, false, false, false}, targets, boxes);
    EXPECT_EQ(s.sent, (std::vector<std::string>{"HS=1", "LS=2"}));
    EXPECT_EQ(shown, QStringListLike{"Communication Error!"});
    EXPECT_FALSE(up);
}

TEST(MainOutputs, MasksAndBoardModels)
{
    // Output n is bit n - 1: 5 is binary 101, and toggling output 3 takes away 4 and leaves 1.
    EXPECT_EQ(toggledMask(5, 3), 1);
    EXPECT_EQ(toggledMask(5, 2), 7);
    EXPECT_EQ(toggledMask(0, 4), 8);
    EXPECT_EQ(toggledMask(300, 1), 301);
    // Switching off keeps only the low eight bits: 301 is 256 + 45, and without bit 0 that leaves
    // 44. Switching on, in the line above, keeps the 256.
    EXPECT_EQ(toggledMask(301, 1), 44);
    EXPECT_EQ(outputClearMask(8), 127);
    EXPECT_FALSE(outputToggleAllowed("KVR-KQ7-QZV", OutputGroup::Digital, 5));
    EXPECT_TRUE(outputToggleAllowed("KVR-KQ7-QZV-F", OutputGroup::Digital, 4));
    EXPECT_FALSE(outputToggleAllowed("KVR-KQ7-SA", OutputGroup::Enable, 5));

    Script s;
    s.replies["DO"] = "oops";
    EXPECT_EQ(toggleOutput(s.fn(), "KVR-KQ7-SA", OutputGroup::Digital, 1), ToggleResult::Unreadable);
    // The current mask is read first, and without a number there is nothing to toggle, so no write
    // follows.
    EXPECT_EQ(s.sent, (std::vector<std::string>{"DO"}));

    // A failed read writes nothing; a failed write is a failure too.
    s.sent.clear();
    s.replies["EO"] = "!";
    EXPECT_EQ(toggleOutput(s.fn(), "KVR-KQ7-SA", OutputGroup::Enable, 2), ToggleResult::Failed);
    EXPECT_EQ(s.sent, (std::vector<std::string>{"EO"}));
    s.replies["DO"] = "5";
    // Toggling output 3 in the mask 5 gives 1, so the write that has to fail is "DO=1".
    s.replies["DO=1"] = "!";
    EXPECT_EQ(toggleOutput(s.fn(), "KVR-KQ7-SA", OutputGroup::Digital, 3), ToggleResult::Failed);
}

TEST(MainBuffer, QueueLimitsAndSender)
{
    EXPECT_FALSE(BufferQueue.load(std::vector<std::string>(32768, "I1")));
    ASSERT_TRUE(BufferQueue.load({"L1", "L2", "L3"}));
    // The queue and the active flag are shared globals, so the test sets the position and the flag
    // itself before sending.
    BufferQueue.next = 0;
    BufferSendActive = true;
    Script s;
    int fulls = 2;
    SendFn send = [&](const std::string& cmd, std::string& reply) {
        s.sent.push_back(cmd);
        // "L2" is refused twice and accepted the third time. The exchange itself succeeds each
        // time, so "?FULL" means send the same line again, not a broken link.
        reply = (cmd == "L2" && fulls-- > 0) ? "?FULL" : "OK";
        return 1;
    };
    std::vector<BufferSend> steps;
    while (BufferSendActive)
        steps.push_back(sendNextBufferedLine(send));
    EXPECT_EQ(s.sent, (std::vector<std::string>{"L1", "L2", "L2", "L2", "L3"}));
    EXPECT_EQ(steps.back(), BufferSend::Finished);
    // Five calls send a line, repeats included; a sixth finds the queue at its end, clears the
    // flag and reports Finished.
    EXPECT_EQ(steps.size(), 6u);

    // A queue reloaded shorter than what was already sent ends at once.
    BufferQueue.load({"A"});
    // Position 2 lies beyond the single line now loaded, so the end check has to hold for a
    // position past the end, not just one equal to the size.
    BufferQueue.next = 2;
    BufferSendActive = true;
    s.sent.clear();
    EXPECT_EQ(sendNextBufferedLine(send), BufferSend::Finished);
    EXPECT_FALSE(BufferSendActive);
    EXPECT_TRUE(s.sent.empty());
}
