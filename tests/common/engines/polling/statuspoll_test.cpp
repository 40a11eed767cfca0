// The poll schedule built from a family's data, the slow rotation and what
// a failed exchange does to a pass.
#include <gtest/gtest.h>

#include "common/engines/polling/statuspoll.h"
#include "kq7panel/kq7models.h"
#include "tests/common/engines/scriptedsend.h"
#include "sim/core/sim.h"
#include "lq7panel/twoaxisedition.h"
#include "tests/common/engines/pollcommands.h"

using namespace kinovar;
using test::Script;
using test::fastCommands;
using test::slowCommands;

namespace {
// Builds the schedule from the KQ7 family's data, so the tests below vary just the model word and
// the firmware number.
PollSchedule kq7(const char* model, int32_t firmware)
{
    return buildPollSchedule(kq7Family(), model, firmware);
}
}  // namespace

// Model and firmware together decide the length of the fast series: the SA model sends 8 commands
// at firmware 135 but 16 at 136, while the QZV model gets 16 even at firmware 0.
TEST(MainSchedule, FastSeriesFollowsModelAndFirmware)
{
    const auto sa136 = fastCommands(kq7("KVR-KQ7-SA", 136));
    // Must hold before the slices below, since begin() + 3 and end() - 5 are valid iterators only
    // in a long enough list.
    ASSERT_EQ(sa136.size(), 16u);
    EXPECT_EQ(std::vector<std::string>(sa136.begin(), sa136.begin() + 3),
              (std::vector<std::string>{"SLSX", "DXX", "SLSY"}));
    EXPECT_EQ(std::vector<std::string>(sa136.end() - 5, sa136.end()),
              (std::vector<std::string>{"SYNUS", "PP", "PE", "PS", "MST"}));
    EXPECT_EQ(fastCommands(kq7("KVR-KQ7-SA", 135)).size(), 8u);
    EXPECT_EQ(fastCommands(kq7("KVR-KQ7-QZV", 0)).size(), 16u);
    EXPECT_EQ(fastCommands(kq7("KVR-KQ7-QZV-F", 100)).size(), 16u);
}

// Five good passes walk the whole rotation and come back to step 1. A step that sends nothing,
// like the third, still uses up a pass.
TEST(MainSchedule, SlowRotationAdvancesOnlyOnSuccess)
{
    Script s;
    StatusPoller poller;
    const PollSchedule sa = kq7("KVR-KQ7-SA", 160);
    std::vector<size_t> perPass;
    for (int i = 0; i < 5; ++i) {
        s.sent.clear();
        poller.runPass(s.fn(), sa);
        // The 16 fast commands go out in each of these passes, so the rest is the slow step: 18
        // sent means 2 slow commands.
        perPass.push_back(s.sent.size() - 16);
    }
    EXPECT_EQ(perPass, (std::vector<size_t>{1, 2, 0, 8, 3}));
    EXPECT_EQ(poller.SlowPollStep(), 1);

    // A failed "SPC" keeps the rotation at step 2.
    poller.runPass(s.fn(), sa);  // step 1
    // The script returns -1 for "!", so step 2 breaks at this command and has to be sent again in
    // the next pass.
    s.replies["SPC"] = "!";
    const PassResult failed = poller.runPass(s.fn(), sa);
    EXPECT_TRUE(failed.failed);
    EXPECT_EQ(failed.failedCommand, "SPC");
    EXPECT_EQ(poller.SlowPollStep(), 2);
    s.replies.erase("SPC");
    // Cleared so that back() speaks of the repeated pass alone. Ending on SASTAT shows that step 2
    // ran through to its last command this time.
    s.sent.clear();
    poller.runPass(s.fn(), sa);
    EXPECT_EQ(s.sent.back(), "SASTAT");
    EXPECT_EQ(poller.SlowPollStep(), 3);
}

TEST(MainSchedule, FailedFastExchangeEndsThePass)
{
    Script s;
    s.replies["PP"] = "!";
    StatusPoller poller;
    const PassResult r = poller.runPass(s.fn(), kq7("KVR-KQ7-SA", 160));
    EXPECT_TRUE(r.failed);
    // With PP sent last, neither the rest of the fast series nor a slow step went out after the
    // failure, which is why the rotation still stands at step 1.
    EXPECT_EQ(s.sent.back(), "PP");
    EXPECT_TRUE(r.snapshot.holdtrue[3]);  // what came before is kept for painting
    EXPECT_EQ(poller.SlowPollStep(), 1);
}

TEST(MainSchedule, BoardModelReadsOneAnalogInputUnchecked)
{
    const PollSchedule qzv = kq7("KVR-KQ7-QZV", 200);
    EXPECT_EQ(slowCommands(qzv, 4), (std::vector<std::string>{"AI1"}));
    Script s;
    s.replies["AI1"] = "!";
    StatusPoller poller;
    // Three passes bring the rotation from step 1 to step 4, where AI1 is the whole step.
    for (int i = 0; i < 3; ++i)
        poller.runPass(s.fn(), qzv);
    const PassResult r = poller.runPass(s.fn(), qzv);
    // The -1 for AI1 neither fails the pass nor holds the rotation, unlike SPC in step 2 of the SA
    // model.
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(poller.SlowPollStep(), 5);
}

