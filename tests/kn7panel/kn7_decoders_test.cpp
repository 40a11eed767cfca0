// The KN7 status poll as data: its schedule, and the decoders that paint
// the replies (tables of replies and what they show).
#include <gtest/gtest.h>

#include "common/engines/polling/statuspoll.h"
#include "common/protocol/modelgates.h"
#include "common/protocol/statusdecode.h"
#include "kn7panel/kn7models.h"
#include "tests/common/engines/pollcommands.h"

using namespace kinovar;
using test::fastCommands;
using test::slowCommands;
using Commands = std::vector<std::string>;

namespace {

// Built on the first call and then shared by the whole file, so the tests must treat it as
// read-only. Model and firmware are fixed here, and decode() takes its reply layout from the same
// schedule.
const PollSchedule& schedule()
{
    static const PollSchedule s = buildPollSchedule(kn7::kn7Family(), kn7::kModelKN7SA, 218);
    return s;
}

// Works on its own copy of the snapshot, so the caller's stays as it was. The empty default shows
// which fields a reply sets; passing an earlier snapshot shows which ones it leaves alone.
StatusSnapshot decode(StatusDecoder d, const std::string& reply, int index = -1, StatusSnapshot snap = {})
{
    decodeStatus(d, index, reply, schedule().layout, snap);
    return snap;
}

}  // namespace

TEST(Kn7Poll, FastCommandsAndTheSevenSlowSlots)
{
    EXPECT_EQ(fastCommands(schedule()), (Commands{"PP", "PE", "PS", "MST"}));
    // The empty fourth slot is deliberate: on that turn only the fast commands go out.
    const std::vector<Commands> slowSlots = {{"SLSX", "SLSY", "SLSZ", "SLSU"},
                                         {"DXX", "DXY", "DXZ", "DXU"},
                                         {"SYNXS", "SYNYS", "SYNZS", "SYNUS"},
                                         {},
                                         {"TR"},
                                         {"SPC", "SASTAT"},
                                         {"EO", "DI", "DO"}};
    ASSERT_EQ(schedule().slow.size(), slowSlots.size());
    size_t exchanges = 0;
    for (size_t i = 0; i < slowSlots.size(); ++i) {
        // slowCommands() counts slots from 1, the table from 0.
        EXPECT_EQ(slowCommands(schedule(), int(i) + 1), slowSlots[i]) << "slot " << i;
        // The 4 stands for the fast commands repeated with every slot: 7 x 4 = 28, plus 18 slow
        // ones, makes 46.
        exchanges += 4 + slowSlots[i].size();
    }
    EXPECT_EQ(exchanges, 46u);  // one round of all seven slowSlots
}

TEST(Kn7Poll, HoldtrueSyncAndProgramStatusTables)
{
    // The position in the array is the code, so the order matters: code 7 must give "Z-HOMING".
    const char* holdtrue[] = {"IDLE",      "MOVING",    "CORRECTING", "STOPPING", "ABORTING",
                              "JOGGING",   "HOMING",    "Z-HOMING",   "ERR-RANGE", "ERR-ATMPT",
                              "ERR-STALL", "ERR-LIM",   "NA"};
    for (int code = 0; code <= 12; ++code)
        EXPECT_EQ(decode(StatusDecoder::HoldtrueState, std::to_string(code), 0).holdtrue[0], holdtrue[code]);
    // A number outside the table still counts as an answer and blanks the box with an empty text.
    // That differs from an unreadable reply, which sets no text at all.
    EXPECT_EQ(decode(StatusDecoder::HoldtrueState, "13", 3).holdtrue[3], "");
    EXPECT_EQ(decode(StatusDecoder::HoldtrueState, "-1", 3).holdtrue[3], "");

    const std::pair<const char*, const char*> sync[] = {{"0", "OFF"}, {"1", "WAITING"}, {"2", "TRIGGERED"}, {"3", ""}};
    for (auto [reply, text] : sync)
        EXPECT_EQ(decode(StatusDecoder::SyncState, reply, 2).sync[2], text);

    // Code 3 is a gap inside the table: it blanks the box although 4 has a text.
    const std::pair<const char*, const char*> program[] = {
        {"0", "Idle"}, {"1", "Running"}, {"2", "Paused"}, {"3", ""}, {"4", "Errored"}, {"5", ""}};
    for (auto [reply, text] : program)
        EXPECT_EQ(decode(StatusDecoder::ProgramStatusCode, reply).programStatus, text);

    // A reply that is not a number, or none at all, leaves the box as it was.
    for (const char* bad : {"", "?", "x1", "1:2", "99999999999"}) {
        // "1:2" starts with a digit and "99999999999" is all digits but too big for 32 bits; both
        // must count as no number.
        const StatusSnapshot s = decode(StatusDecoder::HoldtrueState, bad, 0);
        EXPECT_FALSE(s.holdtrue[0]) << bad;
        EXPECT_FALSE(decode(StatusDecoder::SyncState, bad, 0).sync[0]) << bad;
        EXPECT_FALSE(decode(StatusDecoder::ProgramStatusCode, bad).programStatus) << bad;
    }
}

