// Status decoders, including replies they cannot read.
#include <gtest/gtest.h>

#include "common/protocol/statusdecode.h"
#include "kq7panel/kq7models.h"

using namespace kinovar;
using D = StatusDecoder;

namespace {
// The reply shape of a KQ7 model.
StatusLayout layoutOf(const char* model)
{
    // Axis count first, then the number of digital outputs the model's poll reports; the decoders
    // fill no more boxes than these.
    return {kq7Family().axes(), profileOf(kq7Family(), model).poll.digitalOutputs};
}
}  // namespace

TEST(MainDecode, HoldtrueCodes)
{
    // The position in this table is the code itself. Codes on either side of it, 12 and -1, give
    // "NA".
    const char* texts[] = {"IDLE",    "MOVING",  "CORRECTING", "STOPPING",  "ABORTING",  "JOGGING",
                           "HOMING",  "ZHOMING", "ERR-RANGE",  "ERR-ATTEMPT", "ERR-STALL", "ERR-LIMIT"};
    for (int code = 0; code <= 11; ++code)
        EXPECT_EQ(holdtrueText(std::to_string(code)), texts[code]) << code;
    EXPECT_EQ(holdtrueText("12"), "NA");
    EXPECT_EQ(holdtrueText("-1"), "NA");
}

TEST(MainDecode, SyncStates)
{
    EXPECT_EQ(ProcessSync("0"), "OFF");
    EXPECT_EQ(ProcessSync("1"), "WAITING");
    EXPECT_EQ(ProcessSync("2"), "TRIGGERED");
    // An unknown sync code gives an empty text, not the "NA" of the holdtrue codes.
    EXPECT_EQ(ProcessSync("3"), "");
}

TEST(MainDecode, MotorStatusWords)
{
    // The word is a set of bits. 1, 2 and 4 name the motion, 8 is the alarm, 16 and 32 the plus
    // and minus limits, 64 home, and 128, 256 and 512 the error texts. Motion wins over an error:
    // 129 = 128 + 1 reads "Accelerating". The flags are independent of the text, so 80 = 64 + 16
    // is "Idle" with plus and home set.
    struct Case {
        int32_t word;
        const char* text;
        bool alarm, plus, minus, home;
    } cases[] = {
        {0, "Idle", false, false, false, false},
        {129, "Accelerating", false, false, false, false},
        {80, "Idle", false, true, false, true},
        {2, "Decelerating", false, false, false, false},
        {4 + 8, "Constant", true, false, false, false},
        {128 + 32, "+LimError", false, false, true, false},
        {256, "-LimError", false, false, false, false},
        {512 + 64, "AlarmError", false, false, false, true},
        {-1, "Idle", false, false, false, false},  // a negative word carries no bit
    };
    for (const auto& c : cases) {
        const MotorStatus s = decodeMotorStatus(c.word);
        EXPECT_EQ(s, (MotorStatus{c.text, c.alarm, c.plus, c.minus, c.home})) << c.word;
    }
}

TEST(MainDecode, ValueListsSplitAtEveryColon)
{
    EXPECT_EQ(splitValues("100:-20:0:7"), (std::vector<std::string>{"100", "-20", "0", "7"}));
    // Empty values are kept, also at the end, so that later fields hold their positions.
    EXPECT_EQ(splitValues("1::"), (std::vector<std::string>{"1", "", ""}));
    EXPECT_EQ(splitValues("?"), (std::vector<std::string>{"?"}));
}

TEST(MainDecode, MstFieldsAndProgramStatus)
{
    StatusSnapshot s;
    const StatusLayout sa = layoutOf("KVR-KQ7-SA");
    // The first four values are motor words, the fifth is the buffer mode, the sixth the buffer
    // start, the eighth the space available and the ninth the move mode.
    decodeStatus(D::MotorStatus, -1, "1:2:4:0:1:0012:40:5:3", sa, s);
    EXPECT_EQ(s.motor[0]->text, "Accelerating");
    EXPECT_EQ(s.motor[2]->text, "Constant");
    EXPECT_EQ(*s.bufferMode, "ON");
    EXPECT_EQ(*s.bufferStart, "12");  // written back as a decimal integer
    EXPECT_EQ(*s.bufferAvailable, "5");
    EXPECT_EQ(*s.moveMode, "INC");
    // The same snapshot is decoded into again, so these values must replace the earlier ones. A
    // buffer mode of 2 counts as "OFF".
    decodeStatus(D::MotorStatus, -1, "0:0:0:0:2:0:0:0:0:99", sa, s);  // values after the ninth ignored
    EXPECT_EQ(*s.bufferMode, "OFF");
    EXPECT_EQ(*s.moveMode, "ABS");

    // A fresh snapshot for each reply, so that no text left by the one before can pass the check.
    for (auto [reply, text] : {std::pair{"0", "Idle"}, {"1", "Running"}, {"2", "Paused"}, {"4", "Errored"}}) {
        StatusSnapshot p;
        decodeStatus(D::ProgramStatus, -1, reply, sa, p);
        EXPECT_EQ(p.programStatus, std::optional<std::string>(text));
    }
    StatusSnapshot p;
    decodeStatus(D::ProgramStatus, -1, "3", sa, p);
    EXPECT_FALSE(p.programStatus);  // the box keeps its text
}

