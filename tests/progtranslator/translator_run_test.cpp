// The run driver without its window: start-up, Cancel, result files and the
// loading of compiled programs for a decompile.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "progtranslator/compiled_forms.h"
#include "progtranslator/translator_run.h"

namespace kinovar {
namespace {

// Drives TranslatorRun inside the test process, with a temporary folder per test in place of the
// program's own. The usual path is a setup file, start() to read it, tick() to do the work in
// steps, and a result file written when the run finishes. cancel() and closeRequested() cut that
// path short. Other tests skip start(), fill data() by hand and call FinishAndExit(), which turns
// that state into result files. The fixture's helpers write and read files byte for byte.
class RunFolder : public ::testing::Test {
protected:
    std::string folder() const { return dir_.path().toStdString(); }
    std::string path(const std::string& name) const { return folder() + "/" + name; }
    // Replaces an existing file, so a test can call setup() again for its next run. A failed
    // ASSERT leaves only this helper: the test is marked as failed but goes on.
    void write(const std::string& name, const std::string& bytes)
    {
        QFile f(QString::fromStdString(path(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    // Returns a marker for a file that cannot be opened, so that a missing result is not mistaken
    // for an empty one.
    std::string read(const std::string& name) const
    {
        QFile f(QString::fromStdString(path(name)));
        if (!f.open(QIODevice::ReadOnly))
            return "<missing>";
        return f.readAll().toStdString();
    }
    void setup(const std::string& text) { write("progtranslator_setup.txt", text); }

    QTemporaryDir dir_;
};

TEST_F(RunFolder, CancelBeforeTheFirstTick)
{
    setup("MOD:KVR-KQ7-SA\r\nOPE:COMPILE\r\nFIL:Program.prg\r\n");
    write("Program.prg", "V1=1\r\nEND\r\n");
    TranslatorRun run(folder());
    ASSERT_TRUE(run.start());
    // No tick has run, so cancel() itself has to write the result and finish the run.
    run.cancel();
    EXPECT_TRUE(run.finished());
    // "NONE" is the message a run starts with (SetupGrammar checks it after start()); it shows
    // that no step had set a reason.
    EXPECT_EQ(read("CompileOut.txt"), "Failed Compile!\r\nNONE\r\nLine: 0\r\n");
    EXPECT_EQ(read("CompileOut_LineCount.txt"), "<missing>");
}

TEST_F(RunFolder, CancelDuringADecompile)
{
    setup("MOD:KVR-KQ7-SA\r\nOPE:DECOMPILE\r\nFIL:UploadOut.txt\r\n");
    TranslatorRun run(folder());
    ASSERT_TRUE(run.start());
    // UploadOut.txt was not written in this test: start() succeeds without it, because the input
    // is not needed before the first tick.
    run.cancel();
    EXPECT_EQ(read("DecompileOut.prg"), "FAILED DECOMPILE\r\n\r\n");
    EXPECT_EQ(read("CompileOut.txt"), "<missing>");
}

// The close box also ends the run with the operation's failure, and gives a
// reason where no step set one.
TEST_F(RunFolder, CloseBoxGivesAReason)
{
    setup("MOD:KVR-KQ7-SA\r\nOPE:DECOMPILE\r\nFIL:UploadOut.txt\r\n");
    TranslatorRun run(folder());
    ASSERT_TRUE(run.start());
    run.closeRequested();
    EXPECT_TRUE(run.finished());
    EXPECT_EQ(read("DecompileOut.prg"), "FAILED DECOMPILE\r\nGeneral Error!\r\n");
    // Has to come before the second half, which runs a compile in the same folder and creates this
    // file.
    EXPECT_EQ(read("CompileOut.txt"), "<missing>");

    setup("MOD:KVR-KQ7-SA\r\nOPE:COMPILE\r\nFIL:Program.prg\r\n");
    TranslatorRun compile(folder());
    ASSERT_TRUE(compile.start());
    compile.data().failCompile("Unknown Command!", 7);  // a message already set stays
    compile.closeRequested();
    EXPECT_EQ(read("CompileOut.txt"), "Failed Compile!\r\nUnknown Command!\r\nLine: 7\r\n");
}

// A window whose Cancel is clicked while a stage lets events run: the
// stage stops there and the run ends with the failure of its operation.
class CancelOnBreak : public RunView {
public:
    // Takes the number of the break at which to cancel, counted from 1.
    explicit CancelOnBreak(int atBreak) : atBreak_(atBreak) {}
    // The run needs the view in its constructor and the view needs the run, so this is filled in
    // afterwards. It must be set before the run works, since processEvents() uses it at the chosen
    // break.
    TranslatorRun* run = nullptr;
    void processEvents() override
    {
        // The count matches once, so cancel() is called a single time even if the stage were to
        // let events run again.
        if (++breaks_ == atBreak_)
            run->cancel();
    }

private:
    int atBreak_;
    int breaks_ = 0;
};

TEST_F(RunFolder, CancelWhileAStageLetsEventsRun)
{
    std::string program;
    // The break numbers listed below hold for a program of this length. Another length may change
    // how many breaks a stage has and so move a cancel into a different stage.
    for (int i = 0; i < 25000; ++i)
        program += "V1 = V1 + 1\r\n";
    program += "END\r\n";
    write("Program.prg", program);
    // Breaks 1-3: cleaning; 4-6: tokenising; 7-9: checks.
    for (int atBreak : {1, 3, 5, 8}) {
        setup("MOD:KVR-KQ7-SA\r\nOPE:COMPILE\r\nFIL:Program.prg\r\n");
        // Every pass expects the same text, so without the removal a pass that wrote nothing would
        // succeed on the result of the one before.
        QFile::remove(QString::fromStdString(path("CompileOut.txt")));
        CancelOnBreak view(atBreak);
        TranslatorRun run(folder(), &view);
        view.run = &run;
        ASSERT_TRUE(run.start());
        // The limit keeps a run that ignores the cancel from looping for ever; it then fails the
        // check on finished(). Four ticks must be enough to reach break 8, in the third stage.
        for (int tick = 0; tick < 4 && !run.finished(); ++tick)
            run.tick();
        EXPECT_TRUE(run.finished()) << atBreak;
        EXPECT_EQ(read("CompileOut.txt"), "Failed Compile!\r\nNONE\r\nLine: 0\r\n") << atBreak;
        EXPECT_EQ(read("CompileOut_LineCount.txt"), "<missing>") << atBreak;
    }

    std::string compiled;
    for (int i = 0; i < 25000; ++i)
        compiled += "CV1\r\n";
    write("UploadOut.txt", compiled);
    setup("MOD:KVR-KQ7-SA\r\nOPE:DECOMPILE\r\nFIL:UploadOut.txt\r\n");
    CancelOnBreak view(1);
    TranslatorRun run(folder(), &view);
    view.run = &run;
    ASSERT_TRUE(run.start());
    run.tick();
    EXPECT_TRUE(run.finished());
    EXPECT_EQ(read("DecompileOut.prg"), "FAILED DECOMPILE\r\n\r\n");
}

TEST_F(RunFolder, SetupGrammar)
{
    // One text covers several rules: a leading blank line and an unknown key are passed over, the
    // fourth character need not be a colon, the keys may come in any order, and the later of two
    // FIL lines wins. VER:15699 is kept as 156, without its last two digits.
    setup("\r\nMOD=KVR-KQ7-SA\r\nVER:15699\r\nXYZ:whatever\r\nFIL:first.prg\r\nFIL:Program.prg\r\nOPE:COMPILE\r\n");
    TranslatorRun run(folder());
    ASSERT_TRUE(run.start());
    EXPECT_EQ(run.data().ModelName, "KVR-KQ7-SA");
    EXPECT_EQ(run.data().FirmwareVersion, 156);
    EXPECT_EQ(run.data().ToolFile, "Program.prg");
    EXPECT_EQ(run.data().ToolOperation, 1);
    EXPECT_EQ(run.data().Opcodes.branch, "KQ7+");
    EXPECT_EQ(run.data().compileMsg, "NONE");

    for (const char* ope : {"compile", "COMPILE ", "DECOMPILE", ""}) {
        setup(std::string("MOD:KVR-KQ7-SA\r\nOPE:") + ope + "\r\n");
        TranslatorRun other(folder());
        ASSERT_TRUE(other.start());
        EXPECT_EQ(other.data().ToolOperation, 2) << ope;
        EXPECT_EQ(other.data().FirmwareVersion, 0);
    }
}

TEST_F(RunFolder, NoOperationStillAnswersTheCaller)
{
    setup("MOD:KVR-KQ7-SA\r\nFIL:Program.prg\r\n");
    TranslatorRun run(folder());
    // start() accepts a setup without an operation; the failure is only written by the first tick.
    ASSERT_TRUE(run.start());
    run.tick();
    EXPECT_TRUE(run.finished());
    EXPECT_EQ(read("CompileOut.txt"), "Failed Compile!\r\nGeneral Error!\r\nLine: 0\r\n");
}

TEST_F(RunFolder, MissingSetupFile)
{
    TranslatorRun run(folder());
    // Here start() itself writes the result and finishes the run, so a caller that gets false has
    // nothing left to do.
    EXPECT_FALSE(run.start());
    EXPECT_TRUE(run.finished());
    EXPECT_EQ(read("CompileOut.txt"), "Failed Compile!\r\nCould not find configuration file\r\n");
}

// Writes a compile result for given compiled lines.
void writeCompiled(TranslatorRun& run, const std::string& model, int lines)
{
    auto& d = run.data();
    d.ModelName = model;
    d.ToolOperation = 1;
    d.CompiledCount = 0;
    // The given number includes the closing XX: 10 adds CV0 to CV8 and then XX, and 1 adds XX
    // alone.
    for (int i = 0; i < lines - 1; ++i)
        d.AddItemToCompile("CV" + std::to_string(i));
    d.AddItemToCompile("XX");
    // Marks the compile as successful for FinishAndExit(); the test of a failed compile leaves it
    // unset and gets the failure text.
    d.compileDone = true;
    run.FinishAndExit();
}

TEST_F(RunFolder, CompileResultForms)
{
    {
        TranslatorRun run(folder());
        writeCompiled(run, "KVR-KQ7-QZV-F", 10);
        const std::string image = read("CompileOut.txt");
        // 36 table records, ten lines and the end record are 47 units of 8 bytes, 376 in all; the
        // count of 46 leaves out the end record.
        EXPECT_EQ(image.size(), 376u);
        // There is no program start among the lines, so the first table entry is expected to hold
        // -1.
        EXPECT_EQ(image.substr(0, 6), TableRecord('P', 0, -1));
        EXPECT_EQ(read("CompileOut_LineCount.txt"), "46\r\n");
    }
    {
        TranslatorRun run(folder());
        writeCompiled(run, "KVR-KQ7-QZV", 1);
        // The smallest program, XX alone: 36 + 1 + 1 = 38 units, with a count of 37.
        EXPECT_EQ(read("CompileOut.txt").size(), 38u * 8);
        EXPECT_EQ(read("CompileOut_LineCount.txt"), "37\r\n");
    }
    {
        TranslatorRun run(folder());
        // This model gets the text form although its name begins like those of the image models,
        // so a test on the shared beginning of the name would not do.
        writeCompiled(run, "KVR-KQ7-QZV-T", 10);
        const std::string text = read("CompileOut.txt");
        EXPECT_EQ(text.substr(0, 5), "CV0\r\n");
        EXPECT_EQ(text.substr(text.size() - 6), "XX\r\n\r\n");
        EXPECT_EQ(read("CompileOut_LineCount.txt"), "11\r\n");
    }
}

TEST_F(RunFolder, AFailedCompileLeavesTheOldLineCount)
{
    write("CompileOut_LineCount.txt", "7\r\n");
    TranslatorRun run(folder());
    auto& d = run.data();
    d.ToolOperation = 1;
    d.failCompile("Unknown Command!", 12);
    run.FinishAndExit();
    EXPECT_EQ(read("CompileOut.txt"), "Failed Compile!\r\nUnknown Command!\r\nLine: 12\r\n");
    EXPECT_EQ(read("CompileOut_LineCount.txt"), "7\r\n");
}

TEST_F(RunFolder, ALineCountThatCannotBeWrittenFailsTheCompile)
{
    // A folder that bears the file's name makes opening it for writing fail, whatever rights the
    // user has.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path("CompileOut_LineCount.txt"))));
    TranslatorRun run(folder());
    writeCompiled(run, "KVR-KQ7-SA", 3);
    // The lines were compiled, but a caller must not see a success whose line count is absent, so
    // the result turns into a failure.
    EXPECT_EQ(read("CompileOut.txt"), "Failed Compile!\r\nGeneral Error!\r\nLine: 0\r\n");
}

TEST_F(RunFolder, AnImageLineThatCannotBeEncodedFailsTheCompile)
{
    TranslatorRun run(folder());
    auto& d = run.data();
    d.ModelName = "KVR-KQ7-QZV-S";
    d.ToolOperation = 1;
    // 99999999999 does not fit the four bytes that a record has for its value.
    d.AddItemToCompile("&41$99999999999");
    d.AddItemToCompile("XX");
    // The compile counts as done, so the failure can only arise while the result is being written.
    d.compileDone = true;
    run.FinishAndExit();
    EXPECT_EQ(read("CompileOut.txt"), "Failed Compile!\r\nGeneral Error!\r\nLine: 0\r\n");
}

std::vector<std::string> loaded(RunFolder& f, TranslatorRun& run)
{
    (void)f;
    run.LoadCompiledFile();
    auto lines = run.data().CompiledLines;
    // LoadedCount says how many entries belong to the file; the vector may be longer. The cut is
    // made on a copy and leaves the run's own data as it was.
    lines.resize(static_cast<size_t>(run.data().LoadedCount));
    return lines;
}

TEST_F(RunFolder, LoadsCompiledProgramsByModel)
{
    setup("MOD:KVR-KQ7-SA\r\nOPE:DECOMPILE\r\nFIL:UploadOut.txt\r\n");
    {
        // Text: every line ended by a CR, empty ones too; LFs dropped; the
        // text after the last CR is not a line.
        write("UploadOut.txt", "CV1\r\n\r\nVR2\rXX\nYY");
        TranslatorRun run(folder());
        ASSERT_TRUE(run.start());
        // CV1 ends at its CR, the next CR closes an empty line, and VR2 ends at a lone CR. XX and
        // YY, joined once the LF is dropped, have no CR after them and are lost.
        EXPECT_EQ(loaded(*this, run), (std::vector<std::string>{"CV1", "", "VR2"}));
    }
    {
        // Image: tables skipped, end at the end record.
        std::array<int32_t, 5> p{};
        p.fill(-1);
        std::array<int32_t, 33> s{};
        s.fill(-1);
        // CV2573 puts the bytes 13 and 10 inside a record, so an image cut at line ends would fall
        // apart. "garbage!" is exactly one 8-byte unit and would show up as a third line if
        // loading ran on past the end record.
        const std::string image = CompiledImage::build({"CV2573", "XX"}, 2, p, s) + "garbage!";
        write("UploadOut.txt", image);
        setup("MOD:KVR-KQ7-QZV-F\r\nOPE:DECOMPILE\r\nFIL:UploadOut.txt\r\n");
        TranslatorRun run(folder());
        ASSERT_TRUE(run.start());
        EXPECT_EQ(loaded(*this, run), (std::vector<std::string>{"CV2573", "XX"}));
    }
    {
        // 8-byte units, bare line ends skipped, no table and no end test.
        write("UploadOut.txt", *EncodeRecord("VR5") + "\r\n\r\n" + *EncodeRecord("XX") + "\r\n$$$$$$\r\n");
        setup("MOD:KVR-KQ7-QZV-T\r\nOPE:DECOMPILE\r\nFIL:UploadOut.txt\r\n");
        TranslatorRun run(folder());
        ASSERT_TRUE(run.start());
        // With no end test the end record is decoded like any other: "$$" and then four bytes of
        // 36, which make 36 * (1 + 256 + 65536 + 16777216) = 606348324.
        EXPECT_EQ(loaded(*this, run), (std::vector<std::string>{"VR5", "XX", "$$606348324"}));
    }
}

TEST_F(RunFolder, NothingToDecompile)
{
    // nullptr stands for no file at all. The element type is spelled out because it cannot be
    // deduced from string literals mixed with nullptr.
    for (const char* content : std::initializer_list<const char*>{"", "XX\r\n", "\r\n", nullptr}) {
        // Without this the nullptr pass would find the file of the pass before it.
        QFile::remove(QString::fromStdString(path("UploadOut.txt")));
        if (content)
            write("UploadOut.txt", content);
        setup("MOD:KVR-KQ7-SA\r\nOPE:DECOMPILE\r\nFIL:UploadOut.txt\r\n");
        TranslatorRun run(folder());
        ASSERT_TRUE(run.start());
        run.tick();
        EXPECT_TRUE(run.finished());
        EXPECT_EQ(read("DecompileOut.prg"), "FAILED DECOMPILE\r\nNothing to decompile!\r\n");
    }
}

TEST_F(RunFolder, DecompileLineOverflow)
{
    std::string big;
    big.reserve(3000001 * 4);
    // One line more than the limit of 3000000, at four bytes each; the space is reserved
    // beforehand to avoid repeated growth.
    for (int i = 0; i < 3000001; ++i)
        big += "XX\r\n";
    write("UploadOut.txt", big);
    setup("MOD:KVR-KQ7-SA\r\nOPE:DECOMPILE\r\nFIL:UploadOut.txt\r\n");
    TranslatorRun run(folder());
    ASSERT_TRUE(run.start());
    run.tick();
    EXPECT_TRUE(run.finished());
    // The reason line stays empty, as after a cancel, and the overflow text follows as a line of
    // its own.
    EXPECT_EQ(read("DecompileOut.prg"),
              "FAILED DECOMPILE\r\n\r\nLine overflow! Compiled lines has exceeded: 3000000\r\n");
}

TEST_F(RunFolder, SuccessfulDecompileEndsWithAnEmptyLine)
{
    TranslatorRun run(folder());
    auto& d = run.data();
    d.ToolOperation = 2;
    d.DecompiledLines = {"V1 = 2", "END"};
    d.DecompiledCount = 2;
    d.decompileDone = true;
    run.FinishAndExit();
    // Each line gets CR LF and one empty line closes the file, just as in the text form of a
    // compile.
    EXPECT_EQ(read("DecompileOut.prg"), "V1 = 2\r\nEND\r\n\r\n");
}

}  // namespace
}  // namespace kinovar
