// The KW9 units without windows against the simulated KW9: the MIO and MST
// decoders, the 22-exchange poll, the start-up and its gates, the About box,
// the motion commands and the parameter read, Down and file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/engines/polling/statuspoll.h"
#include "common/engines/session/notsent.h"
#include "common/params/paramengine.h"
#include "common/protocol/statusdecode.h"
#include "kw9panel/kw9models.h"
#include "kw9panel/kw9motion.h"
#include "kw9panel/kw9params.h"
#include "kw9panel/kw9startup.h"
#include "sim/core/sim.h"
#include "tests/common/engines/pollcommands.h"

using namespace kinovar;
using namespace kinovar::sim;
using test::fastCommands;

namespace {

using Commands = std::vector<std::string>;

// A simulated KW9 reached directly; every command is recorded.
class Kw9Device : public ::testing::Test {
protected:
    // Each call puts a fresh simulated controller, numbered 07, in device_, so faults and state
    // set on the earlier one are left behind. The list of sent commands is not cleared here; tests
    // that plug again rely on take() for that.
    void plug(int firmware = 120)
    {
        auto model = kw9Model();
        model.firmware = firmware;
        device_ = harness_.device(model, "07");
    }
    // The returned function looks up device_ when it is called, not when it is made, so plug()
    // must have run before the first command goes out. It gives 1 for a reply and -1 for silence.
    SendFn send()
    {
        return [this](const std::string& c, std::string& r) {
            // A command of 64 characters passes and one of 65 is refused. The check stands before
            // the recording, so a refused command never shows up in take().
            if (c.size() > 64)
                return kSendNotSent;  // as the USB link refuses it
            // Recorded before the exchange, so a command that meets silence still counts as sent.
            sent_.push_back(c);
            const SimOutcome out = device_->exchange(c);
            r = out.text;
            return out.replies ? 1 : -1;
        };
    }
    // Hands over the commands since the last call and leaves the list empty, which lets each check
    // compare only its own step.
    Commands take() { return std::exchange(sent_, {}); }

