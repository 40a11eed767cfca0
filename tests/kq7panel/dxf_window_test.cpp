// The DXF screen against the simulated controller, with the real
// DrawingImporter, ProgTranslator and ProgTransfer in a private application
// folder: loading and previewing drawings, the pointer and the double-click
// move, the drawing set-up, Convert, Large Program Mode and its SD-card
// download, the device panel, and the main screen's Large Program Mode
// window. The drawings are the R12 fixtures written with a DXF library.
#include "prog_fixture.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include "common/engines/builders/builderlink.h"
#include "common/engines/session/notsent.h"
#include "common/files/textfile.h"
#include "commonui/lamp.h"
#include "commonui/programend.h"
#include "commonui/largeprogramframe.h"
#include "commonui/vectorpreview.h"
#include "kq7panel/dxf/dxfconverter.h"
#include "kq7panel/windows/largeprogeditor.h"

using namespace kinovar;
using namespace kinovar::sim;
using namespace kinovar::test;

namespace {

using Commands = std::vector<std::string>;

const char* kSetup = "A10\r\nB10\r\nC1000\r\nD1\r\nE1\r\nH2000\r\nL200\r\nG500\r\n";

QString fixture(const char* name) { return QStringLiteral(DXF_FIXTURES "/") + name; }

class DxfScreenTest : public ProgramScreenTest {
protected:
    void SetUp() override
    {
        ProgramScreenTest::SetUp();
        ASSERT_TRUE(QFile::copy(QString::fromUtf8(KQ7_DRAWINGIMPORTER_EXE), exeFile("DrawingImporter")));
    }
    void TearDown() override
    {
        window_.reset();
        link_.reset();
        session_.LargeProgramPath.clear();
        LargeProgramFrame::setEditorOpener({});
        ProgramScreenTest::TearDown();
    }
    DXFConverter& openWindow(sim::ModelProfile model = kq7Model(1275), const char* setup = kSetup,
                             Via via = Via::Usb)
    {
        plug(std::move(model), via);
        if (setup)
            writeFile("screensetup.txt", setup);
        link_ = std::make_unique<BuilderLink>(session_, kq7Family(), kq7DxfScreenLink());
        window_ = std::make_unique<DXFConverter>(*link_);
        window_->findChild<QTimer*>("Timer1")->stop();
        sim_.transcript().clear();
        dialogs_.shown.clear();
        return *window_;
    }
    QPushButton* button(const char* name) const { return window_->findChild<QPushButton*>(name); }
    QString text(const char* name) const { return window_->findChild<QLineEdit*>(name)->text(); }
    void loadDxf(const QString& path)
    {
        dialogs_.files.push_back(path);
        button("LoadDXF")->click();
    }
    std::string editor() const { return programBoxText(*window_->findChild<QPlainTextEdit*>("OrgProgram")); }
    // The operator's pointer moves over the preview to surface point (x, y).
    void movePointer(double x, double y)
    {
        VectorPreview& preview = window_->preview();
        const QPointF at = QPointF(x, y) / preview.unitsPerPixel();
        QMouseEvent move(QEvent::MouseMove, at, preview.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&preview, &move);
    }
    // The keyboard focus leaves the preview.
    void leavePreview()
    {
        QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
        QApplication::sendEvent(&window_->preview(), &out);
    }
    QString userFile(const char* name) const { return dir_.path() + "/" + name; }

    std::unique_ptr<BuilderLink> link_;
    std::unique_ptr<DXFConverter> window_;
};

}  // namespace

