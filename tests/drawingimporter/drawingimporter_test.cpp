// DrawingImporter end to end: the real program in a private application
// folder, converting hand-written and R12 drawings.
#include "common/files/textfile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kinovar;

namespace {

using Lines = std::vector<std::string>;

// C over D gives the scale, here 1000 pulses for one drawing unit, so a coordinate of 5 comes out
// as 5000. H, L and G become the HSPD, LSPD and ACC lines.
const char* kScreenSetup = "A100\r\nB100\r\nC1000\r\nD1\r\nE1\r\nH1000\r\nL100\r\nG300\r\n";

// Each test gets a new folder with its own copy of the program in EXE. A test writes the input
// files beside that copy, names the drawing with setup() and converts it with run(). Files stay in
// place between runs of one test, so a loop must rewrite or remove whatever differs from case to
// case.
class Importer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal assertion in SetUp() keeps the test body from running without a folder or a
        // program.
        ASSERT_TRUE(dir_.isValid());
        exe_ = dir_.path().toStdString() + "/EXE";
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(exe_)));
        ASSERT_TRUE(QFile::copy(DRAWINGIMPORTER_EXE, QString::fromStdString(exe_ + "/DrawingImporter")));
    }
    std::string file(const std::string& name) const { return exe_ + "/" + name; }
    // ASSERT_TRUE returns from this helper alone: the test is marked as failed but goes on. The
    // bytes are written as given, so the caller decides on line ends.
    void write(const std::string& name, const std::string& bytes) { ASSERT_TRUE(writeFileBytes(file(name), bytes)); }
    // The default version is above 144, at which this model still has the small radius limit.
    // Passing extra replaces both default lines; an empty string leaves the FIL line alone.
    void setup(const std::string& dxf, const std::string& extra = "MOD:KVR-KQ7-SA\r\nVER:150\r\n")
    {
        write("drawhelper_setup.txt", "FIL:" + dxf + "\r\n" + extra);
    }
    std::string fixture(const char* name) const { return std::string(DXF_FIXTURES) + "/" + name; }
    // Runs the program and returns DXFConversionOut.prg's lines; its exit
    // status goes to status_ (-1: it did not end normally).
    Lines run()
    {
        // Reset first, because loops call run() repeatedly and an earlier status would hide a run
        // that did not end.
        status_ = -1;
        QProcess p;
        p.setProgram(QString::fromStdString(file("DrawingImporter")));
        p.setWorkingDirectory(dir_.path());  // the program must not rely on it
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start();
        // These checks are EXPECT because the ASSERT macros cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        // A process still running after the timeout also reports NormalExit, so its state is
        // tested before its exit code is taken.
        if (p.state() == QProcess::NotRunning && p.exitStatus() == QProcess::NormalExit)
            status_ = p.exitCode();
        auto bytes = readFileBytes(file("DXFConversionOut.prg"));
        // A line that no program contains stands for the missing file, so a comparison fails with
        // a readable result.
        if (!bytes)
            return {"(no output)"};
        // The last line must be ended by CR LF too, which splitting into lines would no longer
        // show. The size test comes first because size() - 2 would wrap around for a single byte.
        EXPECT_TRUE(bytes->empty() || (bytes->size() >= 2 && bytes->substr(bytes->size() - 2) == "\r\n"));
        return splitLines(*bytes);
    }
    // Joins the lines between the 6 head lines and the 11 closing lines. It fits only programs
    // made without pen files, as each pen line lengthens the closing part. With 21 lines, i runs
    // from 6 to 9 and gives four lines. Adding 11 to i, rather than subtracting it from size(),
    // avoids unsigned wrap-around on a short program and gives an empty string.
    std::string body(const Lines& program) const
    {
        std::string s;
        for (size_t i = 6; i + 11 < program.size(); ++i)
            s += program[i] + "|";
        return s;
    }

    QTemporaryDir dir_;
    std::string exe_;
    int status_ = -1;
};

// A failure is written to the same file as a program, as exactly these two lines, so it can be
// compared with the result of run().
Lines failure(const std::string& why) { return {"Fail DXF Conversion!", why}; }

}  // namespace