// The three I/O reads of step 5 are not tested: a failed one is painted as
// any unreadable reply and the rotation goes on.
TEST(MainSchedule, FailedIoReadDoesNotEndTheSlowStep)
{
    Script s;
    s.replies["EO"] = "!";
    StatusPoller poller;
    const PollSchedule sa = kq7("KVR-KQ7-SA", 160);
    for (int i = 0; i < 4; ++i)
        poller.runPass(s.fn(), sa);
    ASSERT_EQ(poller.SlowPollStep(), 5);
    // 3 is binary 11, so the output at index 1 must read as on although EO failed earlier in the
    // same step.
    s.replies["DO"] = "3";
    s.sent.clear();
    const PassResult r = poller.runPass(s.fn(), sa);
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(std::vector<std::string>(s.sent.end() - 3, s.sent.end()),
              (std::vector<std::string>{"EO", "DI", "DO"}));
    EXPECT_FALSE(r.snapshot.enableOutput[0]);  // the failed read paints nothing
    EXPECT_TRUE(r.snapshot.digitalOutput[1].value_or(false));
    EXPECT_EQ(poller.SlowPollStep(), 1);
}

// A second family's data alone drives the poll: the 2-axis family sends its
// 21 commands every tick, every one of them answered by the simulated 2-axis
// controller, and decodes what the controller holds.
TEST(MainSchedule, TwoAxisFamilyPollsItsOwnAxes)
{
    sim::SimHarness harness;
    auto device = harness.device(sim::lq7Model());
    // The state is set before the poll, and the checks at the end expect these values decoded: 16
    // as the plus limit of X, 64 | 512 as home and index of Y, and 0x81 as digital outputs 0 and
    // 7.
    device->withState([](sim::SimState& s) {
        s.position = {1500, -20, 0, 0};
        s.motorStatus = {16, 64 | 512, 0, 0};
        s.values["sls.Y"] = "5";
        s.values["ai.2"] = "2.5";
        s.values["eo.Y"] = "1";
        s.values["moveMode"] = "1";
        s.digitalOutputs = 0x81;
    });
    std::vector<std::string> sent, refused;
    // Passes each command to the simulated controller and keeps those answered with a leading "?"
    // apart, so an unknown command shows up by name. No reply at all becomes -1, the failure value
    // of a send function.
    const SendFn send = [&](const std::string& cmd, std::string& reply) {
        const sim::SimOutcome out = device->exchange(cmd);
        sent.push_back(cmd);
        if (out.text.starts_with("?"))
            refused.push_back(cmd);
        reply = out.text;
        return out.replies ? 1 : -1;
    };

    const ModelFamily& family = lq7Edition().family;
    const PollSchedule schedule = buildPollSchedule(family, lq7Edition().modelName, device->model().firmware);
    const std::vector<std::string> tick = {"AI1", "AI2",  "EOX",  "EOY",    "DI",  "DO",  "PX",
                                           "EX",  "PSX",  "MSTX", "PY",     "EY",  "PSY", "MSTY",
                                           "SLSX", "SLSY", "SASTAT", "DXX", "DXY", "SPC", "MM"};
    EXPECT_EQ(fastCommands(schedule), tick);
    // This family has nothing in the slow rotation, so the pass below must send exactly the fast
    // list.
    EXPECT_EQ(slowCommands(schedule, 1), std::vector<std::string>{});

    StatusPoller poller;
    const PassResult r = poller.runPass(send, schedule);
    ASSERT_FALSE(r.failed) << r.failedCommand;
    EXPECT_EQ(sent, tick);
    EXPECT_EQ(refused, std::vector<std::string>{});

    const StatusSnapshot& s = r.snapshot;
    EXPECT_EQ(s.position[0], "1500");
    EXPECT_EQ(s.position[1], "-20");
    EXPECT_FALSE(s.position[2]);
    EXPECT_EQ(s.holdtrue[0], "IDLE");
    EXPECT_EQ(s.holdtrue[1], "JOGGING");
    EXPECT_TRUE(s.motor[0]->plusLimit);
    EXPECT_EQ(s.motor[0]->text, "IDLE");
    EXPECT_TRUE(s.motor[1]->home);
    EXPECT_TRUE(s.motor[1]->index);
    EXPECT_FALSE(s.motor[2]);
    EXPECT_EQ(s.enableOutput[0], false);
    EXPECT_EQ(s.enableOutput[1], true);
    // Compared with a bool rather than tested for truth: an output that was never read holds no
    // value and would not equal true or false.
    EXPECT_EQ(s.digitalOutput[0], true);
    EXPECT_EQ(s.digitalOutput[7], true);
    EXPECT_EQ(s.analog[1], "2");  // the integer value
    EXPECT_EQ(s.moveMode, "INC");
    EXPECT_EQ(s.programStatus, "Idle");
}
