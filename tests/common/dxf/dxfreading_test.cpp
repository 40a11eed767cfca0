// Reading DXF lines into vector entries: the kept lines, the walk, the
// scaling and rounding, the radius limits, the entry texts and marking.
#include "common/dxf/dxfnumber.h"
#include "common/dxf/dxfreader.h"
#include "common/dxf/vectorentry.h"
#include "common/dxf/vectoriser.h"

#include "common/util/numtext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

using namespace kinovar;

namespace {

// Puts the line end after the last line too, so the text always closes with one unless the list is
// empty.
std::string joinLines(const std::vector<std::string>& lines, const char* end = "\r\n")
{
    std::string s;
    for (const auto& l : lines)
        s += l + end;
    return s;
}

// The kept lines as strings, for comparing them whole.
std::vector<std::string> keptLines(const DxfLines& lines)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < lines.size(); ++i)
        out.emplace_back(lines[i]);
    return out;
}

// The limit is the largest 32-bit signed value, which keeps radius stops out of the tests that are
// about something else.
RadiusLimit noLimit() { return {2147483647, false, "too big", {}}; }

VectoriseResult vectorise(const std::vector<std::string>& lines, double c = 1, double d = 1,
                          const RadiusLimit& limit = noLimit())
{
    // The reading is a temporary that lives until vectoriseDxf has returned, so its lines are
    // valid throughout the walk.
    return vectoriseDxf(readDxf(joinLines(lines)).lines, c, d, limit);
}

// A line from 1.5, 2.5 to 3, -4.5. The halves show the rounding to even: at scale 1 it becomes 2,
// 2 to 3, -4.
const std::vector<std::string> kLine = {"  0", "LINE", "  8", "0",    " 10", "1.5", " 20", "2.5",
                                        " 30", "0.0",  " 11", "3.0", " 21", "-4.5", " 31", "0.0"};

// Builds a polyline through 0,0, then 10,0, then 10,10. The flag is the text after code 70 and may
// be something other than a number; without headerPoint the header has no 10, 20 and 30 of its
// own.
std::vector<std::string> polyline(const char* flag, bool headerPoint = true)
{
    std::vector<std::string> l = {"0", "POLYLINE", "8", "0", "66", "1"};
    if (headerPoint)
        l.insert(l.end(), {"10", "0.0", "20", "0.0", "30", "0.0"});
    l.insert(l.end(), {"70", flag});
    for (auto [x, y] : {std::pair{"0.0", "0.0"}, {"10.0", "0.0"}, {"10.0", "10.0"}})
        l.insert(l.end(), {"0", "VERTEX", "8", "0", "10", x, "20", y, "30", "0.0", "70", "0"});
    l.insert(l.end(), {"0", "SEQEND", "8", "0", "0", "ENDSEC", "0", "EOF"});
    return l;
}

}  // namespace

TEST(DxfReader, KeepsFromFirstKeywordWithSpacesRemoved)
{
    // Ten lines, with LINE at index 5 counted from 0; the five before it are dropped but still
    // counted. Spaces go even from inside "1 000.5", while the tab stays.
    const std::string text = "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nLINE\r\n 10\r\n 1 000.5\r\n\r\n\tx\r\n";
    const DxfReading kept = readDxf(text);
    EXPECT_EQ(keptLines(kept.lines), (std::vector<std::string>{"LINE", "10", "1000.5", "", "\tx"}));
    EXPECT_EQ(kept.firstLine, 5u);
    EXPECT_EQ(kept.totalLines, 10u);

    // Lone LF and lone CR end lines as CR LF does; a last line needs no end.
    EXPECT_EQ(keptLines(readDxf("0\nCIRCLE\n10\r5\r\n40\n1").lines),
              (std::vector<std::string>{"CIRCLE", "10", "5", "40", "1"}));
    // Keywords match exactly, case and all; LWPOLYLINE keeps nothing.
    EXPECT_TRUE(readDxf("line\nLWPOLYLINE\nARCS\n").lines.empty());
    // The overlong-line check reports the first such line.
    EXPECT_EQ(readDxf("a\n" + std::string(40, 'x') + "\n", 32).overlongLine, 1u);
    // A line of exactly the limit passes; 32 characters are not over 32.
    EXPECT_FALSE(readDxf("a\n" + std::string(32, 'x') + "\n", 32).overlongLine);
}

