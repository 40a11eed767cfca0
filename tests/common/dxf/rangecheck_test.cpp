// The preview geometry and its range test (A = 10, C = 1000, D = 1 gives a
// preview scale of 0.5 surface units per pulse).
#include "common/dxf/rangecheck.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kinovar;

namespace {

struct Segment {
    int32_t x1, y1, x2, y2;
};

RangeResult check(const std::vector<std::string>& list, std::vector<Segment>* segments = nullptr)
{
    PreviewSink sink;
    sink.segment = [&](int32_t a, int32_t b, int32_t c, int32_t d) {
        if (segments)
            segments->push_back({a, b, c, d});
    };
    return drawVectorList(list, 10, 1000, 1, &sink);
}

}  // namespace

TEST(RangeCheck, Boundaries)
{
    struct Case {
        const char* entry;
        bool inRange;
    };
    const Case cases[] = {
        {"L0:0;10000/10000", true},    // (0, 5000) to (5000, 0)
        {"L0:0;10200/0", false},       // column 5100
        {"L0:0;10100/0", true},        // column 5050
        {"L0:0;10102/0", false},       // column 5051
        {"L0:0;10101/0", true},        // 5050.5 rounds to 5050
        {"L0:0;10103/0", false},       // 5051.5 rounds to 5052
        {"L-2:0;0/0", false},          // column -1
        {"L-1:0;0/0", true},           // -0.5 rounds to 0
        {"L0:-100;0/0", true},         // row 5050
        {"L0:-102;0/0", false},        // row 5051
        {"L0:10002;0/0", false},       // row -1
        {"C5000:5000;5000", true},     // radius 2500 about (2500, 2500)
        {"C100:100;9000", true},       // rim outside, centre and radius inside
        {"C0:0;10102", false},         // radius 5051
        {"A0:0;1000/0\\90", true},
        {"A10000:0;300/0\\90", false}, // leaves on the right
        {"*L0:0;99999/0", true},       // marked: skipped
        {"Q0:0;99999/0", true},        // other letters: skipped
    };
    for (const auto& c : cases) {
        const auto r = check({c.entry});
        EXPECT_EQ(r.status, RangeStatus::Checked) << c.entry;
        EXPECT_EQ(r.inRange, c.inRange) << c.entry;
    }
    EXPECT_TRUE(check({}).inRange);
    // One element out of range makes the whole drawing out of range.
    EXPECT_FALSE(check({"L0:0;1/1", "L0:0;10200/0", "L0:0;1/1"}).inRange);
}

TEST(RangeCheck, ArcChords)
{
    std::vector<Segment> s;
    check({"A0:0;1000/0\\90"}, &s);
    ASSERT_FALSE(s.empty());
    // The first chord has length zero, at the start point.
    EXPECT_EQ(s.front().x1, 500);
    EXPECT_EQ(s.front().y1, 5000);
    EXPECT_EQ(s.front().x2, 500);
    EXPECT_EQ(s.front().y2, 5000);
    // The last ends close to (0, 4500), at most 0.001 radian short.
    EXPECT_LE(std::abs(s.back().x2 - 0), 1);
    EXPECT_EQ(s.back().y2, 4500);
    EXPECT_EQ(s.size(), 1571u);

    s.clear();
    check({"A0:0;1000/0\\360"}, &s);
    EXPECT_EQ(s.size(), 6284u);  // a full turn

    s.clear();
    check({"A0:0;1000/350\\10"}, &s);  // across 0 degrees
    ASSERT_FALSE(s.empty());
    EXPECT_GT(s.back().y2, 4900);
    EXPECT_LT(s.back().y2, 5000);  // ends above the x axis, at 10 degrees

    s.clear();
    check({"A0:0;1000/45\\45"}, &s);  // equal angles: only the zero-length chord
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].x1, s[0].x2);
}

