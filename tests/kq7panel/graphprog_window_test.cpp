// The graphical programmer window: pages, delete, the step dialogs'
// refusals, Compile through the real ProgTranslator, Download through the
// real ProgTransfer, run control and the program state poll, against the
// simulated controller.
#include "prog_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSerialPort>
#include <QTest>

#include "common/engines/builders/builderlink.h"
#include "common/files/textfile.h"
#include "common/graphprog/gprfile.h"
#include "commonui/graphicalprogrammer.h"
#include "commonui/stepdialogs.h"
#include "kq7panel/maincontrol.h"

using namespace kinovar;
using namespace kinovar::graphprog;
using namespace kinovar::sim;
using namespace kinovar::test;

namespace {

using Commands = std::vector<std::string>;

// The title of the frame that holds the control `name` of `dialog`, and of
// the frame around that ("in the dialog" when there is none).
std::string frameOf(QWidget* dialog, const char* name)
{
    // The control must exist in the dialog, as its parent is read without a check. The cast gives
    // null when that parent is not a group box.
    auto* frame = qobject_cast<QGroupBox*>(dialog->findChild<QWidget*>(QString::fromLatin1(name))->parentWidget());
    if (!frame)
        return "no frame";
    auto* outer = qobject_cast<QGroupBox*>(frame->parentWidget());
    // Gives the inner title first: "State|Input Bit" is a control in "State", which itself lies in
    // "Input Bit".
    return (frame->title() + "|" + (outer ? outer->title() : QStringLiteral("in the dialog"))).toStdString();
}

// Holds a programmer window and the link it talks through. A test calls plug() first, then
// openWindow(), then fills the step list through Open or insertAt(). Message answers and file
// names are queued in dialogs_ before the action that asks for them, and the traffic is read back
// separately for the window (sentByUs) and the tools it starts (sentByTools).
class GraphicalProgrammerTest : public ProgramScreenTest {
protected:
    void TearDown() override
    {
        // The window goes before the link it refers to, and both before the base class takes down
        // what they run on.
        window_.reset();
        link_.reset();
        ProgramScreenTest::TearDown();
    }

    // Building the link and the window already talks to the controller, so a device has to be
    // plugged in by then.
    GraphicalProgrammer& openWindow()
    {
        link_ = std::make_unique<BuilderLink>(session_, kq7Family(), kq7GraphicalProgrammerLink());
        window_ = std::make_unique<GraphicalProgrammer>(*link_);
        // From here on a poll happens only when a test calls Timer1_Timer. A running timer could
        // put SPC and SASTAT into the command lists at any moment.
        window_->findChild<QTimer*>("Timer1")->stop();
        restart();
        return *window_;
    }
    // Clears the two logs only; the steps, the files and the controller's state stay as they are.
    void restart()
    {
        sim_.transcript().clear();
        dialogs_.shown.clear();
    }
    // Opens a ".gpr" file of the steps through the Open button.
    void openSteps(const StepList& steps)
    {
        writeFile("prog.gpr", QByteArray::fromStdString(gprFileBytes(steps)));
        // Queued before the click, because the Open button takes its file name from here instead
        // of asking.
        dialogs_.files.push_back(exeFile("prog.gpr"));
        button("OpenProg")->click();
    }
    // Each step carries its own number, so a row's text tells which step it shows: with 12 rows to
    // a page, row 0 of page 2 is "DELAY 12 MSEC".
    static StepList delays(int n)
    {
        StepList steps;
        for (int i = 0; i < n; ++i)
            steps.push_back("DELAY " + std::to_string(i) + " MSEC");
        return steps;
    }
    // Inserts a step of `tool` at `gap` of the page shown; `fill` sets the
    // dialog's controls before OK.
    void insertAt(int gap, int tool, std::function<void(QWidget*)> fill = {})
    {
        window_->ProgBtn_Click(tool);
        // Rows are 10 units high and the pointer goes just below the line between two of them: gap
        // 2 is at 20.5.
        window_->ListPicture_MouseMove(10 * gap + 0.5);
        // Must be in place before ListPicture_MouseUp, which opens the dialog and does not return
        // until it closes. The callback takes its own copy of fill.
        whenModal([fill](QWidget* dialog) {
            ASSERT_TRUE(dialog);
            if (fill)
                fill(dialog);
            dialog->findChild<QPushButton*>("OK")->click();
        });
        window_->ListPicture_MouseUp();
    }
    QPushButton* button(const char* name) const { return window_->findChild<QPushButton*>(name); }
    QScrollBar* selector() const { return window_->findChild<QScrollBar*>("VScroll"); }
    QString box(const char* name) const { return window_->findChild<QLineEdit*>(name)->text(); }
    // Counts the rows that hold text, wherever they are on the page; it does not tell whether they
    // are contiguous.
    int rowsShown() const
    {
        int n = 0;
        for (int r = 0; r < kRowsPerPage; ++r)
            n += window_->rowText(r).isEmpty() ? 0 : 1;
        return n;
    }

