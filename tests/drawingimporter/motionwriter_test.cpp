// The motion program written from a vector list.
#include "drawingimporter/motionwriter.h"

#include <gtest/gtest.h>

using namespace kinovar;

namespace {

using Lines = std::vector<std::string>;

const Lines kHead = {"'******SET SPEED************", "HSPD=1000", "LSPD=100", "ACC=300",
                     "GOSUB 1 '***Pen Up", "X0Y0 '***Go to start position"};

// The lines after the last path. The pen lines must be passed as they appear in the program,
// already indented by one space. Without them there are 11 lines.
Lines closing(const Lines& up = {}, const Lines& down = {})
{
    Lines l = {"GOSUB 1 '***Pen Up", "X0Y0", "END", "'***************************", "SUB 1 '***Pen Up"};
    l.insert(l.end(), up.begin(), up.end());
    l.insert(l.end(), {" V1=0", "ENDSUB", "'***************************", "SUB 2 '***Pen Down"});
    l.insert(l.end(), down.begin(), down.end());
    l.insert(l.end(), {" V1=1", "ENDSUB"});
    return l;
}

// The three numbers must match those in kHead, which body() compares with the start of each
// program. The pen lists stay empty, as closing() without arguments expects.
MotionSettings settings(const std::string& model = "KVR-KQ7-SA")
{
    MotionSettings s;
    s.highSpeed = 1000;
    s.lowSpeed = 100;
    s.acceleration = 300;
    s.modelName = model;
    return s;
}

// The program the file holds, its entries read by the writer.
MotionProgram build(const Lines& vectors, const MotionSettings& s)
{
    return buildMotionText(vectors, {}, s);
}

// The program's lines; each must end with CR LF.
Lines linesOf(const MotionProgram& p)
{
    Lines lines;
    size_t start = 0;
    // Each round starts just after the previous CR LF, so at the end start equals the text's size
    // unless something follows the last line end.
    for (size_t end; (end = p.text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(p.text.substr(start, end - start));
    EXPECT_EQ(start, p.text.size()) << "a last line without CR LF";
    return lines;
}

// The lines between the head and the closing lines.
Lines body(const Lines& vectors, const std::string& model = "KVR-KQ7-SA")
{
    const MotionProgram p = build(vectors, settings(model));
    EXPECT_TRUE(p.ok) << p.failure;
    const Lines lines = linesOf(p);
    const Lines end = closing();
    // Checked before the iterators are moved, as a shorter program would take them out of range.
    // The head and closing lines are compared here, so that callers state only the paths between
    // them.
    if (lines.size() < kHead.size() + end.size())
        return {"(too short)"};
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + kHead.size()), kHead);
    EXPECT_EQ(Lines(lines.end() - end.size(), lines.end()), end);
    return Lines(lines.begin() + kHead.size(), lines.end() - end.size());
}

const char* kUp = "GOSUB 1 '***Pen Up";
const char* kDown = "GOSUB 2 '***Pen Down";

}  // namespace

TEST(MotionWriter, WorkedExample)
{
    // The third entry starts where the first ends, at 100:0, so it is drawn before the circle that
    // precedes it in the list. The circle starts at 300 - 50 = 250, the arc at angle 0 and radius
    // 100. Each entry drawn is marked, which markedVectorList() shows as a leading asterisk.
    const Lines vectors = {"L0:0;100/0", "C300:0;50", "L100:0;100/100", "A0:0;100/0\\90"};
    EXPECT_EQ(body(vectors), (Lines{"X0Y0", kDown, "X100Y0", "X100Y100", kUp, "X250Y0", kDown, "CIRP300:0",
                                    kUp, "X100Y0", kDown, "ARCN0:0:90000"}));
    const MotionProgram p = build(vectors, settings());
    EXPECT_EQ(markedVectorList(vectors, p.marks), (Lines{"*L0:0;100/0", "*C300:0;50", "*L100:0;100/100", "*A0:0;100/0\\90"}));
}

