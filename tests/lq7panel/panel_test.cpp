// The 2-axis motion, on-the-fly and output handlers against the simulated
// 2-axis controller of both editions: what each click sends, in order, and
// what a refusal, a Holdtrue error, bad speed text or a failure does.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "common/engines/motion/twoaxismotion.h"
#include "lq7panel/twoaxisedition.h"
#include "sim/core/sim.h"

using namespace kinovar;
using namespace kinovar::sim;

namespace {

using Commands = std::vector<std::string>;

struct Edition {
    const TwoAxisEdition& edition;
    sim::ModelProfile (*model)();
};
void PrintTo(const Edition& e, std::ostream* os) { *os << e.edition.programName; }

class TwoAxisPanelTest : public ::testing::TestWithParam<Edition> {
protected:
    // The device's axes move only as the test moves its clock.
    TwoAxisPanelTest() : device_(harness_.device(GetParam().model()))
    {
        device_->setClock([this] { return now_; });
    }

    // The panel over the device: an exchange the device does not answer fails.
    TwoAxisPanel panel()
    {
        TwoAxisIo io;
        io.send = [this](const std::string& c, std::string& r) {
            sent_.push_back(c);
            const SimOutcome out = device_->exchange(c);
            r = out.text;
            return out.replies ? 0 : -1;
        };
        io.panelLinkUp = [this] { return linkUp_; };
        io.panelLinkDown = [this] { linkUp_ = false; };
        io.show = [this](const std::string& t) { shown_.push_back(t); };
        io.alive = [] { return true; };
        return TwoAxisPanel(io);
    }
    Commands take()
    {
        Commands out;
        out.swap(sent_);
        return out;
    }

