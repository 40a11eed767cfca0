// The tool hand-off helpers on their own: result verdicts, the compile error
// line, line selection in a program box, program files as bytes, file tests,
// the device number of a "DN" reply, and starting and waiting for programs.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include "common/engines/program/programops.h"
#include "commonui/programtextbox.h"
#include "common/engines/program/toolrunner.h"
#include "commonui/programfile.h"
#include "kq7panel/kq7models.h"

using namespace kinovar;

namespace {

// ASSERT_TRUE returns from this helper only: a failed open is recorded as a test failure, but the
// calling test goes on.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A newly created file has no execute permission, so the owner's bit is added to let the script be
// started.
void writeScript(const QString& path, const QByteArray& body)
{
    writeBytes(path, "#!/bin/sh\n" + body + "\n");
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
}

}  // namespace

// The verdict rests on how the first line is written. A failure message is rebuilt line by line
// with CR LF after each, so "Line: 3" without a line end comes back as "Line: 3\r\n". Text that
// names no failure, even empty text, counts as success.
TEST(ProgResultFile, FirstLineDecidesAndTheFailureShowsEveryLine)
{
    struct Case {
        const char* file;
        bool success;
        const char* message;
    };
    const Case cases[] = {
        {"DOWNLOAD FAILED!\r\nLine count exceeds memory!\r\n", false,
         "DOWNLOAD FAILED!\r\nLine count exceeds memory!\r\n"},
        {"Failed Compile!\r\nUnknown Command!\r\nLine: 3", false,
         "Failed Compile!\r\nUnknown Command!\r\nLine: 3\r\n"},
        {"FAILED DECOMPILE\r\n", false, "FAILED DECOMPILE\r\n"},
        {"DOWNLOAD SUCCESS!\r\n", true, "Done!"},
        {"upload failed\r\n", true, "Done!"},             // letter case as written only
        {"L0,1,2\r\nDOWNLOAD FAILED!\r\n", true, "Done!"},  // only the first line counts
        {"", true, "Done!"},
    };
    for (const Case& c : cases) {
        const ResultVerdict v = judgeResultText(c.file);
        EXPECT_EQ(v.success, c.success) << c.file;
        EXPECT_EQ(v.message.toStdString(), c.message) << c.file;
    }
}

// The number is taken from the last matching line, so "Line: 4" followed by "Line: 9" gives 9, and
// a blank after the digits does no harm. Without a usable number the result is nullopt, which
// leaves no line to select.
TEST(ProgResultFile, CompileErrorLineIsTheLastLineHoldingLine)
{
    EXPECT_EQ(compileErrorLine("Failed Compile!\r\nBad value!\r\nLine: 12\r\n"), 12);
    EXPECT_EQ(compileErrorLine("Failed Compile!\r\nLine: 4\r\nLine: 9\r\n"), 9);
    EXPECT_EQ(compileErrorLine("Failed Compile!\r\nx\r\nLine: 7 \r\n"), 7);
    EXPECT_EQ(compileErrorLine("Failed Compile!\r\nCould not find .prg file!\r\n"), std::nullopt);
    EXPECT_EQ(compileErrorLine("Failed Compile!\r\nLine: none\r\n"), std::nullopt);
    EXPECT_EQ(compileErrorLine("Failed Compile!\r\nLine: 70000\r\n"), std::nullopt);  // 16 bits
}

TEST(ProgResultFile, MissingFilesAreErrorsForTheCaller)
{
    QTemporaryDir dir;
    // The folder is empty, so the file cannot be read. That throws, whereas a file that is there
    // but empty would be judged a success.
    EXPECT_THROW(judgeResultFile(dir.path() + "/DownloadOut.txt"), ToolError);
}

TEST(ProgEditorLine, SelectionRunsFromThePreviousCrToThisOne)
{
    const std::string text = "abc\r\ndef";
    const auto first = editorLineSelection(text, 1);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->start, 0);
    EXPECT_EQ(first->length, 3);
    const auto second = editorLineSelection(text, 2);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->start, 4);  // the LF after the first line's CR comes first
    EXPECT_EQ(second->length, 4);
    for (int line : {0, -1, 3})
        EXPECT_FALSE(editorLineSelection(text, line)) << line;
}

TEST(ProgEditorLine, BoxSelectsTheLineTextOrNothing)
{
    QPlainTextEdit box;
    // The box must give back the CR LF line ends it was loaded with, because the line selection
    // counts CRs.
    setProgramBoxText(box, "V1=1\r\nV2=x\r\nEND\r\n");
    EXPECT_EQ(programBoxText(box), "V1=1\r\nV2=x\r\nEND\r\n");
    SelectEditorLine(2, box);
    // The LF that editorLineSelection puts before the second line does not show up in the box's
    // selection.
    EXPECT_EQ(box.textCursor().selectedText(), "V2=x");
    SelectEditorLine(1, box);
    EXPECT_EQ(box.textCursor().selectedText(), "V1=1");
    for (int16_t line : {int16_t(0), int16_t(9)}) {
        SelectEditorLine(line, box);
        EXPECT_EQ(box.textCursor().selectedText(), "V1=1") << line;  // unchanged
    }
}

