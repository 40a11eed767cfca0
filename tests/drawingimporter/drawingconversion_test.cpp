// The stage machine of DrawingImporter, driven tick by tick with a recording
// progress view in place of the window.
#include "common/files/textfile.h"
#include "drawingimporter/drawingconversion.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#if defined(__SANITIZE_ADDRESS__)
#define KINOVAR_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KINOVAR_ASAN 1
#endif
#endif

using namespace kinovar;

namespace {

struct RecordingView : ConversionView {
    std::vector<std::string> texts;
    std::vector<int> values;
    int maximum = -1;
    void setStageText(const std::string& t) override
    {
        if (texts.empty() || texts.back() != t || t == "Processing DXF File...")
            texts.push_back(t);
    }
    void setProgressMaximum(int m) override { maximum = m; }
    void setProgressValue(int v) override { values.push_back(v); }
    void repaint() override {}
};

}  // namespace

TEST(DrawingConversion, StagesOnePerTick)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    ASSERT_TRUE(writeFileBytes(folder + "/screensetup.txt", "A100\r\nC1\r\nD1\r\nH1\r\nL1\r\nG1\r\n"));
    // 25000 lines: the bar goes back to 0 at lines 10000 and 20000.
    std::string dxf = "LINE\n10\n0\n20\n0\n11\n1\n21\n1\n";
    for (int i = 0; i < 12496; ++i)  // 9 + 2 * 12496 = 25001 lines
        dxf += "999\nx\n";
    ASSERT_TRUE(writeFileBytes(folder + "/d.dxf", dxf));
    ASSERT_TRUE(writeFileBytes(folder + "/drawhelper_setup.txt", "FIL:" + folder + "/d.dxf\r\n"));

    RecordingView view;
    DrawingConversion run(folder, &view);
    EXPECT_EQ(run.conversionStage(), 1);
    EXPECT_TRUE(run.tick());
    EXPECT_EQ(run.setup().modelName, "");
    EXPECT_EQ(run.setup().firmwareVersion, 0);
    EXPECT_TRUE(run.tick());
    EXPECT_TRUE(run.vectorsOk());
    EXPECT_TRUE(run.drawOk());
    EXPECT_EQ(view.values, (std::vector<int>{0, 0, 0, 10000}));
    EXPECT_EQ(view.maximum, 10000);
    EXPECT_TRUE(run.tick());
    EXPECT_EQ(run.conversionStage(), 4);
    EXPECT_EQ(run.tempVectorList(), (std::vector<std::string>{"*L0:0;1/1"}));
    EXPECT_EQ(run.vectorList(), (std::vector<std::string>{"L0:0;1/1"}));
    EXPECT_FALSE(run.tick());
    EXPECT_TRUE(run.finished());
    EXPECT_EQ(view.texts,
              (std::vector<std::string>{"Loading Configuration File...", "Loading DXF File...",
                                        "Processing DXF File...", "Processing DXF File...",
                                        "Converting to Vector...", "Counting List...", "Processing Lines...",
                                        "Processing Circles...", "Processing Arcs...", "Wrapping Up..."}));
    EXPECT_EQ(view.maximum, 1);
}

TEST(DrawingConversion, FailureEndsTheRunAtOnce)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    ASSERT_TRUE(writeFileBytes(folder + "/DXFConversionOut.prg", "old\r\n"));
    DrawingConversion run(folder);
    EXPECT_FALSE(run.tick());
    EXPECT_TRUE(run.finished());
    EXPECT_EQ(run.conversionStage(), 1);
    EXPECT_EQ(run.failureText(), "Cannot find configuration files.");
    EXPECT_EQ(readFileBytes(folder + "/DXFConversionOut.prg"),
              "Fail DXF Conversion!\r\nCannot find configuration files.\r\n");
    EXPECT_FALSE(run.tick());
}