TEST_F(DxfScreenTest, LoadPreviewPointerAndDoubleClick)
{
    DXFConverter& w = openWindow(kq7Model(1275), nullptr);  // the default drawing values
    EXPECT_EQ(file("screensetup.txt"), "A100\r\nB100\r\nC1\r\nD1\r\nE1\r\nH1000\r\nL100\r\nG300\r\n");
    EXPECT_EQ(link_->ProgramLines, 1275);
    EXPECT_EQ(text("XPos"), "0");

    loadDxf(fixture("shapes_r12.dxf"));
    EXPECT_EQ(dialogs_.dialogTitles.value(0), "Open DXF File");
    ASSERT_EQ(w.drawing().VectorList().size(), 9u);
    EXPECT_EQ(w.drawing().VectorList()[3], "C50:50;5");
    EXPECT_EQ(w.drawing().DxfPath(), fixture("shapes_r12.dxf").toStdString());
    EXPECT_EQ(shown(), "");
    EXPECT_TRUE(sentByUs().empty());  // loading sends nothing
    // The first line, (0, 0) to (10, 0), lies on surface row 5000.
    const QImage& image = w.preview().image();
    const int row = int(5000 / w.preview().unitsPerPixel());
    EXPECT_NE(image.pixelColor(10, row), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(10, row - 20), QColor(Qt::white));

    // Out of range: the message once; Cancel and a missing file keep the drawing.
    loadDxf(fixture("out_of_range_r12.dxf"));
    EXPECT_EQ(shown(), "Elements of picture is out of range. Increase the Max Stroke Length Parameter.");
    loadDxf(userFile("missing.dxf"));
    button("LoadDXF")->click();  // Cancel
    EXPECT_EQ(w.drawing().DxfPath(), fixture("out_of_range_r12.dxf").toStdString());
    EXPECT_EQ(w.drawing().VectorList(), std::vector<std::string>{"L0:0;102/0"});

    // The pointer: readout in drawing units, "*" when the surface loses the
    // focus; a double-click sends the speeds and the move.
    movePointer(2508, 1254);
    EXPECT_EQ(text("XPos"), "50.0000");
    EXPECT_EQ(text("YPos"), "75.0000");
    leavePreview();
    EXPECT_EQ(text("XPos"), "*");
    EXPECT_EQ(text("YPos"), "*");
    w.Picture1_DblClick();
    EXPECT_EQ(sentByUs(), (Commands{"SASTAT", "ABORT", "HS=1000", "LS=100", "ACC=300", "X50Y75"}));
}

TEST_F(DxfScreenTest, ReadoutOverflowLeavesTheSetupFile)
{
    DXFConverter& w = openWindow(kq7Model(1275), "A300000\r\nB300000\r\nC1\r\nD1\r\nE1\r\nH1000\r\nL100\r\nG300\r\n");
    const std::string before = file("screensetup.txt");
    movePointer(4000, 4000);
    EXPECT_EQ(text("XPos"), "*");
    EXPECT_EQ(text("YPos"), "60765.5502");
    EXPECT_EQ(file("screensetup.txt"), before);
    EXPECT_EQ(w.drawSetup().A, 300000);
}

TEST_F(DxfScreenTest, SetupRefusesAZeroScaleAndRescales)
{
    DXFConverter& w = openWindow(kq7Model(1275), nullptr);
    loadDxf(fixture("shapes_r12.dxf"));
    writeFile("penup.txt", "V1=0\r\n");

    auto setupWith = [&](const char* length, const char* pulses, bool save) {
        whenModal([=](QWidget* dialog) {
            ASSERT_TRUE(dialog);
            EXPECT_EQ(dialog->windowTitle(), "Setup");
            EXPECT_EQ(dialog->findChild<QLabel*>("UnitText1")->text(), "mm");
            dialog->findChild<QLineEdit*>("LengthFactor")->setText(length);
            dialog->findChild<QLineEdit*>("PulseFactor")->setText(pulses);
            dialog->findChild<QPushButton*>(save ? "Close" : "Cancel")->click();
            if (dialog->isVisible())  // refused: leave it by Cancel
                dialog->findChild<QPushButton*>("Cancel")->click();
        });
        button("SetupDraw")->click();
    };
    setupWith("0", "1", true);
    EXPECT_EQ(shown(), "Length can not be 0.");
    EXPECT_EQ(file("screensetup.txt"), "A100\r\nB100\r\nC1\r\nD1\r\nE1\r\nH1000\r\nL100\r\nG300\r\n");
    EXPECT_EQ(w.drawing().VectorList()[0], "L0:0;10/0");

    dialogs_.shown.clear();
    setupWith("2", "1", true);  // 1 pulse for 2 mm
    EXPECT_EQ(file("screensetup.txt"), "A100\r\nB100\r\nC1\r\nD2\r\nE1\r\nH1000\r\nL100\r\nG300\r\n");
    EXPECT_EQ(w.drawing().VectorList()[0], "L0:0;5/0");
    EXPECT_EQ(w.drawSetup().D, 2);
    EXPECT_EQ(shown(), "");
    // The pen files did not grow; a missing one was created empty.
    EXPECT_EQ(file("penup.txt"), "V1=0\r\n");
    EXPECT_EQ(file("pendown.txt"), "");
}