// The packed lines read in order, ahead, back and past the end; a last line
// of spaces without an end is an empty kept line.
TEST(DxfReader, PackedLinesInAnyOrder)
{
    // HEAD and 0 come before the first keyword, so firstLine is 2 and five of the seven lines are
    // kept.
    const DxfReading r = readDxf("HEAD\r\n0\r\nARC\r\n 10\r\n\r\n 2 5\n   ");
    const std::vector<std::string> expected = {"ARC", "10", "", "25", ""};
    ASSERT_EQ(r.lines.size(), expected.size());
    EXPECT_EQ(r.firstLine, 2u);
    EXPECT_EQ(r.totalLines, 7u);
    EXPECT_EQ(keptLines(r.lines), expected);
    // Starts at the last line, jumps back, reads one line twice and ends in the middle, so a
    // lookup that relies on reading forward would show.
    for (size_t i : {4, 1, 3, 3, 0, 2})
        EXPECT_EQ(r.lines[i], expected[i]) << i;
    // An index past the end gives an empty text rather than a failure.
    EXPECT_EQ(r.lines[9], "");
    EXPECT_TRUE(readDxf("0\nTEXT\n").lines.empty());

    // Lines of every length up to 20, of bytes next to LF in value (which a
    // test of eight bytes at a time must not take for it), the last one with
    // and without its end.
    std::mt19937 random(7);
    for (const bool lastEnded : {true, false}) {
        std::vector<std::string> lines = {"LINE"};
        std::string text = "LINE\n";
        for (int k = 0; k < 400; ++k) {
            std::string line;
            // The length is drawn once, from 0 to 20, so empty lines occur too. The literal is in
            // two parts because the A would otherwise be read as a further hex digit of \x8b.
            for (size_t len = random() % 21; line.size() < len;)
                line += "\x0b\x09\x8a\x8b" "Az0"[random() % 7];
            lines.push_back(line);
            text += line + "\n";
        }
        if (!lastEnded)
            text.pop_back();
        const DxfReading big = readDxf(text);
        ASSERT_EQ(big.lines.size(), lines.size());
        for (size_t i = 0; i < lines.size(); ++i)
            ASSERT_EQ(big.lines[i], lines[i]) << i;
    }
}