// A failure of the writer (stage 3) also replaces an earlier program with
// the failure file and ends the run.
TEST(DrawingConversion, WriterFailureReplacesAnEarlierProgram)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    // A huge stroke range: an arc whose start lies beyond the 32-bit range
    // still passes the range test.
    ASSERT_TRUE(writeFileBytes(folder + "/screensetup.txt", "A1e12\r\nC1\r\nD1\r\nH1\r\nL1\r\nG1\r\n"));
    ASSERT_TRUE(writeFileBytes(folder + "/d.dxf",
                               "ARC\r\n10\r\n2147483647\r\n20\r\n0\r\n40\r\n1000\r\n50\r\n0\r\n51\r\n90\r\n"));
    ASSERT_TRUE(writeFileBytes(folder + "/drawhelper_setup.txt", "FIL:" + folder + "/d.dxf\r\n"));
    ASSERT_TRUE(writeFileBytes(folder + "/DXFConversionOut.prg", "HSPD=1\r\nEND\r\n"));
    DrawingConversion run(folder);
    EXPECT_TRUE(run.tick());
    EXPECT_TRUE(run.tick());
    EXPECT_TRUE(run.drawOk());
    EXPECT_FALSE(run.tick());
    EXPECT_TRUE(run.finished());
    EXPECT_EQ(run.conversionStage(), 3);
    EXPECT_EQ(readFileBytes(folder + "/DXFConversionOut.prg"),
              "Fail DXF Conversion!\r\nNumbers of A2147483647:0;1000/0\\90 are too large for a motion "
              "program.\r\n");
}

// Running out of memory on a huge drawing is a failure like any other: the
// failure file replaces an earlier program (run in a child process with a
// limited address space).
TEST(DrawingConversion, OutOfMemoryEndsInTheFailureFile)
{
#ifdef KINOVAR_ASAN
    // The AddressSanitizer allocator never lets operator new throw: it ends
    // the process with an out-of-memory report instead (allocator_may_return_
    // null only covers malloc and nothrow new), and its shadow memory does
    // not fit under an address-space limit anyway. The ordinary build runs
    // this test.
    GTEST_SKIP() << "operator new cannot throw std::bad_alloc under AddressSanitizer";
#endif
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    ASSERT_TRUE(writeFileBytes(folder + "/screensetup.txt", "A100\r\nC1\r\nD1\r\nH1\r\nL1\r\nG1\r\n"));
    // A drawing of 400 MB (a sparse file: no disk is used) cannot be read
    // under the limit below.
    {
        QFile dxf(QString::fromStdString(folder + "/d.dxf"));
        ASSERT_TRUE(dxf.open(QIODevice::WriteOnly));
        ASSERT_EQ(dxf.write("LINE\n"), 5);
        ASSERT_TRUE(dxf.resize(400ll << 20));
    }
    ASSERT_TRUE(writeFileBytes(folder + "/drawhelper_setup.txt", "FIL:" + folder + "/d.dxf\r\n"));
    ASSERT_TRUE(writeFileBytes(folder + "/DXFConversionOut.prg", "HSPD=1\r\nEND\r\n"));

    long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(f);
    }
    ASSERT_GT(pages, 0);
    const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (200u << 20);

    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const rlimit rl{limit, limit};
        if (setrlimit(RLIMIT_AS, &rl) != 0)
            _exit(2);
        int code = 3;
        try {
            DrawingConversion run(folder);
            for (int i = 0; i < 10 && run.tick(); ++i) {
            }
            code = run.finished() ? 0 : 3;
        } catch (...) {
            code = 4;  // the exception left the conversion
        }
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "the conversion died";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readFileBytes(folder + "/DXFConversionOut.prg"),
              "Fail DXF Conversion!\r\nNot enough memory to convert the DXF file.\r\n");
}

