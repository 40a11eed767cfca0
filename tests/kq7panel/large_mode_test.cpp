// Large Program Mode's operations and button states on their own, with the
// real ProgTranslator: choosing and creating the program file, Edit,
// Compile with its line count and the 50000-line limit, the SD-card copy,
// and taking a drawing conversion over the program file.
#include "prog_fixture.h"

#include "common/engines/program/largeprogrammode.h"

using namespace kinovar;
using namespace kinovar::sim;
using namespace kinovar::test;

namespace {

using Buttons = LargeProgramButtons;

class LargeMode : public ProgramScreenTest {
protected:
    void SetUp() override
    {
        ProgramScreenTest::SetUp();
        session_.ModelName = "KVR-KQ7-QZV";
        mode_.enter();
    }
    void TearDown() override
    {
        session_.LargeProgramPath.clear();
        ProgramScreenTest::TearDown();
    }
    QString userFile(const char* name) const { return dir_.path() + "/" + name; }
    void writeUserFile(const char* name, const QByteArray& bytes) { writeFile(QString("../") + name, bytes); }
    QByteArray userBytes(const char* name) const { return readFile(QString("../") + name); }

    LargeProgramMode mode_{session_, kq7Family()};
};

// edit, compile, download, save, convert
Buttons state(bool e, bool c, bool d, bool s, bool v) { return Buttons{e, c, d, s, v}; }

}  // namespace

TEST_F(LargeMode, ButtonStatesThroughTheFileChoices)
{
    EXPECT_EQ(mode_.buttons(), state(0, 0, 0, 0, 0));
    EXPECT_TRUE(session_.LargeProgramPath.isEmpty());

    // A new file: created empty; Convert stays as it was.
    ASSERT_TRUE(mode_.createNew(userFile("a.prg"), [](const QString&) { return true; }));
    EXPECT_TRUE(QFile::exists(userFile("a.prg")));
    EXPECT_EQ(mode_.buttons(), state(1, 1, 0, 0, 0));

    // An existing file, the question answered No: the path, the file and
    // the buttons are left as they were.
    writeUserFile("b.prg", "END\r\n");
    QString asked;
    EXPECT_FALSE(mode_.createNew(userFile("b.prg"), [&](const QString& name) { asked = name; return false; }));
    EXPECT_EQ(asked, "b.prg");
    EXPECT_EQ(session_.LargeProgramPath, userFile("a.prg"));
    EXPECT_EQ(userBytes("b.prg"), "END\r\n");
    EXPECT_EQ(mode_.buttons(), state(1, 1, 0, 0, 0));
    // Yes: emptied, and Convert goes on.
    EXPECT_TRUE(mode_.createNew(userFile("b.prg"), [](const QString&) { return true; }));
    EXPECT_EQ(userBytes("b.prg"), "");
    EXPECT_EQ(session_.LargeProgramPath, userFile("b.prg"));
    EXPECT_EQ(mode_.buttons(), state(1, 1, 0, 0, 1));

    mode_.enter();
    EXPECT_EQ(mode_.buttons(), state(0, 0, 0, 0, 0));
    mode_.chooseExisting(userFile("none.prg"));  // not checked for existence
    EXPECT_EQ(session_.LargeProgramPath, userFile("none.prg"));
    EXPECT_EQ(mode_.buttons(), state(1, 1, 0, 0, 1));
}

TEST_F(LargeMode, EditOpensAnExistingFileOnly)
{
    QStringList opened;
    auto opener = [&](const QString& path) { opened << path; return true; };
    mode_.edit(opener);
    EXPECT_EQ(shown(), "No file selected.");
    dialogs_.shown.clear();
    mode_.chooseExisting(userFile("gone.prg"));
    mode_.edit(opener);
    EXPECT_EQ(shown(), "File " + userFile("gone.prg").toStdString() + " does not exist!");
    dialogs_.shown.clear();
    writeUserFile("gone.prg", "END\r\n");
    mode_.edit(opener);
    EXPECT_EQ(opened, QStringList{userFile("gone.prg")});
    mode_.edit([](const QString&) { return false; });
    EXPECT_EQ(shown(), "Error opening file!");
}