// Lines moved down over the bytes eight at a time: spaces anywhere (runs
// of them, which open gaps of every width between the line read and the
// line written), tabs and control bytes kept, CR, LF and CR LF ends, a
// dropped head of any length. The kept lines must be those a plain split
// gives, spaces removed.
TEST(DxfReader, StripsSpacesWhateverTheGapBehind)
{
    std::mt19937 random(11);
    // The space is listed twice to come up twice as often as any other byte. The closing NUL of
    // the array is left out when a byte is picked.
    const char alphabet[] = "  \t\x01\x1f!~Az09.-\x80\xff";
    for (int round = 0; round < 60; ++round) {
        std::string text;
        // From 0 to 11 lines to drop, with up to 8 spaces before each, so the first kept line
        // starts at varying distances from the front.
        for (size_t head = random() % 12; head > 0; --head)
            text += std::string(random() % 9, ' ') + "HEAD\n";
        // The spaced ARC checks that a keyword is recognised after its spaces are removed.
        text += round % 2 ? "LINE" : "  ARC  ";
        for (int k = 0; k < 300; ++k) {
            const char* ends[] = {"\n", "\r\n", "\r"};
            // The end goes before each new line, which leaves the last line open until the step
            // after the loop closes it in about half of the rounds.
            text += ends[random() % 3];
            // Three lines in four have up to 11 bytes and the rest up to 39, so both short lines
            // and lines of several eight-byte steps occur.
            for (size_t len = random() % (random() % 4 ? 12 : 40); len > 0; --len)
                text += alphabet[random() % (sizeof alphabet - 1)];
        }
        if (random() % 2)
            text += "\r\n";
        // Taken from the finished text and not from the pieces it was built of: a lone CR, an
        // empty line and an LF join into one CR LF, which changes the number of lines.
        std::vector<std::string> expected;
        size_t total = 0;
        forEachDxfLine(text, [&](std::string_view line) {
            std::string stripped;
            for (const char c : line)
                if (c != ' ')
                    stripped += c;
            // The first keyword opens the list; from then on it is not empty and every line is
            // kept, whatever it holds.
            if (!expected.empty() || isDrawnEntity(stripped))
                expected.push_back(stripped);
            ++total;
        });
        const DxfReading r = readDxf(text);
        ASSERT_EQ(keptLines(r.lines), expected) << round;
        EXPECT_EQ(r.totalLines, total) << round;
        // The lines ahead of the first kept one are those not kept, so their number is also its
        // index.
        EXPECT_EQ(r.firstLine, total - expected.size()) << round;
    }
}

TEST(DxfReader, ProgressEveryTenThousandLines)
{
    std::string text;
    // 25000 lines give calls at 10000 and 20000; the last 5000 do not complete a step and bring no
    // call.
    for (int i = 0; i < 25000; ++i)
        text += "0\n";
    std::vector<size_t> calls;
    readDxf(text, 0, [&](size_t n) { calls.push_back(n); });
    EXPECT_EQ(calls, (std::vector<size_t>{10000, 20000}));
}

