// The motion commands of the hand-motion buttons and the rules of a click.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "common/engines/motion/motionpanel.h"
#include "tests/common/engines/scriptedsend.h"

using namespace kinovar;
using test::Script;

namespace {
using QStringListLike = std::vector<std::string>;
}  // namespace

TEST(MainMotion, CommandBuilders)
{
    SpeedBoxes boxes{"1000", "", "50", "60"};
    EXPECT_EQ(speedCommands(boxes), (std::vector<std::string>{"HS=1000", "LS=0", "ACC=50", "DEC=60"}));
    EXPECT_EQ(boxes.low, "0");

    std::map<std::string, std::string> forX, forU;
    for (const auto& b : axisButtons()) {
        forX[b.control] = axisCommand(b, 0, "500");
        forU[b.control] = axisCommand(b, 3, "-200");
    }
    EXPECT_EQ(forX.size(), 19u);
    EXPECT_EQ(forX["ABORT"], "ABORTX");
    EXPECT_EQ(forX["STOP"], "STOPX");
    EXPECT_EQ(forX["JOGMINUS"], "JX-");
    EXPECT_EQ(forX["HOMEP"], "HX+0");
    EXPECT_EQ(forX["LHOMEN"], "HX-1");
    EXPECT_EQ(forX["ZHOMEPLUS"], "HX+2");
    EXPECT_EQ(forX["Command2"], "HX-3");
    EXPECT_EQ(forX["Command16"], "HX+4");
    EXPECT_EQ(forU["ClearError"], "CLRU");
    EXPECT_EQ(forU["Command10"], "PU=0");
    EXPECT_EQ(forU["Command11"], "EU=0");
    EXPECT_EQ(forU["Command14"], "PU=-200");
    EXPECT_EQ(forX["Command15"], "EX=500");

    EXPECT_EQ(absMoveCommand({true, false, true, false}, {"1000", "1", "1000", "2"}), "X1000Z1000");
    EXPECT_EQ(absMoveCommand({}, {"1", "2", "3", "4"}), "");
    EXPECT_EQ(datumCommand({true, true, false, false}), "X0Y0");
    EXPECT_EQ(onTheFlyPositionCommand(2, "2500"), "TZ2500");
    EXPECT_EQ(onTheFlySpeedCommand(1, "300"), "SSPDY=300");
    EXPECT_EQ(onTheFlyModeCommand(3, "7"), "SSPDMU=7");
}

// A click's rules: speeds first, the order of axes, refusals and failures.
TEST(MainMotion, ClickRules)
{
    Script s;
    bool up = true;
    QStringListLike shown;
    auto panel = [&] {
        MotionIo io;
        io.send = s.fn();
        io.linkUp = [&] { return up; };
        io.linkDown = [&] { up = false; };
        io.show = [&](const std::string& t) { shown.push_back(t); };
        io.alive = [] { return true; };
        return MotionPanel(std::move(io));
    };
    const auto& buttons = axisButtons();
    auto row = [&](const char* name) -> const AxisButton& {
        return *std::find_if(buttons.begin(), buttons.end(),
                             [&](const AxisButton& b) { return std::string(b.control) == name; });
    };
    const AxisTexts targets{"1000", "1000", "1000", "1000"};
    const std::vector<std::string> speeds = {"HS=1", "LS=2", "ACC=3", "DEC=4"};
    auto with = [](std::vector<std::string> a, std::initializer_list<const char*> b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    SpeedBoxes boxes{"1", "2", "3", "4"};

    // No axis ticked: the jog sends the speeds only, the stop nothing.
    panel().axisButton(row("JOGPLUS"), {}, targets, boxes);
    panel().axisButton(row("ABORT"), {}, targets, boxes);
    EXPECT_EQ(s.sent, speeds);

    // DAT in absolute mode: speeds and the move; in incremental mode a
    // refused move is shown and the mode still goes back.
    s.sent.clear();
    s.replies["X0"] = "OK";
    panel().datum({true, false, false, false}, "ABS", boxes);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(s.sent, with(speeds, {"X0"}));
    s.sent.clear();
    s.replies["X0"] = "?LIMIT";
    panel().datum({true, false, false, false}, "INC", boxes);
    EXPECT_EQ(s.sent, with(speeds, {"ABS", "X0", "INC"}));
    EXPECT_EQ(shown, QStringListLike{"?LIMIT"});

    // A failed move of DAT: one message, no switch back, link down.
    s.sent.clear();
    shown.clear();
    s.replies["X0"] = "!";
    panel().datum({true, false, false, false}, "INC", boxes);
    EXPECT_EQ(s.sent, with(speeds, {"ABS", "X0"}));
    EXPECT_EQ(shown, QStringListLike{"Communication Error!"});
    EXPECT_FALSE(up);

    // With the link down nothing goes out and nothing is shown.
    s.sent.clear();
    shown.clear();
    panel().axisButton(row("JOGPLUS"), {true, true, true, true}, targets, boxes);
    panel().absMove({true, true, true, true}, targets, boxes);
    panel().single("TX1000");
    panel().setSpeed(0, "1", "2");
    panel().unchecked("ABS");
    EXPECT_TRUE(s.sent.empty());
    EXPECT_TRUE(shown.empty());

    // A failed "LS=": one message, neither "ACC=" nor "DEC=" nor the jog.
    up = true;
    s.replies["LS=2"] = "!";
    panel().axisButton(row("JOGPLUS"), {true, false, false, false}, targets, boxes);
    EXPECT_EQ(s.sent, (std::vector<std::string>{"HS=1", "LS=2"}));
    EXPECT_EQ(shown, QStringListLike{"Communication Error!"});
    EXPECT_FALSE(up);
}

// A stop click is one stop batch: every ticked axis gets its stop inside
// the link's hold, and one message after the release names each failed
// stop and adds what the link held back (once, where it says the same).
TEST(MainMotion, StopsAreOneBatchToldOnce)
{
    Script s;
    s.replies = {{"ABORTX", "!"}, {"ABORTY", "?"}, {"ABORTZ", "OK"}, {"ABORTU", "BUSY"}};
    std::vector<std::string> events;
    MotionIo io;
    io.send = [&](const std::string& c, std::string& r) {
        events.push_back(c);
        return s.fn()(c, r);
    };
    io.linkUp = [] { return true; };
    io.linkDown = [] {};
    io.show = [&](const std::string& t) { events.push_back("show: " + t); };
    io.alive = [] { return true; };
    io.holdLink = [&](bool hold) {
        events.push_back(hold ? "hold" : "release");
        return hold ? std::string() : std::string("No Reply to Command: ABORTX");
    };
    const auto& buttons = axisButtons();
    const AxisButton& istop = *std::find_if(buttons.begin(), buttons.end(),
                                            [](const AxisButton& b) { return std::string(b.control) == "ABORT"; });
    SpeedBoxes boxes{"1", "2", "3", "4"};
    MotionPanel(io).axisButton(istop, {true, true, true, true}, {}, boxes);
    EXPECT_EQ(events, (std::vector<std::string>{
                          "hold", "ABORTX", "ABORTY", "ABORTZ", "ABORTU", "release",
                          "show: No Reply to Command: ABORTX\r\nThe controller refused ABORTY (\"?\").\r\nBUSY"}));
}
