// The ProgTranslator window in process: its controls, Cancel, the close box
// and a whole compile driven by its own stage timer.
#include <gtest/gtest.h>

#include "uitest.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "progtranslator/compilerform.h"

namespace kinovar {
namespace {

// Widgets need a QApplication, so SetUp() calls this before a test builds its form.
QApplication& app() { return test::testApplication(); }

// Each test gets a new fixture object and with it an empty temporary folder, which QTemporaryDir
// removes again, so no test can read the output of another.
class FormFolder : public ::testing::Test {
protected:
    void SetUp() override { app(); }
    std::string folder() const { return dir_.path().toStdString(); }
    void write(const QString& name, const QByteArray& bytes)
    {
        // The file is closed when f leaves scope, so its bytes are written before a form starts. A
        // failed ASSERT leaves only this helper, not the calling test.
        QFile f(dir_.path() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray read(const QString& name)
    {
        QFile f(dir_.path() + "/" + name);
        // A file that cannot be opened gives a text that no expected output equals, so the
        // comparison fails and shows the cause.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QTemporaryDir dir_;
};

TEST_F(FormFolder, ControlsAndCancelBeforeTheFirstTick)
{
    write("progtranslator_setup.txt", "MOD:KVR-KQ7-SA\r\nOPE:COMPILE\r\nFIL:Program.prg\r\n");
    write("Program.prg", "V1=1\r\nEND\r\n");
    CompilerForm form(folder());
    ASSERT_TRUE(form.start());
    EXPECT_EQ(form.windowTitle(), "Compile / Decompile");
    for (const char* name : {"ProgressLabel", "label", "Label2", "Label1"})
        EXPECT_NE(form.findChild<QLabel*>(name), nullptr) << name;
    for (const char* name : {"Cancel", "Clean", "Token", "Check", "Compile", "AddSpace"})
        EXPECT_NE(form.findChild<QPushButton*>(name), nullptr) << name;
    auto* timer = form.findChild<QTimer*>("StatusTimer");
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 100);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(form.findChild<QProgressBar*>("Progress")->maximum(), 1000);
    EXPECT_NE(form.findChild<QProgressBar*>("CurrentTask"), nullptr);

    // No event loop has run, so the active timer has not ticked yet. The click is handled before
    // click() returns, and the result can be read on the next line.
    form.findChild<QPushButton*>("Cancel")->click();
    EXPECT_EQ(read("CompileOut.txt"), "Failed Compile!\r\nNONE\r\nLine: 0\r\n");
    EXPECT_FALSE(timer->isActive());
}

TEST_F(FormFolder, CloseBoxWritesTheFailureOfTheOperation)
{
    write("progtranslator_setup.txt", "MOD:KVR-KQ7-SA\r\nOPE:COMPILE\r\nFIL:Program.prg\r\n");
    // Program.prg is not created in this test, and start() still succeeds.
    CompilerForm form(folder());
    ASSERT_TRUE(form.start());
    form.show();
    form.close();
    // Closing the window reports "General Error!" where Cancel reports "NONE".
    EXPECT_EQ(read("CompileOut.txt"), "Failed Compile!\r\nGeneral Error!\r\nLine: 0\r\n");
}

TEST_F(FormFolder, RunsAWholeCompileOnItsTimer)
{
    write("progtranslator_setup.txt", "MOD:KVR-KQ7-SA\r\nOPE:COMPILE\r\nFIL:Program.prg\r\n");
    write("Program.prg", "V1=V2+3\r\nEND\r\n");
    CompilerForm form(folder());
    ASSERT_TRUE(form.start());
    form.show();
    // Ends the event loop itself when the result is written.
    QTimer::singleShot(20000, &app(), [] { QCoreApplication::exit(1); });
    // The result is 0 when the form ends the loop itself; the 20-second timer leaves with 1, so a
    // stuck compile fails instead of hanging the run.
    EXPECT_EQ(app().exec(), 0);
    EXPECT_EQ(read("CompileOut.txt"), "CV3\r\nVR2\r\nVR1\r\nOX1\r\nXX\r\n\r\n");
    // Five compiled lines plus the empty line that closes the text.
    EXPECT_EQ(read("CompileOut_LineCount.txt"), "6\r\n");
    EXPECT_EQ(form.findChild<QLabel*>("label")->text(), "Compiling: Creating file...");
}

}  // namespace
}  // namespace kinovar