TEST_F(DxfScreenTest, ConvertThroughDrawingImporter)
{
    openWindow(kq7Model(1275), "A100\r\nB100\r\nC1000\r\nD1\r\nE1\r\nH1000\r\nL100\r\nG300\r\n");
    button("ConvertVectorToMotion")->click();
    EXPECT_EQ(shown(), "No DXF File loaded.");
    EXPECT_FALSE(QFile::exists(exeFile("drawhelper_setup.txt")));

    dialogs_.shown.clear();
    loadDxf(fixture("open_polyline_r12.dxf"));
    button("ConvertVectorToMotion")->click();
    EXPECT_EQ(file("drawhelper_setup.txt"),
              "FIL:" + fixture("open_polyline_r12.dxf").toStdString() + "\r\nMOD:KVR-KQ7-SA\r\nVER:161\r\n");
    const std::string program = editor();
    EXPECT_EQ(program, file("DXFConversionOut.prg"));
    EXPECT_EQ(program.find("Fail"), std::string::npos) << program;
    EXPECT_EQ(shown(), "");

    // The converted program compiles.
    button("CompileAll")->click();
    EXPECT_EQ(shown(), "Done!");
    EXPECT_GT(window_->findChild<QLabel*>("Lines")->text().toInt(), 0);

    // A failed conversion reaches the editor as its reason, without a box.
    dialogs_.shown.clear();
    loadDxf(fixture("out_of_range_r12.dxf"));
    dialogs_.shown.clear();
    button("ConvertVectorToMotion")->click();
    EXPECT_EQ(editor(),
              "Fail DXF Conversion!\r\nElements of picture is out of range. Increase the Max Stroke Length "
              "Parameter.\r\n");
    EXPECT_EQ(shown(), "");
}

TEST_F(DxfScreenTest, LargeProgramModeOnTheBoard)
{
    DXFConverter& w = openWindow(kq7BoardModel(), nullptr);
    EXPECT_EQ(session_.ModelName, "KVR-KQ7-QZV");
    EXPECT_FALSE(button("ViewCompiled")->isEnabled());
    EXPECT_EQ(w.findChild<Lamp*>("DO6")->color(), QColor(224, 224, 224));
    window_->findChild<QPlainTextEdit*>("OrgProgram")->setPlainText("KEEP ME");

    // Into the mode: every frame button and Convert off.
    QPushButton* mode = button("LargeFileButton");
    ASSERT_TRUE(mode->isEnabled());
    mode->click();
    EXPECT_EQ(mode->text(), "Std Program Mode");
    EXPECT_TRUE(w.largeProgramMode());
    for (const char* b : {"ProgramEditor", "CompileLarge", "Downloadlarge", "SaveProg", "ConvertVectorToMotion"})
        EXPECT_FALSE(button(b)->isEnabled()) << b;

    // Existing..: Edit, Compile and Convert on.
    writeFile("../big.prg", "V1 = 1\r\nEND\r\n");
    dialogs_.files = {userFile("big.prg")};
    button("Browse")->click();
    EXPECT_EQ(text("BrowsePath"), userFile("big.prg"));
    for (const char* b : {"ProgramEditor", "CompileLarge", "ConvertVectorToMotion"})
        EXPECT_TRUE(button(b)->isEnabled()) << b;
    QStringList opened;
    LargeProgramFrame::setEditorOpener([&](const QString& p) { opened << p; return true; });
    button("ProgramEditor")->click();
    EXPECT_EQ(opened, QStringList{userFile("big.prg")});

    button("CompileLarge")->click();
    EXPECT_EQ(shown(), "Done!");
    ASSERT_TRUE(button("Downloadlarge")->isEnabled());
    ASSERT_TRUE(button("SaveProg")->isEnabled());

    // The SD-card download: the programs stopped, "DEV:" from "DN", the
    // memory switched around the transfer.
    dialogs_.shown.clear();
    sim_.transcript().clear();
    button("Downloadlarge")->click();
    EXPECT_EQ(shown(), "Done!");
    EXPECT_EQ(sentByUs(), (Commands{"SR0=0", "SR1=0", "SR2=0", "SR3=0", "DN", "SDM=2", "SDM=1"}));
    EXPECT_FALSE(sentByTools().empty());
    EXPECT_NE(file("progtransfer_setup.txt").find("DEV:05"), std::string::npos);
    EXPECT_TRUE(session_.LinkUp());
    EXPECT_FALSE(session_.PollingSuspended);

    // Save: a byte copy of the compiled program.
    dialogs_.shown.clear();
    dialogs_.files = {userFile("Tervolt.txt")};
    button("SaveProg")->click();
    EXPECT_EQ(shown(), "Save Done!");
    EXPECT_EQ(readFile("../Tervolt.txt"), readFile("CompileOut.txt"));

    // Convert in this mode: a failed conversion leaves the file alone.
    loadDxf(fixture("out_of_range_r12.dxf"));
    dialogs_.shown.clear();
    const QByteArray mine = readFile("../big.prg");
    button("ConvertVectorToMotion")->click();
    EXPECT_EQ(shown().rfind("Fail DXF Conversion!", 0), 0u) << shown();
    EXPECT_EQ(readFile("../big.prg"), mine);
    dialogs_.shown.clear();
    loadDxf(fixture("open_polyline_r12.dxf"));
    button("ConvertVectorToMotion")->click();
    EXPECT_EQ(shown(), "Save Done!");
    EXPECT_EQ(readFile("../big.prg"), readFile("DXFConversionOut.prg"));

    // Back: the editor as it was; the next entry starts over.
    mode->click();
    EXPECT_EQ(editor(), "KEEP ME");
    EXPECT_TRUE(button("ConvertVectorToMotion")->isEnabled());
    mode->click();
    EXPECT_TRUE(text("BrowsePath").isEmpty());
    EXPECT_FALSE(button("CompileLarge")->isEnabled());
}

