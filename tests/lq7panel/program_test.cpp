// The program area of the 2-axis main screen end to end, for both editions
// over RS-485 and USB: compile with the real ProgTranslator, download,
// upload and clear with the real ProgTransfer, the setup files line for
// line, the commands sent, the link handed to the tool and taken back; and
// the refusals: no connection, no good compile, no good device number, a
// failed decompile.
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include <utility>

#include "common/files/textfile.h"
#include "commonui/programfile.h"
#include "commonui/programtextbox.h"
#include "lq7_fixture.h"

using namespace kinovar;
using namespace kinovar::sim;
using namespace kinovar::test;

namespace {

using Commands = std::vector<std::string>;

class ProgramArea : public TwoAxisScreenTest {
protected:
    QPlainTextEdit& box() const { return *screen_->findChild<QPlainTextEdit*>("OrgProgram"); }
    std::string boxText() const { return programBoxText(box()); }
    void setBox(const std::string& text) { setProgramBoxText(box(), text); }
    QString lines() const { return screen_->findChild<QLabel*>("Lines")->text(); }
    std::string model() const { return edition().modelName; }

    // The ProgTransfer setup file of `operation`; the size after a blank
    // except for an upload.
    std::string transferSetup(const std::string& operation) const
    {
        const std::string size = operation == "UPLOAD" ? "LIN:1275\r\n" : "LIN: 1275\r\n";
        const std::string link = usb() ? "COM:USB\r\nPOR:0\r\nBAU:\r\n" : "COM:SERIAL\r\nPOR:4\r\nBAU:38400\r\n";
        return size + link + "DEV:05\r\nOPE:" + operation + "\r\nFIL:CompileOut.txt\r\nMOD:" + model() + "\r\n";
    }
    // The link went to the tool and came back, and polling runs again.
    void expectLinkBack()
    {
        EXPECT_TRUE(sim_.transcript().waitFor(
            [](const std::vector<SimEvent>& events) { return linkHandedToToolAndBack(events, getpid()); },
            std::chrono::seconds(5)))
            << sim_.transcript().dump();
        EXPECT_FALSE(session().PollingSuspended);
        ASSERT_TRUE(session().LinkUp());
        const size_t before = sentByUs().size();
        screen_->Timer1_Timer();
        EXPECT_GT(sentByUs().size(), before) << "polling did not resume";
        EXPECT_TRUE(screen_->PanelLinkUp());
    }
    std::map<long, std::string> memory()
    {
        return device_->withState([](SimState& s) { return s.program; });
    }
};

INSTANTIATE_TEST_SUITE_P(Editions, ProgramArea, ::testing::ValuesIn(kTwoAxisCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The refusals do not depend on the link: RS-485 only.
class ProgramRefusals : public ProgramArea {};
INSTANTIATE_TEST_SUITE_P(Editions, ProgramRefusals, ::testing::Values(kTwoAxisCases[0], kTwoAxisCases[2]),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// The program box stands under its caption, shown whole.
TEST_P(ProgramRefusals, TextProgramCaptionOverTheBox)
{
    plug();
    frmMain& f = open();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    EXPECT_EQ(captionProblem(&f, QStringLiteral("Text Program"), &box()), "");
}

TEST_P(ProgramArea, CompileDownloadUploadAndClearThroughTheTools)
{
    plug();
    open();

    // Compile: no firmware line; the count is CompileOut.txt's lines less
    // one, after a blank.
    setBox("V1 = 5\r\nDO1 = 1\r\nEND");
    click("CompileAll");
    EXPECT_EQ(shown(), "Done!");
    EXPECT_EQ(file("Program.prg"), "V1 = 5\r\nDO1 = 1\r\nEND\r\n");
    EXPECT_EQ(file("progtranslator_setup.txt"), "MOD:" + model() + "\r\nOPE:COMPILE\r\nFIL:Program.prg\r\n");
    const Commands compiled = splitLines(file("CompileOut.txt"));
    ASSERT_GT(compiled.size(), 1u);
    ASSERT_EQ(compiled[0].find("Failed"), std::string::npos) << file("CompileOut.txt");
    EXPECT_EQ(lines().toStdString(), "Lines:  " + std::to_string(compiled.size() - 1));
    EXPECT_TRUE(sentByUs().empty()) << "a compile does not talk to the controller";

    // Download: the edition's threads stopped, the device number read, the
    // link released, the memory written by the tool, the link taken back.
    restart();
    click("DownloadSAP");
    EXPECT_EQ(shown(), "Done!");
    EXPECT_EQ(file("DownloadOut.txt"), "DOWNLOAD SUCCESS!\r\n");
    EXPECT_EQ(file("progtransfer_setup.txt"), transferSetup("DOWNLOAD"));
    Commands expected = edition().family.stopList;
    expected.push_back("DN");
    EXPECT_EQ(sentByUs(), expected);
    ASSERT_FALSE(sentByTools().empty());
    EXPECT_EQ(sentByTools().front(), "SA0=" + compiled[0]);
    EXPECT_EQ(memory().at(0), compiled[0]);
    expectLinkBack();

    // Upload into an emptied box: the decompiled program, no firmware line.
    click("NewProg");
    restart();
    click("UploadSAP");
    EXPECT_EQ(shown(), "Done!");
    EXPECT_EQ(file("progtransfer_setup.txt"), transferSetup("UPLOAD"));
    EXPECT_EQ(file("progtranslator_setup.txt"), "MOD:" + model() + "\r\nOPE:DECOMPILE\r\nFIL:UploadOut.txt\r\n");
    EXPECT_EQ(sentByUs().front(), "DN");
    const std::string decompiled = file("DecompileOut.prg");
    EXPECT_NE(decompiled.find("END"), std::string::npos) << decompiled;
    EXPECT_EQ(boxText(), loadedProgramText(decompiled));
    expectLinkBack();

    // Clear: threads 0 and 1 stopped in both editions, no question.
    restart();
    click("Command12");
    EXPECT_EQ(shown(), "Done!");
    EXPECT_EQ(file("progtransfer_setup.txt"), transferSetup("CLEAR"));
    const Commands clearing = sentByUs();
    ASSERT_GE(clearing.size(), 3u);
    EXPECT_EQ(Commands(clearing.begin(), clearing.begin() + 3), (Commands{"SR0=0", "SR1=0", "DN"}));
    bool empty = true;
    for (const auto& [index, line] : memory())
        empty = empty && line.empty();
    EXPECT_TRUE(empty);
    expectLinkBack();

    // Run control goes to the controller as it is.
    restart();
    for (const char* b : {"RunSAP", "PauseSAP", "ContinueSAP", "StopSAP"})
        click(b);
    EXPECT_EQ(sentByUs(), (Commands{"SR=1", "SR=2", "SR=3", "SR=0", "ABORT"}));
    EXPECT_EQ(shown(), "");
}

// A failed "ABORT" clears the screen's connection; without it Download
// says so and the others do nothing; Download wants a good compile; a "DN" reply without the model
// word and two digits stops before the link is released; a failed compile
// keeps the count; a failed decompile keeps the operator's text.
TEST_P(ProgramRefusals, LeaveTheControllerAndTheTextAlone)
{
    plug();
    open();
    click("DownloadSAP");
    EXPECT_EQ(shown(), "No compiled program to download! Compile the program first.");
    EXPECT_TRUE(sentByUs().empty());

    setBox("V1 = 1\r\nFOO\r\nEND\r\n");
    restart();
    click("CompileAll");
    EXPECT_EQ(lines(), "Lines:");
    EXPECT_EQ(box().textCursor().selectedText(), "FOO");
    restart();
    click("DownloadSAP");
    EXPECT_EQ(messages_.shown.value(0).left(22), "The last compile faile");
    EXPECT_TRUE(sentByUs().empty());

    writeFile("CompileOut.txt", "L0,1,2\r\n\r\n");
    const std::string word = device_->withState([](SimState& s) { return std::exchange(s.model.modelWord, "KQ7"); });
    restart();
    for (const char* b : {"DownloadSAP", "UploadSAP", "Command12"})
        click(b);
    EXPECT_EQ(messages_.shown.size(), 3) << shown();
    EXPECT_TRUE(messages_.shown.value(0).contains("device number could not be read")) << shown();
    EXPECT_TRUE(sentByTools().empty());
    EXPECT_EQ(sim_.transcript().count(EventKind::Close), 0u);
    device_->withState([&](SimState& s) { s.model.modelWord = word; });

    // A decompile that fails: its text is shown, the box keeps the program.
    device_->withState([](SimState& s) { s.program = {{0, "garbage"}}; });
    setBox("' mine\r\nEND\r\n");
    QFile::remove(exeFile("ProgTranslator"));
    writeFile("ProgTranslator",
              "#!/bin/sh\ncd \"$(dirname \"$0\")\" && printf 'FAILED DECOMPILE\\r\\nBad line 0\\r\\n' > DecompileOut.prg\n");
    QFile::setPermissions(exeFile("ProgTranslator"), QFile::permissions(exeFile("ProgTranslator")) | QFileDevice::ExeOwner);
    restart();
    click("UploadSAP");
    EXPECT_EQ(shown(), "FAILED DECOMPILE\r\nBad line 0\r\n");
    EXPECT_EQ(boxText(), "' mine\r\nEND\r\n");
    expectLinkBack();

    // A failed "ABORT" is told once, naming it, and clears the screen's
    // connection; then Download says so and the rest is silent.
    restart();
    device_->addFault(SimFault::silence("ABORT"));
    click("StopSAP");
    ASSERT_FALSE(screen_->PanelLinkUp());
    EXPECT_EQ(shown(), "No Reply to Command: ABORT");
    device_->clearFaults();
    session().setLinkUp(true);
    restart();
    for (const char* b : {"DownloadSAP", "UploadSAP", "Command12", "RunSAP", "StopSAP"})
        click(b);
    // Stop sends nothing either, but tells that the program was not stopped.
    EXPECT_EQ(shown(), "Communication not open!|SR=0 could not be sent: the link is down.\r\n"
                       "ABORT could not be sent: the link is down.");
    EXPECT_TRUE(sentByUs().empty());
}

// Two controllers of the edition on USB: the tool writes into the one whose
// "DN" reply gave the device number, not the first on the bus.
class TwoUsbControllers : public ProgramArea {};
INSTANTIATE_TEST_SUITE_P(Editions, TwoUsbControllers, ::testing::Values(kTwoAxisCases[1]),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(TwoUsbControllers, DownloadGoesToTheOneWhoseNumberDnGave)
{
    auto other = sim_.device(GetParam().model(), "06");
    sim_.plugUsb(other);
    plug(120, 1);
    open();
    setBox("V1 = 5\r\nEND\r\n");
    click("CompileAll");
    restart();
    click("DownloadSAP");
    EXPECT_EQ(shown(), "Done!");
    EXPECT_NE(file("progtransfer_setup.txt").find("DEV:05\r\n"), std::string::npos);
    EXPECT_FALSE(memory().empty());
    EXPECT_TRUE(other->withState([](SimState& s) { return s.program.empty(); }));
    expectLinkBack();
}