TEST_F(Importer, ConvertsR12DrawingWithAllEntityKinds)
{
    write("screensetup.txt", kScreenSetup);
    // The blank line must be dropped and the others indented by one space in SUB 1. The pen-down
    // file ends in a bare LF, which must be read as well.
    write("penup.txt", "OUT1=0\r\n\r\nDELAY=100\r\n");
    write("pendown.txt", "OUT1=1\n");
    setup(fixture("shapes_r12.dxf"));
    // The pen lifts only between paths; the first path needs no lift because the head has already
    // raised it. A circle starts at its leftmost point: centre 50000 with start 45000 means a
    // radius of 5000. The arc starts 4000 to the right of its centre, and its last number is in
    // thousandths of a degree.
    const Lines expected = {
        "'******SET SPEED************", "HSPD=1000", "LSPD=100", "ACC=300", "GOSUB 1 '***Pen Up",
        "X0Y0 '***Go to start position",
        "X0Y0", "GOSUB 2 '***Pen Down", "X10000Y0", "X10000Y5000",
        "GOSUB 1 '***Pen Up", "X20000Y20000", "GOSUB 2 '***Pen Down", "X30000Y20000",
        "GOSUB 1 '***Pen Up", "X70000Y70000", "GOSUB 2 '***Pen Down", "X80000Y70000", "X80000Y80000",
        "X70000Y80000", "X70000Y70000",
        "GOSUB 1 '***Pen Up", "X45000Y50000", "GOSUB 2 '***Pen Down", "CIRP50000:50000",
        "GOSUB 1 '***Pen Up", "X64000Y10000", "GOSUB 2 '***Pen Down", "ARCN60000:10000:90000",
        "GOSUB 1 '***Pen Up", "X0Y0", "END", "'***************************", "SUB 1 '***Pen Up",
        " OUT1=0", " DELAY=100", " V1=0", "ENDSUB", "'***************************", "SUB 2 '***Pen Down",
        " OUT1=1", " V1=1", "ENDSUB"};
    EXPECT_EQ(run(), expected);
    EXPECT_EQ(status_, 0);
}

// A drawing as CAD programs write it (R2000: header, layer table, blocks and
// objects, handles, owners and subclass markers, right-aligned group codes,
// POLYLINE with VERTEX and SEQEND, CR LF). cad_r2000.prg is what the
// converter made of it before its reader packed the lines into one buffer:
// the output must not change by a byte.
TEST_F(Importer, CadStyleDrawingGivesTheRecordedProgram)
{
    write("screensetup.txt", "A1000\r\nB1000\r\nC100\r\nD1\r\nE1\r\nH1000\r\nL100\r\nG300\r\n");
    write("penup.txt", "OUT1=0\r\n");
    write("pendown.txt", "OUT1=1\r\n");
    setup(fixture("cad_r2000.dxf"));
    // The returned lines are not used: the file's bytes are compared below, so that line ends
    // count as well.
    run();
    EXPECT_EQ(status_, 0);
    const auto expected = readFileBytes(fixture("cad_r2000.prg"));
    ASSERT_TRUE(expected);
    EXPECT_EQ(readFileBytes(file("DXFConversionOut.prg")), *expected);
}

TEST_F(Importer, OpenPolylineOtherModelAndMissingPenFiles)
{
    write("screensetup.txt", "A100\r\nC1\r\nD1\r\nH5\r\n");  // L and G missing: 0
    setup(fixture("open_polyline_r12.dxf"), "MOD:KVR-KW9-SA\r\n");
    const Lines out = run();
    // The size is asserted before the fixed indexes below are used. 6 head, 4 body and 11 closing
    // lines make 21; any pen line would raise the count.
    ASSERT_EQ(out.size(), 6u + 4 + 11);  // no pen lines
    EXPECT_EQ(out[1], "HSPD=5");
    EXPECT_EQ(out[2], "LSPD=0");
    EXPECT_EQ(out[3], "ACC=0");
    EXPECT_EQ(body(out), "X0Y0|GOSUB 2 '***Pen Down|X10Y0|X10Y10|");
    // Counted from the end: the closing part starts at size - 11, and its fifth line, at size - 7,
    // opens the pen-up routine.
    EXPECT_EQ(out[out.size() - 7], "SUB 1 '***Pen Up");
    EXPECT_EQ(out[out.size() - 6], " V1=0");  // no pen file: an empty routine
}

