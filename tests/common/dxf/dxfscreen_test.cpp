// The DXF screen's drawing: loading a file into the kept lines and the
// vector list, rescaling without reading again, the pointer readout and the
// double-click target. Drawings are small DXF texts written here and the
// R12 fixtures written with a DXF library (tests/fixtures/dxf).
#include "common/dxf/dxfdrawing.h"
#include "common/dxf/previewpointer.h"
#include "common/dxf/rangecheck.h"
#include "common/files/textfile.h"

#include <QTemporaryDir>
#include <array>
#include <gtest/gtest.h>

using namespace kinovar;

namespace {

using Entries = std::vector<std::string>;

std::string dxfText(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& l : lines)
        text += l + "\r\n";
    return text;
}

// The line of the examples: (1.5, 2.5) to (3.0, -4.5), with Z values and
// a layer code the walk does not read.
const std::vector<std::string> kLine = {"  0", "LINE", "  8", "0", " 10", "1.5", " 20", "2.5", " 30", "0.0",
                                        " 11", "3.0", " 21", "-4.5", " 31", "0.0"};

DrawSetup scale(double c, double d)
{
    DrawSetup s;
    s.C = c;
    s.D = d;
    return s;
}

class DxfScreenDrawing : public ::testing::Test {
protected:
    std::string write(const char* name, const std::string& bytes)
    {
        const std::string path = dir_.path().toStdString() + "/" + name;
        EXPECT_TRUE(writeFileBytes(path, bytes));
        return path;
    }
    QTemporaryDir dir_;
    DxfDrawing drawing_;
};

}  // namespace

TEST_F(DxfScreenDrawing, LoadKeepsTheLinesAndRescalesWithoutReading)
{
    const std::string path = write("line.dxf", dxfText(kLine));
    ASSERT_EQ(drawing_.load(path), DxfLoadStatus::Loaded);
    EXPECT_EQ(drawing_.DxfPath(), path);
    EXPECT_EQ(drawing_.DXFList()[0], "LINE");
    EXPECT_TRUE(drawing_.vectorise(scale(1, 1), screenRadiusLimit(150)).ok());
    EXPECT_EQ(drawing_.VectorList(), Entries{"L2:2;3/-4"});

    // Parameter Setup rescales from the kept lines, even with the file gone.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(path)));
    EXPECT_TRUE(drawing_.vectorise(scale(1000, 25.4), screenRadiusLimit(150)).ok());
    EXPECT_EQ(drawing_.VectorList(), Entries{"L59:98;118/-177"});

    // A length of 0 leaves the list as it was.
    EXPECT_EQ(drawing_.vectorise(scale(1, 0), screenRadiusLimit(150)).status, VectoriseStatus::ZeroLength);
    EXPECT_EQ(drawing_.VectorList(), Entries{"L59:98;118/-177"});
}

TEST_F(DxfScreenDrawing, PathChangesOnlyAfterASuccessfulRead)
{
    const std::string first = write("first.dxf", dxfText(kLine));
    ASSERT_EQ(drawing_.load(first), DxfLoadStatus::Loaded);
    drawing_.vectorise(scale(1, 1), screenRadiusLimit(150));

    EXPECT_EQ(drawing_.load(""), DxfLoadStatus::NoName);
    EXPECT_EQ(drawing_.load(dir_.path().toStdString() + "/*.dxf"), DxfLoadStatus::NotFound);
    EXPECT_EQ(drawing_.load(dir_.path().toStdString() + "/missing.dxf"), DxfLoadStatus::NotFound);
    EXPECT_EQ(drawing_.DxfPath(), first);
    EXPECT_EQ(drawing_.VectorList(), Entries{"L2:2;3/-4"});

    // A file without drawn entities is read: an empty drawing.
    const std::string empty = write("text.dxf", dxfText({"0", "LWPOLYLINE", "10", "1", "20", "1"}));
    ASSERT_EQ(drawing_.load(empty), DxfLoadStatus::Loaded);
    EXPECT_TRUE(drawing_.DXFList().empty());
    EXPECT_TRUE(drawing_.vectorise(scale(1, 1), screenRadiusLimit(150)).ok());
    EXPECT_TRUE(drawing_.VectorList().empty());
    EXPECT_EQ(drawing_.DxfPath(), empty);
}

