// The DXF screen's device panel: the poll of one tick at firmware 138 and
// 139, what it paints, homing, ABORT and the double-click move, against the
// simulated controller on RS-485.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>

#include "common/engines/session/devicesession.h"
#include "common/engines/dxf/dxfpanel.h"
#include "common/engines/session/linkreporter.h"
#include "common/engines/motion/outputtoggle.h"
#include "kq7panel/kq7models.h"
#include "sim/core/sim.h"

using namespace kinovar;
using namespace kinovar::sim;

namespace {

using Commands = std::vector<std::string>;

// Collects the told texts; a request to end the program is ignored, so the session never sees
// itself as ending.
class Told : public LinkReporter {
public:
    QStringList told;
    void tell(const QString& text) override { told << text; }
    void endProgram() override {}
    bool programEnding() const override { return false; }
};

class DxfPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These must outlive the QCoreApplication, which refers to them, and the check below lets
        // it be created once for all tests.
        static int argc = 1;
        static char name[] = "engines_tests";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        device_ = sim_.device(kq7Model(1275), "05");
        sim_.serialOnComPort(sim_.tempDir(), 4, 38400, device_);
        session_.setExeFolder(QString::fromStdString(sim_.tempDir()) + "/EXE");
        session_.LinkType = DeviceSession::LinkRs485;
        session_.ComPort = 4;
        session_.BaudText = "38400";
        session_.DeviceAddress = "05";
        // The link is opened and marked up by hand, without any identification, so the transcript
        // holds only what the panel functions send.
        ASSERT_TRUE(session_.openSerialLink());
        session_.setLinkUp(true);
        setup_.A = setup_.B = 10;
        setup_.C = 1000;
        setup_.D = 1;
    }
    SendFn send()
    {
        // Commands go through the session, so its link rules and its handling of failures apply to
        // the panel as they would in use.
        return [this](const std::string& c, std::string& r) { return session_.SendCommand(c, r); };
    }
    StopBatchFn stopBatch() { return session_.stopBatchFn(); }
    Commands sent() const
    {
        Commands out;
        for (const auto& e : sim_.transcript().events())
            if (e.kind == EventKind::Exchange)
                out.push_back(e.command);
        return out;
    }

    // Must stand above session_, which is built with a reference to it.
    Told reporter_;
    DeviceSession session_{reporter_, kq7LinkPolicies()};
    mutable SimHarness sim_;
    std::shared_ptr<SimDevice> device_;
    DrawSetup setup_;
};

}  // namespace

TEST_F(DxfPanelTest, PollOrderByFirmware)
{
    // Pulse and encoder positions differ on purpose: the painted text then shows which of the two
    // was read, "1" from 1000 pulses or "2" from 2000 encoder counts.
    device_->withState([](SimState& s) {
        s.position = {1000, -500, 0, 0};
        s.encoder = {2000, 4000, 0, 0};
        s.params["SLX"] = "1";
        s.values["v.1"] = "1";
        s.values["spc"] = "17";
        s.threads[0] = 2;
    });
    DxfPanelStatus st = pollDxfPanel(send(), 138, setup_, true);
    EXPECT_EQ(sent(), (Commands{"SASTAT", "SPC", "PP", "V1", "PS", "MST", "EO", "DI", "DO"}));
    EXPECT_FALSE(st.failed);
    EXPECT_EQ(st.programStatus, "Paused");
    EXPECT_EQ(st.programIndex, "17");
    // 1000 and -500 pulses at 1000 pulses a unit, stroke length 10.
    EXPECT_EQ(st.px, "1");
    EXPECT_EQ(st.py, "-0.5");
    // With a stroke length of 10 a unit is 500 steps on the screen. The marker's left edge is 1 *
    // 500 - 50 = 450, and its top is 4950 + 0.5 * 500 = 5200, since a negative y lies further
    // down.
    EXPECT_DOUBLE_EQ(*st.markerLeft, 450);
    EXPECT_DOUBLE_EQ(*st.markerTop, 5200);
    EXPECT_EQ(st.penDown, true);

    // Cleared so that the next comparison sees one tick only.
    sim_.transcript().clear();
    st = pollDxfPanel(send(), 139, setup_, true);
    // From 139 on SLX is asked first, and its reply "1" turns the position query from PP into PE.
    EXPECT_EQ(sent(), (Commands{"SASTAT", "SPC", "SLX", "PE", "V1", "PS", "MST", "EO", "DI", "DO"}));
    EXPECT_EQ(st.px, "2");
    EXPECT_EQ(st.py, "4");

    // Holdtrue off: pulse positions again.
    device_->withState([](SimState& s) { s.params["SLX"] = "0"; });
    sim_.transcript().clear();
    pollDxfPanel(send(), 139, setup_, true);
    // Entry 3 is the position query, after SASTAT, SPC and SLX.
    EXPECT_EQ(sent().at(3), "PP");
}

