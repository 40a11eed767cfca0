// The operations Large Program Mode uses: compiling a program file, uploading
// into a file the operator chooses, and downloading to the board's SD card.
#include "prog_fixture.h"

#include <QLineEdit>

#include "commonui/largeprogram.h"

using namespace kinovar;
using namespace kinovar::sim;
using namespace kinovar::test;

namespace {

using Commands = std::vector<std::string>;

// Each test starts with a simulated 1275-line model plugged in over USB and the main screen open.
// The tests then call the operations directly through session_ and ops(), not through buttons.
class LargeProgram : public ProgramScreenTest {
protected:
    void SetUp() override
    {
        ProgramScreenTest::SetUp();
        plug(kq7Model(1275), Via::Usb);
        open();
    }
    void TearDown() override
    {
        // The chosen path names a file in this test's own folder, so it is dropped before the base
        // tear-down.
        session_.LargeProgramPath.clear();
        ProgramScreenTest::TearDown();
    }
    // The same files are written as "../big.prg" through writeFile, so dir_ is the parent of the
    // folder that writeFile starts from.
    QString userFile(const char* name) const { return dir_.path() + "/" + name; }
    void uploadToFile(QLineEdit* pathBox)
    {
        ProgramOperations operations = ops();
        UploadProgramToFile(nullptr, session_, operations, 1275, pathBox);
    }
};

}  // namespace

TEST_F(LargeProgram, CompileProgramFileCopiesTheFileAndWritesNoFirmware)
{
    // No such file was written, so the open fails and Program.prg is never created.
    session_.LargeProgramPath = userFile("none.prg");
    ops().CompileProgramFile();
    EXPECT_EQ(shown(), "Error opening file!");
    EXPECT_FALSE(QFile::exists(exeFile("Program.prg")));

    dialogs_.shown.clear();
    writeFile("../big.prg", "V1 = 1\r\nEND\r\n");
    session_.LargeProgramPath = userFile("big.prg");
    ops().CompileProgramFile();
    EXPECT_TRUE(dialogs_.shown.isEmpty()) << shown();  // the caller judges
    EXPECT_EQ(file("Program.prg"), "V1 = 1\r\nEND\r\n");
    // The setup has no VER line here, while the program panel's compile writes "VER:161".
    EXPECT_EQ(file("progtranslator_setup.txt"), "MOD:KVR-KQ7-SA\r\nOPE:COMPILE\r\nFIL:Program.prg\r\n");
    EXPECT_EQ(file("CompileOut.txt").rfind("Failed", 0), std::string::npos);
}

TEST_F(LargeProgram, UploadIntoAChosenFile)
{
    // Cancel, and No to the overwrite question: nothing sent.
    writeFile("../old.prg", "OLD\r\n");
    // No file is queued in dialogs_.files, which stands for Cancel in the save dialog.
    uploadToFile(nullptr);
    dialogs_.files = {userFile("old.prg")};
    dialogs_.answers = {Answer::No};
    uploadToFile(nullptr);
    EXPECT_EQ(dialogs_.dialogTitles, QStringList({"Save Uploaded Program As..", "Save Uploaded Program As.."}));
    EXPECT_EQ(shown(), "Are you sure you want to overwrite: old.prg?");
    EXPECT_EQ(dialogs_.messageTitles.value(0), "Create New File");
    // The chosen path is kept even though the overwrite was declined.
    EXPECT_EQ(session_.LargeProgramPath, userFile("old.prg"));
    EXPECT_TRUE(sim_.transcript().events().empty());

    // Yes: "SDM=1" for every model, the tool's setup in its own order, then
    // the decompiled program replaces the file and shows in the path box.
    device_->withState([](SimState& s) { s.program = {{0, "PS0"}, {1, "XX"}}; });
    QLineEdit pathBox;
    dialogs_.shown.clear();
    dialogs_.files = {userFile("old.prg")};
    dialogs_.answers = {Answer::Yes};
    uploadToFile(&pathBox);
    // Unlike a download, an upload sends no SR stops first, and "SDM=2" is not sent either.
    EXPECT_EQ(sentByUs(), (Commands{"DN", "SDM=1"}));
    EXPECT_FALSE(sentByTools().empty());
    EXPECT_EQ(file("progtransfer_setup.txt"),
              "LIN:1275\r\nCOM:USB\r\nPOR:0\r\nBAU:\r\nOPE:UPLOAD\r\nMOD:KVR-KQ7-SA\r\nDEV:05\r\n");
    EXPECT_EQ(file("progtranslator_setup.txt"), "MOD:KVR-KQ7-SA\r\nOPE:DECOMPILE\r\nFIL:UploadOut.txt\r\n");
    const QString decompiled = readFile("DecompileOut.prg");
    ASSERT_FALSE(decompiled.startsWith("FAILED")) << decompiled.toStdString();
    QFile saved(userFile("old.prg"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), decompiled.toLatin1());
    EXPECT_EQ(pathBox.text(), userFile("old.prg"));
    EXPECT_EQ(pathBox.cursorPosition(), pathBox.text().size());
    EXPECT_FALSE(session_.PollingSuspended);
    EXPECT_TRUE(session_.LinkUp());
}

TEST_F(LargeProgram, SdDownloadBracketsEveryModel)
{
    // A handmade compile result lets the download run without the translator; its first line must
    // end up at memory address 0.
    writeFile("CompileOut.txt", "L0,1,2\r\n\r\n");
    ops().DownloadProgramToSD(1275);
    EXPECT_EQ(shown(), "Done!");
    // The panel's download sends no SDM commands for this same model. Here "SDM=2" comes before
    // the tool has the link and "SDM=1" after it.
    EXPECT_EQ(sentByUs(), (Commands{"SR0=0", "SR1=0", "SR2=0", "SR3=0", "DN", "SDM=2", "SDM=1"}));
    EXPECT_EQ(file("progtransfer_setup.txt"),
              "LIN:1275\r\nCOM:USB\r\nPOR:0\r\nBAU:\r\nOPE:DOWNLOAD\r\nFIL:CompileOut.txt\r\nMOD:KVR-KQ7-SA\r\nDEV:05\r\n");
    EXPECT_EQ(memory().at(0), "L0,1,2");
}