TEST(Vectoriser, EntriesFromLineSequences)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        // Coordinates and radii are multiplied by c / d and then rounded. With 1000 and 25.4, 1.5
        // becomes 59.06 and is written as 59, and -4.5 becomes -177.2 and is written as -177.
        // Angles are not scaled.
        double c, d;
        // A line is written L x1:y1;x2/y2 without the spaces, a circle C x:y;r and an arc A
        // x:y;r/start\end.
        std::vector<std::string> entries;
    };
    // Several cases fix what happens when codes are missing. A polyline header without a 10 takes
    // the one of its first vertex, so the flag is passed over and that vertex is lost, which
    // leaves the single line L10:0;10/10. A closed polyline of one vertex gives a line from that
    // point to itself.
    const std::vector<Case> cases = {
        {"line scale 1", kLine, 1, 1, {"L2:2;3/-4"}},
        {"line 1000 pulses per inch", kLine, 1000, 25.4, {"L59:98;118/-177"}},
        {"circle scale 2", {"CIRCLE", "10", "10.0", "20", "10.0", "40", "5.0"}, 2, 1, {"C20:20;10"}},
        {"arc", {"ARC", "10", "0.0", "20", "0.0", "40", "1.5", "50", "0.0", "51", "90.0"}, 1, 1,
         {"A0:0;2/0\\90"}},
        {"arc angles unscaled, general form",
         {"ARC", "10", "1", "20", "1", "40", "1", "50", "22.50", "51", "-720.125"}, 10, 1,
         {"A10:10;10/22.5\\-720.125"}},
        {"arc angles to 15 digits",
         {"ARC", "10", "1", "20", "1", "40", "1", "50", "0.12345678901234567", "51", "0.0000001"}, 1, 1,
         {"A1:1;1/0.123456789012346\\1E-07"}},
        {"half to even", {"LINE", "10", "0.5", "20", "1.5", "11", "-0.5", "21", "-1.5"}, 1, 1,
         {"L0:2;0/-2"}},
        {"closed polyline", polyline("1"), 1, 1, {"L0:0;10/0", "L10:0;10/10", "L10:10;0/0"}},
        {"open polyline", polyline("0"), 1, 1, {"L0:0;10/0", "L10:0;10/10"}},
        {"70 is a bit field: 129 is closed", polyline("129"), 1, 1,
         {"L0:0;10/0", "L10:0;10/10", "L10:10;0/0"}},
        // A flag that is not a number leaves the polyline open; the walk
        // goes on to the circle after it.
        {"polyline flag not a number is open",
         [] {
             auto l = polyline("closed");
             // The last four strings are the ENDSEC and EOF pairs, so the circle lands just after
             // the SEQEND part.
             l.insert(l.end() - 4, {"CIRCLE", "10", "1", "20", "2", "40", "3"});
             return l;
         }(),
         1, 1, {"L0:0;10/0", "L10:0;10/10", "C1:2;3"}},
        {"polyline flag without its value line", {"POLYLINE", "10", "0", "70"}, 1, 1, {}},
        {"polyline without its own 10 loses first vertex and flag", polyline("1", false), 1, 1,
         {"L10:0;10/10"}},
        {"single vertex, open", {"POLYLINE", "10", "0", "70", "0", "VERTEX", "10", "3", "20", "4", "SEQEND"},
         1, 1, {}},
        {"single vertex, closed", {"POLYLINE", "10", "0", "70", "1", "VERTEX", "10", "3", "20", "4", "SEQEND"},
         1, 1, {"L3:4;3/4"}},
        // A value line is not examined as a code: the centre stays at 10, 10.
        {"value line reading like a code",
         {"CIRCLE", "8", "0", "10", "10", "20", "10", "30", "0", "40", "5"}, 2, 1, {"C20:20;10"}},
        {"x2 value reading 21", {"LINE", "10", "1", "20", "2", "11", "21", "21", "5"}, 1, 1, {"L1:2;21/5"}},
        // Without "21" the line stays on and takes the next entity's values.
        {"line without 21",
         {"LINE", "10", "1", "20", "2", "11", "3", "CIRCLE", "10", "7", "20", "8", "40", "9", "LINE", "10",
          "4", "20", "5", "11", "6", "21", "7"},
         1, 1, {"L4:5;6/7"}},
        {"keyword anywhere starts the kept part and a line",
         {"0", "TABLE", "2", "LTYPE", "LINE", "70", "1", "ENDTAB", "CIRCLE", "10", "5", "20", "6", "40", "1",
          "21", "9"},
         1, 1, {"L5:6;0/9"}},
        {"spaces inside a value", {"CIRCLE", " 10", " 1 000.5", "20", "0", "40", "1"}, 1, 1, {"C1000:0;1"}},
        {"nothing after a jump without 10", {"LINE", "20", "1"}, 1, 1, {}},
        {"other entities produce nothing", {"LWPOLYLINE", "10", "1", "TEXT", "10", "1", "20", "2"}, 1, 1, {}},
    };
    for (const auto& c : cases) {
        const auto r = vectorise(c.lines, c.c, c.d);
        // Cases that produce no entry are expected to end as Complete too; finding nothing to draw
        // is not a failure.
        EXPECT_EQ(r.status, VectoriseStatus::Complete) << c.name;
        EXPECT_EQ(r.entries, c.entries) << c.name;
        // The items are the entries as their text reads back.
        ASSERT_EQ(r.items.size(), r.entries.size()) << c.name;
        for (size_t i = 0; i < r.entries.size(); ++i) {
            const auto read = parseVectorEntry(r.entries[i]);
            ASSERT_TRUE(read) << c.name;
            EXPECT_EQ(r.items[i].kind, read->kind) << c.name;
            // All five fields are compared for every kind. An arc uses the five, a line four and a
            // circle three, so the unused ones have to agree as well.
            for (int k = 0; k < 5; ++k)
                EXPECT_EQ(r.items[i].v[k], read->v[k]) << c.name << " field " << k;
        }
    }
}

