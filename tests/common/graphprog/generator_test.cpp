// The generator: step texts to program text.
#include <gtest/gtest.h>

#include "common/graphprog/generator.h"
#include "common/graphprog/steptext.h"

namespace kinovar::graphprog {
namespace {

// Each line gets its CR LF, the last one too, because the generated text is compared whole and
// ends the same way.
std::string lines(std::initializer_list<const char*> ls)
{
    std::string s;
    for (const char* l : ls)
        s += std::string(l) + "\r\n";
    return s;
}

// The statements one step makes (between its comment line and "ENDWHILE").
std::string statementsOf(const std::string& step)
{
    // The step is built as a program of its own, and the frame around its statements is then cut
    // away.
    const Generation g = BuildProgramText({step});
    EXPECT_TRUE(g.done()) << g.message;
    const std::string head = "WHILE 1=1\r\n";
    // The search starts behind the head, so the first line end it finds is that of the comment
    // line. Adding 2 steps over its CR and LF to the first statement.
    size_t start = g.text.find("\r\n", head.size()) + 2;  // after the comment line
    // The tail includes "END" with its line end. A wait loop's own "ENDWHILE" is followed by
    // another "ENDWHILE", so it does not match and stays among the statements.
    const size_t end = g.text.rfind("ENDWHILE\r\nEND\r\n");
    return g.text.substr(start, end - start);
}

TEST(Generator, WorkedExample)
{
    // The speeds land in V31, V32 and V33 in the order HSPD, LSPD, ACC. The input bit is counted
    // from 0 in the values and from 1 in the text, so {0, 1} becomes "BIT:1 ON" and a loop that
    // runs while DI1 is not 1. The blanks after 2000 and 200 are part of the expected output.
    const Generation g = BuildProgramText(
        {buildStepText(SetSpeedValues{2000, 200, 250}), buildStepText(WaitInputValues{0, 1})});
    ASSERT_TRUE(g.done());
    EXPECT_EQ(g.text, lines({"WHILE 1=1", "'**** SET SPEED HSPD:2000 LSPD:200 ACC:250", "V31=2000 ", "V32=200 ",
                             "V33=250", "'**** WAIT FOR INPUT BIT:1 ON", "WHILE DI1!=1", "ENDWHILE", "ENDWHILE",
                             "END"}));
}

TEST(Generator, EmptyListAndEmptyStep)
{
    // The endless loop is written even around nothing. An empty step still gets its comment line,
    // but no statement and no failure.
    EXPECT_EQ(BuildProgramText({}).text, lines({"WHILE 1=1", "ENDWHILE", "END"}));
    EXPECT_EQ(BuildProgramText({""}).text, lines({"WHILE 1=1", "'**** ", "ENDWHILE", "END"}));
}

// The expected texts are exact, trailing blanks included. "Use Global Speed" copies V31 to V33
// where written speeds give literals, and a WAIT for each axis concerned comes before its motion.
// CCW gives CIRN or ARCN, CW gives CIRP. Enable outputs are numbered by axis, so Z is EO3 and U is
// EO4.
TEST(Generator, StatementsOfEachKind)
{
    // A checked action is indented by one blank between IF and "ENDIF ". "WITH STOP FIRST" puts an
    // ABORT of the axis ahead of the speeds. In a move it also leaves a blank after the target: "
    // U 5000 " with it, " U 5000" without.
    const std::pair<std::string, std::string> cases[] = {
        {"MOVE TO POS (9)\rX5U-7\rUse Global Speed", lines({"HSPD=V31", "LSPD=V32", "ACC=V33", "WAITX", "WAITU", "X5U-7"})},
        {"MOVE TO POS (2)\rY40\rHSPD:1000 LSPD:100 ACC:300", lines({"HSPD=1000 ", "LSPD=100 ", "ACC=300", "WAITY", "Y40"})},
        {"JOGY-\rUse Global Speed", lines({"HSPD=V31", "LSPD=V32", "ACC=V33", "WAITY", "JOGY-"})},
        {"HOMEZ+\rHSPD:5 LSPD:4 ACC:3", lines({"HSPD=5 ", "LSPD=4 ", "ACC=3", "WAITZ", "HOMEZ+"})},
        {"STOP", lines({"STOP"})},
        {"ABORT", lines({"ABORT"})},
        {"STOPU", lines({"STOPU"})},
        {"WAIT FOR AXIS Y TO FINISH MOVE", lines({"WAITY"})},
        {"DELAY 250 MSEC", lines({"DELAY= 250 "})},
        {"WAIT FOR INPUT BIT:3 OFF", lines({"WHILE DI3!=0", "ENDWHILE"})},
        {"CIRCLE MOVE CCW\rCenter: X=100Y=-50\rUse Global Speed",
         lines({"HSPD=V31", "LSPD=V32", "ACC=V33", "WAITX", "WAITY", "CIRN100:-50"})},
        {"CIRCLE MOVE CW\rCenter: X=1Y=2\rUse Global Speed",
         lines({"HSPD=V31", "LSPD=V32", "ACC=V33", "WAITX", "WAITY", "CIRP1:2"})},
        {"ARC MOVE CCW\rCenter: X=100Y=-50Degree=90000\rHSPD:1000 LSPD:100 ACC:300",
         lines({"HSPD=1000 ", "LSPD=100 ", "ACC=300", "WAITX", "WAITY", "ARCN100:-50:90000"})},
        {"CHECK FOR INPUT BIT:8 OFF THEN\rHOMEU-\rUse Global Speed",
         lines({"IF DI8=0", " HSPD=V31", " LSPD=V32", " ACC=V33", " WAITU", " HOMEU-", "ENDIF "})},
        {"CHECK FOR INPUT BIT:2 ON THEN\rMOVE U TO 5000 WITH STOP FIRST\rHSPD:1 LSPD:2 ACC:3",
         lines({"IF DI2=1", " ABORTU", " HSPD=1 ", " LSPD=2 ", " ACC=3", " WAITU", " U 5000 ", "ENDIF "})},
        {"CHECK FOR INPUT BIT:2 ON THEN\rMOVE U TO 5000\rUse Global Speed",
         lines({"IF DI2=1", " HSPD=V31", " LSPD=V32", " ACC=V33", " WAITU", " U 5000", "ENDIF "})},
        {"CHECK FOR INPUT BIT:1 ON THEN\rSTOP X WITH STOP FIRST\rUse Global Speed",
         lines({"IF DI1=1", " ABORTX", " HSPD=V31", " LSPD=V32", " ACC=V33", " WAITX", " STOPX", "ENDIF "})},
        {"SET DIGITAL OUTPUT BIT:3 OFF", lines({"DO3 =0"})},
        {"SET DIGITAL OUTPUT BIT:1 ON", lines({"DO1 =1"})},
        {"SET DIGITAL OUTPUT PORT TO 255", lines({"DO= 255"})},
        {"SET ENABLE OUTPUT Z ON", lines({"EO3=1"})},
        {"SET ENABLE OUTPUT U OFF", lines({"EO4=0"})},
        {"CUSTOM CODE: Pen\rV1=5,SR=1,", lines({"V1=5", "SR=1"})},
    };
    for (const auto& [step, expected] : cases) {
        // Names the step in a failure message, since all cases share the one comparison below.
        SCOPED_TRACE(step);
        EXPECT_EQ(statementsOf(step), expected);
    }
}

TEST(Generator, CommentLines)
{
    // A comment has to stay on one line, so the CRs of the move step turn into blanks. A custom
    // step shows just its description, whose own leading blank makes two after the asterisks. The
    // commas of its code separate statements, and the last one adds no empty line.
    const Generation g = BuildProgramText({"CUSTOM CODE: Pen\rV1=5,", "MOVE TO POS (1)\rX5\rUse Global Speed"});
    EXPECT_EQ(g.text, lines({"WHILE 1=1", "'****  Pen", "V1=5", "'**** MOVE TO POS (1) X5 Use Global Speed",
                             "HSPD=V31", "LSPD=V32", "ACC=V33", "WAITX", "X5", "ENDWHILE", "END"}));
}

TEST(Generator, UnknownJogAbandonsAndUnknownKindOnlyWarns)
{
    std::vector<std::string> warnings;
    // "JOG+" starts like a jog but names no axis, which ends the build at once. "bogus" behind it
    // would give a warning if it were reached.
    const Generation abandoned =
        BuildProgramText({"STOP", "JOG+\rHSPD:1 LSPD:2 ACC:3", "bogus"}, [&](const std::string& m) { warnings.push_back(m); });
    EXPECT_EQ(abandoned.outcome, Generation::Outcome::Abandoned);
    EXPECT_EQ(abandoned.message, "Unknown:JOG+\rHSPD:1 LSPD:2 ACC:3");
    // The "STOP" before the bad step had already been dealt with, but no partial program is handed
    // out.
    EXPECT_TRUE(abandoned.text.empty());
    EXPECT_TRUE(warnings.empty()) << "nothing after the abandoning step is looked at";

    // Words are matched by case, so "set speed" is unknown. It costs a warning and yields no
    // statement, yet its comment line stays in the program and the build goes on to "STOP".
    const Generation warned = BuildProgramText({"set speed", "STOP"}, [&](const std::string& m) { warnings.push_back(m); });
    ASSERT_TRUE(warned.done());
    EXPECT_EQ(warnings, (std::vector<std::string>{"Unknown Program Line:set speed"}));
    EXPECT_EQ(warned.text, lines({"WHILE 1=1", "'**** set speed", "'**** STOP", "STOP", "ENDWHILE", "END"}));
}

TEST(Generator, StepLackingItsWordsFails)
{
    // Each step is recognised by its first words and then lacks something needed: a number for the
    // position, the LSPD value, the "MSEC" after the delay, or a known action after the check.
    // That is Failed, with a message and no text, and not the Abandoned of an unknown jog.
    for (const char* step : {"MOVE TO POS (x)\rX5\rUse Global Speed", "SET SPEED\rHSPD:1 ACC:3",
                             "DELAY 5", "CHECK FOR INPUT BIT:1 ON THEN\rnothing\rUse Global Speed"}) {
        SCOPED_TRACE(step);
        const Generation g = BuildProgramText({step});
        EXPECT_EQ(g.outcome, Generation::Outcome::Failed);
        EXPECT_FALSE(g.message.empty());
        EXPECT_TRUE(g.text.empty());
    }
}

TEST(Generator, LongProgramsAreWhole)
{
    // The comment line of this step alone takes 60 bytes, so 2000 steps pass 120000 bytes before
    // any statement is counted.
    std::vector<std::string> steps(2000, "MOVE TO POS (15)\rX1Y2Z3U4\rHSPD:1000 LSPD:100 ACC:300");
    const Generation g = BuildProgramText(steps);
    ASSERT_TRUE(g.done());
    EXPECT_GT(g.text.size(), 32767u);
    // The size alone would not show a cut-off end, so the closing lines are checked as well.
    EXPECT_TRUE(g.text.ends_with("ENDWHILE\r\nEND\r\n"));
}

}  // namespace
}  // namespace kinovar::graphprog