    // Declared before window_, so that it is also destroyed after it if TearDown has not reset
    // them.
    std::unique_ptr<BuilderLink> link_;
    std::unique_ptr<GraphicalProgrammer> window_;
};

TEST_F(GraphicalProgrammerTest, PagesOf13And24Steps)
{
    plug(kq7Model(1275), Via::Usb);
    GraphicalProgrammer& w = openWindow();
    EXPECT_EQ(w.CurrentPage(), 0);

    // 12 delays fill the first page exactly and the thirteenth step starts the second.
    StepList steps = delays(12);
    steps.push_back("CHECK FOR INPUT BIT:1 ON THEN\rHOMEX+\rUse Global Speed");
    openSteps(steps);
    EXPECT_EQ(selector()->maximum(), 2);
    EXPECT_EQ(w.CurrentPage(), 1);
    EXPECT_EQ(rowsShown(), 12);
    EXPECT_EQ(w.rowText(0), "DELAY 0 MSEC");
    selector()->setValue(2);
    EXPECT_EQ(w.CurrentPage(), 2);
    EXPECT_EQ(rowsShown(), 1);
    EXPECT_EQ(w.rowIcon(0), 7) << "the Input Move icon";
    // A step's parts are separated by "\r" in the list and by "\n" in the row shown.
    EXPECT_EQ(w.rowText(0), "CHECK FOR INPUT BIT:1 ON THEN\nHOMEX+\nUse Global Speed");

    // 24 steps are exactly two full pages: no empty third page is added. Opening also goes back to
    // page 1, although page 2 was showing.
    openSteps(delays(24));
    EXPECT_EQ(selector()->maximum(), 2);
    EXPECT_EQ(selector()->value(), 1);
    selector()->setValue(2);
    EXPECT_EQ(rowsShown(), 12);
    // The gap below the twelfth row of a full page opens the next page.
    insertAt(12, 3);
    EXPECT_EQ(w.GProgList().size(), 25u);
    EXPECT_EQ(w.GProgList().back(), "STOPX");
    EXPECT_EQ(selector()->maximum(), 3);
    EXPECT_EQ(w.CurrentPage(), 3);
    EXPECT_EQ(rowsShown(), 1);
}

TEST_F(GraphicalProgrammerTest, DeleteStepsBackFromAnEmptiedPage)
{
    plug(kq7Model(1275), Via::Usb);
    GraphicalProgrammer& w = openWindow();
    // 13 steps leave a single one on page 2, so deleting it empties the page being shown.
    openSteps(delays(13));
    selector()->setValue(2);
    w.ProgBtn_Click(kDeleteTool);

    // An empty row asks nothing.
    w.ListPicture_MouseMove(15.5);
    w.PText_Click(1);
    EXPECT_TRUE(dialogs_.shown.isEmpty());

    // 5.5 lies in row 0, as 15.5 above lay in row 1. The pointer position and the row clicked are
    // given together, as a real click would do.
    w.ListPicture_MouseMove(5.5);
    dialogs_.answers = {Answer::No};
    w.PText_Click(0);
    // The answer No leaves all 13 steps.
    EXPECT_EQ(w.GProgList().size(), 13u);

    dialogs_.answers = {Answer::Yes};
    w.PText_Click(0);
    EXPECT_EQ(dialogs_.shown.last(), "Delete?");
    EXPECT_EQ(w.GProgList().size(), 12u);
    // 12 steps need one page, so both the page shown and the selector's range must drop from 2 to
    // 1; otherwise the window would stand on a page that no longer exists.
    EXPECT_EQ(w.CurrentPage(), 1);
    EXPECT_EQ(selector()->maximum(), 1);
    EXPECT_EQ(rowsShown(), 12);

    // A page made by inserting steps back as well (no Open counted it).
    insertAt(12, 5);
    ASSERT_EQ(w.CurrentPage(), 2);
    // insertAt() has switched to its own tool, so Delete has to be picked again.
    w.ProgBtn_Click(kDeleteTool);
    w.ListPicture_MouseMove(5.5);
    dialogs_.answers = {Answer::Yes};
    w.PText_Click(0);
    EXPECT_EQ(w.CurrentPage(), 1);
    EXPECT_EQ(selector()->maximum(), 1);
}

// Delete as the operator does it: a click on a row with the Delete tool,
// and Yes in the real question box. The box takes the pointer while it is
// open, so the list area sees the pointer leave before the answer comes.
TEST_F(GraphicalProgrammerTest, DeleteByAClickAndYesInTheQuestionBox)
{
    plug(kq7Model(1275), Via::Usb);
    GraphicalProgrammer& w = openWindow();
    openSteps(delays(3));
    w.show();
    // The clicks below are real mouse events sent to a window on screen, so it has to be exposed
    // first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTest::mouseClick(button("ProgBtn11"), Qt::LeftButton);
    ASSERT_EQ(w.CurrentIndex(), kDeleteTool);

    // The fixture's recorder would answer at once without opening a box. It is put back right
    // after the click, before anything else can ask.
    setMessageService(nullptr);  // the program's own message boxes
    QString asked;
    QTimer answer;
    // The click on the list does not return while the box is open, so the answer has to come from
    // a timer that runs inside the box's own event loop.
    answer.setInterval(5);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Ticks before the box is up are ignored; the timer simply tries again.
        if (!box || !box->isVisible())
            return;
        // Stopped before the click, so that the box is answered once only.
        answer.stop();
        asked = box->text();
        QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
    });
    answer.start();
    QWidget* list = w.findChild<QWidget*>("ListPicture");
    // The list is 121 units high, whatever its size in pixels. At 242 pixels, 15 units are pixel
    // 30, in the middle of row 1, which spans units 10 to 20.
    const QPoint row1(list->width() / 2, 15 * list->height() / 121);  // 15 list units: the text of row 1
    QTest::mouseMove(list, row1);
    QTest::mouseClick(list, Qt::LeftButton, {}, row1);
    setMessageService(&dialogs_);

    EXPECT_EQ(asked, "Delete?");
    // The step under the pointer at the time of the click is the one deleted, although the pointer
    // has left the list since.
    EXPECT_EQ(w.GProgList(), (StepList{"DELAY 0 MSEC", "DELAY 2 MSEC"}));
    EXPECT_EQ(w.rowText(1).toStdString(), "DELAY 2 MSEC");
}