TEST_F(DxfPanelTest, StatusTextsAndLamps)
{
    device_->withState([](SimState& s) {
        // 129 is 128 + 1, and the lower bit gives the text. 80 is 64 + 16, which lights the home
        // and plus limit lamps but holds no bit that has a text, so the motor reads "Idle".
        s.motorStatus = {129, 80, 0, 0};
        s.enableOutputs = 2;
        // 0x81 sets the first and the last input. 0xF1 sets output 1 and outputs 5 to 8, so the
        // later check on output 5 finds it unpainted although it is on.
        s.digitalInputs = 0x81;
        s.digitalOutputs = 0xF1;
    });
    DxfPanelStatus st = pollDxfPanel(send(), 150, setup_, true);
    ASSERT_TRUE(st.motor[0] && st.motor[1]);
    EXPECT_EQ(st.motor[0]->text, "Accelerating");
    EXPECT_EQ(st.motor[1]->text, "Idle");
    EXPECT_TRUE(st.motor[1]->plusLimit && st.motor[1]->home && !st.motor[1]->minusLimit);
    EXPECT_EQ(st.enable[0], false);
    EXPECT_EQ(st.enable[1], true);
    EXPECT_EQ(st.inputs, (std::array<bool, 8>{true, false, false, false, false, false, false, true}));
    EXPECT_EQ(st.outputs[0], true);
    EXPECT_EQ(st.outputs[7], true);
    EXPECT_EQ(st.penDown, false);

    // Any model but the one with eight outputs: DO5 to DO8 are not painted.
    st = pollDxfPanel(send(), 150, setup_, false);
    EXPECT_EQ(st.outputs[0], true);
    EXPECT_FALSE(st.outputs[4].has_value());
}

TEST_F(DxfPanelTest, OutputToggles)
{
    // The namespace is spelled out because kinovar::sim has a ModelProfile too, and both
    // namespaces are open here.
    const kinovar::ModelProfile& sa = profileOf(kq7Family(), kModelKQ7SA);
    const kinovar::ModelProfile& board = profileOf(kq7Family(), kModelKQ7QZVF);
    device_->withState([](SimState& s) { s.digitalOutputs = 5; s.enableOutputs = 3; });
    // A toggle reads the whole group, flips one bit and writes the group back. Output 3 is the bit
    // worth 4, so 5 becomes 1 and the other outputs keep their state.
    EXPECT_EQ(toggleOutput(send(), sa, OutputGroup::Digital, 3), ToggleResult::Written);
    device_->withState([](SimState& s) { s.digitalOutputs = 0; });
    EXPECT_EQ(toggleOutput(send(), sa, OutputGroup::Digital, 3), ToggleResult::Written);
    EXPECT_EQ(toggleOutput(send(), sa, OutputGroup::Enable, 2), ToggleResult::Written);
    // A refused toggle sends nothing, not even the read, so the list below has only four pairs.
    // The last toggle starts from the 4 written earlier and adds 32 for output 6, giving 36.
    EXPECT_EQ(toggleOutput(send(), board, OutputGroup::Digital, 6), ToggleResult::NotAllowed);
    EXPECT_EQ(toggleOutput(send(), sa, OutputGroup::Digital, 6), ToggleResult::Written);
    EXPECT_EQ(sent(), (Commands{"DO", "DO=1", "DO", "DO=4", "EO", "EO=1", "DO", "DO=36"}));
}

TEST_F(DxfPanelTest, HomeAbortAndDoubleClick)
{
    std::vector<std::string> shown;
    // Gathers the messages meant for the user; an empty list means that no command was reported as
    // failed.
    const ShowFn show = [&](const std::string& t) { shown.push_back(t); };
    EXPECT_TRUE(homeAxes(send(), true, true, show));
    EXPECT_TRUE(abortProgramAndMotion(send(), stopBatch(), show));
    EXPECT_EQ(sent(), (Commands{"HX-", "HY-", "SR=0", "ABORT"}));
    EXPECT_TRUE(shown.empty());

    // The double-click at (2508, 1254) with stroke length 10, 1000 pulses a unit.
    sim_.transcript().clear();
    setup_.H = 2000;
    setup_.L = 200;
    setup_.G = 500;
    // 2508 is half of 5016 and 1254 a quarter. On a stroke of 10 that is x = 5 and, counted up
    // from the bottom, y = 10 - 2.5 = 7.5, or 5000 and 7500 pulses. Any motion is aborted and the
    // speed values are sent before the move.
    EXPECT_EQ(doubleClickMove(send(), stopBatch(), setup_, 2508, 1254, show), MoveOutcome::Sent);
    EXPECT_EQ(sent(), (Commands{"SASTAT", "ABORT", "HS=2000", "LS=200", "ACC=500", "X5000Y7500"}));

    // A running program: nothing after "SASTAT".
    device_->withState([](SimState& s) { s.threads[0] = 1; });
    sim_.transcript().clear();
    EXPECT_EQ(doubleClickMove(send(), stopBatch(), setup_, 2508, 1254, show), MoveOutcome::Busy);
    EXPECT_EQ(sent(), Commands{"SASTAT"});
}