// A drawing from which nothing would be drawn is a failure, not a program of
// head and closing lines only; the reason names what the drawing holds.
TEST_F(Importer, NothingToDrawEndsInTheFailureFile)
{
    write("screensetup.txt", kScreenSetup);
    // A well-formed drawing whose ENTITIES section is empty, to tell "nothing" from entities that
    // are present but not converted.
    write("empty.dxf", "0\r\nSECTION\r\n2\r\nENTITIES\r\n0\r\nENDSEC\r\n0\r\nEOF\r\n");
    const std::pair<std::string, std::string> cases[] = {
        {fixture("text_and_lwpolyline.dxf"), "TEXT, LWPOLYLINE"},
        {file("empty.dxf"), "nothing"},
    };
    for (const auto& [dxf, found] : cases) {
        setup(dxf);
        write("DXFConversionOut.prg", "HSPD=1\r\nEND\r\n");  // a stale program is replaced
        EXPECT_EQ(run(), failure("No lines, circles, arcs or polylines in the drawing (found: " + found + ")."))
            << dxf;
    }
}

TEST_F(Importer, SetupFileVariants)
{
    write("screensetup.txt", kScreenSetup);
    // At 1000 pulses per unit the radius is 46340, one pulse above the small limit of 46339.
    // Whether the run succeeds therefore depends only on the model and version lines. The CIRCLE
    // stands without any section around it and is still read.
    write("c.dxf", "CIRCLE\r\n10\r\n0\r\n20\r\n0\r\n40\r\n46.34\r\n");
    struct Case {
        const char* name;
        std::string extra;
        Lines expected;  // empty: a program with a circle
    };
    const Lines small = failure(
        "Radius of circle can be no larger than 46339 pulses. Reduce the pulse/inch or pulse/mm paramter.");
    // The small limit holds for KQ7 at firmware 144 but not at 145, and a version that was not
    // read counts as 0. The key is the first three characters, in upper case, and the fourth may
    // be anything. Without a MOD line, or with KN7, the limit does not apply, even at version 1.
    const std::vector<Case> cases = {
        {"KQ7 firmware 144 limits the radius", "MOD:KVR-KQ7-SA\r\nVER:144\r\n", small},
        {"KQ7 firmware 145", "MOD:KVR-KQ7-SA\r\nVER:145\r\n", {}},
        {"any separator before the value", "MOD:KVR-KQ7-SA\r\nVER!144\r\n", small},
        {"lower-case key ignored: firmware 0", "MOD:KVR-KQ7-SA\r\nver:145\r\n", small},
        {"later line wins", "MOD:KVR-KQ7-SA\r\nVER:145\r\nVER:144\r\n", small},
        {"FIL alone", "", {}},
        {"another model", "MOD:KVR-KN7-SA\r\nVER:1\r\n", {}},
        {"version not a whole number", "VER:14.5\r\n",
         failure("Firmware version in drawhelper_setup.txt is not a whole number.")},
    };
    for (const auto& c : cases) {
        setup(file("c.dxf"), c.extra);
        const Lines out = run();
        if (c.expected.empty()) {
            // Keeps index 6 in range. That line is the first after the head: the circle's leftmost
            // point, 0 - 46340.
            ASSERT_GT(out.size(), 9u) << c.name;
            EXPECT_EQ(out[6], "X-46340Y0") << c.name;
            EXPECT_EQ(status_, 0) << c.name;
        } else {
            EXPECT_EQ(out, c.expected) << c.name;
            EXPECT_EQ(status_, 1) << c.name;
        }
    }
}