TEST(Vectoriser, FailuresStopTheWalk)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        double c, d;
        VectoriseStatus status;
        // Index of the line, from 0, at which the walk stopped.
        size_t line;
        // Entries finished before the failure are kept; in the first case the circle stands
        // although the line after it fails.
        size_t entries;
    };
    // The index is that of the bad value, such as 7 for "x1", or of the code line when no value
    // follows it. An overflow is reported at the last value of the entity: 3e6 stands at index 2,
    // but the product 3e9 passes the 32-bit range and is reported at 8.
    const std::vector<Case> cases = {
        {"value not a number", {"CIRCLE", "10", "1", "40", "1", "LINE", "10", "x1"}, 1, 1,
         VectoriseStatus::BadValue, 7, 1},
        {"value missing", {"LINE", "10"}, 1, 1, VectoriseStatus::MissingValue, 1, 0},
        {"scale overflow", {"LINE", "10", "3e6", "20", "0", "11", "0", "21", "0"}, 1000, 1,
         VectoriseStatus::Overflow, 8, 0},
        {"huge value", {"CIRCLE", "10", "1e999", "20", "0", "40", "1"}, 1, 1, VectoriseStatus::BadValue, 2, 0},
        {"length 0", kLine, 1, 0, VectoriseStatus::ZeroLength, 0, 0},
    };
    for (const auto& c : cases) {
        const auto r = vectorise(c.lines, c.c, c.d);
        EXPECT_EQ(r.status, c.status) << c.name;
        // A zero length comes from the scale and not from a line of the drawing, so the line index
        // is not compared.
        if (c.status != VectoriseStatus::ZeroLength) {
            EXPECT_EQ(r.line, c.line) << c.name;
        }
        EXPECT_EQ(r.entries.size(), c.entries) << c.name;
    }
}

TEST(Vectoriser, RadiusLimitsOfScreenAndImporter)
{
    // The line after the circle shows whether the walk went on: two entries when the radius is
    // accepted, none when it stops.
    auto circle = [](const char* r) {
        return std::vector<std::string>{"CIRCLE", "10", "0", "20", "0", "40", r, "LINE", "10", "1", "20", "1",
                                        "11", "2", "21", "2"};
    };
    auto arc = [](const char* r) {
        return std::vector<std::string>{"ARC", "10", "0", "20", "0", "40", r, "50", "0", "51", "90",
                                        "LINE", "10", "1", "20", "1", "11", "2", "21", "2"};
    };
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        RadiusLimit limit;
        bool stops;
    };
    // The pairs sit on both sides of each limit. On the screen only arcs are held to it: 46340
    // stops at firmware 144 and passes at 145, while a circle of 2000000000 passes. The importer
    // checks circles too. Its low limit applies to the KQ7 model below 145; the KN7 model and an
    // empty model name get the high one even at firmware 0, where 134216773 passes and 134216774
    // stops.
    const std::vector<Case> cases = {
        {"screen arc 46340 fw 144", arc("46340"), screenRadiusLimit(144), true},
        {"screen arc 46339 fw 144", arc("46339"), screenRadiusLimit(144), false},
        {"screen arc 46340 fw 145", arc("46340"), screenRadiusLimit(145), false},
        {"screen circle of any radius", circle("2000000000"), screenRadiusLimit(0), false},
        {"screen arc 134217000 fw 145", arc("134217000"), screenRadiusLimit(145), false},
        {"importer arc 134217000", arc("134217000"), importerRadiusLimit("KVR-KQ7-SA", 145), true},
        {"importer circle 46340 KQ7 fw 144", circle("46340"), importerRadiusLimit("KVR-KQ7-SA", 144), true},
        {"importer circle 46340 KQ7 fw 145", circle("46340"), importerRadiusLimit("KVR-KQ7-SA", 145), false},
        {"importer circle 46340 KN7 fw 0", circle("46340"), importerRadiusLimit("KVR-KN7-SA", 0), false},
        {"importer circle 46340 no model", circle("46340"), importerRadiusLimit("", 0), false},
        {"importer circle 134216773", circle("134216773"), importerRadiusLimit("", 0), false},
        {"importer circle 134216774", circle("134216774"), importerRadiusLimit("KVR-LQ7-SA", 200), true},
        {"importer circle 134216774 KQ7 fw 144", circle("134216774"), importerRadiusLimit("KVR-KQ7-SA", 144),
         true},
    };
    for (const auto& c : cases) {
        const auto r = vectorise(c.lines, 1, 1, c.limit);
        if (c.stops) {
            EXPECT_EQ(r.status, VectoriseStatus::RadiusStop) << c.name;
            EXPECT_TRUE(r.entries.empty()) << c.name << ": nothing after the stop";
        } else {
            EXPECT_EQ(r.status, VectoriseStatus::Complete) << c.name;
            // The circle or arc and the line after it.
            EXPECT_EQ(r.entries.size(), 2u) << c.name;
        }
    }
    EXPECT_EQ(screenRadiusLimit(144).message,
              "Radius of circle can be no larger than 46339 pulses. Reduce the pulse/inch or pulse/mm paramter.");
    // The screen and the importer share the message for the low limit, but the high limits differ:
    // 134217727 here and 134216773 for the importer.
    EXPECT_EQ(screenRadiusLimit(145).message,
              "Radius of circle can be no larger than 134217727 pulses. Reduce the pulse/inch or pulse/mm paramter.");
    EXPECT_EQ(importerRadiusLimit("KVR-KQ7-SA", 144).message, screenRadiusLimit(144).message);
    EXPECT_EQ(importerRadiusLimit("KVR-KQ7-SA", 145).message,
              "Radius of circle can be no larger than 134216773 pulses. Reduce the pulse/inch or pulse/mm paramter.");
}