TEST(MotionWriter, PathsCirclesArcs)
{
    struct Case {
        const char* name;
        Lines vectors;
        Lines body;
        std::string model = "KVR-KQ7-SA";
    };
    // From the line being drawn the search for a continuation goes forward only. In the third case
    // it takes 10 to 20 and passes over 20 to 30, which then starts a new path; as the pen is
    // already at 20, it is not lifted. A circle whose leftmost point is the current end is drawn
    // within the path. Circles not met that way follow after the lines, with a pen lift even at
    // the same point. The arc's last number is 180 minus the end angle, in thousandths: 270 gives
    // -90000, while 180 gives 360000 instead of 0.
    const std::vector<Case> cases = {
        {"empty list", {}, {}},
        {"two joined lines", {"L0:0;10/0", "L10:0;10/10"}, {"X0Y0", kDown, "X10Y0", "X10Y10"}},
        {"the scan does not turn back",
         {"L0:0;10/0", "L20:0;30/0", "L10:0;20/0"},
         {"X0Y0", kDown, "X10Y0", "X20Y0", "X30Y0"}},
        {"a path ending elsewhere lifts the pen",
         {"L0:0;10/0", "L20:0;30/0", "L10:0;25/0"},
         {"X0Y0", kDown, "X10Y0", "X25Y0", kUp, "X20Y0", kDown, "X30Y0"}},
        {"a circle inside a path",
         {"L-10:0;0/0", "C5:0;5", "L0:0;0/10"},
         {"X-10Y0", kDown, "X0Y0", "CIRP5:0", "X0Y10"}},
        {"the same circle alone", {"C5:0;5"}, {"X0Y0", kDown, "CIRP5:0"}},
        {"a circle before its line is drawn later",
         {"C5:0;5", "L-10:0;0/0"},
         {"X-10Y0", kDown, "X0Y0", kUp, "X0Y0", kDown, "CIRP5:0"}},
        {"end angle 180", {"A0:0;100/90\\180"}, {"X0Y100", kDown, "ARCN0:0:360000"}},
        {"end angle 270", {"A0:0;100/180\\270"}, {"X-100Y0", kDown, "ARCN0:0:-90000"}},
        {"start angle rounded from 3.1416",
         {"A10:20;1000/45\\90"},
         {"X717Y727", kDown, "ARCN10:20:90000"}},
        {"board model forms", {"C5:0;5", "A0:0;100/0\\90"},
         {"X0Y0", kDown, "CIRXYP5:0", kUp, "X100Y0", kDown, "ARCXYN0:0:90000"}, "KVR-KQ7-QZV"},
        {"no model", {"C5:0;5"}, {"X0Y0", kDown, "CIRXYP5:0"}, ""},
        {"KN7 short forms", {"C5:0;5"}, {"X0Y0", kDown, "CIRP5:0"}, "KVR-KN7-SA"},
        {"marked and unknown entries are skipped", {"*L0:0;1/1", "Z1", ""}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(body(c.vectors, c.model), c.body) << c.name;
}

TEST(MotionWriter, PenFilesAndSpeeds)
{
    MotionSettings s = settings();
    s.highSpeed = 1.5;
    s.lowSpeed = 0;
    s.acceleration = -20;
    // Blank lines are dropped and each other line gets one leading space. The speeds are written
    // as they are: 1.5 keeps its fraction, and neither 0 nor a negative value is refused. An empty
    // vector list still makes a program here.
    s.penUp = {"OUT1=0", "", "DELAY=100"};
    s.penDown = {"", "OUT1=1"};
    const MotionProgram p = build({}, s);
    ASSERT_TRUE(p.ok);
    Lines expected = {"'******SET SPEED************", "HSPD=1.5", "LSPD=0", "ACC=-20", kUp,
                      "X0Y0 '***Go to start position"};
    const Lines end = closing({" OUT1=0", " DELAY=100"}, {" OUT1=1"});
    expected.insert(expected.end(), end.begin(), end.end());
    EXPECT_EQ(linesOf(p), expected);
}

TEST(MotionWriter, NumbersTooLargeFail)
{
    // The circle's start, -2147483648 - 100, and the last arc's, 2147483647 + 100, both leave the
    // 32-bit range. The other arc fails on its end angle. A valid line comes first, so the failure
    // must name the entry at fault and not the first one.
    for (const char* v : {"C-2147483648:0;100", "A0:0;100/0\\1E+300", "A2147483647:0;100/0\\90"}) {
        const MotionProgram p = build({"L0:0;1/1", v}, settings());
        EXPECT_FALSE(p.ok) << v;
        EXPECT_EQ(p.failure, std::string("Numbers of ") + v + " are too large for a motion program.");
    }
    // An end point without its slash and second number fails as well.
    EXPECT_FALSE(build({"L0:0;1"}, settings()).ok);
}

TEST(MotionWriter, ChainingStaysFastOnManySeparatePaths)
{
    // 60,000 separate segments and a long chain at the end: a scan of all
    // later entries per segment would take minutes.
    Lines v;
    // Each segment ends at height 5, while the starts are at heights 0 and 9, so no segment finds
    // a continuation and every search comes up empty.
    for (int i = 0; i < 60000; ++i)
        v.push_back("L" + std::to_string(i * 10) + ":0;" + std::to_string(i * 10 + 1) + "/5");
    for (int i = 0; i < 20000; ++i)
        v.push_back("L" + std::to_string(i) + ":9;" + std::to_string(i + 1) + "/9");
    const MotionProgram p = build(v, settings());
    ASSERT_TRUE(p.ok);
    // A separate segment takes four lines: pen up, start, pen down, end. The first needs no pen
    // up, hence the - 1. The chain adds three lines to begin and then one for each of its 20,000
    // ends.
    EXPECT_EQ(linesOf(p).size(), kHead.size() + 60000 * 4 - 1 + 3 + 20000 + closing().size());
}

TEST(MotionWriter, TextFormIsTheLinesEndedByCrLf)
{
    // The file's form: every line ended by CR LF; on a failure part way,
    // the marks made so far.
    MotionSettings s = settings("KVR-LQ7-SA");
    s.penUp = {"OUT1=0"};
    struct Case {
        Lines list;
        std::string failure;  // empty: the program is made
        std::vector<uint32_t> marks;
        Lines body;
    };
    // The marks hold one number per entry in list order, 1 once it is drawn. Entries already
    // starred, empty or of an unknown kind keep 0 and are no failure. In the fourth case the line
    // and the circle are marked before the arc fails, so the result is 1, 1, 0. In the third, the
    // path runs from 50 to 0 and back, and the arc ending at angle 0 gives 180000.
    const std::vector<Case> cases = {
        {{}, "", {}, {}},
        {{"L0:0;100/0", "C300:0;50", "L100:0;100/100", "A0:0;100/0\\90", "*L5:5;6/6", "", "X1"},
         "",
         {1, 1, 1, 1, 0, 0, 0},
         {"X0Y0", kDown, "X100Y0", "X100Y100", kUp, "X250Y0", kDown, "CIRXYP300:0", kUp, "X100Y0", kDown,
          "ARCXYN0:0:90000"}},
        {{"C100:0;50", "L50:0;0/0", "L0:0;50/0", "A10:10;5/0\\0"},
         "",
         {1, 1, 1, 1},
         {"X50Y0", kDown, "X0Y0", "X50Y0", kUp, "X50Y0", kDown, "CIRXYP100:0", kUp, "X15Y10", kDown,
          "ARCXYN10:10:180000"}},
        {{"L0:0;1/1", "C0:0;50", "A2147483647:0;100/0\\90"},
         "Numbers of A2147483647:0;100/0\\90 are too large for a motion program.",
         {1, 1, 0},
         {}},
        {{"L0:0;1"}, "Cannot read vector entry L0:0;1.", {0}, {}},
    };
    for (const Case& c : cases) {
        const MotionProgram t = build(c.list, s);
        EXPECT_EQ(t.ok, c.failure.empty());
        EXPECT_EQ(t.failure, c.failure);
        EXPECT_EQ(t.marks, c.marks);
        // After a failure only the message and the marks are compared, not the text.
        if (!t.ok)
            continue;
        Lines expected = kHead;
        expected.insert(expected.end(), c.body.begin(), c.body.end());
        const Lines end = closing({" OUT1=0"});
        expected.insert(expected.end(), end.begin(), end.end());
        std::string joined;
        // The text is compared as one string, so an extra or missing line end anywhere shows up.
        for (const std::string& l : expected)
            joined += l + "\r\n";
        EXPECT_EQ(t.text, joined);
    }
    EXPECT_EQ(build({"L0:0;100/0", "C300:0;50", "X1"}, s).marks, (std::vector<uint32_t>{1, 1, 0}));
}