TEST(Kn7Poll, ListsGiveTheLastAxisTheLastValue)
{
    StatusSnapshot s = decode(StatusDecoder::Position, "100:200:300:400");
    EXPECT_EQ(s.position, (std::array<StatusSnapshot::Text, 4>{"100", "200", "300", "400"}));
    // Six values for four boxes: the last box takes "6", not the fourth value "4", while the third
    // keeps its own "3".
    s = decode(StatusDecoder::Position, "1:2:3:4:5:6", -1, s);
    EXPECT_EQ(s.position[3], "6");
    EXPECT_EQ(s.position[2], "3");
    // Fewer values leave the missing boxes; an empty reply changes nothing.
    StatusSnapshot e;
    e.encoder = {"a", "b", "c", "d"};
    e = decode(StatusDecoder::Encoder, "5:6", -1, e);
    EXPECT_EQ(e.encoder, (std::array<StatusSnapshot::Text, 4>{"5", "6", "c", "d"}));
    e = decode(StatusDecoder::Speed, "", -1, e);
    EXPECT_FALSE(e.speed[0]);
}

TEST(Kn7Poll, MotorStatusBufferAndMoveMode)
{
    struct Case {
        const char* reply;
        MotorStatus x;
        const char* moveMode;
    };
    // The first field is a sum of bits: 144 is 128 + 16 and gives both an error text and a flag.
    // 768 and 552 both contain 512 yet show different texts, so the other bits matter too. The
    // ninth field gives "ABS" for 0 and "INC" for 1 and 7.
    const Case cases[] = {
        {"3:0:0:0:0:0:0:0:0", {"Accelerating"}, "ABS"},
        {"144:0:0:0:0:0:0:0:1", {"+LimError", false, true}, "INC"},
        {"0:0:0:0:1:2:3:4:0", {"Idle"}, "ABS"},
        {"64:0:0:0:1:2:3:4:7", {"Idle", false, false, false, true}, "INC"},
        {"4:0:0:0:0:0:0:0:0", {"Constant"}, "ABS"},
        {"768:0:0:0:0:0:0:0:0", {"-LimError"}, "ABS"},
        {"552:0:0:0:0:0:0:0:0", {"AlarmError", true, false, true}, "ABS"},
    };
    for (const Case& c : cases) {
        const StatusSnapshot s = decode(StatusDecoder::MotorStatus, c.reply);
        // Must stop the test here, because the next check dereferences the value.
        ASSERT_TRUE(s.motor[0]) << c.reply;
        EXPECT_EQ(*s.motor[0], c.x) << c.reply;
        EXPECT_EQ(s.moveMode, c.moveMode) << c.reply;
    }
    // The fifth field switches the buffer mode and the next three fill its boxes; the extra tenth
    // value must not disturb them.
    const StatusSnapshot s = decode(StatusDecoder::MotorStatus, "0:0:0:0:1:12:34:56:0:99");
    EXPECT_EQ(s.bufferMode, "ON");
    EXPECT_EQ(s.bufferStart, "12");
    EXPECT_EQ(s.bufferEnd, "34");
    EXPECT_EQ(s.bufferAvailable, "56");
    // A field that is no number leaves its control; a short reply the rest.
    const StatusSnapshot t = decode(StatusDecoder::MotorStatus, "x:16:0");
    // Fields are read one by one: the bad first one does not keep the 16 after it from reaching
    // the second axis.
    EXPECT_FALSE(t.motor[0]);
    EXPECT_TRUE(t.motor[1]->plusLimit);
    EXPECT_FALSE(t.motor[3]);
    EXPECT_FALSE(t.bufferMode);
}

TEST(Kn7Poll, InputAndOutputLamps)
{
    const StatusSnapshot di = decode(StatusDecoder::DigitalInputs, "5");
    // 5 is binary 101, so only inputs 0 and 2 are lit.
    for (int n = 0; n < 8; ++n)
        EXPECT_EQ(*di.digitalInput[n], n == 0 || n == 2) << n;
    // 16 is bit 4, just past the four outputs: each lamp is set, but to off.
    const StatusSnapshot eo = decode(StatusDecoder::EnableOutputs, "16");
    for (int n = 0; n < 4; ++n)
        EXPECT_FALSE(*eo.enableOutput[n]);
    // No dereference here: the lamp must have no value at all, not merely be off.
    EXPECT_FALSE(decode(StatusDecoder::DigitalOutputs, "?").digitalOutput[0]);
}

TEST(Kn7About, FeatureListsByFirmware)
{
    const std::string head = "Software Version: 131\r\rFirmware Version: V";
    // The heading is part of this block, so it disappears along with the list when nothing is
    // unsupported.
    const std::string polarity =
        "The following GUI features are not supported by this firmware:\r"
        "\r - Digital input polarity\r - Digital output polarity\r - Enable output polarity"
        "\r - Standalone error polarity";
    const std::string older =
        "\r - Low speed homing routine\r - Deceleration option for linear motion"
        "\r - Acceleration/deceleration for circular interpolation\r - On-the-fly position change"
        "\r - Multi-threading capabilities for standalone\r - Digital output configuration on boot-up"
        "\r - Enable output configuration on boot-up";
    const ModelProfile& kn7 = kn7::kn7Profile();
    // The lists add up as firmware gets older: 217 lacks both groups, 218 only the polarity group,
    // 219 neither.
    EXPECT_EQ(aboutText("131", {}, kn7, 217), head + "217\r\r" + polarity + older);
    EXPECT_EQ(aboutText("131", {}, kn7, 218), head + "218\r\r" + polarity);
    EXPECT_EQ(aboutText("131", {}, kn7, 219), head + "219\r\r");
}