TEST_F(DxfScreenDrawing, LibraryWrittenDrawings)
{
    ASSERT_EQ(drawing_.load(DXF_FIXTURES "/shapes_r12.dxf"), DxfLoadStatus::Loaded);
    ASSERT_TRUE(drawing_.vectorise(scale(1, 1), screenRadiusLimit(150)).ok());
    EXPECT_EQ(drawing_.VectorList(),
              (Entries{"L0:0;10/0", "L10:0;10/5", "L20:20;30/20", "C50:50;5", "A60:10;4/0\\90",
                       "L70:70;80/70", "L80:70;80/80", "L80:80;70/80", "L70:80;70/70"}));
    // In range with the default Max Stroke Length of 100.
    const RangeResult range = drawVectorList(drawing_.VectorList(), 100, 1, 1);
    EXPECT_EQ(range.status, RangeStatus::Checked);
    EXPECT_TRUE(range.inRange);

    ASSERT_EQ(drawing_.load(DXF_FIXTURES "/out_of_range_r12.dxf"), DxfLoadStatus::Loaded);
    ASSERT_TRUE(drawing_.vectorise(scale(1, 1), screenRadiusLimit(150)).ok());
    EXPECT_FALSE(drawVectorList(drawing_.VectorList(), 100, 1, 1).inRange);
}

TEST_F(DxfScreenDrawing, ArcRadiusLimitStopsTheWalkAtTheArc)
{
    // A line, an arc of radius 46340 pulses, another line.
    const std::string path = write(
        "arc.dxf", dxfText({"LINE", "10", "0", "20", "0", "11", "1", "21", "1", "ARC", "10", "0", "20", "0", "40",
                            "46340", "50", "0", "51", "90", "LINE", "10", "5", "20", "5", "11", "6", "21", "6"}));
    ASSERT_EQ(drawing_.load(path), DxfLoadStatus::Loaded);
    const VectoriseResult at144 = drawing_.vectorise(scale(1, 1), screenRadiusLimit(144));
    EXPECT_EQ(at144.status, VectoriseStatus::RadiusStop);
    EXPECT_EQ(drawing_.VectorList(), Entries{"L0:0;1/1"});
    EXPECT_EQ(screenRadiusLimit(144).message,
              "Radius of circle can be no larger than 46339 pulses. Reduce the pulse/inch or pulse/mm paramter.");
    EXPECT_TRUE(drawing_.vectorise(scale(1, 1), screenRadiusLimit(145)).ok());
    EXPECT_EQ(drawing_.VectorList(), (Entries{"L0:0;1/1", "A0:0;46340/0\\90", "L5:5;6/6"}));
}

TEST_F(DxfScreenDrawing, Kn7LimitChecksCirclesAndArcsWithTheirOwnMessages)
{
    // With 10 pulses a unit: 4633.9 units is 46339 pulses (taken), 4634
    // is 46340 (refused), whatever the firmware.
    const RadiusLimit kn7 = kn7ScreenRadiusLimit();
    struct Case {
        const char* entity;
        const char* radius;
        VectoriseStatus status;
        const char* message;
    };
    const char* circle =
        "Radius of circle can be no larger than 46339 pulses. Reduce the pulse/inch or pulse/mm paramter.";
    const char* arc = "Radius of arc can not be larger than 46339 pulses. Reduce the pulse/inch or pulse/mm paramter.";
    const Case cases[] = {{"CIRCLE", "4633.9", VectoriseStatus::Complete, ""},
                          {"CIRCLE", "4634", VectoriseStatus::RadiusStop, circle},
                          {"ARC", "4633.9", VectoriseStatus::Complete, ""},
                          {"ARC", "5000", VectoriseStatus::RadiusStop, arc}};
    for (const Case& c : cases) {
        const std::string path = write("r.dxf", dxfText({"LINE", "10", "0", "20", "0", "11", "1", "21", "1", c.entity,
                                                         "10", "0", "20", "0", "40", c.radius, "50", "0", "51", "90"}));
        ASSERT_EQ(drawing_.load(path), DxfLoadStatus::Loaded);
        const VectoriseResult r = drawing_.vectorise(scale(10, 1), kn7);
        EXPECT_EQ(r.status, c.status) << c.entity << c.radius;
        if (r.status == VectoriseStatus::RadiusStop) {
            EXPECT_EQ(kn7.messageFor(r.arcRadius), c.message);
            EXPECT_EQ(drawing_.VectorList(), Entries{"L0:0;10/10"});  // what came before stays
        } else {
            EXPECT_EQ(drawing_.VectorList().size(), 2u);
        }
    }
}