TEST_F(GraphicalProgrammerTest, InsertAndEditThroughTheDialogs)
{
    plug(kq7Model(1275), Via::Usb);
    GraphicalProgrammer& w = openWindow();
    insertAt(0, 6, [](QWidget* d) {
        EXPECT_EQ(frameOf(d, "WaitOn"), "Input State|in the dialog");
        d->findChild<QRadioButton*>("WaitOn")->setChecked(true);
    });
    // Inserted at gap 0 as well, so it lands in front of the wait step that was there first.
    insertAt(0, 0);  // the set-speed defaults
    ASSERT_EQ(w.GProgList(), (StepList{"SET SPEED\rHSPD:2000 LSPD:200 ACC:250", "WAIT FOR INPUT BIT:1 ON"}));
    EXPECT_EQ(w.CurrentPage(), 1);
    EXPECT_EQ(w.rowIcon(0), 0);

    // Edit: the dialog opens on the step's values; Cancel changes nothing.
    w.ProgBtn_Click(1);
    whenModal([](QWidget* d) {
        EXPECT_EQ(d->findChild<QLineEdit*>("highspeed_txt")->text(), "2000");
        // Changed before Cancel, so the check below proves that the edit is thrown away and not
        // just that nothing was typed.
        d->findChild<QLineEdit*>("highspeed_txt")->setText("3000");
        d->findChild<QPushButton*>("Cancel")->click();
    });
    w.PText_DblClick(0);
    EXPECT_EQ(w.GProgList()[0], "SET SPEED\rHSPD:2000 LSPD:200 ACC:250");
    whenModal([](QWidget* d) {
        d->findChild<QLineEdit*>("highspeed_txt")->setText("3000");
        d->findChild<QPushButton*>("OK")->click();
    });
    w.PText_DblClick(0);
    EXPECT_EQ(w.GProgList()[0], "SET SPEED\rHSPD:3000 LSPD:200 ACC:250");

    // The input-check dialog holds its "State" frame inside "Input Bit".
    insertAt(2, 7, [](QWidget* d) { EXPECT_EQ(frameOf(d, "WaitOn"), "State|Input Bit"); });
    EXPECT_EQ(w.GProgList().size(), 3u);

    // A custom step as typed: "CUSTOM CODE: " and the description in the
    // row, the ".gpr" file and the comment line of Program.prg; OK in its
    // edit keeps the text.
    insertAt(3, 10, [](QWidget* d) {
        d->findChild<QLineEdit*>("CustomDescriptionText")->setText("Pen");
        d->findChild<QPlainTextEdit*>("CustomProgramText")->setPlainText("V1=5\nSR=1");
    });
    // Each code line ends in "," in the stored step, the last one too, so two typed lines give two
    // commas.
    const std::string custom = "CUSTOM CODE: Pen\rV1=5,SR=1,";
    ASSERT_EQ(w.GProgList().size(), 4u);
    EXPECT_EQ(w.GProgList()[3], custom);
    EXPECT_EQ(w.rowText(3).toStdString(), "CUSTOM CODE: Pen\nV1=5,SR=1,");
    whenModal([](QWidget* d) {
        // The description read back keeps the space after the colon. OK must not add another one,
        // which the unchanged step below confirms.
        EXPECT_EQ(d->findChild<QLineEdit*>("CustomDescriptionText")->text().toStdString(), " Pen");
        d->findChild<QPushButton*>("OK")->click();
    });
    w.PText_DblClick(3);
    EXPECT_EQ(w.GProgList()[3], custom);
    dialogs_.files.push_back(exeFile("custom.gpr"));
    button("SaveProg")->click();
    // In the file the "\r" inside a step is written as ";", and CR LF ends the step.
    EXPECT_NE(readFile("custom.gpr").toStdString().find("\r\nCUSTOM CODE: Pen;V1=5,SR=1,\r\n"), std::string::npos);
    button("Compile")->click();
    // Each "," has become a line end. The comment line has two spaces because the description
    // brings its own; the ENDWHILE closes the loop that Compile puts round the whole program.
    EXPECT_NE(file("Program.prg").find("\r\n'****  Pen\r\nV1=5\r\nSR=1\r\nENDWHILE\r\n"), std::string::npos)
        << file("Program.prg");
}

