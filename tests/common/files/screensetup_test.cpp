// screensetup.txt: the DXF screens' reading with defaults and repair, and
// the importer's reading without defaults.
#include "common/files/screensetup.h"
#include "common/files/textfile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kinovar;

namespace {
// The order is the one saveScreenSetup writes, not the alphabet: H comes before L, and G is last.
const std::vector<std::string> kDefaultLines = {"A100", "B100", "C1", "D1", "E1", "H1000", "L100", "G300"};
}

TEST(ScreenSetup, LoadCreatesAndRepairs)
{
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/screensetup.txt";

    // For a file that must stay as it was, content is also the expected file afterwards.
    struct Case {
        const char* name;
        const char* content;  // nullptr: no file
        DrawSetup expected;
        bool rewritten;       // the file then holds the defaults
    };
    // A line for A sets B as well, so the expected setups change both together. A line for B
    // changes neither: "A80" then "B40" leaves 80 in both.
    DrawSetup a250;
    a250.A = a250.B = 250;
    DrawSetup a80;
    a80.A = a80.B = 80;
    DrawSetup inch;
    inch.E = 2;
    DrawSetup seven;
    seven.E = 7;
    DrawSetup twiceC;
    twiceC.C = 3;
    const Case cases[] = {
        {"no file", nullptr, DrawSetup::defaults(), true},
        {"only A", "A250\r\n", a250, false},
        {"B is ignored", "A80\r\nB40\r\n", a80, false},
        {"lower case a ignored", "a5\r\n", DrawSetup::defaults(), false},
        {"empty B ignored", "B\r\n", DrawSetup::defaults(), false},
        {"empty C resets", "A250\r\nC\r\n", DrawSetup::defaults(), true},
        {"trailing empty line resets", "A250\r\nC2\r\n\r\n", DrawSetup::defaults(), true},
        {"not a number resets", "A250\r\nDx\r\n", DrawSetup::defaults(), true},
        {"E2 inch", "E2\r\n", inch, false},
        {"E7 inch", "E7\r\n", seven, false},
        {"last of a letter wins", "C2\r\nC3\r\n", twiceC, false},
    };
    for (const auto& c : cases) {
        // Without this, the file of the case before would still be there for a case that needs
        // none.
        QFile::remove(QString::fromStdString(path));
        if (c.content) {
            ASSERT_TRUE(writeFileBytes(path, c.content));
        }
        EXPECT_EQ(loadScreenSetup(path), c.expected) << c.name;
        const auto bytes = readFileBytes(path);
        ASSERT_TRUE(bytes) << c.name;
        // A rewritten file is compared by lines, a kept one byte for byte, so ignored lines such
        // as "B40" must survive the load.
        if (c.rewritten) {
            EXPECT_EQ(splitLines(*bytes), kDefaultLines) << c.name;
        } else {
            EXPECT_EQ(*bytes, c.content) << c.name;
        }
    }
}

TEST(ScreenSetup, SaveWritesEightLinesInOrder)
{
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/screensetup.txt";
    DrawSetup s;
    s.A = 1.5;
    s.B = 1.5;
    s.D = 25.4;
    // As a double this sum is slightly more than 0.3. The file must still say "H0.3", so numbers
    // are written without the last digits of rounding noise.
    s.H = 0.1 + 0.2;
    ASSERT_TRUE(saveScreenSetup(path, s));
    EXPECT_EQ(readFileBytes(path), "A1.5\r\nB1.5\r\nC1\r\nD25.4\r\nE1\r\nH0.3\r\nL100\r\nG300\r\n");
    EXPECT_EQ(loadScreenSetup(path).D, 25.4);
}

TEST(ScreenSetup, ImporterReadingHasNoDefaults)
{
    DrawSetup s = DrawSetup::zeros();
    // A false result means that no line was refused. The empty line passes here, although an empty
    // line makes loadScreenSetup fall back to the defaults.
    EXPECT_FALSE(applyScreenSetupLines({"A80", "B40", "", "C1000", "Zjunk", "Bjunk"}, s, false));
    EXPECT_EQ(s.A, 80);
    EXPECT_EQ(s.B, 80);
    EXPECT_EQ(s.C, 1000);
    EXPECT_EQ(s.D, 0);
    EXPECT_EQ(s.H, 0);
    DrawSetup t = DrawSetup::zeros();
    // The result is the index of the refused line, counted from 0: "H1k" is the second line, so 1.
    EXPECT_EQ(applyScreenSetupLines({"A80", "H1k"}, t, false), 1u);
}