TEST(Vectoriser, ManyEntitiesWithoutLimit)
{
    std::string text;
    // Ten lines for each entity, 400000 in all, to show that neither the reader nor the walk has a
    // ceiling at this size.
    for (int i = 0; i < 40000; ++i)
        text += "0\nLINE\n10\n" + std::to_string(i) + "\n20\n0\n11\n1\n21\n1\n";
    const auto r = vectoriseDxf(readDxf(text).lines, 1, 1, noLimit());
    ASSERT_EQ(r.status, VectoriseStatus::Complete);
    ASSERT_EQ(r.entries.size(), 40000u);
    // The last entry carries the last loop number, so entries are in the order of the text.
    EXPECT_EQ(r.entries.back(), "L39999:0;1/1");
}

TEST(VectorEntry, SplitByPositionAndMark)
{
    // Signs directly after the letter and after a separator belong to the numbers.
    auto line = parseVectorEntry("L-5:6;7/-8");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->kind, VectorKind::Line);
    EXPECT_EQ(std::vector<double>(line->v, line->v + 4), (std::vector<double>{-5, 6, 7, -8}));
    auto arc = parseVectorEntry("A1:2;3/22.5\\1E+16");
    // An exponent with its plus sign has to be read as part of the angle, as formatGeneral15
    // writes large values in that form.
    ASSERT_TRUE(arc);
    EXPECT_EQ(std::vector<double>(arc->v, arc->v + 5), (std::vector<double>{1, 2, 3, 22.5, 1e16}));
    auto circle = parseVectorEntry("C1:2;3");
    ASSERT_TRUE(circle);
    EXPECT_EQ(circle->v[2], 3);
    // In order: a marked entry, a line without its last field, a circle without a radius, an arc
    // without an end angle, a field that is no number, and an empty text.
    for (const char* bad : {"*L0:0;10/0", "L0:0;10", "C1:2", "A1:2;3/4", "Lx:0;1/1", ""})
        EXPECT_FALSE(parseVectorEntry(bad)) << bad;

    EXPECT_EQ(arcEntry(0, 0, 2, 0, 90), "A0:0;2/0\\90");
    // The lowest 32-bit value is written as a subtraction because 2147483648 does not fit an int,
    // so its negative would not be an int literal.
    EXPECT_EQ(lineEntry(-2147483647 - 1, 0, 1, -1), "L-2147483648:0;1/-1");

    // A marked entry has no kind.
    EXPECT_FALSE(vectorKind("*L0:0;10/0"));
}

