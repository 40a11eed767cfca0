// How program operations end when something is wrong: a failed or missing
// compile, a compile error, a failed upload or decompile, a malformed device
// number, a tool that is missing or crashes, a link that is down. Whatever
// ends an operation, a released link is taken back and polling resumes.
#include "prog_fixture.h"

#include <QDir>

using namespace kinovar;
using namespace kinovar::sim;
using namespace kinovar::test;

namespace {

using Commands = std::vector<std::string>;

class ProgramRefusals : public ProgramScreenTest {
protected:
    // Puts a shell script in place of a tool.
    void replaceTool(const char* name, const QByteArray& body)
    {
        const QString path = exeFile(QString::fromLatin1(name));
        QFile::remove(path);
        writeFile(QString::fromLatin1(name), "#!/bin/sh\n" + body + "\n");
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    }
    void expectLinkBack()
    {
        EXPECT_FALSE(session_.PollingSuspended);
        ASSERT_TRUE(session_.LinkUp());
        const size_t before = sentByUs().size();
        screen_->Timer1_Timer();
        EXPECT_GT(sentByUs().size(), before) << "polling did not resume";
    }
};

class ProgramToolFaults : public ProgramRefusals, public ::testing::WithParamInterface<Via> {};

INSTANTIATE_TEST_SUITE_P(Links, ProgramToolFaults, ::testing::Values(Via::Serial, Via::Usb),
                         [](const auto& info) { return info.param == Via::Serial ? "Rs485" : "Usb"; });

}  // namespace

TEST_F(ProgramRefusals, DownloadNeedsASuccessfulCompile)
{
    plug(kq7Model(1275), Via::Usb);
    open();
    click("DownloadSAP");
    EXPECT_EQ(shown(), "No compiled program to download! Compile the program first.");

    dialogs_.shown.clear();
    writeFile("CompileOut.txt", "Failed Compile!\r\nUnknown Error!\r\nLine: 2\r\n");
    click("DownloadSAP");
    EXPECT_EQ(shown(), "The last compile failed; nothing was downloaded.\r\n\r\n"
                       "Failed Compile!\r\nUnknown Error!\r\nLine: 2\r\n");
    EXPECT_TRUE(sentByUs().empty());
    EXPECT_TRUE(sentByTools().empty());
    EXPECT_FALSE(QFile::exists(exeFile("progtransfer_setup.txt")));
    EXPECT_TRUE(memory().empty());
}

TEST_F(ProgramRefusals, CompileErrorSelectsItsLineAndEmptyTextCompilesNothing)
{
    plug(kq7Model(1275), Via::Usb);
    open();
    click("CompileAll");
    EXPECT_EQ(shown(), "Nothing to compile!");
    EXPECT_EQ(label("Lines"), "Lines: 0");
    EXPECT_FALSE(QFile::exists(exeFile("Program.prg")));

    // A box text of 32,767 characters or more (line end included) cannot be
    // compiled from the box.
    dialogs_.shown.clear();
    setBox(std::string(32765, '\'') + "\r\n");
    click("CompileAll");
    EXPECT_EQ(dialogs_.shown.value(0).left(8), "Overflow");
    EXPECT_EQ(label("Lines"), "Lines: 0");
    EXPECT_FALSE(QFile::exists(exeFile("Program.prg")));

    dialogs_.shown.clear();
    setBox("V1 = 1\r\nFOO\r\nEND");
    click("CompileAll");
    const std::string failure = file("CompileOut.txt");
    ASSERT_EQ(failure.rfind("Failed Compile!\r\n", 0), 0u) << failure;
    EXPECT_NE(failure.find("Line: 2"), std::string::npos) << failure;
    EXPECT_EQ(shown(), failure);
    EXPECT_EQ(label("Lines"), "Lines: 0");
    EXPECT_EQ(box().textCursor().selectedText(), "FOO");
}

TEST_F(ProgramRefusals, FailedUploadOrDecompileLeavesTheOperatorsText)
{
    plug(kq7Model(1275), Via::Serial);
    open();
    device_->withState([](SimState& s) { s.program = {{0, "garbage"}}; });
    setBox("' my program\r\nEND\r\n");

    // ProgTransfer cannot read the memory: its reason is shown, nothing is
    // decompiled.
    device_->addFault(SimFault::silence("SA0"));
    click("UploadSAP");
    const std::string upload = file("UploadOut.txt");
    ASSERT_EQ(upload.rfind("UPLOAD FAILED!\r\n", 0), 0u) << upload;
    EXPECT_EQ(shown(), upload);
    EXPECT_FALSE(QFile::exists(exeFile("progtranslator_setup.txt")));
    EXPECT_EQ(boxText(), "' my program\r\nEND\r\n");
    expectLinkBack();

    // The decompile fails: its failure text is shown, the box stays.
    dialogs_.shown.clear();
    replaceTool("ProgTranslator", "cd \"$(dirname \"$0\")\" && printf 'FAILED DECOMPILE\\r\\nBad line 0\\r\\n' > DecompileOut.prg");
    click("UploadSAP");
    EXPECT_EQ(shown(), "FAILED DECOMPILE\r\nBad line 0\r\n");
    EXPECT_EQ(boxText(), "' my program\r\nEND\r\n");
    expectLinkBack();
}