TEST(RangeCheck, FailsCleanly)
{
    struct Case {
        std::vector<std::string> list;
        double a, c, d;
        RangeStatus status;
    };
    const Case cases[] = {
        {{}, 0, 1000, 1, RangeStatus::BadScale},
        {{}, 10, 0, 1, RangeStatus::BadScale},
        {{"L0:0;1/1", "A0:0;10/0\\1E+300"}, 10, 1000, 1, RangeStatus::ArcTooLong},
        {{"A0:0;10/1E+300\\1E+300"}, 10, 1000, 1, RangeStatus::ArcTooLong},
        {{"A0:0;10/-1E+15\\1E+15"}, 10, 1000, 1, RangeStatus::ArcTooLong},
        {{"A0:0;10/0\\1E+308"}, 10, 1000, 1, RangeStatus::ArcTooLong},
        {{"L0:0;2147483647/0"}, 1, 1, 1, RangeStatus::SurfaceOverflow},
        {{"L0:0;1/1", "Lx:0;1/1"}, 10, 1000, 1, RangeStatus::BadEntry},
    };
    for (const auto& c : cases) {
        const auto r = drawVectorList(c.list, c.a, c.c, c.d);
        EXPECT_EQ(r.status, c.status);
        if (c.status != RangeStatus::BadScale) {
            EXPECT_EQ(r.entry, c.list.size() - 1);
        }
    }
    // Many turns but a bounded walk still works.
    EXPECT_EQ(drawVectorList({"A0:0;10/0\\3600"}, 10, 1000, 1).status, RangeStatus::Checked);
}

TEST(RangeCheck, SurfaceMapping)
{
    const auto s = previewScale(10, 1000, 1);
    ASSERT_TRUE(s);
    EXPECT_DOUBLE_EQ(*s, 0.5);
    EXPECT_EQ(surfaceColumn(*s, 10000), 5000);
    EXPECT_EQ(surfaceRow(*s, 10000), 0);
    EXPECT_EQ(surfaceRow(*s, 0), 5000);
    EXPECT_EQ(surfaceColumn(*s, 5), 2);  // 2.5 to even
    EXPECT_FALSE(previewScale(0, 1, 1));
    EXPECT_FALSE(previewScale(1, 0, 1));
}

// Without a drawing to make, arcs well inside the surface skip their chord
// walk; the outcome must be the walk's, right up to the edges.
TEST(RangeCheck, ShortcutAgreesWithTheWalk)
{
    PreviewSink sink;
    sink.segment = [](int32_t, int32_t, int32_t, int32_t) {};
    int outside = 0, inside = 0;
    for (int cx = -40; cx <= 10140; cx += 677) {
        for (int r : {1, 3, 40, 997, 5000}) {
            for (int a : {0, 90, 180, 270, 350}) {
                for (int yc : {-60, 10, 9990, 10070}) {
                    const std::string e = "A" + std::to_string(cx) + ":" + std::to_string(yc) + ";" +
                                          std::to_string(r) + "/" + std::to_string(a) + "\\" +
                                          std::to_string((a + 100) % 360);
                    const auto walked = drawVectorList({e}, 10, 1000, 1, &sink);
                    const auto fast = drawVectorList({e}, 10, 1000, 1);
                    ASSERT_EQ(walked.status, RangeStatus::Checked) << e;
                    ASSERT_EQ(fast.inRange, walked.inRange) << e;
                    (walked.inRange ? inside : outside)++;
                }
            }
        }
    }
    EXPECT_GT(inside, 100);
    EXPECT_GT(outside, 100);
    // Exactly at the edge: a quarter arc touching column 5050 from inside.
    for (const char* e : {"A9100:5000;1000/0\\90", "A9101:5000;1001/0\\90", "A9102:5000;1000/300\\60"}) {
        EXPECT_EQ(drawVectorList({e}, 10, 1000, 1).inRange, drawVectorList({e}, 10, 1000, 1, &sink).inRange) << e;
    }
}

