// The 2-axis units as tables: decoders, About texts and gates of both
// editions, motion and output commands, speed conversion.
#include <gtest/gtest.h>

#include "common/engines/polling/statuspoll.h"
#include "common/engines/motion/twoaxismotion.h"
#include "common/protocol/statusdecode.h"
#include "lq7panel/twoaxisedition.h"
#include "tests/common/engines/pollcommands.h"

using namespace kinovar;
using test::fastCommands;

namespace {

// Calls the 2-axis units directly, with no controller and no window. Decoders turn reply text into
// snapshot fields or leave them empty; the two edition objects supply the texts, names and
// firmware gates in which LQ7 and LF3 differ; command builders turn an axis choice and box texts
// into the string to send. Expected results stand in tables or single checks beside the calls, and
// no fixture carries state from one test to the next.
TEST(TwoAxisDecoders, MotorStatusWord)
{
    // The state text and the four lamps come from different bits of one word. 385 is 256 + 128 + 1
    // and 129 is 128 + 1: both replace the "ACCEL" that 1 alone gives with a limit error, yet
    // light no limit lamp. The lamps follow 16, 32, 64 and 512, so 32 | 64 lights minus and home
    // while the text stays "IDLE".
    const struct {
        int32_t word;
        const char* text;
        bool plus, minus, home, index;
    } cases[] = {
        {0, "IDLE", false, false, false, false},       {1, "ACCEL", false, false, false, false},
        {3, "DECEL", false, false, false, false},      {4, "CONST", false, false, false, false},
        {385, "-LIM ERR", false, false, false, false}, {129, "+LIM ERR", false, false, false, false},
        {16, "IDLE", true, false, false, false},       {32 | 64, "IDLE", false, true, true, false},
        {512 | 4, "CONST", false, false, false, true},
    };
    for (const auto& c : cases) {
        const MotorStatus m = decodeAxisMotorStatus(c.word);
        EXPECT_EQ(m.text, c.text) << c.word;
        EXPECT_EQ(m.plusLimit, c.plus) << c.word;
        EXPECT_EQ(m.minusLimit, c.minus) << c.word;
        EXPECT_EQ(m.home, c.home) << c.word;
        EXPECT_EQ(m.index, c.index) << c.word;
    }
}

TEST(TwoAxisDecoders, HoldtrueTablesOfBothEditions)
{
    // The position in the array is the code. The editions differ at 13 alone, where LF3 writes
    // "LHOMING" without the hyphen.
    const char* lq7[] = {"IDLE",      "MOVING",    "CORRECTING", "STOPPING", "ABORTING", "JOGGING",  "HOMING",
                         "Z-HOMING",  "ERR-RANGE", "ERR-ATMPT",  "ERR-STALL", "ERR-LIM", "NA",       "L-HOMING"};
    for (const TwoAxisEdition* e : {&lq7Edition(), &lf3Edition()}) {
        const auto& texts = e->family.models.at(0).poll.holdtrueTexts;
        for (int code = 0; code < 14; ++code) {
            const std::string expected = (code == 13 && e == &lf3Edition()) ? "LHOMING" : lq7[code];
            EXPECT_EQ(holdtrueCodeText(std::to_string(code), texts), expected) << e->programName << code;
        }
        // The table ends at 13, so 14 is the first code past it. Codes outside the table and text
        // that is no number give an empty optional, not a blank string.
        EXPECT_FALSE(holdtrueCodeText("14", texts));
        EXPECT_FALSE(holdtrueCodeText("-1", texts));
        EXPECT_FALSE(holdtrueCodeText("abc", texts));
    }
}

// Each 2-axis decoder paints its field, and a reply that is no number
// leaves the field as it was.
TEST(TwoAxisDecoders, EveryDecoderAndItsUnreadableReply)
{
    // The layout carries the LQ7 texts, hence "L-HOMING" for code 13 in the table below.
    StatusLayout layout{2, 8, lq7Edition().family.models.at(0).poll.holdtrueTexts};
    using D = StatusDecoder;
    // Index -1 marks a field that belongs to no axis. "2500.6" must round to "2501", and program
    // status "3" is a readable number without a text, so its field stays empty.
    const struct {
        D decoder;
        int index;
        const char* reply;
        std::function<std::optional<std::string>(const StatusSnapshot&)> field;
        std::optional<std::string> expected;
    } cases[] = {
        {D::AnalogValue, 1, "2500.6", [](auto& s) { return s.analog[1]; }, "2501"},
        {D::AxisPosition, 0, "-500", [](auto& s) { return s.position[0]; }, "-500"},
        {D::AxisEncoder, 1, "77", [](auto& s) { return s.encoder[1]; }, "77"},
        {D::AxisSpeed, 0, "1000", [](auto& s) { return s.speed[0]; }, "1000"},
        {D::HoldtrueCode, 1, "13", [](auto& s) { return s.holdtrue[1]; }, "L-HOMING"},
        {D::MoveMode, -1, "0", [](auto& s) { return s.moveMode; }, "ABS"},
        {D::MoveMode, -1, "2", [](auto& s) { return s.moveMode; }, "INC"},
        {D::ProgramStatus, -1, "4", [](auto& s) { return s.programStatus; }, "Errored"},
        {D::ProgramStatus, -1, "3", [](auto& s) { return s.programStatus; }, std::nullopt},
        {D::Delta, 0, "x5", [](auto& s) { return s.delta[0]; }, "x5"},
        {D::ProgramIndex, -1, "12", [](auto& s) { return s.programIndex; }, "12"},
        {D::AxisMotorStatus, 1, "3", [](auto& s) { return s.motor[1] ? std::optional(s.motor[1]->text) : std::nullopt; }, "DECEL"},
    };
    for (const auto& c : cases) {
        // A fresh snapshot for each case keeps a value painted by an earlier row from passing the
        // check.
        StatusSnapshot snap;
        decodeStatus(c.decoder, c.index, c.reply, layout, snap);
        EXPECT_EQ(c.field(snap), c.expected) << int(c.decoder) << " " << c.reply;
        // Delta takes its reply as text, as "x5" shows, so "?" would be painted rather than
        // ignored. ProgramIndex is left out of the check as well.
        if (c.decoder != D::Delta && c.decoder != D::ProgramIndex) {
            StatusSnapshot untouched;
            decodeStatus(c.decoder, c.index, "?", layout, untouched);
            EXPECT_FALSE(c.field(untouched)) << int(c.decoder);
        }
    }
    // Three decodes share one snapshot, so a decoder that reset its neighbours' fields would fail
    // here.
    StatusSnapshot lamps;
    // The low bit decides between these replies: 3 lights the lamp and 2 does not, so a reply
    // other than zero is not enough.
    decodeStatus(D::AxisEnableOutput, 1, "3", layout, lamps);
    decodeStatus(D::AxisEnableOutput, 0, "2", layout, lamps);
    // 129 is 128 + 1, which lights the first and the eighth input and leaves the second dark.
    decodeStatus(D::DigitalInputs, -1, "129", layout, lamps);
    EXPECT_EQ(lamps.enableOutput[1], true);
    EXPECT_EQ(lamps.enableOutput[0], false);
    EXPECT_EQ(lamps.digitalInput[0], true);
    EXPECT_EQ(lamps.digitalInput[1], false);
    EXPECT_EQ(lamps.digitalInput[7], true);
}

TEST(TwoAxisEditions, AboutTextsAtTheFirmwareSteps)
{
    const std::string header = "The following GUI features are not supported by this firmware:\r\n\r\n";
    // features is the number of lines after the header; a null firstFeature means that row checks
    // the count but not the first line.
    const struct {
        const TwoAxisEdition& edition;
        const char* ver;
        bool header;
        int features;
        const char* firstFeature;
    } cases[] = {
        {lq7Edition(), "V118", true, 5, " - Standalone multi-threading Capability."},
        {lq7Edition(), "V119", true, 1, " - Standalone multi-threading Capability."},
        {lq7Edition(), "V121", false, 0, nullptr},
        {lq7Edition(), "V115", true, 12, nullptr},
        {lf3Edition(), "V113", true, 14, " - Standalone error polarity"},
        {lf3Edition(), "V114", true, 7, " - Standalone error polarity"},
        {lf3Edition(), "V118", true, 1, " - Standalone error polarity"},
        {lf3Edition(), "V119", false, 0, nullptr},
    };
    for (const auto& c : cases) {
        const std::string text = twoAxisAboutText(c.edition, c.ver);
        const std::string versions = c.edition.guiVersionLine + "\r\n" + c.edition.firmwareLinePrefix + c.ver + "\r\n";
        // Must be an ASSERT: the substr below throws if the text is shorter than the two version
        // lines.
        ASSERT_TRUE(text.starts_with(versions)) << text;
        std::string rest = text.substr(versions.size());
        EXPECT_EQ(rest.starts_with(header), c.header) << c.edition.programName << c.ver;
        // The header holds two line breaks of its own, which would be counted as features if it
        // stayed.
        if (c.header)
            rest = rest.substr(header.size());
        int lines = 0;
        // Each feature line ends with a line break, so counting breaks counts features. Moving on
        // by 2 steps over the break just found; without it the loop would find the same one
        // forever.
        for (size_t at = 0; (at = rest.find("\r\n", at)) != std::string::npos; at += 2)
            ++lines;
        EXPECT_EQ(lines, c.features) << c.edition.programName << c.ver << "\n" << text;
        if (c.firstFeature) {
            EXPECT_TRUE(rest.starts_with(c.firstFeature)) << rest;
        }
    }
    // The whole text is compared here because the prefixes differ: LF3 has a colon after "Firmware
    // Version" and LQ7 has none.
    EXPECT_EQ(twoAxisAboutText(lq7Edition(), "V121"), "GUI Version: V114\r\nFirmware Version V121\r\n");
    EXPECT_EQ(twoAxisAboutText(lf3Edition(), "V119"), "GUI Version: V114\r\nFirmware Version: V119\r\n");
    const std::string lf3at114 = twoAxisAboutText(lf3Edition(), "V114");
    EXPECT_NE(lf3at114.find(" - Timeout watchdog (TOC command)\r\n"), std::string::npos);
    EXPECT_EQ(lf3at114.find(" - Windows 64-bit Compatiblity."), std::string::npos);
}

TEST(TwoAxisEditions, GatesAtTheFirmwareSteps)
{
    using C = TwoAxisControls;
    // LQ7 opens its first control even at firmware 0, while LF3 at 114 still has all four closed.
    const struct {
        const TwoAxisEdition& edition;
        int32_t firmware;
        C controls;
    } cases[] = {
        {lq7Edition(), 0, {true, false, false, false}},   {lq7Edition(), 118, {true, false, false, false}},
        {lq7Edition(), 119, {true, true, false, true}},   {lq7Edition(), 121, {true, true, true, true}},
        {lf3Edition(), 114, {false, false, false, false}}, {lf3Edition(), 115, {true, true, true, false}},
        {lf3Edition(), 116, {true, true, true, true}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(twoAxisControls(c.edition.gates, c.firmware), c.controls) << c.edition.programName << c.firmware;
}

TEST(TwoAxisEditions, NamesOfBothEditions)
{
    // The version in the caption is not the one About shows: these are V116 and V115, while both
    // About texts say "GUI Version: V114".
    const struct {
        const TwoAxisEdition& e;
        const char *word, *filter, *title, *series, *caption, *version;
    } cases[] = {
        {lq7Edition(), "LQ7", "Q7", "KVR LQ7 Series GUI", "LQ7 Series Software", "KVR-LQ7-SA V116", "116"},
        {lf3Edition(), "LF3", "F3", "KVR LF3 Series GUI", "LF3 Series Software", "KVR-LF3-SA V115", "115"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.e.family.modelWord, c.word);
        EXPECT_EQ(c.e.family.usbFilterWord, c.filter);
        EXPECT_EQ(c.e.family.windowTitle, c.title);
        EXPECT_EQ(c.e.family.seriesTitle, c.series);
        EXPECT_EQ(c.e.mainCaption, c.caption);
        EXPECT_EQ(c.e.softwareVersion, c.version);
        // Checks both ways at once: the LF3 message must end with "inputs." and the LQ7 message
        // must not. Comparing addresses works because the row refers to the edition object itself.
        EXPECT_EQ(c.e.searchNotFoundMessage.ends_with("inputs."), &c.e == &lf3Edition());
        // One tick: 21 commands, the same in both editions.
        EXPECT_EQ(fastCommands(buildPollSchedule(c.e.family, c.e.modelName, 120)).size(), 21u);
    }
}

TEST(TwoAxisMotionCommands, ButtonsMovesStopsForEachChoice)
{
    using A = AxisChoice;
    const auto& buttons = twoAxisMotionButtons();
    // Stops the test before the loop indexes twelve buttons that may not be there.
    ASSERT_EQ(buttons.size(), 12u);
    // With both axes chosen the axis letter drops out: "JX+" and "JY+" become "J+". Rows are
    // matched by position, so the order of the buttons is tested too.
    const struct {
        const char* control;
        const char* x;
        const char* y;
        const char* both;
    } table[] = {
        {"JOGP", "JX+", "JY+", "J+"},          {"JOGN", "JX-", "JY-", "J-"},
        {"HOMEP", "HX+", "HY+", "H+"},         {"HOMEN", "HX-", "HY-", "H-"},
        {"HLHOMEPLUS", "HLX+", "HLY+", "HL+"}, {"HLHOMEMINUS", "HLX-", "HLY-", "HL-"},
        {"LHOMEPLUS", "LX+", "LY+", "L+"},     {"LHOMEMINUS", "LX-", "LY-", "L-"},
        {"ZHOMEPLUS", "ZHX+", "ZHY+", "ZH+"},  {"ZHOMEMINUS", "ZHX-", "ZHY-", "ZH-"},
        {"Command2", "ZX+", "ZY+", "Z+"},      {"Command3", "ZX-", "ZY-", "Z-"},
    };
    for (size_t i = 0; i < 12; ++i) {
        EXPECT_STREQ(buttons[i].control, table[i].control);
        EXPECT_EQ(buttonCommand(buttons[i], A::X), table[i].x);
        EXPECT_EQ(buttonCommand(buttons[i], A::Y), table[i].y);
        EXPECT_EQ(buttonCommand(buttons[i], A::Both), table[i].both);
        // No axis gives an empty string. commandSendable accepts an empty string, so it is no
        // guard against sending one.
        EXPECT_EQ(buttonCommand(buttons[i], A::None), "");
    }
    EXPECT_EQ(moveCommand(A::X, "500", "7"), "X500");
    EXPECT_EQ(moveCommand(A::Y, "500", "7"), "Y7");
    // The texts go in as they are: an empty X box leaves nothing before the colon instead of a 0.
    EXPECT_EQ(moveCommand(A::Both, "", "7"), "I:7");
    EXPECT_EQ(moveCommand(A::None, "500", "7"), "");
    EXPECT_EQ(stopCommand(true, A::X), "ABORTX");
    // Unlike a move, a stop with no axis chosen still gives a command, the same one as for both
    // axes.
    EXPECT_EQ(stopCommand(true, A::None), "ABORT");
    EXPECT_EQ(stopCommand(false, A::Y), "STOPY");
    EXPECT_EQ(stopCommand(false, A::Both), "STOP");
}

TEST(TwoAxisMotionCommands, DatumInAbsAndInc)
{
    using A = AxisChoice;
    // After the mode and the state come position X, position Y, encoder X and encoder Y. In "ABS"
    // the target is 0 whatever these hold.
    const DatumView absView{"ABS", "IDLE", "-500", "20", "-7", "8"};
    EXPECT_EQ(datumCommand(A::X, absView), "X0");
    EXPECT_EQ(datumCommand(A::Both, absView), "I0:0");
    // In "INC" the way back is the negated reading. State "IDLE" takes it from the encoders, so -7
    // gives "X7"; "NA" takes it from the positions, so -500 gives "X500".
    const DatumView encoders{"INC", "IDLE", "-500", "20", "-7", "8"};
    const DatumView positions{"INC", "NA", "-500", "20", "-7", "8"};
    EXPECT_EQ(datumCommand(A::X, encoders), "X7");
    EXPECT_EQ(datumCommand(A::Y, encoders), "Y-8");
    EXPECT_EQ(datumCommand(A::X, positions), "X500");  // never "X--500"
    EXPECT_EQ(datumCommand(A::Both, positions), "I500:-20");
    EXPECT_EQ(datumCommand(A::X, DatumView{"INC", "NA", "0", "0", "0", "0"}), "X0");
    EXPECT_FALSE(datumCommand(A::None, absView));
    EXPECT_FALSE(datumCommand(A::X, DatumView{"???", "NA", "0", "0", "0", "0"}));
    EXPECT_FALSE(datumCommand(A::X, DatumView{"INC", "NA", "", "0", "0", "0"}));
    // The Y box alone decides nothing for X: a bad Y text blocks only Y.
    EXPECT_EQ(datumCommand(A::X, DatumView{"INC", "NA", "5", "junk", "0", "0"}), "X-5");
}

TEST(TwoAxisMotionCommands, SpeedBoxes)
{
    // The boxes are high, low, acceleration and deceleration. 1000.6 rounds up to 1001, but the
    // half in 1000.5 goes to the even 1000; a negative value passes.
    TwoAxisSpeeds s{"1000.6", "", "1000.5", "-3"};
    const auto commands = speedParamCommands(s);
    ASSERT_TRUE(commands);
    EXPECT_EQ(*commands, (std::vector<std::string>{"HSPD=1001", "LSPD=0", "ACC=1000", "DEC=-3"}));
    // The call also changes its argument: an empty box is filled with the "0" that was sent for
    // it.
    EXPECT_EQ(s.low, "0");
    // One bad box withholds all four commands, though the other three are valid, and its text
    // stays as typed.
    for (const char* bad : {"abc", "1e12", "12x"}) {
        TwoAxisSpeeds b{"1000", "1000", bad, "300"};
        EXPECT_FALSE(speedParamCommands(b)) << bad;
        EXPECT_EQ(b.accel, bad);
    }
}

TEST(TwoAxisOutputs, WordsAndCaptions)
{
    // Outputs count from 1 and the last argument is the present state, not the wanted one: 5 is
    // binary 101, so switching unlit output 2 on gives 111, which is 7.
    EXPECT_EQ(switchedOutputWord(5, 2, false), 7);
    EXPECT_EQ(switchedOutputWord(5, 1, true), 4);
    EXPECT_EQ(switchedOutputWord(0x10F05, 1, true), 4);                // off clears the bits above the eighth
    EXPECT_EQ(switchedOutputWord(0x10F05, 2, false), 0x10F07);         // on keeps them up to bit 23
    EXPECT_EQ(switchedOutputWord(5, 8, false), 133);
    const auto& captions = outputCaptions();
    ASSERT_EQ(captions.size(), 7u);
    EXPECT_STREQ(captions[3].label, "Label26");
    // Numbered from 1 like the outputs above; the entry with enable set holds 0, which lies
    // outside that count.
    EXPECT_EQ(captions[3].output, 6);
    EXPECT_TRUE(captions[5].enable);
    EXPECT_EQ(captions[5].output, 0);
}

TEST(TwoAxisCommands, SendableCommands)
{
    // 64 characters is the longest command accepted, and one more is refused.
    EXPECT_TRUE(commandSendable(std::string(64, 'A')));
    EXPECT_FALSE(commandSendable(std::string(65, 'A')));
    EXPECT_FALSE(commandSendable("PX\r"));
    EXPECT_FALSE(commandSendable("PX\nPY"));
    // The explicit length keeps the zero byte in the string; built from the literal alone it would
    // end at "PX" and test nothing.
    EXPECT_FALSE(commandSendable(std::string("PX\0", 3)));
    EXPECT_TRUE(commandSendable(""));
    // An error on either axis blocks motion, while "NA" does not. The match is case-sensitive, so
    // "err-lim" passes.
    EXPECT_FALSE(holdtrueBlocksMotion("IDLE", "NA"));
    EXPECT_TRUE(holdtrueBlocksMotion("IDLE", "ERR-STALL"));
    EXPECT_TRUE(holdtrueBlocksMotion("ERR-RANGE", "IDLE"));
    EXPECT_FALSE(holdtrueBlocksMotion("err-lim", "IDLE"));
}

}  // namespace