TEST_F(Importer, FailuresEndInTheFailureFile)
{
    // A drawing that converts, so cases using it can only fail through the configuration files.
    const std::string line = "LINE\r\n10\r\n0\r\n20\r\n0\r\n11\r\n1\r\n21\r\n1\r\n";
    write("ok.dxf", line);
    struct Case {
        const char* name;
        const char* screen;  // nullptr: no screensetup.txt
        std::string setupFile;  // empty: no drawhelper_setup.txt
        std::string dxf;        // written as bad.dxf when not empty
        std::string why;
    };
    const std::string okFil = "FIL:" + file("ok.dxf") + "\r\n";
    const std::string badFil = "FIL:" + file("bad.dxf") + "\r\n";
    const std::vector<Case> cases = {
        {"no screensetup.txt", nullptr, okFil, "", "Cannot find configuration files."},
        {"no drawhelper_setup.txt", kScreenSetup, "", "", "Cannot find configuration files."},
        {"missing DXF", kScreenSetup, "FIL:" + file("none.dxf") + "\r\n", "", "Cannot find DXF file!"},
        {"wildcard name", kScreenSetup, "FIL:" + exe_ + "/*.dxf\r\n", "", "Cannot find DXF file!"},
        {"no FIL line", kScreenSetup, "MOD:KVR-KQ7-SA\r\n", "", "No DXF file is named in drawhelper_setup.txt."},
        {"screensetup value not a number", "A100\r\nC1x\r\nD1\r\n", okFil, "",
         "Value in line 2 of screensetup.txt is not a number."},
        {"D of 0", "A100\r\nC1\r\nD0\r\n", okFil, "", "Length (D) in screensetup.txt is 0 or missing."},
        {"C missing", "A100\r\nD1\r\n", okFil, "", "Pulses (C) in screensetup.txt is 0 or missing."},
        {"A of 0", "A0\r\nC1\r\nD1\r\n", okFil, "", "Max Stroke Length (A) in screensetup.txt is 0 or missing."},
        {"DXF value not a number", kScreenSetup, badFil, "0\r\nSECTION\r\nLINE\r\n10\r\n1,5\r\n",
         "Value in line 5 of the DXF file is not a number."},
        {"value missing at the end", kScreenSetup, badFil, "0\r\nLINE\r\n10\r\n",
         "Value missing after line 3 of the DXF file."},
        {"scale overflow", kScreenSetup, badFil, "CIRCLE\r\n10\r\n1e7\r\n20\r\n0\r\n40\r\n1\r\n",
         "Value in line 7 of the DXF file is too large in pulses. Reduce the pulse/inch or pulse/mm parameter."},
        {"line over 32767 characters", kScreenSetup, badFil, "LINE\r\n" + std::string(32768, '9') + "\r\n",
         "Cannot read DXF file! Line 2 is longer than 32767 characters."},
        {"arc angles too large", kScreenSetup, badFil,
         "ARC\r\n10\r\n0\r\n20\r\n0\r\n40\r\n1\r\n50\r\n0\r\n51\r\n1e300\r\n",
         "Angles of arc A0:0;1000/0\\1E+300 are too large."},
        {"radius above the large limit", kScreenSetup, badFil, "ARC\r\n10\r\n0\r\n20\r\n0\r\n40\r\n134217\r\n50\r\n0\r\n51\r\n90\r\n",
         "Radius of circle can be no larger than 134216773 pulses. Reduce the pulse/inch or pulse/mm paramter."},
        {"out of range", kScreenSetup, "FIL:" + fixture("out_of_range_r12.dxf") + "\r\n", "",
         "Elements of picture is out of range. Increase the Max Stroke Length Parameter."},
    };
    for (const auto& c : cases) {
        // Clears the previous case's files, since a case tests a missing file by not writing it.
        // The result of remove() is ignored because the file may not exist; ok.dxf is kept for all
        // cases.
        for (const char* f : {"screensetup.txt", "drawhelper_setup.txt", "bad.dxf"})
            QFile::remove(QString::fromStdString(file(f)));
        if (c.screen)
            write("screensetup.txt", c.screen);
        if (!c.setupFile.empty())
            write("drawhelper_setup.txt", c.setupFile);
        if (!c.dxf.empty())
            write("bad.dxf", c.dxf);
        // A stale successful program must be replaced.
        write("DXFConversionOut.prg", "HSPD=1\r\nEND\r\n");
        EXPECT_EQ(run(), failure(c.why)) << c.name;
        // Missing configuration files mean no job (2); any other failure is 1.
        EXPECT_EQ(status_, c.why == "Cannot find configuration files." ? 2 : 1) << c.name;
    }
}