    SimHarness harness_;
    std::chrono::steady_clock::time_point now_{};
    std::shared_ptr<SimDevice> device_;
    Commands sent_, shown_;
    bool linkUp_ = true;
    TwoAxisSpeeds speeds_{"2000", "100", "500", "300"};
    const Commands speedCommands_{"HSPD=2000", "LSPD=100", "ACC=500", "DEC=300"};
};

Commands with(Commands a, const Commands& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_P(TwoAxisPanelTest, MotionForXYAndBoth)
{
    const TwoAxisButton& jog = twoAxisMotionButtons().at(0);
    const TwoAxisButton& hl = twoAxisMotionButtons().at(4);
    panel().motionButton(jog, AxisChoice::X, "IDLE", "IDLE", speeds_);
    EXPECT_EQ(take(), with(speedCommands_, {"JX+"}));
    panel().motionButton(hl, AxisChoice::Y, "IDLE", "IDLE", speeds_);
    EXPECT_EQ(take(), with(speedCommands_, {"HLY+"}));
    panel().motionButton(jog, AxisChoice::Both, "IDLE", "IDLE", speeds_);
    EXPECT_EQ(take(), with(speedCommands_, {"J+"}));
    panel().motionButton(jog, AxisChoice::None, "IDLE", "IDLE", speeds_);
    EXPECT_EQ(take(), Commands{});
    panel().stop(true, AxisChoice::Both, speeds_);
    EXPECT_EQ(take(), with(speedCommands_, {"ABORT"}));

    panel().move(AxisChoice::Both, "500", "-300", "IDLE", "IDLE", speeds_);
    EXPECT_EQ(take(), with(speedCommands_, {"I500:-300"}));
    EXPECT_TRUE(shown_.empty());
    // The controller carries the move out at the speed just sent.
    now_ += std::chrono::milliseconds(100);
    device_->withState([](SimState& s) {
        EXPECT_EQ(s.position[0], 200);
        EXPECT_EQ(s.position[1], -200);
        EXPECT_EQ(s.params["HSPD"], "2000");
    });
    now_ += std::chrono::milliseconds(150);
    device_->withState([](SimState& s) {
        EXPECT_EQ(s.position[0], 500);
        EXPECT_EQ(s.position[1], -300);
    });
}

TEST_P(TwoAxisPanelTest, DatumInAbsAndIncNegatesAsANumber)
{
    panel().datum(AxisChoice::X, {"ABS", "NA", "-500", "0", "0", "0"}, "NA", speeds_);
    EXPECT_EQ(take(), with(speedCommands_, {"X0"}));
    device_->withState([](SimState& s) { s.position[0] = -500; s.values["moveMode"] = "1"; });
    panel().datum(AxisChoice::X, {"INC", "NA", "-500", "0", "0", "0"}, "NA", speeds_);
    EXPECT_EQ(take(), with(speedCommands_, {"X500"}));
    now_ += std::chrono::milliseconds(250);
    device_->withState([](SimState& s) { EXPECT_EQ(s.position[0], 0); });
    panel().datum(AxisChoice::Both, {"INC", "IDLE", "1", "2", "30", "-40"}, "IDLE", speeds_);
    EXPECT_EQ(take(), with(speedCommands_, {"I-30:40"}));
}

TEST_P(TwoAxisPanelTest, HoldtrueGuardRefusesMotionButNotStops)
{
    panel().motionButton(twoAxisMotionButtons().at(0), AxisChoice::X, "IDLE", "ERR-STALL", speeds_);
    panel().move(AxisChoice::None, "1", "2", "ERR-LIM", "IDLE", speeds_);
    panel().datum(AxisChoice::X, {"ABS", "ERR-ATMPT", "0", "0", "0", "0"}, "IDLE", speeds_);
    EXPECT_EQ(take(), Commands{});
    EXPECT_EQ(shown_, Commands(3, "Must clear Holdtrue error before moving"));
    panel().stop(true, AxisChoice::X, speeds_);
    EXPECT_EQ(take(), with(speedCommands_, {"ABORTX"}));
}

// Stops go out whatever the speed boxes or the link say; other motion waits
// for whole-number speeds and a link that is up.
TEST_P(TwoAxisPanelTest, StopsAreNeverRefused)
{
    TwoAxisSpeeds bad{"fast", "100", "500", "300"};
    panel().motionButton(twoAxisMotionButtons().at(0), AxisChoice::X, "IDLE", "IDLE", bad);
    EXPECT_EQ(take(), Commands{});
    EXPECT_EQ(shown_, Commands{"The speed boxes must hold whole numbers."});
    panel().stop(false, AxisChoice::Y, bad);
    EXPECT_EQ(take(), Commands{"STOPY"});

    linkUp_ = false;
    panel().motionButton(twoAxisMotionButtons().at(0), AxisChoice::X, "IDLE", "IDLE", speeds_);
    EXPECT_EQ(take(), Commands{});
    panel().stop(true, AxisChoice::None, speeds_);
    EXPECT_EQ(take(), Commands{"ABORT"});
    EXPECT_EQ(shown_.size(), 1u);
}

// The stop goes out whatever became of the speeds; a lost reply is told
// once, by its command. A refused speed passes unexamined; a refused stop
// is told.
TEST_P(TwoAxisPanelTest, FailedSpeedStillSendsTheStopAndDropsTheLink)
{
    device_->addFault(SimFault::silence("LSPD="));
    panel().stop(true, AxisChoice::X, speeds_);
    EXPECT_EQ(take(), (Commands{"HSPD=2000", "LSPD=100", "ABORTX"}));
    EXPECT_FALSE(linkUp_);
    EXPECT_EQ(shown_, Commands{"No Reply to Command: LSPD=100"});

    linkUp_ = true;
    shown_.clear();
    device_->addFault(SimFault::refusal("ACC="));
    device_->addFault(SimFault::refusal("STOPY"));
    panel().stop(false, AxisChoice::Y, speeds_);
    EXPECT_EQ(take(), with(speedCommands_, {"STOPY"}));
    EXPECT_TRUE(linkUp_);
    EXPECT_EQ(shown_, Commands{"The controller refused STOPY (\"?\")."});
}

TEST_P(TwoAxisPanelTest, ModeResetAndClearButtons)
{
    device_->addFault(SimFault::silence("PX=0"));
    panel().direct({"PX=0", "PY=0"});
    EXPECT_EQ(take(), Commands{"PX=0"});
    EXPECT_FALSE(linkUp_);
    panel().clearErrors();  // dead while the link is down
    panel().speedEnter("HSPD=", "12", "Control: High Speed");
    EXPECT_EQ(take(), Commands{});
    linkUp_ = true;
    panel().clearErrors();
    panel().speedEnter("ACC=", "", "Control: Accel");
    panel().direct({"INC"});
    EXPECT_EQ(take(), (Commands{"CLRX", "CLRY", "ACC=", "INC"}));
    EXPECT_EQ(device_->withState([](SimState& s) { return s.values["moveMode"]; }), "1");
    // The reply to Enter in a speed box is not examined, but a lost one is
    // told and takes the link down.
    shown_.clear();
    device_->addFault(SimFault::silence("LSPD="));
    panel().speedEnter("LSPD=", "5", "Control: Low Speed");
    EXPECT_FALSE(linkUp_);
    EXPECT_EQ(shown_, Commands{"Communication Error!"});
}

TEST_P(TwoAxisPanelTest, OnTheFlyChanges)
{
    const bool asTyped = GetParam().edition.setSpeedAsTyped;
    std::string acc, speed = "2500";
    panel().setSpeed(1, acc, speed, asTyped);
    EXPECT_EQ(take(), (Commands{asTyped ? "ACC=" : "ACC=0", "SSPDY=2500"}));
    EXPECT_EQ(acc, asTyped ? "" : "0");

    acc = "700";
    speed.clear();
    shown_.clear();
    panel().setSpeed(0, acc, speed, asTyped);
    EXPECT_EQ(take(), (Commands{"ACC=700", asTyped ? "SSPDX=" : "SSPDX=0"}));
    // The controller refuses an empty speed; its reply is shown.
    EXPECT_EQ(shown_, asTyped ? Commands{"?SSPDX="} : Commands{});

    shown_.clear();
    panel().setSspdm(0, "3");
    EXPECT_EQ(take(), Commands{"SSPDMX=3"});
    panel().setSspdm(1, "");
    EXPECT_EQ(take(), Commands{"SSPDMY="});
    EXPECT_EQ(shown_, Commands{"?SSPDMY="});

    // An empty reply (a USB reply may be one) is shown by its command.
    shown_.clear();
    device_->addFault(SimFault::emptyReply("SSPDY="));
    speed = "5";
    panel().setSpeed(1, acc, speed, asTyped);
    EXPECT_EQ(take(), (Commands{"ACC=700", "SSPDY=5"}));
    EXPECT_EQ(shown_, Commands{"No Reply to Command: SSPDY=5"});

    linkUp_ = false;
    std::string position;
    panel().setPosition(0, position);  // sent even with the link down
    EXPECT_EQ(position, "0");
    speed = "1";
    panel().setSpeed(0, acc, speed, asTyped);
    panel().setSspdm(0, "3");
    EXPECT_EQ(take(), Commands{"TX0"});

    // A lost reply to "ACC=" ends Set Speed, and is told.
    linkUp_ = true;
    shown_.clear();
    device_->addFault(SimFault::silence("ACC="));
    panel().setSpeed(0, acc, speed, asTyped);
    EXPECT_EQ(take(), Commands{"ACC=700"});
    EXPECT_FALSE(linkUp_);
    EXPECT_EQ(shown_, Commands{"Communication Error!"});
}

TEST_P(TwoAxisPanelTest, DigitalOutputReadModifyWrite)
{
    device_->withState([](SimState& s) { s.digitalOutputs = 5; });
    panel().switchDigitalOutput(2, false);
    EXPECT_EQ(take(), (Commands{"DO", "DO=7"}));
    device_->withState([](SimState& s) { s.digitalOutputs = 5; });
    panel().switchDigitalOutput(1, true);
    EXPECT_EQ(take(), (Commands{"DO", "DO=4"}));
    EXPECT_EQ(device_->withState([](SimState& s) { return s.digitalOutputs; }), 4);

    // A refused read writes nothing and is told.
    device_->addFault(SimFault::refusal("DO"));
    panel().switchDigitalOutput(3, false);
    EXPECT_EQ(take(), Commands{"DO"});
    EXPECT_TRUE(linkUp_);
    EXPECT_EQ(shown_, Commands{"The controller refused DO (\"?\")."});
    shown_.clear();
    // A failed read drops the link and writes nothing.
    device_->addFault(SimFault::silence("DO"));
    panel().switchDigitalOutput(3, false);
    EXPECT_EQ(take(), Commands{"DO"});
    EXPECT_FALSE(linkUp_);
    EXPECT_EQ(shown_, Commands{"Communication Error!"});
    EXPECT_EQ(device_->withState([](SimState& s) { return s.digitalOutputs; }), 4);

    panel().switchEnableOutput(0, false);
    panel().switchEnableOutput(1, true);
    EXPECT_EQ(take(), (Commands{"EOX=1", "EOY=0"}));
    EXPECT_EQ(device_->withState([](SimState& s) { return s.values["eo.X"]; }), "1");
}

// A command refused before it is sent names the box it came from and why.
TEST_P(TwoAxisPanelTest, UnsendableCommandsAreRefusedWithoutSending)
{
    EXPECT_EQ(panel().commandBox(std::string(65, 'A')), "");
    panel().move(AxisChoice::Both, "1", std::string(70, '1'), "IDLE", "IDLE", speeds_);
    std::string position = "5\r6";
    panel().setPosition(1, position);
    EXPECT_EQ(take(), Commands{});
    EXPECT_EQ(shown_, (Commands{
                          "The value in \"Terminal\" is too long for one command to the controller, so it was not sent.",
                          "The value in \"Control: Target\" is too long for one command to the controller, so it was "
                          "not sent.",
                          "The value in \"On-The-Fly-Position: Position Y\" holds a line break, so it was not sent.",
                      }));
    EXPECT_TRUE(linkUp_);
    EXPECT_EQ(panel().commandBox("VER"), "V120");
}

INSTANTIATE_TEST_SUITE_P(Editions, TwoAxisPanelTest,
                         ::testing::Values(Edition{lq7Edition(), &lq7Model}, Edition{lf3Edition(), &lf3Model}),
                         [](const auto& info) { return info.param.edition.programName; });

}  // namespace