TEST_F(DxfPanelTest, FailedExchangeEndsTheTick)
{
    // An empty reply to "V1": nothing after it, the marker not moved.
    device_->addFault(SimFault::emptyReply("V1"));
    DxfPanelStatus st = pollDxfPanel(send(), 138, setup_, true);
    EXPECT_TRUE(st.failed);
    EXPECT_EQ(sent(), (Commands{"SASTAT", "SPC", "PP", "V1"}));
    // The reply to PP had arrived, but the positions stay unset with the marker. What was read
    // earlier, such as the program status below, is kept.
    EXPECT_FALSE(st.markerLeft || st.px || st.motor[0]);
    EXPECT_EQ(st.programStatus, "Idle");
}

namespace {

// KN7Panel's ten-step socket poll: the commands and what each reply paints.
TEST(DxfSocketPollTest, CommandsAndReplies)
{
    // The object remembers the last SLX reply between calls, so the order of the calls matters;
    // before any reply it asks for PP.
    DxfSocketPoll poll;
    DrawSetup setup;
    setup.A = 10;
    setup.C = 100;
    setup.D = 1;
    const Commands cycle = {"SASTAT", "SLX", "PP", "V1", "MST", "EO", "DI", "DO", "PS", "SPC"};
    for (int i = 0; i < DxfSocketPoll::kSteps; ++i)
        EXPECT_EQ(poll.command(i), cycle[static_cast<size_t>(i)]);

    // "SLX": anything but exactly "0" reads the encoder.
    for (const auto& [reply, encoder] : {std::pair{"0", false}, std::pair{"00", true}, std::pair{"1", true}}) {
        poll.reply(1, reply, setup);
        EXPECT_EQ(poll.command(2), encoder ? "PE" : "PP") << reply;
    }
    EXPECT_EQ(poll.reply(0, "2", setup).programStatus, "Paused");
    // Code 3 is a number without a name and empties the box, while "x" is no number and yields no
    // value, which leaves the box alone.
    EXPECT_EQ(poll.reply(0, "3", setup).programStatus, "");
    EXPECT_FALSE(poll.reply(0, "x", setup).programStatus);
    for (const auto& [reply, shown] : {std::pair{"1", true}, std::pair{"0", false}, std::pair{"2", false}})
        EXPECT_EQ(poll.reply(3, reply, setup).penDown, shown) << reply;

    // Only the first two fields are used. At 100 pulses a unit they are 5 and -2.5, so the marker
    // goes to 5 * 500 - 50 = 2450 and 4950 + 2.5 * 500 = 6200.
    const DxfPanelStatus pos = poll.reply(2, "500:-250:7:8", setup);
    EXPECT_EQ(pos.px, "5");
    EXPECT_EQ(pos.py, "-2.5");
    EXPECT_EQ(pos.markerLeft, 2450);
    EXPECT_EQ(pos.markerTop, 6200);
    setup.C = 0;  // no scale: nothing painted, nothing divided
    EXPECT_FALSE(poll.reply(2, "500:250", setup).px);
    setup.C = 100;

    // "MST": the text by the first bit of 1, 2, 4, 128, 256, 512; the lamps
    // from 16, 32, 64 on their own.
    const DxfPanelStatus mst = poll.reply(4, "145:352", setup);
    ASSERT_TRUE(mst.motor[0] && mst.motor[1]);
    EXPECT_EQ(mst.motor[0]->text, "Accelerating");
    EXPECT_TRUE(mst.motor[0]->plusLimit);
    EXPECT_EQ(mst.motor[1]->text, "-LimError");
    EXPECT_TRUE(mst.motor[1]->minusLimit);
    EXPECT_TRUE(mst.motor[1]->home);

    const DxfPanelStatus eo = poll.reply(5, "2", setup);
    EXPECT_EQ(eo.enable[0], false);
    EXPECT_EQ(eo.enable[1], true);
    // 129 is 128 + 1, so the eighth input is on. The inputs are one optional array, whereas each
    // output is optional by itself.
    EXPECT_EQ((*poll.reply(6, "129", setup).inputs)[7], true);
    EXPECT_EQ(poll.reply(7, "4", setup).outputs[2], true);
    // This tests for a missing value, not for an output that is off: a reply that is no number
    // paints nothing.
    EXPECT_FALSE(poll.reply(7, "?", setup).outputs[2]);
    const DxfPanelStatus ps = poll.reply(8, "12:34:0:0", setup);
    EXPECT_EQ(ps.sx, "12");
    EXPECT_EQ(ps.sy, "34");
    EXPECT_EQ(poll.reply(9, "17", setup).programIndex, "17");
}

}  // namespace