TEST(MainDecode, IoMasksAndBoardModelOutputs)
{
    StatusSnapshot s;
    const StatusLayout sa = layoutOf("KVR-KQ7-SA");
    // All eight bits are set, but the layout of this model stops after four outputs. This must
    // come before the SA decode below, which fills the fifth entry of the same snapshot.
    decodeStatus(D::DigitalOutputs, -1, "255", layoutOf("KVR-KQ7-QZV"), s);
    EXPECT_TRUE(*s.digitalOutput[3]);
    EXPECT_FALSE(s.digitalOutput[4]);  // DO5..DO8 unpainted on a board model
    decodeStatus(D::DigitalOutputs, -1, "16", sa, s);
    EXPECT_FALSE(*s.digitalOutput[0]);
    EXPECT_TRUE(*s.digitalOutput[4]);
    // 9 = 8 + 1 sets the first and the fourth output.
    decodeStatus(D::EnableOutputs, -1, "9", sa, s);
    EXPECT_EQ(s.enableOutput, (std::array<std::optional<bool>, 4>{true, false, false, true}));
    decodeStatus(D::DigitalInputs, -1, "128", sa, s);
    EXPECT_TRUE(*s.digitalInput[7]);
    EXPECT_FALSE(*s.digitalInput[6]);
}

// Replies the decoders cannot read paint the unknown text or nothing at all.
TEST(MainDecode, MalformedRepliesNeverBreakTheScreen)
{
    const StatusLayout sa = layoutOf("KVR-KQ7-SA");
    // The index picks the axis or the analog input; -1 goes with replies that cover the whole
    // controller.
    struct Case {
        D decoder;
        int index;
        const char* reply;
    } cases[] = {
        {D::Holdtrue, 0, "abc"}, {D::Holdtrue, 0, ""}, {D::Holdtrue, 0, "99999999999"},
        {D::Holdtrue, 0, "3x"}, {D::Sync, 1, "x"}, {D::Sync, 1, "?"}, {D::Position, -1, ""},
        {D::Position, -1, "1"}, {D::Encoder, -1, "1:2:3:4:5:6"}, {D::Speed, -1, ":::"},
        {D::MotorStatus, -1, ""}, {D::MotorStatus, -1, "1:2"},
        {D::MotorStatus, -1, "a:b:c:d:e:f:g:h:i"}, {D::MotorStatus, -1, "1:2:3:4:5:6:7:8"},
        {D::MotorStatus, -1, "1e99:-5:0x10:4:1:2:3:4:1"}, {D::ProgramStatus, -1, "?"},
        {D::ProgramStatus, -1, "running"}, {D::EnableOutputs, -1, "?"},
        {D::DigitalInputs, -1, "12ab"}, {D::DigitalOutputs, -1, "4294967296"},
        {D::DigitalOutputs, -1, "-"}, {D::Tr, -1, "::"}, {D::Analog, 8, "5"},
    };
    for (const auto& c : cases) {
        StatusSnapshot s;
        ASSERT_NO_THROW(decodeStatus(c.decoder, c.index, c.reply, sa, s))
            << int(c.decoder) << " " << c.reply;
    }
    // What each of them shows.
    StatusSnapshot s;
    decodeStatus(D::Holdtrue, 0, "abc", sa, s);
    EXPECT_EQ(*s.holdtrue[0], "NA");
    // Unreadable text writes an empty state, while a reply that starts with "?" writes nothing and
    // leaves the box as it was.
    decodeStatus(D::Sync, 1, "x", sa, s);
    EXPECT_EQ(*s.sync[1], "");
    decodeStatus(D::Sync, 2, "?ERR", sa, s);
    EXPECT_FALSE(s.sync[2]);
    decodeStatus(D::Position, -1, "5:6", sa, s);
    EXPECT_EQ(*s.position[1], "6");
    EXPECT_FALSE(s.position[2]);  // missing values leave their boxes alone
    // Each value stands alone: the unreadable first and third leave their motors unset, and 16
    // between them still sets the plus limit. The reply ends before the ninth value, so there is
    // no move mode.
    decodeStatus(D::MotorStatus, -1, "a:16:x", sa, s);
    EXPECT_FALSE(s.motor[0]);
    EXPECT_TRUE(s.motor[1]->plusLimit);
    EXPECT_FALSE(s.motor[2]);
    EXPECT_FALSE(s.moveMode);
    decodeStatus(D::MotorStatus, -1, "0:0:0:0:z:z:z:z:z", sa, s);
    EXPECT_FALSE(s.bufferMode);
    EXPECT_FALSE(s.moveMode);
    decodeStatus(D::EnableOutputs, -1, "?", sa, s);
    EXPECT_FALSE(s.enableOutput[0]);
    // 4294967296 is 2^32. Cut to 32 bits it would be 0 and paint the outputs as off; the entry
    // must stay unset instead.
    decodeStatus(D::DigitalOutputs, -1, "4294967296", sa, s);  // beyond 32 bits
    EXPECT_FALSE(s.digitalOutput[0]);
    decodeStatus(D::Analog, 8, "5", sa, s);  // there is no AI9
    // The whole array is checked, so a value stored under another input would be noticed too.
    for (const auto& a : s.analog)
        EXPECT_FALSE(a);
}