TEST(DxfNumber, ParseAndGeneralForm)
{
    EXPECT_EQ(parseDxfNumber("1.5"), 1.5);
    EXPECT_EQ(parseDxfNumber("-4.5"), -4.5);
    EXPECT_EQ(parseDxfNumber("+2"), 2);
    EXPECT_EQ(parseDxfNumber("1e3"), 1000);
    EXPECT_EQ(parseDxfNumber("\t7\t"), 7);
    // strtod would take some of these, such as "0x10", "inf" and "nan", or stop early at "12abc".
    // Here the whole text must be a finite decimal number.
    for (const char* bad : {"", "-", "1,5", "1.2.3", "0x10", "inf", "nan", "1e", "12abc", "1e999"})
        EXPECT_FALSE(parseDxfNumber(bad)) << bad;

    EXPECT_EQ(formatGeneral15(90.0), "90");
    EXPECT_EQ(formatGeneral15(22.50), "22.5");
    EXPECT_EQ(formatGeneral15(-0.0), "0");
    // The sum is 0.30000000000000004 as a double; fifteen digits round the tail away.
    EXPECT_EQ(formatGeneral15(0.1 + 0.2), "0.3");
    EXPECT_EQ(formatGeneral15(1.0 / 3), "0.333333333333333");
    // The exponent form starts where fifteen digits no longer reach the units place, so the
    // fifteen-digit number below stays plain.
    EXPECT_EQ(formatGeneral15(1e16), "1E+16");
    EXPECT_EQ(formatGeneral15(123456789012345.0), "123456789012345");
}