    SimHarness harness_;
    std::shared_ptr<SimDevice> device_;
    Commands sent_;
    // Messages to the operator pile up here until a test clears them; take() does not touch them.
    std::vector<std::string> shown_;
};

TEST(Kw9Decoders, LimitAndMotionWords)
{
    struct Case {
        const char* reply;
        std::optional<LimitLamps> lamps;
    };
    // Bit value 2 lights the first lamp, 1 the second and 4 the third, so 7 = 1 + 2 + 4 lights all
    // three. The reply 0 is a valid word with all lamps off, while an unreadable reply gives no
    // value at all.
    const Case limits[] = {{"7", LimitLamps{true, true, true}}, {"0", LimitLamps{}}, {"2", LimitLamps{true, false, false}},
                           {"1", LimitLamps{false, true, false}}, {"4", LimitLamps{false, false, true}}, {"?", std::nullopt}};
    for (const Case& c : limits)
        EXPECT_EQ(limitLamps(c.reply), c.lamps) << c.reply;
    const std::pair<const char*, std::optional<std::string>> states[] = {
        {"0", "Idle"}, {"1", "Constant"}, {"3", "Accel"}, {"5", "Decel"}, {"2", std::nullopt}, {"", std::nullopt}};
    for (const auto& [reply, text] : states)
        EXPECT_EQ(motionStateText(reply), text) << reply;

    // Painted per axis; a word the table does not name leaves the box.
    StatusSnapshot snap;
    StatusLayout layout;
    decodeStatus(StatusDecoder::AxisLimits, 1, "7", layout, snap);
    decodeStatus(StatusDecoder::AxisMotionState, 0, "2", layout, snap);
    decodeStatus(StatusDecoder::AxisMotionState, 3, "5", layout, snap);
    EXPECT_EQ(snap.limits[1], (LimitLamps{true, true, true}));
    EXPECT_FALSE(snap.motionState[0]);
    EXPECT_EQ(snap.motionState[3], "Decel");
}

TEST_F(Kw9Device, PollSendsTwentyTwoCommandsAndPaintsThem)
{
    plug();
    // The state must be set before the pass. Outputs and inputs are bit masks here: 5 = 1 + 4
    // turns on the first and third digital output, 8 the fourth enable output, 2 the second input.
    device_->withState([](SimState& s) {
        s.digitalOutputs = 5;
        s.enableOutputs = 8;
        s.digitalInputs = 2;
        s.position = {10, -250, 0, 40};
        s.values["mio.Y"] = "7";
        s.values["mst.Z"] = "5";
        s.values["mst.X"] = "2";
        s.values["moveMode"] = "1";
        s.values["spc"] = "17";
        s.threads[0] = 3;  // not a status the screen names
    });
    const PollSchedule schedule = buildPollSchedule(kw9Family(), kModelKW9SA, 120);
    // The order matters as well as the content: four single words, then position, speed, limits
    // and motion state for four axes each, then two program words, 4 + 16 + 2 = 22.
    EXPECT_EQ(fastCommands(schedule),
              (Commands{"DO", "EO", "DI", "MM", "PX", "PY", "PZ", "PU", "SX", "SY", "SZ", "SU", "MIOX", "MIOY", "MIOZ",
                        "MIOU", "MSTX", "MSTY", "MSTZ", "MSTU", "SASTAT", "SPC"}));
    StatusPoller poller;
    const PassResult pass = poller.runPass(send(), schedule);
    ASSERT_FALSE(pass.failed);
    EXPECT_EQ(pass.exchanges, 22);
    const StatusSnapshot& s = pass.snapshot;
    EXPECT_EQ(s.digitalOutput[0], true);
    EXPECT_EQ(s.digitalOutput[1], false);
    EXPECT_EQ(s.digitalOutput[2], true);
    EXPECT_FALSE(s.digitalOutput[4]);  // four outputs only
    EXPECT_EQ(s.enableOutput[3], true);
    EXPECT_EQ(s.digitalInput[1], true);
    EXPECT_EQ(s.moveMode, "INC");
    EXPECT_EQ(s.position[1], "-250");
    EXPECT_EQ(s.position[3], "40");
    EXPECT_EQ(s.limits[1], (LimitLamps{true, true, true}));
    // No limit word was set for X, yet its lamps are read as all off, which is different from
    // having no value.
    EXPECT_EQ(s.limits[0], LimitLamps{});
    // The word 2 set for X names no motion state, so the box gets no value and the pass still
    // succeeds.
    EXPECT_FALSE(s.motionState[0]);
    EXPECT_EQ(s.motionState[2], "Decel");
    EXPECT_FALSE(s.programStatus);
    EXPECT_EQ(s.programIndex, "17");

    // A failed exchange ends the pass there.
    device_->addFault(SimFault::silence("MIOX"));
    // MIOX is the thirteenth command of the schedule, so the pass fails with the axis positions
    // and speeds already fetched.
    EXPECT_TRUE(poller.runPass(send(), schedule).failed);
}

TEST_F(Kw9Device, StartupReadsIdentityAndSpeedsThenGates)
{
    struct Case {
        int firmware;
        Kw9Controls controls;
    };
    // Firmware 108 and 109 sit on either side of the gate: both controls are off at 108 and both
    // on at 109.
    for (const Case& c : {Case{108, {false, false}}, Case{109, {true, true}}}) {
        plug(c.firmware);
        device_->withState([](SimState& s) { s.params["HSPD"] = "2500"; });
        const Kw9StartupResult r = runKw9Startup(send(), true);
        // The version is asked for twice, second and last. Taking the list here also empties it
        // for the next round and for the check without a device.
        EXPECT_EQ(take(), (Commands{"ID", "VER", "HSPD", "LSPD", "ACC", "VER"})) << c.firmware;
        EXPECT_TRUE(r.panelLinkUp);
        EXPECT_TRUE(r.timerOn);
        EXPECT_EQ(r.id, "Kinovar-KW9-SA");
        EXPECT_EQ(r.high, "2500");
        // Only the high speed was set above, so 500 is the simulator's own starting value.
        EXPECT_EQ(r.low, "500");
        EXPECT_EQ(r.firmware, c.firmware);
        EXPECT_EQ(r.controls, c.controls) << c.firmware;
    }
    // Without a device nothing is sent and the screen stays still.
    const Kw9StartupResult none = runKw9Startup(send(), false);
    EXPECT_TRUE(take().empty());
    EXPECT_FALSE(none.panelLinkUp);
    EXPECT_FALSE(none.timerOn);
    // A failure on the way leaves the screen without a controller.
    device_->addFault(SimFault::silence("LSPD"));
    // ID, VER and HSPD are answered before LSPD meets silence, so an identity already read does
    // not keep the link up.
    const Kw9StartupResult broken = runKw9Startup(send(), true);
    EXPECT_FALSE(broken.panelLinkUp);
    EXPECT_FALSE(broken.timerOn);
}

TEST(Kw9About, ListsWhatTheFirmwareLacks)
{
    const std::string head = "GUI Version: V118\r\nFirmware Version: ";
    const std::string header = "The following GUI features are not supported by this firmware:\r\n\r\n";
    const std::string below109 =
        " - Standalone Multi-Threading Capability.\r\n - HL+/- Commands.\r\n - L+/- Commands.\r\n";
    const std::string below108 =
        " - Windows 64-bit Compatiblity.\r\n - Enable Output Polarity.\r\n - Digital Input Polarity.\r\n"
        " - DO Configuration at Boot Up.\r\n - EO Configuration at Boot Up.\r\n";
    // With nothing lacking, the heading of the list is left out too, not just its entries.
    EXPECT_EQ(kw9AboutText("V109"), head + "V109\r\n");
    EXPECT_EQ(kw9AboutText("V108"), head + "V108\r\n" + header + below109);
    EXPECT_EQ(kw9AboutText("V107"), head + "V107\r\n" + header + below109 + below108);
    // The lists add up as the firmware gets older: 108 lacks the first group, 107 the second as
    // well, and the output polarity line joins only at 106.
    EXPECT_EQ(kw9AboutText("V106"), head + "V106\r\n" + header + below109 + below108 + " - Digital Output Polarity.\r\n");
}

class Kw9MotionTest : public Kw9Device {
protected:
    // Builds a new object on each call, so nothing is carried from one command to the next except
    // through the device, sent_ and shown_.
    Kw9Motion motion()
    {
        return Kw9Motion({send(), [this](const std::string& t) { shown_.push_back(t); }, {}, {}});
    }
    Kw9Speeds speeds_{"1000", "500", "300"};
};

TEST_F(Kw9MotionTest, ButtonsSendTheKw9Words)
{
    plug();
    const Kw9MotionButton& jogPlus = kw9MotionButtons()[1];
    motion().motionButton(jogPlus, 'Z', speeds_);
    // The three speed commands go out twice before the motion word, six in all; the size checks
    // below count on that.
    EXPECT_EQ(take(), (Commands{"HSPD=1000", "LSPD=500", "ACC=300", "HSPD=1000", "LSPD=500", "ACC=300", "JOGZ+"}));
    EXPECT_EQ(device_->withState([](SimState& s) { return s.values["lastMotion"]; }), "JOGZ+");

    // Every button's command on its axis, after the six speed commands.
    const std::pair<size_t, const char*> rows[] = {{0, "JOGX-"}, {3, "HOMEX+"}, {4, "LHOMEX-"}, {7, "HLHOMEX+"}};
    for (auto [row, command] : rows) {
        motion().motionButton(kw9MotionButtons()[row], 'X', speeds_);
        const Commands sent = take();
        // This has to be fatal, because back() on an empty list is undefined.
        ASSERT_EQ(sent.size(), 7u);
        EXPECT_EQ(sent.back(), command);
        EXPECT_EQ(device_->withState([](SimState& s) { return s.values["lastMotion"]; }), command);
    }

    std::string target;
    motion().move('Y', target, speeds_);
    // An empty target is taken as 0 and written back to the caller's string, so the box shows what
    // was sent.
    EXPECT_EQ(target, "0");
    EXPECT_EQ(take().back(), "Y0");
    target = "250";
    motion().move('Y', target, speeds_);
    EXPECT_EQ(take().back(), "Y250");

    motion().datum('X', "ABS", "99", speeds_);
    // In ABS mode the datum is position 0, whatever the position text says; the 99 is ignored.
    EXPECT_EQ(take().back(), "X0");
    motion().datum('U', "INC", "-250", speeds_);
    // In INC mode the move is the position with its sign reversed: from -250 it takes +250 to get
    // back to 0.
    EXPECT_EQ(take().back(), "U250");
    motion().datum('U', "???", "-250", speeds_);
    EXPECT_EQ(take().size(), 6u);  // the speeds only

    motion().stop(false, 'Y');
    motion().stop(true, 'U');
    motion().moveMode(true);
    motion().moveMode(false);
    motion().resetPosition('Y');
    motion().setPosition('X', "1000");
    motion().switchOutput(false, 2, true);
    motion().switchOutput(true, 4, false);
    // None of these is preceded by speed commands. For the outputs, the last argument true sends 0
    // and false sends 1, so a switch passes the present state and gets its opposite.
    EXPECT_EQ(take(), (Commands{"STOPY", "ABORTU", "ABS", "INC", "PY=0", "PX=1000", "DO2=0", "EO4=1"}));
    EXPECT_TRUE(shown_.empty());
    device_->withState([](SimState& s) {
        // EO4=1 sets the fourth bit, whose value is 8.
        EXPECT_EQ(s.enableOutputs, 8);
        EXPECT_EQ(s.position[0], 1000);
    });
}

// A speed below 1, or one that is no number, is reported and the move is
// not sent; stops never wait for the speeds.
TEST_F(Kw9MotionTest, BadSpeedsStopTheMoveNotTheStops)
{
    plug();
    for (Kw9Speeds bad : {Kw9Speeds{"1000", "", "300"}, Kw9Speeds{"0", "500", "300"}, Kw9Speeds{"1000", "500", "fast"}}) {
        motion().motionButton(kw9MotionButtons()[1], 'X', bad);
        std::string target = "5";
        motion().move('X', target, bad);
        // Not even the good speeds of a bad set go out: all three are checked before the first is
        // sent.
        EXPECT_TRUE(take().empty());
    }
    // Three bad sets times two kinds of move give six messages, one for each refused move.
    EXPECT_EQ(shown_.size(), 6u);
    Kw9Speeds zero{"0", "0", "0"};
    EXPECT_FALSE(motion().SendSpeedParams(zero));
    motion().stop(true, 'X');
    // The list holds the stop alone, which also shows that the refused zero speeds sent nothing.
    EXPECT_EQ(take(), Commands{"ABORTX"});
    // A set position that would not fit one packet is not sent, and the
    // operator is told which box.
    motion().setPosition('X', std::string(70, '1'));
    // PX= and 70 digits make 73 characters, over the 64 that send() accepts.
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(shown_.back(), notSentText("Position", "PX=" + std::string(70, '1')));
}

// The fixture is its own ParamHost, so what the engine tells the operator lands in shown_, and
// each question is answered yes.
class Kw9Params : public Kw9Device, public ParamHost {
protected:
    void tell(const std::string& text) override { shown_.push_back(text); }
    bool ask(const std::string&, const std::string&) override { return true; }
    void linkLost() override {}