TEST_F(ProgramRefusals, UsbDeviceNumberMustBeWellFormedBeforeTheLinkIsReleased)
{
    plug(kq7Model(1275), Via::Usb);
    open();
    writeFile("CompileOut.txt", "L0,1,2\r\n\r\n");
    for (const char* reply : {"KQ7", "KQ7 5", "XYZ05"}) {
        sim_.transcript().clear();
        dialogs_.shown.clear();
        device_->addFault(SimFault::rawReply("DN", reply, 3));
        for (const char* button : {"DownloadSAP", "UploadSAP", "clearSpace"})
            click(button);
        EXPECT_EQ(dialogs_.shown.size(), 3) << reply;
        EXPECT_TRUE(dialogs_.shown.value(0).contains("device number could not be read")) << shown();
        EXPECT_TRUE(sentByTools().empty()) << reply;
        EXPECT_EQ(sim_.transcript().count(EventKind::Close), 0u) << reply;
        EXPECT_FALSE(QFile::exists(exeFile("progtransfer_setup.txt")));
        device_->clearFaults();
    }
    expectLinkBack();
}

TEST_P(ProgramToolFaults, MissingOrCrashingToolIsReportedAndTheLinkComesBack)
{
    plug(kq7Model(1275), GetParam());
    open();
    writeFile("CompileOut.txt", "L0,1,2\r\n\r\n");

    QFile::remove(exeFile("ProgTransfer"));
    click("DownloadSAP");
    EXPECT_EQ(shown(), "File not found: " + exeFile("ProgTransfer").toStdString());
    expectLinkBack();

    dialogs_.shown.clear();
    replaceTool("ProgTransfer", "kill -SEGV $$");
    click("clearSpace");
    EXPECT_EQ(shown(), "ProgTransfer ended abnormally.");
    expectLinkBack();

    // With the link down nothing is sent or written.
    sim_.transcript().clear();
    dialogs_.shown.clear();
    QFile::remove(exeFile("progtransfer_setup.txt"));
    session_.setLinkUp(false);
    for (const char* button : {"DownloadSAP", "UploadSAP", "clearSpace", "RunSAP"})
        click(button);
    EXPECT_TRUE(sim_.transcript().events().empty());
    EXPECT_EQ(shown(), "");
    EXPECT_FALSE(QFile::exists(exeFile("progtransfer_setup.txt")));
    // Stop goes out wherever it can reach the controller: over USB the
    // device is still open (another window lowered the flag), as it is for
    // ISTOP. Over RS-485 nothing goes out, and Stop tells it: the program
    // was not stopped.
    click("StopSAP");
    if (GetParam() == Via::Usb) {
        EXPECT_EQ(sim_.transcript().commands(Transport::Usb), (std::vector<std::string>{"SR=0", "ABORT"}));
        EXPECT_EQ(shown(), "");
    } else {
        EXPECT_TRUE(sim_.transcript().events().empty());
        EXPECT_EQ(shown(), "SR=0 could not be sent: the link is down.\r\nABORT could not be sent: the link is down.");
    }
}

TEST_F(ProgramRefusals, FailedDownloadIsShownAndTheBoardStillLeavesSdMode)
{
    plug(kq7BoardModel(), Via::Usb);
    open();
    setBox("V1 = 5\r\nEND\r\n");
    click("CompileAll");
    ASSERT_EQ(shown(), "Done!");

    sim_.transcript().clear();
    dialogs_.shown.clear();
    device_->addFault(SimFault::refusal("SA", "?MEM", 100));
    click("DownloadSAP");
    const std::string result = file("DownloadOut.txt");
    ASSERT_EQ(result.rfind("DOWNLOAD FAILED!\r\n", 0), 0u) << result;
    EXPECT_EQ(dialogs_.shown, QStringList{QString::fromLatin1(result)});  // the record bytes as they came
    EXPECT_EQ(sentByUs(), (Commands{"SR0=0", "SR1=0", "SR2=0", "SR3=0", "DN", "SDM=2", "SDM=1"}));
    EXPECT_FALSE(sentByTools().empty());
    EXPECT_TRUE(memory().empty());
    expectLinkBack();
}

// Over USB a stop goes out while the device is open, whatever another
// window did to the connected flag: the Arc / Circle window's move met an
// empty reply ("No Response!", the flag lowered, the device still open),
// and the program panel's Stop still sends both its stops, as ISTOP does.
TEST_F(ProgramRefusals, UsbStopGoesOutWhileTheDeviceIsOpen)
{
    plug(kq7Model(1275), Via::Usb);
    open();
    device_->addFault(SimFault::emptyReply("ARCP"));
    bool arcDone = false;
    whenModal([&](QWidget* w) {
        w->findChild<QPushButton*>(QStringLiteral("Command1"))->click();
        arcDone = true;
        w->findChild<QPushButton*>(QStringLiteral("Close"))->click();
    });
    click("Command8");
    ASSERT_TRUE(arcDone);
    ASSERT_EQ(shown(), "No Response!");
    ASSERT_FALSE(session_.LinkUp());

    sim_.transcript().clear();
    dialogs_.shown.clear();
    click("StopSAP");
    EXPECT_EQ(sim_.transcript().commands(Transport::Usb), (Commands{"SR=0", "ABORT"}));
    EXPECT_EQ(shown(), "");
}