TEST_F(DxfScreenTest, DevicePanelTickAndOutputs)
{
    DXFConverter& w = openWindow(kq7Model(1275), kSetup);
    EXPECT_FALSE(button("LargeFileButton")->isEnabled());
    device_->withState([](SimState& s) {
        s.position = {1000, -500, 0, 0};
        s.motorStatus = {129, 80, 0, 0};
        s.digitalOutputs = 0x85;
        s.values["v.1"] = "1";
    });
    w.Timer1_Timer();
    EXPECT_EQ(sentByUs(), (Commands{"SASTAT", "SPC", "SLX", "PP", "V1", "PS", "MST", "EO", "DI", "DO"}));
    EXPECT_EQ(text("PX"), "1");
    EXPECT_EQ(text("PY"), "-0.5");
    EXPECT_EQ(text("StatX"), "Accelerating");
    EXPECT_EQ(text("StatY"), "Idle");
    EXPECT_EQ(text("PCStatus"), "Idle");
    EXPECT_EQ(w.findChild<Lamp*>("PLimY")->color(), QColor(255, 0, 0));
    EXPECT_EQ(w.findChild<Lamp*>("DO3")->color(), QColor(255, 0, 0));
    EXPECT_EQ(w.findChild<Lamp*>("DO8")->color(), QColor(255, 0, 0));
    ASSERT_TRUE(w.preview().markerCorner());
    EXPECT_EQ(*w.preview().markerCorner(), QPointF(450, 5200));
    EXPECT_TRUE(w.preview().markerLit());

    sim_.transcript().clear();
    test::leftClick(w.findChild<ClickLabel*>("DO3Text"));
    test::leftClick(w.findChild<ClickLabel*>("EOY"));
    w.findChild<QCheckBox*>("CheckX")->setChecked(true);
    button("DOHOME")->click();
    button("ABORT")->click();
    EXPECT_EQ(sentByUs(), (Commands{"DO", "DO=129", "EO", "EO=2", "HX-", "SR=0", "ABORT"}));

    // The terminal.
    sim_.transcript().clear();
    auto* command = w.findChild<QLineEdit*>("Command");
    w.Command_Enter();  // empty: nothing
    command->setText("DN");
    w.Command_Enter();
    EXPECT_EQ(sentByUs(), Commands{"DN"});
    EXPECT_EQ(text("Reply"), "KQ705");
    EXPECT_TRUE(command->text().isEmpty());
}