// Once an element is out of range, the test without a drawing stops walking
// arcs; the outcome (status, flag and entry at fault) must stay the walk's.
TEST(RangeCheck, SettledOutcomeAgreesWithTheWalk)
{
    PreviewSink sink;
    sink.segment = [](int32_t, int32_t, int32_t, int32_t) {};
    const std::vector<std::vector<std::string>> lists = {
        {"A10000:0;1000/0\\100000", "A10000:0;1000/0\\100000"},  // long arcs leaving on the right
        {"L0:0;10200/0", "A10000:0;1000/0\\90", "A5000:5000;300/0\\360"},
        {"A10000:0;1000/0\\90", "A0:0;10/0\\1E+300"},            // a later arc too long to walk
        {"A10000:0;1000/0\\90", "A0:0;10/57296000000000\\57296000114019"},  // coarse steps: over the limit
        {"A10000:0;1000/0\\90", "A0:0;5000000000/0\\90"},       // a later arc beyond 32 bits
        {"L0:0;10200/0", "A0:0;1000/0\\90", "Lx:0;1/1"},         // a later unreadable entry
        {"A-1:5000;1/0\\360", "A100:100;1/0\\360"},              // a box just across the edge
    };
    for (const auto& list : lists) {
        const auto walked = drawVectorList(list, 10, 1000, 1, &sink);
        const auto quiet = drawVectorList(list, 10, 1000, 1);
        EXPECT_EQ(quiet.status, walked.status) << list[1];
        EXPECT_EQ(quiet.inRange, walked.inRange) << list[1];
        EXPECT_EQ(quiet.entry, walked.entry) << list[1];
    }
}

// An arc whose box reaches the rounding's edge (-0.5 or 5050.5) is decided
// by its chord ends as they round: one that rounds just outside is caught,
// one just inside passes, whether or not there is a drawing to make. At
// 0 degrees the start is exactly the box's right edge; at 90, 180 and 270
// the angle's rounding leaves it short by far less than the 1e-6 used here.
TEST(RangeCheck, ArcAtTheRoundingEdge)
{
    PreviewSink sink;
    sink.segment = [](int32_t, int32_t, int32_t, int32_t) {};
    struct Case {
        const char* entry;
        bool inRange;
    };
    const Case cases[] = {
        {"A10000:5000;101.000001/0\\10", false},  // column 5050.5000005
        {"A10000:5000;101/0\\10", true},          // column 5050.5, to even 5050
        {"A10000:5000;100.999999/0\\10", true},   // column 5050.4999995
        {"A100:5000;101.000001/180\\190", false}, // column -0.5000005
        {"A100:5000;100.999999/180\\190", true},
        {"A5000:9900;101.000001/90\\100", false}, // row -0.5000005
        {"A5000:9900;100.999999/90\\100", true},
        {"A5000:0;101.000001/270\\280", false},   // row 5050.5000005
        {"A5000:0;100.999999/270\\280", true},
        // The box crosses the edge, but no chord end gets there.
        {"A10000:5000;101.000001/5\\355", true},
    };
    for (const auto& c : cases) {
        const auto quiet = drawVectorList({c.entry}, 10, 1000, 1);
        const auto walked = drawVectorList({c.entry}, 10, 1000, 1, &sink);
        EXPECT_EQ(walked.inRange, c.inRange) << c.entry;
        EXPECT_EQ(quiet.status, RangeStatus::Checked) << c.entry;
        EXPECT_EQ(quiet.inRange, c.inRange) << c.entry;
    }
    // Well inside, but with angles so large that the steps are coarse and
    // the walk runs past its chord limit: the outcome is still the walk's.
    const std::string huge = "A5000:5000;10/57296000000000\\57296000114019";
    EXPECT_EQ(drawVectorList({huge}, 10, 1000, 1, &sink).status, RangeStatus::ArcTooLong);
    EXPECT_EQ(drawVectorList({huge}, 10, 1000, 1).status, RangeStatus::ArcTooLong);
}