TEST_F(LargeMode, CompileCountsLinesAndNeverJudgesAStaleResult)
{
    writeUserFile("p.prg", "V1 = 1\r\nV2 = 2\r\nEND\r\n");
    mode_.chooseExisting(userFile("p.prg"));
    mode_.compile();
    EXPECT_EQ(shown(), "Done!");
    EXPECT_EQ(file("Program.prg"), "V1 = 1\r\nV2 = 2\r\nEND\r\n");
    const QString count = mode_.Lines();
    EXPECT_GT(count.toInt(), 0) << count.toStdString();
    EXPECT_EQ(mode_.buttons(), state(1, 1, 1, 1, 1));

    // The file gone: "Error opening file!", the earlier result is not
    // judged again and nothing stale is offered.
    dialogs_.shown.clear();
    ASSERT_TRUE(QFile::remove(userFile("p.prg")));
    mode_.compile();
    EXPECT_EQ(shown(), "Error opening file!");
    EXPECT_EQ(mode_.Lines(), "Error!");
    EXPECT_EQ(mode_.buttons(), state(1, 1, 0, 0, 1));

    // A failed compile shows the compiler's text and turns Save and Download off.
    writeUserFile("p.prg", "END\r\n");
    mode_.compile();
    ASSERT_EQ(mode_.buttons(), state(1, 1, 1, 1, 1));
    dialogs_.shown.clear();
    writeUserFile("p.prg", "NOSUCHWORD 12\r\nEND\r\n");
    mode_.compile();
    EXPECT_EQ(shown().rfind("Failed Compile!", 0), 0u) << shown();
    EXPECT_EQ(mode_.Lines(), "Error!");
    EXPECT_EQ(mode_.buttons(), state(1, 1, 0, 0, 1));
}

TEST_F(LargeMode, DownloadOnlyBelowFiftyThousandLines)
{
    // A program that compiles to 49999 lines, then to 50000.
    auto program = [](int statements) {
        QByteArray text;
        for (int i = 0; i < statements; ++i)
            text += "DELAY=10\r\n";
        return text + "END\r\n";
    };
    writeUserFile("big.prg", program(1));
    mode_.chooseExisting(userFile("big.prg"));
    mode_.compile();
    const int perProgram = mode_.Lines().toInt() - 1;  // lines beside the statements
    ASSERT_GE(perProgram, 0);

    writeUserFile("big.prg", program(49999 - perProgram));
    mode_.compile();
    EXPECT_EQ(mode_.Lines(), "49999");
    EXPECT_TRUE(mode_.buttons().download && mode_.buttons().save);

    writeUserFile("big.prg", program(50000 - perProgram));
    mode_.compile();
    EXPECT_EQ(mode_.Lines(), "50000");
    EXPECT_FALSE(mode_.buttons().download);
    EXPECT_TRUE(mode_.buttons().save);
}

TEST_F(LargeMode, SdProgramCopyAndConversionTakeOver)
{
    writeFile("CompileOut.txt", "L0,1,2\r\nL1,0,0\r\n");
    mode_.saveSdProgram(userFile("Tervolt.txt"));
    EXPECT_EQ(userBytes("Tervolt.txt"), "L0,1,2\r\nL1,0,0\r\n");
    mode_.saveSdProgram(QString());
    mode_.saveSdProgram(userFile("*.txt"));
    EXPECT_EQ(shown(), "Save Done!|Save Error!|Save Error!");

    // A conversion replaces the program file; a failed one shows its reason
    // and leaves the operator's file alone.
    dialogs_.shown.clear();
    writeUserFile("mine.prg", "MINE\r\n");
    mode_.chooseExisting(userFile("mine.prg"));
    writeFile("DXFConversionOut.prg", "Fail DXF Conversion!\r\nNo DXF file.\r\n");
    mode_.takeConversion(exeFile("DXFConversionOut.prg"));
    EXPECT_EQ(shown(), "Fail DXF Conversion!\r\nNo DXF file.\r\n");
    EXPECT_EQ(userBytes("mine.prg"), "MINE\r\n");
    dialogs_.shown.clear();
    writeFile("DXFConversionOut.prg", "HSPD=1000\r\nEND\r\n");
    mode_.takeConversion(exeFile("DXFConversionOut.prg"));
    EXPECT_EQ(shown(), "Save Done!");
    EXPECT_EQ(userBytes("mine.prg"), "HSPD=1000\r\nEND\r\n");
}