// Each dialog's OK with the controls as a test sets them: the text shown,
// and whether the dialog closed.
struct Refusal {
    // Selects the dialog, and also the default values it is loaded with.
    StepKind kind;
    // Runs after the dialog has been loaded and shown, so it overrides the defaults.
    std::function<void(QWidget*)> fill;
    // The whole expected text; it must be the only message shown.
    const char* message;
};

TEST_F(GraphicalProgrammerTest, DialogsRefuseWhatWouldNotSurvive)
{
    auto text = [](QWidget* d, const char* name, const char* value) {
        d->findChild<QLineEdit*>(name)->setText(QString::fromLatin1(value));
    };
    auto code = [](QWidget* d, const char* value) {
        d->findChild<QPlainTextEdit*>("CustomProgramText")->setPlainText(QString::fromLatin1(value));
    };
    // The lambdas use text and code by reference, so the table must not outlive this test body.
    const Refusal cases[] = {
        {StepKind::Move, [](QWidget*) {}, "Need at least one axis to move."},
        {StepKind::Custom, [&](QWidget* d) { code(d, "V1=5"); }, "Need description."},
        {StepKind::Custom, [&](QWidget* d) { text(d, "CustomDescriptionText", "Pen"); }, "Need custom code."},
        {StepKind::Custom,
         [&](QWidget* d) {
             text(d, "CustomDescriptionText", "Pen;up");
             code(d, "V1=5");
         },
         "A step cannot hold \";\": it would become a line break when the program is saved."},
        {StepKind::Custom,
         [&](QWidget* d) {
             text(d, "CustomDescriptionText", "Pen");
             code(d, "V1=5,V2=6");
         },
         "Custom code cannot hold \",\": each \",\" ends a program line. Put each statement on a line of its own."},
        {StepKind::Circle, [](QWidget* d) { d->findChild<QComboBox*>("CirDir")->setEditText("CW;X"); },
         "A step cannot hold \";\": it would become a line break when the program is saved."},
        {StepKind::Delay, [&](QWidget* d) { text(d, "DelayVal", "12a"); }, "Not a whole number: \"12a\""},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.message);
        dialogs_.shown.clear();
        auto dialog = makeStepDialog(c.kind, nullptr);
        // Set before Form_Load, which fills the controls from these values.
        dialog->values = insertDefaults(c.kind);
        dialog->Form_Load();
        dialog->show();
        c.fill(dialog.get());
        dialog->OK_Click();
        EXPECT_EQ(dialogs_.shown, QStringList{QString::fromLatin1(c.message)});
        // retStat is how the caller learns whether to take over the values, so a refusal must
        // leave it false.
        EXPECT_FALSE(dialog->retStat);
        EXPECT_TRUE(dialog->isVisible()) << "the dialog stays open";
        dialog->Cancel_Click();
        EXPECT_FALSE(dialog->isVisible());
    }

    // What passes: a custom step's lines, empty ones dropped; an empty delay is 0.
    auto custom = makeStepDialog(StepKind::Custom, nullptr);
    custom->values = CustomValues{};
    custom->Form_Load();
    text(custom.get(), "CustomDescriptionText", "Pen");
    code(custom.get(), "V1=5\n\nSR=1");
    custom->OK_Click();
    EXPECT_TRUE(custom->retStat);
    // The blank line is gone, and each line kept ends in ",".
    EXPECT_EQ(std::get<CustomValues>(custom->values), (CustomValues{"V1=5,SR=1,", "Pen"}));
    auto delay = makeStepDialog(StepKind::Delay, nullptr);
    // Starts from 9, so the 0 below can only come from the emptied box.
    delay->values = DelayValues{9};
    delay->Form_Load();
    text(delay.get(), "DelayVal", "");
    delay->OK_Click();
    EXPECT_EQ(std::get<DelayValues>(delay->values).delayValue, 0);
    // The output dialog hands back its list position from 0.
    auto out = makeStepDialog(StepKind::DigitalOut, nullptr);
    out->values = DigitalOutValues{1, 3, 0, 0};
    out->Form_Load();
    out->OK_Click();
    // No control was touched: the 3 given above comes back as 2.
    EXPECT_EQ(std::get<DigitalOutValues>(out->values), (DigitalOutValues{1, 2, 0, 0}));
}