TEST(PreviewPointer, ReadoutTexts)
{
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {{2.5, "2.5000"},       {0.005, "0.0050"},        {7.5, "7.5000"},
                          {0, "0.0000"},          {1234.56789, "1234.5679"}, {214748.3647, "214748.3647"},
                          {214748.3648, "*"},     {1e300, "*"},             {std::nan(""), "*"}};
    for (const Case& c : cases)
        EXPECT_EQ(readoutText(c.value), c.text) << c.value;
}

TEST(PreviewPointer, ReadoutAndTarget)
{
    DrawSetup s;
    s.A = s.B = 10;
    s.C = 1000;
    s.D = 1;
    const PointerReadout at = pointerReadout(s, 2508, 1254);
    EXPECT_EQ(at.x, "5.0000");
    EXPECT_EQ(at.y, "7.5000");
    EXPECT_EQ(pointerTarget(s, 2508, 1254), (std::pair<int32_t, int32_t>{5000, 7500}));
    // Below row 5016 the readout stops at 0; the target goes negative.
    EXPECT_EQ(pointerReadout(s, 0, 5100).y, "0.0000");
    EXPECT_EQ(pointerTarget(s, 0, 5100)->second, -167);

    // A huge stroke length overflows the readout: "*", nothing else.
    s.A = s.B = 300000;
    EXPECT_EQ(pointerReadout(s, 3591, 4000).x, "*");
    EXPECT_EQ(pointerReadout(s, 3590, 4000).x, "214712.9187");
    s.C = 1e6;  // 2.1e11 pulses
    EXPECT_FALSE(pointerTarget(s, 3592, 0));
}

TEST(PreviewArcs, WholeArcsKeepTheRangeOutcome)
{
    // The preview draws arcs whole; the range test must not change.
    const std::vector<Entries> lists = {
        {"A0:0;1000/0\\90"},                    // from column 500 up to row 4500: in range
        {"A5000:5000;5000/0\\360"},             // touches 0 and 5000
        {"A5000:5000;5200/350\\10"},            // crosses 0 degrees at column 5100
        {"L0:0;10/10", "A0:0;1000/180\\270"},   // below row 5000
    };
    for (const Entries& list : lists) {
        PreviewSink chords;
        chords.segment = [](int32_t, int32_t, int32_t, int32_t) {};
        PreviewSink whole = chords;
        std::vector<std::array<double, 5>> arcs;
        whole.arc = [&](double x, double y, double r, double a0, double a1) { arcs.push_back({x, y, r, a0, a1}); };
        const RangeResult a = drawVectorList(list, 10, 1000, 1, &chords);
        const RangeResult b = drawVectorList(list, 10, 1000, 1, &whole);
        EXPECT_EQ(a.status, b.status) << list.back();
        EXPECT_EQ(a.inRange, b.inRange) << list.back();
        EXPECT_EQ(arcs.size(), 1u);
    }
    PreviewSink whole;
    std::array<double, 5> got{};
    whole.arc = [&](double x, double y, double r, double a0, double a1) { got = {x, y, r, a0, a1}; };
    drawVectorList({"A0:0;1000/0\\90"}, 10, 1000, 1, &whole);
    EXPECT_EQ(got, (std::array<double, 5>{0, 5000, 500, 0, 90 * 3.1416 / 180}));
}