TEST_F(DxfScreenTest, MainScreenOpensItsLargeProgramWindow)
{
    plug(kq7BoardModel(), Via::Usb);
    open();
    session_.LargeProgramPath = "/somewhere/else.prg";
    whenModal([this](QWidget* w) {
        ASSERT_TRUE(qobject_cast<LargeProgEditor*>(w));
        EXPECT_EQ(w->windowTitle(), "Large Program Mode");
        EXPECT_TRUE(w->findChild<QLineEdit*>("BrowsePath")->text().isEmpty());
        for (const char* b : {"ProgramEditor", "CompileAll", "DownloadSAP", "SaveProg"})
            EXPECT_FALSE(w->findChild<QPushButton*>(b)->isEnabled()) << b;
        writeFile("../p.prg", "END\r\n");
        dialogs_.files = {userFile("p.prg")};
        w->findChild<QPushButton*>("Browse")->click();
        w->findChild<QPushButton*>("CompileAll")->click();
        EXPECT_TRUE(w->findChild<QPushButton*>("DownloadSAP")->isEnabled());
        // New.. on an existing file answered No: nothing changes.
        writeFile("../q.prg", "MINE\r\n");
        dialogs_.files = {userFile("q.prg")};
        dialogs_.answers = {Answer::No};
        w->findChild<QPushButton*>("new")->click();
        EXPECT_EQ(w->findChild<QLineEdit*>("BrowsePath")->text(), userFile("p.prg"));
        EXPECT_TRUE(w->findChild<QPushButton*>("DownloadSAP")->isEnabled());
        EXPECT_EQ(readFile("../q.prg"), "MINE\r\n");
        w->findChild<QPushButton*>("Command6")->click();
    });
    click("OpenText");
    EXPECT_EQ(shown(), "Done!|Are you sure you want to overwrite: q.prg?");
    EXPECT_EQ(session_.LargeProgramPath, userFile("p.prg"));
}

TEST_F(DxfScreenTest, SerialLinkIsBoundAndSurvivesTheSetupDialog)
{
    plug(kq7Model(1530), Via::Serial);
    link_ = std::make_unique<BuilderLink>(session_, kq7Family(), kq7DxfScreenLink());
    window_ = std::make_unique<DXFConverter>(*link_);
    window_->findChild<QTimer*>("Timer1")->stop();
    EXPECT_TRUE(session_.LinkUp());
    EXPECT_EQ(link_->ProgramLines, 1275);  // the first probe refused: the smallest size at once
    EXPECT_EQ(sentByUs(), (Commands{"DN", "ID", "SA1784", "VER"}));

    whenModal([](QWidget* dialog) {
        ASSERT_TRUE(dialog);
        dialog->findChild<QPushButton*>("Cancel")->click();
    });
    button("SetupDraw")->click();
    EXPECT_FALSE(session_.PollingSuspended);
    sim_.transcript().clear();
    window_->Timer1_Timer();
    EXPECT_EQ(sentByUs().front(), "SASTAT");
    EXPECT_TRUE(session_.LinkUp());
    EXPECT_EQ(text("PCStatus"), "Idle");

    // Closing the window releases the port.
    window_->close();
    EXPECT_TRUE(session_.PollingSuspended);
}

// ABORT is one stop batch on either link: "ABORT" goes out whatever became
// of "SR=0", and what failed is told once, after both, naming the command.
// On USB a missing reply closes the device and ends the program only then.
TEST_F(DxfScreenTest, AbortSendsBothStopsAndTellsOnceAtTheEnd)
{
    struct Case {
        const char* name;
        SimFault fault;
        QString told;  // empty: both stops confirmed
        bool linkUp;
        bool linkUpBefore = true;  // false: a link an earlier failure took down
        const char* stop = "ABORT";  // or the program panel's Stop, the same stops
    };
    const std::vector<std::pair<Via, std::vector<Case>>> links = {
        {Via::Serial,
         {{"confirmed", {}, "", true},
          {"SR=0 refused", SimFault::refusal("SR=0", "?"), "The controller refused SR=0 (\"?\").", true},
          {"ABORT refused", SimFault::refusal("ABORT", "?BUSY"), "The controller refused ABORT (\"?BUSY\").", true},
          {"no reply to SR=0", SimFault::silence("SR=0"), "No Reply to Command: SR=0", false},
          {"link already down", {},
           "SR=0 could not be sent: the link is down.\r\nABORT could not be sent: the link is down.", false,
           false},
          {"program Stop, link already down", {},
           "SR=0 could not be sent: the link is down.\r\nABORT could not be sent: the link is down.", false, false,
           "StopSAP"}}},
        {Via::Usb,
         {{"SR=0 refused", SimFault::refusal("SR=0", "?"), "The controller refused SR=0 (\"?\").", true},
          // The flag down, the device open: the stops still reach it.
          {"program Stop, flag down, device open", {}, "", false, false, "StopSAP"},
          {"no reply to SR=0", SimFault::zeroPacket("SR=0"),
           "No Reply to Command: SR=0\r\nError communication.  Closing application...", false}}},
    };
    for (const auto& [via, cases] : links) {
        openWindow(kq7Model(1275), kSetup, via);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(via == Via::Serial ? "RS-485, " : "USB, ") + c.name);
            device_->clearFaults();
            if (c.fault.kind != FaultKind::None)
                device_->addFault(c.fault);
            session_.setLinkUp(c.linkUpBefore);
            dialogs_.shown.clear();
            sim_.transcript().clear();
            size_t sentWhenTold = 0;
            dialogs_.onShow = [&](const QString&) {
                if (sentWhenTold == 0)
                    sentWhenTold = sentByUs().size();
            };
            button(c.stop)->click();
            dialogs_.onShow = nullptr;
            const bool reaches = c.linkUpBefore || via == Via::Usb;
            const Commands stops = reaches ? Commands{"SR=0", "ABORT"} : Commands{};
            EXPECT_EQ(sentByUs(), stops);
            EXPECT_EQ(dialogs_.shown, c.told.isEmpty() ? QStringList() : QStringList{c.told});
            if (!c.told.isEmpty()) {
                EXPECT_EQ(sentWhenTold, stops.size());
            }
            EXPECT_EQ(session_.LinkUp(), c.linkUp);
            EXPECT_EQ(programEnding(), via == Via::Usb && !c.linkUp && c.linkUpBefore);
        }
        window_.reset();
        link_.reset();
    }
}

