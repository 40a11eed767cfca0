// The auxiliary windows' units: which launcher opens, the terminal's log
// lines, the state texts, the arc and circle commands with their checks,
// the buffered move list (".buff") and what "Load Move Array" queues.
#include <gtest/gtest.h>

#include "common/engines/auxwindows/auxwindows.h"
#include "common/engines/buffered/bufferedmoves.h"

using namespace kinovar;

TEST(Launchers, ConditionTable)
{
    ControlGates old;  // a KQ7-SA controller below both firmware gates
    old.latches = false;
    old.xThread = false;
    const ControlGates open;
    struct Case {
        Launcher launcher;
        bool linkUp;
        const ControlGates& gates;
        bool opens;
    } cases[] = {
        {Launcher::Variables, false, open, false}, {Launcher::Variables, true, open, true},
        {Launcher::Terminal, false, open, false},  {Launcher::Setup, false, open, false},
        {Launcher::ArcCircle, false, open, false}, {Launcher::Buffer, true, old, true},
        {Launcher::Latches, true, old, false},     {Launcher::Latches, true, open, true},
        {Launcher::Latches, false, open, false},   {Launcher::XThread, false, open, true},
        {Launcher::XThread, true, old, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(launcherAllowed(c.launcher, c.linkUp, c.gates), c.opens)
            << static_cast<int>(c.launcher) << " " << c.linkUp;
}

TEST(TerminalLogLines, BothLinksAndTheDeviceNumber)
{
    TerminalLog rs485(TerminalLog::Style::Addressed), usb(TerminalLog::Style::Usb);
    auto e = rs485.commandEntry("VER", "7");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->number, "07");
    EXPECT_EQ(e->commandLine, ">@07VER\r\n");
    EXPECT_EQ(rs485.replyEntry(""), "<NO REPLY!\r\n");
    EXPECT_EQ(rs485.replyEntry("V161"), "<V161\r\n");
    EXPECT_EQ(usb.commandEntry("VER", "01")->commandLine, "VER\r\n");
    EXPECT_EQ(usb.replyEntry(""), "<\r\n");
    // Only 00 to 99: no other device can be addressed by mistake.
    for (const char* bad : {"", "x", "100", "-1", "1.5", "123"})
        EXPECT_FALSE(TerminalLog::deviceNumber(bad)) << bad;
    EXPECT_EQ(TerminalLog::deviceNumber(" 5 "), "05");

    EXPECT_EQ(TerminalLog::savedBytes(">@05DN\r\n<KQ705\r\n"), ">@05DN\r\n<KQ705\r\n\r\n");
    EXPECT_EQ(TerminalLog::savedBytes("typed"), "typed\r\n\r\n");
    EXPECT_EQ(TerminalLog::savedBytes(""), "\r\n\r\n");
}

TEST(StateTexts, LatchesAndThreads)
{
    EXPECT_EQ(LatchStatusText("0"), "OFF");
    EXPECT_EQ(LatchStatusText("1"), "WAITING");
    EXPECT_EQ(LatchStatusText("2"), "ON");
    for (const char* other : {"3", "", "?LTXS", " 1"})
        EXPECT_EQ(LatchStatusText(other), "") << other;
    EXPECT_EQ(threadStatusText("0"), "Idle");
    EXPECT_EQ(threadStatusText("1"), "Running");
    EXPECT_EQ(threadStatusText("2"), "Paused");
    EXPECT_EQ(threadStatusText("4"), "Errored");
    for (const char* other : {"3", "", "?SASTAT2", "x"})
        EXPECT_EQ(threadStatusText(other), "") << other;
    EXPECT_EQ(latchEnableCommand('Y', true), "LTY=1");
    EXPECT_EQ(latchEnableCommand('U', false), "LTU=0");
}

TEST(ArcCircle, CommandsAndWholeNumberCheck)
{
    EXPECT_EQ(arcCommand(true, "0", "0", "90000"), "ARCP0:0:90000");
    EXPECT_EQ(arcCommand(false, "100", "-50", "45000"), "ARCN100:-50:45000");
    EXPECT_EQ(circleCommand(true, "0", "0"), "CIRP0:0");
    EXPECT_EQ(circleCommand(false, "-3", "+4"), "CIRN-3:+4");
    // Typed text that would change the command is never sent.
    for (const char* bad : {"", " 1", "1 ", "a", "1:2", "1.5", "-", "1\r", "9X1000"}) {
        EXPECT_FALSE(arcCommand(true, bad, "0", "0")) << bad;
        EXPECT_FALSE(arcCommand(true, "0", "0", bad)) << bad;
        EXPECT_FALSE(circleCommand(false, "0", bad)) << bad;
    }
}

TEST(BufferList, FileLinesAndQueue)
{
    // Any line end, blank lines skipped, a last line without an end kept.
    const auto text = bufferListText("I1:2:3:4\r\n\r\nI5:6:7:8\rI-1:0:0:0\n  \nI9:9:9:9", 4);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "I1:2:3:4\r\nI5:6:7:8\r\nI-1:0:0:0\r\nI9:9:9:9\r\n");
    EXPECT_EQ(bufferListText("", 4), "");
    size_t bad = 0;
    for (const char* file : {"I1:2:3:4\r\nX1000\r\n", "I1:2:3:4\r\nI1:2:3\r\n", "I1:2:3:4\r\nI1:2:3:a\r\n",
                             "I1:2:3:4\r\nI1:2:3:4:5\r\n", "I1:2:3:4\r\ni1:2:3:4\r\n"}) {
        EXPECT_FALSE(bufferListText(file, 4, &bad)) << file;
        EXPECT_EQ(bad, 2u) << file;
    }
    EXPECT_TRUE(bufferListText("I500:-300\n", 2));

    // Load Move Array takes the moves by the same rule: blank lines skipped,
    // any line end, the last line kept without one; a bad line refuses all.
    EXPECT_EQ(bufferedMoveLines("I1:0:0:0\r\n\r\nI2:0:0:0\nI3:0:0:0", 4),
              (std::vector<std::string>{"I1:0:0:0", "I2:0:0:0", "I3:0:0:0"}));
    EXPECT_EQ(bufferedMoveLines(initialBufferList(), 4)->size(), 10u);
    EXPECT_FALSE(bufferedMoveLines("I1:0:0:0\r\n\r\nI2:0\r\n", 4, &bad));
    EXPECT_EQ(bad, 3u);
    EXPECT_EQ(BufferedMoveEngine::loadedText(10), " 10 commands loaded");
}
