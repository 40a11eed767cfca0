// Cancel: the operation stops where the operator stopped it and reports a
// failure with no reason, in-process against the simulated controller.
#include "progtransfer/transfertool.h"
#include "transfer_fixture.h"

#include <QCoreApplication>

using namespace kinovar::sim;
using namespace kinovar::transfer;
using namespace transfertest;

namespace {

using Lines = std::vector<std::string>;

// Lets `serves` event rounds pass, then cancels.
class CancelAfter : public TransferProgress {
public:
    explicit CancelAfter(int serves) : left_(serves) {}
    // The old value is tested before it is lowered: with 3, three calls return true and the fourth
    // returns false; with 0, the first call already cancels.
    bool serve() override { return left_-- > 0; }

private:
    int left_;
};

void ensureApp()
{
    // QCoreApplication keeps references to argc and argv, so they are static and outlive this
    // call.
    static int argc = 1;
    static char name[] = "transfer_job_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

}  // namespace

using TransferCancel = ProgTransferRun;

TEST_F(TransferCancel, BeforeTheWorkNothingIsWritten)
{
    ensureApp();
    auto dev = serialDevice(kq7Model(1275));
    writeFile("CompileOut.txt", textProgram(300));
    writeSetup(serialSetup("DOWNLOAD", "KVR-KQ7-SA", 1275));
    TransferTool tool(exeFolder());
    ASSERT_TRUE(tool.readSetup());
    tool.cancel();
    // The result file is checked before run() is called, so cancel() itself has to write the
    // failure. The empty second line stands where a reason would be.
    EXPECT_EQ(resultLines("DownloadOut.txt"), (Lines{"DOWNLOAD FAILED!", ""}));
    CancelAfter now(0);
    EXPECT_FALSE(tool.run(now));  // already finished: no second run
    EXPECT_TRUE(saCommands().empty());
}

TEST_F(TransferCancel, DuringTheDownloadTheRestIsNotWritten)
{
    ensureApp();
    auto dev = serialDevice(kq7Model(1275));
    writeFile("CompileOut.txt", textProgram(300));
    writeSetup(serialSetup("DOWNLOAD", "KVR-KQ7-SA", 1275));
    TransferTool tool(exeFolder());
    ASSERT_TRUE(tool.readSetup());
    CancelAfter some(3);
    EXPECT_FALSE(tool.run(some));
    EXPECT_EQ(resultLines("DownloadOut.txt"), (Lines{"DOWNLOAD FAILED!", ""}));
    const auto sent = saCommands().size();
    // At least one write shows that the cancel came during the work. Fewer than 300 shows that it
    // stopped inside the program's own lines, before the blank padding of the last page.
    EXPECT_GT(sent, 0u);
    EXPECT_LT(sent, 300u);
}

TEST_F(TransferCancel, DuringTheUploadNoLineIsKept)
{
    ensureApp();
    auto dev = serialDevice(kq7Model(1275));
    // The whole memory holds text, so no empty line can end the upload before the cancel does.
    dev->withState([](SimState& s) {
        for (long i = 0; i < 1275; ++i)
            s.program[i] = "X";
    });
    writeSetup(serialSetup("UPLOAD", "KVR-KQ7-SA", 1275));
    TransferTool tool(exeFolder());
    ASSERT_TRUE(tool.readSetup());
    CancelAfter some(1);
    EXPECT_FALSE(tool.run(some));
    EXPECT_EQ(resultLines("UploadOut.txt"), (Lines{"UPLOAD FAILED!", ""}));
}