TEST_F(GraphicalProgrammerTest, CompileAndDownloadThroughTheTools)
{
    plug(kq7Model(1275), Via::Usb);
    GraphicalProgrammer& w = openWindow();
    openSteps({"SET SPEED\rHSPD:2000 LSPD:200 ACC:250", "WAIT FOR INPUT BIT:1 ON"});

    button("Compile")->click();
    // The steps run inside an endless WHILE 1=1. The speed step sets V31, V32 and V33 from HSPD,
    // LSPD and ACC; waiting for input 1 to be on becomes a loop that repeats while DI1 is not 1.
    // The space after 2000 and 200 is part of the text compared.
    const std::string program = "WHILE 1=1\r\n'**** SET SPEED HSPD:2000 LSPD:200 ACC:250\r\nV31=2000 \r\nV32=200 \r\n"
                                "V33=250\r\n'**** WAIT FOR INPUT BIT:1 ON\r\nWHILE DI1!=1\r\nENDWHILE\r\nENDWHILE\r\n"
                                "END\r\n";
    EXPECT_EQ(w.ProgText(), program);
    EXPECT_EQ(file("Program.prg"), program);
    EXPECT_EQ(file("progtranslator_setup.txt"), "MOD:KVR-KQ7-SA\r\nOPE:COMPILE\r\nFIL:Program.prg\r\nVER:161\r\n");
    // A failed translation says so in the first line of this file, so that line is looked at
    // before the file is used as a program.
    const std::vector<std::string> compiled = splitLines(file("CompileOut.txt"));
    ASSERT_FALSE(compiled.empty());
    ASSERT_EQ(compiled[0].find("Failed"), std::string::npos) << file("CompileOut.txt");
    // The compile is not judged: nothing is shown and the count stays.
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(window_->findChild<QLabel*>("Lines")->text().toStdString(), "0");
    EXPECT_TRUE(sentByUs().empty()) << "a compile does not talk to the controller";

    // Separates the download's messages and traffic from those of the compile.
    restart();
    button("Download")->click();
    EXPECT_EQ(shown(), "Done!");
    // The window itself sends just these five; the program lines are written by the transfer tool
    // and are checked apart below.
    EXPECT_EQ(sentByUs(), (Commands{"SR0=0", "SR1=0", "SR2=0", "SR3=0", "DN"}));
    // LIN is the line count of the plugged model. On USB the port is 0 and the baud entry stays
    // empty.
    EXPECT_EQ(file("progtransfer_setup.txt"),
              "LIN:1275\r\nCOM:USB\r\nPOR:0\r\nBAU:\r\nDEV:05\r\nOPE:DOWNLOAD\r\nFIL:CompileOut.txt\r\nMOD:KVR-KQ7-SA\r\n");
    const Commands writes = sentByTools();
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.front(), "SA0=" + compiled[0]);
    EXPECT_EQ(memory().at(0), compiled[0]);
    EXPECT_TRUE(session_.LinkUp());
    // Polling must be allowed again after the download, or the status boxes would stop following
    // the controller.
    EXPECT_FALSE(session_.PollingSuspended);

    // A program the translator refuses: the click still ends silently.
    openSteps({"CUSTOM CODE: bad\rNOSUCHSTATEMENT 12,"});
    restart();
    button("Compile")->click();
    // at() throws on an empty result, so a missing output file fails the test instead of passing
    // it.
    EXPECT_NE(splitLines(file("CompileOut.txt")).at(0).find("Failed"), std::string::npos);
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(window_->findChild<QLabel*>("Lines")->text().toStdString(), "0");

    // An abandoned compile writes nothing, and Download refuses the old file.
    const std::string before = file("Program.prg");
    // A step that Compile does not know. The message names it in full, with the "\r" it is stored
    // with.
    openSteps({"JOG+\rHSPD:1 LSPD:2 ACC:3"});
    restart();
    button("Compile")->click();
    EXPECT_EQ(shown(), "Unknown:JOG+\rHSPD:1 LSPD:2 ACC:3");
    EXPECT_EQ(file("Program.prg"), before);
    restart();
    button("Download")->click();
    // One message and no traffic from either side: the refusal comes before anything is sent to
    // the controller.
    EXPECT_EQ(dialogs_.shown.size(), 1);
    EXPECT_TRUE(sentByUs().empty());
    EXPECT_TRUE(sentByTools().empty());
}

