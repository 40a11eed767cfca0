// Step texts: building, recognising and reading back, and the ".gpr" file.
#include <gtest/gtest.h>

#include "common/graphprog/gprfile.h"
#include "common/graphprog/steptext.h"

namespace kinovar::graphprog {
namespace {

// What a dialog loaded with `read` hands back after OK without changes:
// the output dialogs return their list position counted from 0.
StepValues okWithoutChanges(StepValues v)
{
    // Reading gives the bit as the text shows it, from 1, and building for an edit adds 1 again:
    // "BIT:3" reads as 3, goes back as 2 and is written as 3. A port value is no list position and
    // must not be shifted.
    if (auto* d = std::get_if<DigitalOutValues>(&v); d && d->bitORport == 1)
        d->whichBit -= 1;
    if (auto* e = std::get_if<EnableOutValues>(&v))
        e->whichBit -= 1;
    return v;
}

// The text must be exactly what the builder writes, since the rebuilt text is compared whole.
struct RoundTrip {
    const char* text;
    StepKind kind;
};

// A std::string, so that a literal can be joined to it with +.
const std::string kSpeed = "HSPD:1000 LSPD:100 ACC:300";

TEST(StepText, EveryExampleReadsBackAndRebuildsTheSameText)
{
    // Derived parts have to agree too. The number in "MOVE TO POS (3)" is worked out again from
    // the enabled axes, X as 1 plus Y as 2, so a text with another number there would not come
    // back the same.
    const RoundTrip cases[] = {
        {"SET SPEED\rHSPD:2000 LSPD:200 ACC:250", StepKind::SetSpeed},
        {"MOVE TO POS (8)\rU10\rHSPD:1000 LSPD:100 ACC:300", StepKind::Move},
        {"MOVE TO POS (3)\rX1000Y-250\rUse Global Speed", StepKind::Move},
        {"JOGZ-\rUse Global Speed", StepKind::JogHome},
        {"HOMEX+\rHSPD:5000 LSPD:50 ACC:100", StepKind::JogHome},
        {"STOP", StepKind::Stop},
        {"ABORT", StepKind::Stop},
        {"STOPY", StepKind::Stop},
        {"ABORTU", StepKind::Stop},
        {"WAIT FOR AXIS Z TO FINISH MOVE", StepKind::WaitMove},
        {"DELAY 0 MSEC", StepKind::Delay},
        {"DELAY 1500 MSEC", StepKind::Delay},
        {"WAIT FOR INPUT BIT:1 ON", StepKind::WaitInput},
        {"WAIT FOR INPUT BIT:8 OFF", StepKind::WaitInput},
        {"CHECK FOR INPUT BIT:8 OFF THEN\rHOMEU-\rHSPD:1000 LSPD:100 ACC:300", StepKind::CheckInput},
        {"CHECK FOR INPUT BIT:2 ON THEN\rJOGY+ WITH STOP FIRST\rUse Global Speed", StepKind::CheckInput},
        {"CHECK FOR INPUT BIT:1 ON THEN\rSTOP X WITH STOP FIRST\rUse Global Speed", StepKind::CheckInput},
        {"CHECK FOR INPUT BIT:1 ON THEN\rABORT X WITH STOP FIRST\rUse Global Speed", StepKind::CheckInput},
        {"CHECK FOR INPUT BIT:3 ON THEN\rMOVE X TO 5000 WITH STOP FIRST\rUse Global Speed", StepKind::CheckInput},
        {"CHECK FOR INPUT BIT:3 ON THEN\rMOVE Z TO -20\rHSPD:9 LSPD:8 ACC:7", StepKind::CheckInput},
        {"SET DIGITAL OUTPUT BIT:3 OFF", StepKind::DigitalOut},
        {"SET DIGITAL OUTPUT BIT:8 ON", StepKind::DigitalOut},
        {"SET DIGITAL OUTPUT PORT TO 255", StepKind::DigitalOut},
        {"SET ENABLE OUTPUT Z ON", StepKind::EnableOut},
        {"SET ENABLE OUTPUT X OFF", StepKind::EnableOut},
        {"CUSTOM CODE: Pen\rV1=5,SR=1,", StepKind::Custom},
        {"CIRCLE MOVE CCW\rCenter: X=100Y=-50\rUse Global Speed", StepKind::Circle},
        {"ARC MOVE CCW\rCenter: X=100Y=-50Degree=90000\rHSPD:1000 LSPD:100 ACC:300", StepKind::Arc},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.text);
        const auto kind = recogniseStep(c.text);
        // Stops the test here, because the kind is dereferenced below.
        ASSERT_TRUE(kind);
        EXPECT_EQ(*kind, c.kind);
        const StepValues read = readStepText(c.text, *kind);
        // Edit matters for custom code. The description was read with its leading blank, and this
        // way of building adds no second one.
        EXPECT_EQ(buildStepText(okWithoutChanges(read), StepBuild::Edit), c.text);
    }
}

TEST(StepText, ReadingGivesTheDialogsValues)
{
    const auto abort = std::get<StopValues>(readStepText("ABORT", StepKind::Stop));
    // Axes count from 0 to 3, so 4 marks a stop or abort that names no axis.
    EXPECT_EQ(abort.whichAxis, 4);
    EXPECT_EQ(abort.whichType, 2);

    const auto move = std::get<MoveValues>(readStepText("MOVE TO POS (8)\rU10\r" + kSpeed, StepKind::Move));
    // The arrays are in the order X, Y, Z, U. Position 8 is the fourth bit and so enables U alone;
    // the axes not named read as 0.
    EXPECT_EQ(move.enabled, (std::array<int32_t, 4>{0, 0, 0, 1}));
    EXPECT_EQ(move.numericalPos, (std::array<int32_t, 4>{0, 0, 0, 10}));
    EXPECT_EQ(move.speed, (SpeedValues{1000, 100, 300, 0}));

    const auto check = std::get<CheckInputValues>(
        readStepText("CHECK FOR INPUT BIT:8 OFF THEN\rHOMEU-\r" + kSpeed, StepKind::CheckInput));
    // A checked bit is counted from 0 in the values, so "BIT:8" gives 7. The axis is counted from
    // 0 as well, which makes U 3.
    EXPECT_EQ(check.whichBit, 7);
    EXPECT_EQ(check.whichState, 0);
    EXPECT_EQ(check.moveType, 1);
    EXPECT_EQ(check.whichAxis, 3);
    EXPECT_EQ(check.StopPrevMove, 0);

    // The action's own word decides, not the "STOP" of the suffix; a target
    // is read only for a move, other actions keep the dialog's.
    CheckInputValues last;
    // No text here contains 77, so finding it again proves that it came from the values passed in.
    last.target = 77;
    // The reader takes a pointer to the variant, not to one of its alternatives, so the values
    // need a named variant that outlives the call.
    const StepValues lastValues = last;
    const auto stop = std::get<CheckInputValues>(readStepText(
        "CHECK FOR INPUT BIT:1 ON THEN\rSTOP X WITH STOP FIRST\rUse Global Speed", StepKind::CheckInput, &lastValues));
    EXPECT_EQ(stop.moveType, 5);
    EXPECT_EQ(stop.StopPrevMove, 1);
    EXPECT_EQ(stop.target, 77);
    const auto moveTo = std::get<CheckInputValues>(readStepText(
        "CHECK FOR INPUT BIT:1 ON THEN\rMOVE X TO 5000 WITH STOP FIRST\rUse Global Speed", StepKind::CheckInput));
    EXPECT_EQ(moveTo.moveType, 4);
    EXPECT_EQ(moveTo.target, 5000);

    // Enable outputs read from 1, so Z is 3 here, while in a check 3 means U.
    EXPECT_EQ(std::get<EnableOutValues>(readStepText("SET ENABLE OUTPUT Z ON", StepKind::EnableOut)).whichBit, 3);
    const auto input = std::get<WaitInputValues>(readStepText("WAIT FOR INPUT BIT:1 ON", StepKind::WaitInput));
    // Inputs read from 0, digital outputs from 1: "BIT:1" gives 0 here and "BIT:3" gives 3 below.
    // Code that shares values between the two has to convert.
    EXPECT_EQ(input.whichBit, 0);
    EXPECT_EQ(input.whichState, 1);
    const auto out = std::get<DigitalOutValues>(readStepText("SET DIGITAL OUTPUT BIT:3 OFF", StepKind::DigitalOut));
    EXPECT_EQ(out, (DigitalOutValues{1, 3, 0, 0}));
    // The description is all that follows the colon, its blank included.
    EXPECT_EQ(std::get<CustomValues>(readStepText("CUSTOM CODE: Pen\rV1=5,SR=1,", StepKind::Custom)).customDescription,
              " Pen");
    // A direction typed in lower case is written as typed and reads as "CW".
    CircleValues circle;
    circle.MoveDir = "ccw";
    const std::string text = buildStepText(circle);
    EXPECT_EQ(text, "CIRCLE MOVE ccw\rCenter: X=0Y=0\rUse Global Speed");
    EXPECT_EQ(std::get<CircleValues>(readStepText(text, StepKind::Circle)).MoveDir, "CW");
}

TEST(StepText, BuildingFromInsertedValues)
{
    MoveValues move;
    move.enabled = {1, 1, 0, 0};
    // The two 7s belong to axes that are not enabled and must not show up in the text.
    move.numericalPos = {1000, -250, 7, 7};
    EXPECT_EQ(buildStepText(move), "MOVE TO POS (3)\rX1000Y-250\rUse Global Speed");
    JogValues jog;
    jog.whichDir = -1;  // the dialog's "Negative"
    // The axis counts from 0, so 2 is Z.
    jog.whichAxis = 2;
    EXPECT_EQ(buildStepText(jog), "JOGZ-\rUse Global Speed");
    // The description as the dialog hands it back from an insert.
    CustomValues custom{"V1=5,SR=1,", "Pen"};
    // The dialog gives the description without a blank, so building for an insert puts one after
    // the colon, which building for an edit does not.
    EXPECT_EQ(buildStepText(custom), "CUSTOM CODE: Pen\rV1=5,SR=1,");

    // The insert of a wait for input keeps the state chosen last.
    const StepValues last = WaitInputValues{5, 1};
    // Of {5, 1} just the state 1 is taken over; the bit starts at 0 again.
    EXPECT_EQ(std::get<WaitInputValues>(insertDefaults(StepKind::WaitInput, &last)), (WaitInputValues{0, 1}));
    // Without earlier values the fixed defaults apply.
    EXPECT_EQ(buildStepText(insertDefaults(StepKind::SetSpeed)), "SET SPEED\rHSPD:2000 LSPD:200 ACC:250");
}

TEST(StepText, RecognisesByExactLeadingWords)
{
    // The words must match in case as well, and a text that fits no kind, the empty one included,
    // gives no value.
    EXPECT_FALSE(recogniseStep("set speed\rHSPD:1 LSPD:1 ACC:1"));
    EXPECT_FALSE(recogniseStep("MOVE X"));  // the step kind needs "MOVE TO POS"
    EXPECT_FALSE(recogniseStep(""));
    EXPECT_EQ(recogniseStep("HOMEY-\rUse Global Speed"), StepKind::JogHome);
    // The delete tool shares the numbering of the tools but makes no step, so callers must expect
    // no kind from it.
    EXPECT_FALSE(kindOfTool(kDeleteTool));
    EXPECT_EQ(kindOfTool(13), StepKind::Arc);
}

TEST(GprFile, EveryKindSurvivesSaveAndOpen)
{
    StepList steps;
    // Going through the tool numbers brings a kind into the test as soon as it has a tool. Tools
    // without a kind are passed over.
    for (int tool = 0; tool < kToolCount; ++tool)
        if (const auto kind = kindOfTool(tool))
            steps.push_back(buildStepText(insertDefaults(*kind)));
    // The defaults do not cover everything, so a check with three parts and a custom step with
    // several statements are added by hand.
    steps.push_back("CHECK FOR INPUT BIT:3 ON THEN\rMOVE X TO 5000 WITH STOP FIRST\rHSPD:9 LSPD:8 ACC:7");
    steps.push_back("CUSTOM CODE: Pen\rV1=5,SR=1,");
    const std::string bytes = gprFileBytes(steps);
    // Lines end in CR LF, so a CR as such is no error. One directly before "H" would be a
    // separator left in front of the speeds.
    EXPECT_EQ(bytes.find('\r' + std::string("H")), std::string::npos) << "a step's CR is written as \";\"";
    EXPECT_EQ(parseGprFile(bytes), steps);
    // Saving what was opened must not change the file.
    EXPECT_EQ(gprFileBytes(parseGprFile(bytes)), bytes);
}

TEST(GprFile, LineRules)
{
    EXPECT_EQ(gprFileBytes({"SET SPEED\rHSPD:1 LSPD:2 ACC:3", "STOP"}), "SET SPEED;HSPD:1 LSPD:2 ACC:3\r\nSTOP\r\n");
    // An empty list gives an empty file, without even a line end, and the empty file opens as an
    // empty list.
    EXPECT_EQ(gprFileBytes({}), "");
    EXPECT_TRUE(parseGprFile("").empty());
    // Blank lines are skipped; a ";" of a step comes back as a line break.
    EXPECT_EQ(parseGprFile("STOP\r\n\r\nDELAY 5 MSEC\r\n\r\nCUSTOM CODE: a;b\r\n\r\n"),
              (StepList{"STOP", "DELAY 5 MSEC", "CUSTOM CODE: a\rb"}));
}

}  // namespace
}  // namespace kinovar::graphprog