TEST_F(Importer, RangeBoundaryAtColumn5050)
{
    // A = 10, C = 1000, D = 1: 0.5 surface units per pulse.
    write("screensetup.txt", "A10\r\nC1000\r\nD1\r\nH1\r\nL1\r\nG1\r\n");
    // 10.1 becomes 10100 pulses, and half of that is 5050, the last column accepted. The line
    // passes although it is longer than the A value of 10.
    write("in.dxf", "LINE\r\n10\r\n0\r\n20\r\n0\r\n11\r\n10.1\r\n21\r\n0\r\n");   // column 5050
    // 10102 pulses give 5051. One column is two pulses, so this is the smallest step of whole
    // columns past the limit.
    write("out.dxf", "LINE\r\n10\r\n0\r\n20\r\n0\r\n11\r\n10.102\r\n21\r\n0\r\n"); // column 5051
    setup(file("in.dxf"));
    EXPECT_EQ(body(run()), "X0Y0|GOSUB 2 '***Pen Down|X10100Y0|");
    setup(file("out.dxf"));
    EXPECT_EQ(run(), failure("Elements of picture is out of range. Increase the Max Stroke Length Parameter."));
    // A circle whose rim leaves the area while centre and radius stay inside.
    write("rim.dxf", "CIRCLE\r\n10\r\n0.2\r\n20\r\n9.8\r\n40\r\n9\r\n");
    // The top of the rim is at 9800 + 9000 = 18800 pulses, or 9400 units, far beyond 5050, and yet
    // the circle is accepted. Index 8 follows the start point and the pen-down call.
    setup(file("rim.dxf"));
    EXPECT_EQ(run()[8], "CIRP200:9800");
}

TEST_F(Importer, RadiusFixtureAtTheSmallLimit)
{
    write("screensetup.txt", kScreenSetup);
    setup(fixture("big_circle_r12.dxf"), "MOD:KVR-KQ7-SA\r\nVER:144\r\n");
    EXPECT_EQ(run(), failure("Radius of circle can be no larger than 46339 pulses. Reduce the pulse/inch or "
                             "pulse/mm paramter."));
}

// The converted program compiles for the model it was written for.
TEST_F(Importer, ProgramCompilesWithProgTranslator)
{
    // Placed beside the importer because the translator's setup names the program by its bare file
    // name.
    ASSERT_TRUE(QFile::copy(PROGTRANSLATOR_EXE, QString::fromStdString(file("ProgTranslator"))));
    write("screensetup.txt", kScreenSetup);
    // These lines are copied into the two pen routines, so they must be commands the translator
    // accepts for both models.
    write("penup.txt", "DO1=0\r\nDELAY=100\r\n");
    write("pendown.txt", "DO1=1\r\nDELAY=100\r\n");
    for (const char* model : {"KVR-KQ7-SA", "KVR-KN7-SA"}) {
        setup(fixture("shapes_r12.dxf"), std::string("MOD:") + model + "\r\nVER:150\r\n");
        const Lines program = run();
        // A failed conversion would start with another line; stopping here keeps a failure text
        // from being passed to the translator.
        ASSERT_EQ(program[0], "'******SET SPEED************") << model;
        write("progtranslator_setup.txt", std::string("MOD:") + model +
                                              "\r\nOPE:COMPILE\r\nFIL:DXFConversionOut.prg\r\nVER:150\r\n");
        // Otherwise the first model's result could be taken for the second's if the translator
        // wrote nothing.
        QFile::remove(QString::fromStdString(file("CompileOut.txt")));
        QProcess p;
        p.setProgram(QString::fromStdString(file("ProgTranslator")));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start();
        ASSERT_TRUE(p.waitForFinished(60000));
        const auto result = readTextLines(file("CompileOut.txt"));
        ASSERT_TRUE(result && !result->empty()) << model;
        // The verdict is looked for in the first line only; the next two are added to the message
        // when they exist.
        EXPECT_EQ((*result)[0].find("Failed"), std::string::npos)
            << model << ": " << (result->size() > 2 ? (*result)[1] + " " + (*result)[2] : "");
    }
}