// A drawing from which nothing would be drawn fails at the reading stage and
// names the entity kinds it holds, each once, in the order met; a drawing
// with one drawable entity among the others converts.
TEST(DrawingConversion, NothingToDrawEndsInTheFailureFile)
{
    auto join = [](const std::vector<std::string>& lines, const char* end = "\n") {
        std::string s;
        for (const std::string& l : lines)
            s += l + end;
        return s;
    };
    auto entities = [&](const std::vector<std::string>& body) {
        return join({"  0", "SECTION", "  2", "HEADER", "  9", "$ACADVER", "  1", "AC1015", "  0", "ENDSEC",
                     "  0", "SECTION", "  2", "ENTITIES"}) +
               join(body) + join({"  0", "ENDSEC", "  0", "EOF"});
    };
    const std::vector<std::string> text = {"  0", "TEXT", "  8", "0", " 10", "1.0", " 20", "2.0", " 40", "2.5",
                                           "  1", "Part 7"};
    const std::vector<std::string> lwpolyline = {"  0", "LWPOLYLINE", " 90", "2", " 70", "0", " 10", "0.0",
                                                 " 20", "0.0", " 10", "5.0", " 20", "0.0"};
    auto cat = [](std::initializer_list<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (const auto& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    const std::string found = "No lines, circles, arcs or polylines in the drawing (found: ";

    struct Case {
        const char* name;
        std::string dxf;
        std::string why;  // empty: the drawing converts
        std::vector<std::string> vectors = {};
    };
    const std::vector<Case> cases = {
        {"TEXT and LWPOLYLINE", entities(cat({text, lwpolyline, text})), found + "TEXT, LWPOLYLINE)."},
        // The block's TEXT is not in the entities; ATTRIB and SEQEND are the
        // insert's own.
        {"only INSERT",
         join({"  0", "SECTION", "  2", "BLOCKS", "  0", "BLOCK", "  2", "B1", "  0", "TEXT", "  1", "x", "  0",
               "ENDBLK", "  0", "ENDSEC"}) +
             entities({"  0", "INSERT", "  2", "B1", " 66", "1", " 10", "0.0", " 20", "0.0", "  0", "ATTRIB",
                       "  1", "v", "  0", "SEQEND", "  0", "INSERT", "  2", "B1"}),
         found + "INSERT)."},
        {"empty ENTITIES section", entities({}), found + "nothing)."},
        {"empty file", "", found + "nothing)."},
        {"one LINE among TEXT entities",
         entities(cat({text, {"  0", "LINE", "  8", "0", " 10", "1.0", " 20", "2.0", " 11", "3.0", " 21", "4.0"},
                       text})),
         "",
         {"L1:2;3/4"}},
        {"a polyline of one vertex draws nothing",
         entities({"  0", "POLYLINE", " 10", "0.0", " 70", "0", "  0", "VERTEX", " 10", "1.0", " 20", "1.0", "  0",
                   "SEQEND"}),
         "No complete lines, circles, arcs or polylines in the drawing (found: POLYLINE)."},
        // No sections, a byte order mark and lone CR line ends; lines that
        // do not pair as code and value name no kind.
        {"more than ten kinds",
         "\xEF\xBB\xBF" + join({"0", "TEXT", "0", "MTEXT", "0", "TEXT", "0", "3DFACE", "0", "SPLINE", "0",
                                "ELLIPSE", "0", "HATCH", "0", "POINT", "0", "SOLID", "0", "DIMENSION", "0",
                                "LEADER", "0", "VIEWPORT", "0", "IMAGE", "0", "20", "0", "0.5"},
                               "\r"),
         found + "TEXT, MTEXT, 3DFACE, SPLINE, ELLIPSE, HATCH, POINT, SOLID, DIMENSION, LEADER, ...)."},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const std::string folder = dir.path().toStdString();
        ASSERT_TRUE(writeFileBytes(folder + "/screensetup.txt", "A100\r\nC1\r\nD1\r\nH1\r\nL1\r\nG1\r\n"));
        ASSERT_TRUE(writeFileBytes(folder + "/d.dxf", c.dxf));
        ASSERT_TRUE(writeFileBytes(folder + "/drawhelper_setup.txt", "FIL:" + folder + "/d.dxf\r\n"));
        ASSERT_TRUE(writeFileBytes(folder + "/DXFConversionOut.prg", "HSPD=1\r\nEND\r\n"));
        DrawingConversion run(folder);
        for (int i = 0; i < 10 && run.tick(); ++i) {
        }
        ASSERT_TRUE(run.finished()) << c.name;
        const auto out = readFileBytes(folder + "/DXFConversionOut.prg");
        ASSERT_TRUE(out) << c.name;
        if (c.why.empty()) {
            EXPECT_EQ(run.failureText(), "") << c.name;
            EXPECT_EQ(run.vectorList(), c.vectors) << c.name;
            EXPECT_EQ(run.conversionStage(), 4) << c.name;
            EXPECT_EQ(out->rfind("'******SET SPEED************\r\n", 0), 0u) << c.name;
        } else {
            EXPECT_EQ(run.conversionStage(), 2) << c.name;
            EXPECT_EQ(*out, "Fail DXF Conversion!\r\n" + c.why + "\r\n") << c.name;
        }
    }
}