TEST(ProgFileText, ProgramTextAsFileBytes)
{
    struct Case {
        const char* text;
        const char* compiled;  // Program.prg from a box (after its final CR LF is ensured)
        const char* saved;     // a saved program file
    };
    // Program.prg takes only lines that are closed by CR LF, so an unfinished "END" is lost unless
    // the caller adds the line end first. A saved file gets the missing CR LF added, which turns
    // empty text into a single line end.
    const Case cases[] = {
        {"WHILE 1=1\r\nEND", "WHILE 1=1\r\n", "WHILE 1=1\r\nEND\r\n"},
        {"WHILE 1=1\r\nEND\r\n", "WHILE 1=1\r\nEND\r\n", "WHILE 1=1\r\nEND\r\n"},
        {"V1=\n2\r\nEND\r\n", "V1=2\r\nEND\r\n", "V1=2\r\nEND\r\n"},  // a lone LF joins the parts
        {"", "", "\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(programFileBytes(c.text), c.compiled) << c.text;
        EXPECT_EQ(savedProgramBytes(c.text), c.saved) << c.text;
    }
    EXPECT_EQ(loadedProgramText("A\r\nB"), "A\r\nB\r\n");
    // Empty text stays empty on loading, although saving it writes one CR LF.
    EXPECT_EQ(loadedProgramText(""), "");
}

TEST(ProgFileText, FileExistsOnlyForOrdinaryVisibleFiles)
{
    QTemporaryDir dir;
    writeBytes(dir.path() + "/a.prg", "END\r\n");
    writeBytes(dir.path() + "/.hidden.prg", "END\r\n");
    EXPECT_TRUE(FileExists(dir.path() + "/a.prg"));
    EXPECT_FALSE(FileExists(""));
    EXPECT_FALSE(FileExists(dir.path() + "/*.prg"));  // even though a file matches
    EXPECT_FALSE(FileExists(dir.path()));
    EXPECT_FALSE(FileExists(dir.path() + "/.hidden.prg"));
    EXPECT_FALSE(FileExists(dir.path() + "/b.prg"));
}

// The reply must be the family's word in capitals followed by two digits: "KQ705" gives "05" with
// its leading zero kept. One digit, letters in place of digits or another word give nullopt, not a
// guessed number.
TEST(ProgDeviceNumber, OnlyTheModelWordAndTwoDigits)
{
    EXPECT_EQ(deviceNumberOfReply(kq7Family(), "KQ705"), "05");
    EXPECT_EQ(deviceNumberOfReply(kq7Family(), "KQ799"), "99");
    for (const char* bad : {"", "KQ7", "KQ70", "KQ7AB", "KN705", "?", "kq705"})
        EXPECT_EQ(deviceNumberOfReply(kq7Family(), bad), std::nullopt) << bad;
}

TEST(ProgRunTool, WaitsForTheEndAndReportsWhatKeptTheToolFromEndingWell)
{
    QTemporaryDir dir;
    const QString marker = dir.path() + "/ended";
    // The marker is written only after the sleep, so a RunAndWait that returned early would find
    // no marker in the check below.
    writeScript(dir.path() + "/Slow", "sleep 0.2; echo x > '" + marker.toUtf8() + "'; exit 3");
    RunAndWait(dir.path() + "/Slow", kNormalWindow);  // an exit code is no failure
    EXPECT_TRUE(QFile::exists(marker));

    // The shell sends the signal to itself, so it dies by a signal, which is reported, unlike the
    // plain exit code 3 above.
    writeScript(dir.path() + "/Crash", "kill -SEGV $$");
    try {
        RunAndWait(dir.path() + "/Crash", kNormalWindow);
        // Reached only when nothing was thrown. The try block is used in place of EXPECT_THROW so
        // that the error text can be checked too.
        ADD_FAILURE() << "a crash was not reported";
    } catch (const ToolError& e) {
        EXPECT_EQ(e.text(), "Crash ended abnormally.");
    }
    try {
        RunAndWait(dir.path() + "/Missing", kNormalWindow);
        ADD_FAILURE() << "a missing program was not reported";
    } catch (const ToolError& e) {
        // A missing program is named by its full path, a crashed one by its file name alone.
        EXPECT_EQ(e.text(), "File not found: " + dir.path() + "/Missing");
    }
    // The file exists but has no execute permission, so this covers a failed start as opposed to a
    // missing file.
    writeBytes(dir.path() + "/NotRunnable", "text");
    EXPECT_THROW(RunAndWait(dir.path() + "/NotRunnable", kNormalWindow), ToolError);
}