// The double-click move stops at the first thing that goes wrong and says
// so: a refused ABORT (as a stop), a lost reply to a speed, a refused move.
TEST_F(DxfScreenTest, DoubleClickMoveChecksEveryCommand)
{
    DXFConverter& w = openWindow(kq7Model(1275), kSetup, Via::Serial);
    const Commands all = {"SASTAT", "ABORT", "HS=2000", "LS=200", "ACC=500", "X5000Y7500"};
    struct Case {
        const char* name;
        SimFault fault;
        size_t sent;  // how many of `all` went out
        QStringList told;
        bool linkUp;
    } cases[] = {
        {"ABORT refused", SimFault::refusal("ABORT", "?"), 2, {"The controller refused ABORT (\"?\")."}, true},
        {"move refused", SimFault::refusal("X5000Y7500", "?LIMIT"), 6, {"?LIMIT"}, true},
        {"no reply to LS=", SimFault::silence("LS="), 4, {"No Reply to Command: LS=200", "Communication Error!"},
         false},
    };
    movePointer(2508, 1254);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device_->clearFaults();
        device_->addFault(c.fault);
        session_.setLinkUp(true);
        dialogs_.shown.clear();
        sim_.transcript().clear();
        w.Picture1_DblClick();
        EXPECT_EQ(sentByUs(), Commands(all.begin(), all.begin() + static_cast<long>(c.sent)));
        EXPECT_EQ(dialogs_.shown, c.told);
        EXPECT_EQ(session_.LinkUp(), c.linkUp);
    }
}

// The terminal box and the output lamps over USB: a command too long for
// the link names its box and keeps the link; a refused output write is told.
TEST_F(DxfScreenTest, TerminalTooLongAndRefusedOutputAreTold)
{
    DXFConverter& w = openWindow();
    const std::string longCommand(70, 'V');
    auto* command = w.findChild<QLineEdit*>("Command");
    command->setText(QString::fromStdString(longCommand));
    w.Command_Enter();
    EXPECT_TRUE(sentByUs().empty());
    EXPECT_EQ(shown(), notSentText("Command", longCommand));
    EXPECT_TRUE(text("Reply").isEmpty());
    EXPECT_TRUE(session_.LinkUp());
    w.Timer1_Timer();
    EXPECT_EQ(sentByUs().front(), "SASTAT");

    device_->withState([](SimState& s) { s.digitalOutputs = 0; });
    device_->addFault(SimFault::refusal("DO=4", "?"));
    dialogs_.shown.clear();
    sim_.transcript().clear();
    test::leftClick(w.findChild<ClickLabel*>("DO3Text"));
    EXPECT_EQ(sentByUs(), (Commands{"DO", "DO=4"}));
    EXPECT_EQ(shown(), "The controller refused DO=4 (\"?\").");
    EXPECT_TRUE(session_.LinkUp());
}
