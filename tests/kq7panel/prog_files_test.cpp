// The program panel's own work: program files (New, Open, Save), the
// compiled-program viewer and its Save, and the run controls.
#include "prog_fixture.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>

#include "commonui/viewcompiledform.h"

using namespace kinovar;
using namespace kinovar::sim;
using namespace kinovar::test;

namespace {

using Commands = std::vector<std::string>;

// Every test starts with the controller on USB, the link up and the screen open. Because open()
// stops the screen's timers and clears the transcript and the messages, whatever a test finds in
// them comes from its own steps.
class ProgramFiles : public ProgramScreenTest {
protected:
    void SetUp() override
    {
        // The order matters: the base installs dialogs_ and copies the tools, plug() fills
        // session_ with the link, and open() then builds the screen on that session.
        ProgramScreenTest::SetUp();
        plug(kq7Model(1275), Via::Usb);
        open();
    }
    QString userFile(const char* name) const { return dir_.path() + "/" + name; }
    QByteArray bytesOf(const QString& path) const
    {
        // A file that cannot be opened reads as empty, so a comparison with non-empty text also
        // proves that the file exists.
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

}  // namespace

TEST_F(ProgramFiles, SaveWritesTheWholeTextAndLeavesTheBox)
{
    setBox("V1 = 1\r\nEND");
    dialogs_.files = {userFile("a.prg")};
    click("SaveProg");
    // The last line has no line end in the box; the save adds "\r\n" in the file only, and the box
    // keeps its text.
    EXPECT_EQ(bytesOf(userFile("a.prg")), "V1 = 1\r\nEND\r\n");
    EXPECT_EQ(boxText(), "V1 = 1\r\nEND");
    EXPECT_EQ(shown(), "Save Done!");
    EXPECT_EQ(dialogs_.dialogTitles.value(0), "Save Kinovar Program As");

    // No limit on the length; a box that ends with a line end adds no line.
    std::string big;
    for (int i = 0; big.size() < 40000; ++i)
        big += "V1 = " + std::to_string(i) + "\r\n";
    setBox(big);
    dialogs_.files = {userFile("a.prg")};
    click("SaveProg");
    EXPECT_EQ(bytesOf(userFile("a.prg")).toStdString(), big);

    // Cancel says nothing; a file that cannot be written is told; the old
    // file stays.
    dialogs_.shown.clear();
    setBox("V2 = 2\r\n");
    // The earlier saves used up the queued names, so the dialog returns an empty name, which
    // stands for Cancel.
    click("SaveProg");
    EXPECT_TRUE(dialogs_.shown.isEmpty()) << shown();
    dialogs_.files = {dir_.path() + "/no-such-folder/b.prg"};
    click("SaveProg");
    // Comparing the whole list also proves that no "Save Done!" follows the failure.
    EXPECT_EQ(dialogs_.shown, QStringList{"Could not save " + dir_.path() + "/no-such-folder/b.prg!"});
    EXPECT_EQ(bytesOf(userFile("a.prg")).toStdString(), big);
}

TEST_F(ProgramFiles, OpenFillsTheBoxLineByLineAndNewEmptiesIt)
{
    // The name is relative to a folder one level below dir_, so the file lands directly in dir_,
    // where the next line looks for it.
    writeFile("../p.prg", "V1 = 1\r\nEND");
    dialogs_.files = {dir_.path() + "/p.prg"};
    click("OpenProg");
    EXPECT_EQ(boxText(), "V1 = 1\r\nEND\r\n");
    EXPECT_EQ(dialogs_.dialogTitles.value(0), "Open Kinovar Program");
    EXPECT_TRUE(dialogs_.shown.isEmpty());

    dialogs_.files = {userFile("none.prg")};
    click("OpenProg");
    EXPECT_EQ(shown(), "File " + userFile("none.prg").toStdString() + " does not exist!");
    // A failed open must leave the earlier text in the box.
    EXPECT_EQ(boxText(), "V1 = 1\r\nEND\r\n");

    dialogs_.shown.clear();
    click("OpenProg");  // Cancel
    EXPECT_TRUE(dialogs_.shown.isEmpty());
    click("NewProg");
    EXPECT_EQ(boxText(), "");
    // Opening and clearing programs is local work: nothing may reach the controller.
    EXPECT_TRUE(sim_.transcript().events().empty());
}

TEST_F(ProgramFiles, ViewShowsTheLastCompileAndSavesItAsShown)
{
    // Nothing compiled yet: no viewer, polling goes on.
    click("ViewCompiled");
    EXPECT_FALSE(session_.PollingSuspended);
    EXPECT_TRUE(dialogs_.shown.isEmpty());

    writeFile("CompileOut.txt", "L0,1,2\r\nL1,3,4\r\n\r\n");
    bool suspended = false;
    std::string shownText;
    // Set up before the click, because click() returns only once the viewer has closed. The
    // results go into locals that are checked afterwards.
    whenModal([&](QWidget* w) {
        auto* viewer = qobject_cast<ViewCompiledForm*>(w);
        ASSERT_TRUE(viewer);
        EXPECT_EQ(viewer->windowTitle(), "View Compiled Program");
        suspended = session_.PollingSuspended;
        auto* text = viewer->findChild<QPlainTextEdit*>("ProgText");
        shownText = programBoxText(*text);
        dialogs_.files = {userFile("c.prg")};
        viewer->findChild<QPushButton*>("Save")->click();
        // The text ends with a line end, so the cursor lands on an empty line; "typed" becomes a
        // line of its own and gets its "\r\n" on saving, as d.prg shows.
        text->moveCursor(QTextCursor::End);
        text->insertPlainText("typed");  // the operator types on the last, empty line
        dialogs_.files = {userFile("d.prg")};
        viewer->findChild<QPushButton*>("Save")->click();
        viewer->findChild<QPushButton*>("Close")->click();
    });
    click("ViewCompiled");
    EXPECT_TRUE(suspended);
    EXPECT_FALSE(session_.PollingSuspended);
    EXPECT_EQ(shownText, "L0,1,2\r\nL1,3,4\r\n\r\n");
    EXPECT_EQ(bytesOf(userFile("c.prg")), readFile("CompileOut.txt"));
    EXPECT_EQ(bytesOf(userFile("d.prg")), "L0,1,2\r\nL1,3,4\r\n\r\ntyped\r\n");
    EXPECT_EQ(shown(), "Save Done!|Save Done!");
    EXPECT_TRUE(sim_.transcript().events().empty());
}

TEST_F(ProgramFiles, RunControlsSendTheirCommands)
{
    struct Case {
        const char* button;
        // The first loop below reads this as the commands expected in order, the second as the
        // expected status text, in element 0.
        Commands sent;
    };
    for (const Case& c : {Case{"RunSAP", {"SR=1"}}, Case{"PauseSAP", {"SR=2"}}, Case{"ContinueSAP", {"SR=3"}},
                          Case{"StopSAP", {"SR=0", "ABORT"}}}) {
        // Cleared for each case, so the comparison covers one click; Stop must send "SR=0" before
        // "ABORT".
        sim_.transcript().clear();
        click(c.button);
        EXPECT_EQ(sentByUs(), c.sent) << c.button;
    }
    EXPECT_TRUE(dialogs_.shown.isEmpty()) << shown();

    // The controller's program follows, as the status poll shows it.
    auto* status = screen_->findChild<QLineEdit*>("PCStatus");
    ASSERT_TRUE(status);
    // The cases build on each other: Pause and Continue act on the program that Run started.
    for (const Case& c : {Case{"RunSAP", {"Running"}}, Case{"PauseSAP", {"Paused"}},
                          Case{"ContinueSAP", {"Running"}}, Case{"StopSAP", {"Idle"}}}) {
        click(c.button);
        // The timers are held, so the status changes only through these direct ticks.
        for (int i = 0; i < 5; ++i)
            screen_->Timer1_Timer();  // one whole slow rotation
        EXPECT_EQ(status->text().toStdString(), c.sent.at(0)) << c.button;
    }

    // A refused "ABORT" is told, naming it; the link stays up.
    device_->addFault(SimFault::refusal("ABORT", "?ABORT"));
    // The fault hits only "ABORT", the second of the two commands Stop sends. No message was shown
    // before, so shown() holds just this one.
    click("StopSAP");
    EXPECT_EQ(shown(), "The controller refused ABORT (\"?ABORT\").");
    EXPECT_TRUE(session_.LinkUp());

    // ">" opens the larger program editor.
    auto* more = screen_->findChild<QPushButton*>("OpenText");
    ASSERT_TRUE(more);
    EXPECT_TRUE(more->isEnabled());
}