TEST_F(GraphicalProgrammerTest, LongProgramsCompileWhole)
{
    plug(kq7Model(1275), Via::Usb);
    GraphicalProgrammer& w = openWindow();
    openSteps(StepList(400, "MOVE TO POS (15)\rX1000Y2000Z3000U4000\rHSPD:1000 LSPD:100 ACC:300"));
    button("Compile")->click();
    // Guards the test itself: below this length the comparison would say nothing about long
    // programs. 400 steps reach it at about 82 characters each.
    ASSERT_GT(w.ProgText().size(), 32767u);
    EXPECT_EQ(file("Program.prg"), w.ProgText());
}

TEST_F(GraphicalProgrammerTest, RunControlAndThePollsPainting)
{
    plug(kq7Model(1275), Via::Usb);
    GraphicalProgrammer& w = openWindow();
    // Sets the state of the first thread directly in the simulated controller, for codes that the
    // run buttons do not produce.
    auto state = [&](int code) { device_->withState([code](SimState& s) { s.threads[0] = code; }); };

    button("RunSAP")->click();
    w.Timer1_Timer();
    EXPECT_EQ(box("PCStatus"), "Running");
    button("PauseSAP")->click();
    w.Timer1_Timer();
    EXPECT_EQ(box("PCStatus"), "Paused");
    // No poll between Continue and Stop, so SR=3 and SR=0 stand side by side in the list below.
    button("ContinueSAP")->click();
    button("StopSAP")->click();
    w.Timer1_Timer();
    EXPECT_EQ(box("PCStatus"), "Idle");
    EXPECT_EQ(box("ProgIndex"), "0");
    state(4);
    w.Timer1_Timer();
    EXPECT_EQ(box("PCStatus"), "Errored");
    state(3);
    w.Timer1_Timer();
    EXPECT_EQ(box("PCStatus"), "Errored") << "a code of no state leaves the box";
    // Five polls of two commands each and four button commands. Pause, Continue and Stop differ
    // only in the number sent with SR.
    EXPECT_EQ(sentByUs(), (Commands{"SR=1", "SPC", "SASTAT", "SR=2", "SPC", "SASTAT", "SR=3", "SR=0", "SPC",
                                    "SASTAT", "SPC", "SASTAT", "SPC", "SASTAT"}));
    EXPECT_TRUE(dialogs_.shown.isEmpty());
}