// The number texts are read and written without printf and strtod on the
// common path; they must give what those give, bit for bit and character
// for character, rounding included.
TEST(DxfNumber, AgreesWithStrtodAndPrintf)
{
    // The fixed seed gives the same texts in each run, so a reported failure can be repeated.
    std::mt19937_64 rng(14);
    // Gives 0 to n - 1, so pick(8) == 0 holds about one time in eight.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); };
    for (int k = 0; k < 60000; ++k) {
        std::string s;
        if (pick(8) == 0)
            s += pick(2) ? " " : "\t";
        if (pick(3) == 0)
            s += pick(2) ? "-" : "+";
        // One number in four may have up to 30 digits, more than a double or a 64-bit integer can
        // hold exactly; the others have up to 9.
        const int digits = 1 + pick(pick(4) == 0 ? 30 : 9);
        // For three digits this gives -1 to 3: 0 puts the point before the first digit, and 3 puts
        // it after the last.
        const int point = pick(digits + 2) - 1;  // -1: no point
        for (int d = 0; d < digits; ++d) {
            if (d == point)
                s += '.';
            s += static_cast<char>('0' + pick(10));
        }
        if (point == digits)
            s += '.';
        if (pick(3) == 0) {
            s += pick(2) ? "e" : "E";
            if (pick(2))
                s += pick(2) ? "-" : "+";
            // These lie around the powers of ten that a double holds exactly, up to 22, and around
            // the ends of its range near 308 and -324. The 0 to 2 added below fills in the
            // neighbours.
            static const int exps[] = {0, 1, 5, 17, 22, 23, 290, 300, 307, 308, 309, 320, 323, 324, 330, 400};
            s += std::to_string(exps[pick(16)] + pick(3));
        }
        if (pick(8) == 0)
            s += " ";
        const double want = std::strtod(s.c_str(), nullptr);
        const auto got = parseDxfNumber(s);
        // strtod returns infinity when the value is too large, and the parser has to refuse such a
        // text. A value too small for a double ends as a zero or a tiny number, is still finite
        // and is compared below.
        if (!std::isfinite(want)) {
            EXPECT_FALSE(got) << s;
            continue;
        }
        ASSERT_TRUE(got) << s;
        // Compared by bytes because == takes 0.0 and -0.0 for equal, and the sign of a zero has to
        // match as well.
        EXPECT_EQ(std::memcmp(&*got, &want, sizeof want), 0) << s;
    }
    // Where the exact path ends: 2^53 and past it, powers of ten of 22 and
    // 23 either way, leading zeros that make the digits many, signed zeros.
    std::vector<std::string> edges = {"9007199254740992", "9007199254740993", "9007199254740993e-3",
                                      "900719925474099.3", "1e22", "1e23", "1e-22", "1e-23", "3e22", "0.3e-21",
                                      "123456789012345678e-22", "0.0000000000000000000001", "-0", "-0.0e5",
                                      "000000000000000000001.5", "0000000000000000001.5", "1234567890123456789",
                                      "12345678901234567890", "+.5", "5.", "-7e+0", "4e0000000000000000000001"};
    char buf[64];
    // And the forms drawings carry: three decimals, 15 and 17 digits.
    for (int k = 0; k < 20000; ++k) {
        // Values from -1000 to 1000 in steps of a millionth.
        const double v = static_cast<double>(rng() % 2000000001) / 1e6 - 1000;
        for (const char* form : {"%.3f", "%.15g", "%.17g"}) {
            std::snprintf(buf, sizeof buf, form, v);
            edges.push_back(buf);
        }
    }
    for (const std::string& s : edges) {
        const double want = std::strtod(s.c_str(), nullptr);
        const auto got = parseDxfNumber(s);
        ASSERT_TRUE(got) << s;
        EXPECT_EQ(std::memcmp(&*got, &want, sizeof want), 0) << s;
    }
    for (int k = 0; k < 60000; ++k) {
        double v;
        if (k % 3 == 0) {
            // Any 64 bits taken as a double reach the whole exponent range, including the very
            // small values; infinities and NaN are left out because they have no decimal text to
            // compare.
            const uint64_t bits = rng();
            std::memcpy(&v, &bits, sizeof v);
            if (!std::isfinite(v))
                continue;
        } else {
            // Values as the arcs carry them: a few decimals, and halves
            // that printf rounds to even.
            v = static_cast<double>(static_cast<int64_t>(rng() % 7200001) - 3600000) / (k % 2 ? 1000 : 8);
        }
        std::snprintf(buf, sizeof buf, "%.15g", v);
        // printf writes "-0" for a negative zero, while formatGeneral15 writes "0".
        std::string want = v == 0 ? "0" : buf;
        // printf's %g writes a small e; the general form has a capital one.
        if (const auto e = want.find('e'); e != std::string::npos)
            want[e] = 'E';
        EXPECT_EQ(formatGeneral15(v), want) << v;
        // The value the text reads back as, without reading it.
        const double back = general15Value(v);
        // Rounding to fifteen digits can carry a value next to the largest double past the range.
        // The parser then gives nothing, and the value itself is expected.
        const double read = parseDxfNumber(want).value_or(v);
        EXPECT_EQ(std::memcmp(&back, &read, sizeof back), 0) << v;
        const double whole = std::nearbyint(v);
        // Zero is left out because "%.0f" writes a negative zero as "-0". Below 1e15 a whole
        // number has at most fifteen digits.
        if (whole != 0 && std::fabs(whole) < 1e15) {
            std::snprintf(buf, sizeof buf, "%.0f", whole);
            EXPECT_EQ(formatNumber(whole), buf);
        }
    }
}