    // Plugs in a controller of the given firmware, applies the opening state to a new sheet and
    // reads into it. It must stay void, since ASSERT_TRUE returns from the function it stands in.
    void read(int firmware)
    {
        plug(firmware);
        device_->withState([](SimState& s) {
            s.params["POL"] = "13";
            s.params["SLOAD"] = "14";
            s.params["DOBOOT"] = "3";
            s.params["LCA"] = "250";
        });
        sheet_ = kw9ParamSheet();
        engine_ = std::make_unique<ParamEngine>(kw9ParamTable(), sheet_, kw9ParamContext(0), send(), *this);
        engine_->applyOpening();
        ASSERT_TRUE(engine_->ReadDeviceParams());
    }
    ParamSheet sheet_;
    // Declared after sheet_ so that it is destroyed first: the engine works on that sheet, and
    // edits the tests make there reach the next Down.
    std::unique_ptr<ParamEngine> engine_;
};

TEST_F(Kw9Params, ReadFollowsTheFirmwareSteps)
{
    struct Case {
        int firmware;
        Commands sent;
        bool polarity, homing;
        int sa;  // SA error row: 0 untouched (Low), 1 High
    };
    // Firmware 108 adds the polarity and power-up words, 113 the two homing words. 114 sends the
    // same commands as 113 but also takes the SA polarity out of the POL reply.
    const Case cases[] = {
        {107, {"VER", "DN", "SLOAD"}, false, false, 0},
        {108, {"VER", "DN", "POL", "DOBOOT", "EOBOOT", "SLOAD"}, true, false, 0},
        {113, {"VER", "DN", "POL", "DOBOOT", "EOBOOT", "SLOAD", "LCA", "HCA"}, true, true, 0},
        {114, {"VER", "DN", "POL", "DOBOOT", "EOBOOT", "SLOAD", "LCA", "HCA"}, true, true, 1},
    };
    for (const Case& c : cases) {
        read(c.firmware);
        EXPECT_EQ(take(), c.sent) << c.firmware;
        EXPECT_EQ(sheet_.text("DeviceName"), "07");
        EXPECT_EQ(sheet_.field("DeviceName").items.size(), 100u);
        for (const char* name : {"OutputPolHigh", "EnablePolHigh", "InputPolHigh", "DOBOOT", "EOBOOT", "DOPol"})
            EXPECT_EQ(sheet_.enabled(name), c.polarity) << c.firmware << name;
        for (const char* name : {"LCA", "HCA", "Sload1", "Sload2", "Sload3", "LCALabel"})
            EXPECT_EQ(sheet_.enabled(name), c.homing) << c.firmware << name;
        // Enabled at each of these firmwares, although below 114 the read leaves its state alone.
        EXPECT_TRUE(sheet_.enabled("SAPolHigh"));
        EXPECT_EQ(sheet_.checked("OutputPolHigh"), c.polarity);  // 13 = 1 + 4 + 8
        EXPECT_FALSE(sheet_.checked("EnablePolHigh"));
        EXPECT_EQ(sheet_.state("SAPolHigh"), c.sa) << c.firmware;
        EXPECT_EQ(sheet_.text("DOBOOT"), c.polarity ? "3" : "0");
        // Where the firmware has no such word, the sheet keeps its opening 100 and the simulator's
        // 250 is never asked for.
        EXPECT_EQ(sheet_.text("LCA"), c.homing ? "250" : "100");
        EXPECT_FALSE(sheet_.checked("Sload"));  // 14 has no bit 1
        EXPECT_EQ(sheet_.checked("Sload3"), c.homing);
    }
}

TEST_F(Kw9Params, DownWritesOnlyWhatWasRead)
{
    read(114);
    // Drops the commands of the read, so the next check sees those of Down alone.
    take();
    sheet_.setChecked("Sload", true);
    sheet_.setChecked("Sload3", false);
    sheet_.select("DeviceName", "12");
    sheet_.setChecked("SAPolHigh", false);
    sheet_.setText("HCA", "75");
    shown_.clear();
    ASSERT_TRUE(engine_->DownloadSAP());
    // The masks are the read values with the edits applied: SLOAD 14 + 1 - 8 = 7 and POL 13 - 8 =
    // 5. The name goes out with KW9 before its number. Values left unedited, such as LCA, are
    // written as well.
    EXPECT_EQ(take(), (Commands{"SLOAD= 7", "DN=KW912", "POL= 5", "DOBOOT=3", "EOBOOT=0", "LCA=250", "HCA=75"}));
    EXPECT_EQ(shown_, (std::vector<std::string>{"Downloaded!", "Perform store to flash and power cycle to all parameters saved."}));
    device_->withState([](SimState& s) {
        EXPECT_EQ(s.deviceNumber, "12");
        EXPECT_EQ(s.params["SLOAD"], "7");
        EXPECT_EQ(s.params["HCA"], "75");
    });

    // Firmware 107 reported neither the polarities, the power-up values nor
    // auto-run 1 to 3: those are not written, and the mask keeps the
    // controller's own bits.
    read(107);
    take();
    shown_.clear();
    sheet_.setChecked("Sload", true);
    ASSERT_TRUE(engine_->DownloadSAP());
    // The mask is read again first, and only the bit for Sload is changed: 14 + 1 = 15.
    EXPECT_EQ(take(), (Commands{"SLOAD", "SLOAD= 15", "DN=KW907"}));
    EXPECT_EQ(shown_.front(), "Downloaded!");
}

TEST_F(Kw9Params, FileOfTenLinesRoundTrips)
{
    read(114);
    sheet_.setChecked("EnablePolHigh", true);
    sheet_.setText("EOBOOT", "9");
    const auto lines = parLines(sheet_, kw9ParLayout(), engine_->context());
    // The first line is the polarity mask, 13 + 2 = 15 after the edit above. The last four are the
    // auto-run boxes, one line each: 14 has bits 2, 4 and 8 but not 1, hence 0, 1, 1, 1.
    EXPECT_EQ(lines, (std::vector<std::string>{"15", "07", "3", "9", "250", "100", "0", "1", "1", "1"}));

    ParamSheet other = kw9ParamSheet();
    // This engine never reads the device, so whatever matches below came from the opening state or
    // the file lines.
    ParamEngine fresh(kw9ParamTable(), other, kw9ParamContext(107), send(), *this);
    fresh.applyOpening();
    auto eleven = lines;
    eleven.push_back("x");  // a line past the tenth is not read
    // A result of 0 means the lines were accepted; otherwise it is the number of the first missing
    // line, counted from 1, so six lines give 7.
    ASSERT_EQ(applyParLines(other, kw9ParLayout(), fresh.context(), eleven), 0);
    for (const auto& [name, field] : sheet_.fields()) {
        EXPECT_EQ(other.field(name).text, field.text) << name;
        EXPECT_EQ(other.field(name).state, field.state) << name;
    }
    // A short file names its first missing line and changes nothing.
    EXPECT_EQ(applyParLines(other, kw9ParLayout(), fresh.context(),
                            std::vector<std::string>(lines.begin(), lines.begin() + 6)), 7);
}

}  // namespace