TEST_F(GraphicalProgrammerTest, StartUpOnRs485AndClose)
{
    plug(kq7Model(1530), Via::Serial);
    // Built by hand because openWindow() would clear the start-up traffic that is checked here.
    link_ = std::make_unique<BuilderLink>(session_, kq7Family(), kq7GraphicalProgrammerLink());
    window_ = std::make_unique<GraphicalProgrammer>(*link_);
    window_->findChild<QTimer*>("Timer1")->stop();
    // Memory lines count from 0, so SA1784 asks for the last line of a 1785-line model and SA1529
    // for the last of a 1530-line one. The larger size is tried first, and this device has 1530
    // lines.
    EXPECT_EQ(sentByUs(), (Commands{"DN", "VER", "ID", "SA1784", "SA1529", "VER"}));
    EXPECT_EQ(link_->ProgramLines, 1530);
    EXPECT_TRUE(button("ViewCompiled")->isEnabled());
    // The port has to be open here, or finding it closed at the end would prove nothing.
    ASSERT_TRUE(session_.serialPort() && session_.serialPort()->isOpen());
    button("Close")->click();
    EXPECT_TRUE(session_.PollingSuspended);
    EXPECT_FALSE(session_.serialPort()->isOpen()) << "closing releases the port";
}

}  // namespace

namespace {

TEST_F(GraphicalProgrammerTest, SaveWritesTheStepsAndOpenReadsThemBack)
{
    plug(kq7Model(1275), Via::Usb);
    GraphicalProgrammer& w = openWindow();
    openSteps({"SET SPEED\rHSPD:1 LSPD:2 ACC:3", "CUSTOM CODE: Pen\rV1=5,"});
    dialogs_.files.push_back(exeFile("saved.gpr"));
    button("SaveProg")->click();
    EXPECT_EQ(shown(), "Save Done!");
    EXPECT_EQ(readFile("saved.gpr").toStdString(), "SET SPEED;HSPD:1 LSPD:2 ACC:3\r\nCUSTOM CODE: Pen;V1=5,\r\n");

    // Emptied first, so that the steps found after Open can only have come from the file.
    button("NewProg")->click();
    EXPECT_TRUE(w.GProgList().empty());
    // An empty program still has one page.
    EXPECT_EQ(selector()->maximum(), 1);
    dialogs_.files.push_back(exeFile("saved.gpr"));
    button("OpenProg")->click();
    EXPECT_EQ(w.GProgList(), (StepList{"SET SPEED\rHSPD:1 LSPD:2 ACC:3", "CUSTOM CODE: Pen\rV1=5,"}));

    restart();
    dialogs_.files.push_back(exeFile("missing.gpr"));
    button("OpenProg")->click();
    EXPECT_EQ(shown(), "File " + exeFile("missing.gpr").toStdString() + " does not exist!");
    // A file that cannot be found leaves the steps already in the window alone.
    EXPECT_EQ(w.GProgList().size(), 2u);
}

}  // namespace
