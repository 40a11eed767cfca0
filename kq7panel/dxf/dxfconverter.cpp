/*
 * Runs the window that turns a DXF drawing into a motion program and operates the controller
 * beside it. A conversion result goes into the editor or, in Large Program Mode, to the frame that
 * replaces it; compile, download and upload then work on that text through ProgramOperations.
 * Exchanges started by the panel, terminal, preview and poll timer pass through send(), so they
 * share one link. LinkUp in the session is the common switch: a failed exchange clears it through
 * commFailure(), and polling then stops. Controls must be built before Form_Load() uses them, and
 * Form_Unload() releases the link once, however the window goes away.
 */
#include "kq7panel/dxf/dxfconverter.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "common/dxf/previewpointer.h"
#include "common/engines/builders/builderlink.h"
#include "common/engines/session/devicesession.h"
#include "common/engines/program/drawinghandoff.h"
#include "common/engines/dxf/dxfpanel.h"
#include "common/engines/session/linkreporter.h"
#include "common/engines/session/notsent.h"
#include "common/engines/motion/outputtoggle.h"
#include "common/engines/program/programops.h"
#include "common/engines/session/reentryguard.h"
#include "common/engines/program/toolrunner.h"
#include "common/files/textfile.h"
#include "common/protocol/modelprofile.h"
#include "common/util/latin1.h"
#include "commonui/dxfdevicepanel.h"
#include "commonui/dxfdrawingside.h"
#include "commonui/formbuild.h"
#include "commonui/lamp.h"
#include "commonui/largeprogramframe.h"
#include "commonui/messageservice.h"
#include "commonui/programfile.h"
#include "commonui/programtextbox.h"
#include "commonui/setupdrawparameter.h"
#include "commonui/vectorpreview.h"
#include "commonui/viewcompiledform.h"
#include "kq7panel/kq7models.h"

namespace kinovar {

namespace {

const QColor kGrey(224, 224, 224);

// The Enter key of the terminal's command box.
class EnterFilter : public QObject {
public:
    explicit EnterFilter(std::function<void()> enter) : enter_(std::move(enter)) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Qt reports the main key as Key_Return and the keypad key as Key_Enter, so both are
            // tested.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                enter_();
                // Swallows the key. Passed on, it could reach the dialog, where Enter presses the
                // default button.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> enter_;
};

}  // namespace

// The run controls get the link as two callbacks, so their commands take the same route as the
// window's own and they see the link state of the moment.
DXFConverter::DXFConverter(BuilderLink& link, QWidget* parent)
    : QDialog(parent),
      link_(link),
      run_([this](const std::string& c, std::string& r) { return send(c, r); },
           [this] { return link_.session().LinkUp(); })
{
    setObjectName(QStringLiteral("DXFConverter"));
    setWindowTitle(QStringLiteral("DXF Converter"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint);
    // Form_Load() uses the drawing side, the frame, the panel and the timer, all of which are
    // created here.
    buildControls();
    Form_Load();
}

DXFConverter::~DXFConverter() { Form_Unload(); }

void DXFConverter::buildControls()
{
    // The drawing side, shared with KN7Panel's DXF screen.
    DxfDrawingRules rules;
    rules.exeFolder = link_.session().exeFolder();
    rules.readSetup = [](const std::string& path) { return loadScreenSetup(path); };
    // Asked for at each use and not stored, because the firmware version is not settled yet: the
    // link is started only in Form_Load(), after this code has run.
    rules.radiusLimit = [this] { return screenRadiusLimit(link_.session().FirmwareVersion); };
    // Polling is paused around the setup window and resumed after it, so the two callbacks have to
    // stay a pair.
    rules.beforeSetup = [this] { link_.session().PausePolling(); };
    rules.afterSetup = [this] { link_.session().ResumePolling(); };
    rules.tell = [this](const QString& text) { tell(text); };
    side_ = new DxfDrawingSide(std::move(rules), this);
    // The button is created by the drawing side, but its click and its enabled state are handled
    // in this window.
    ConvertVectorToMotion = side_->convertButton();

    // The program: the editor, or Large Program Mode's frame in its place.
    auto* programColumn = new QVBoxLayout;
    editorPage_ = new QWidget(this);
    auto* el = new QGridLayout(editorPage_);
    el->setContentsMargins(0, 0, 0, 0);
    OrgProgram = new QPlainTextEdit(editorPage_);
    OrgProgram->setObjectName(QStringLiteral("OrgProgram"));
    OrgProgram->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    OrgProgram->setLineWrapMode(QPlainTextEdit::NoWrap);
    OpenProg = form::button(editorPage_, QStringLiteral("OpenProg"), QStringLiteral("Open"));
    Command1 = form::button(editorPage_, QStringLiteral("Command1"), QStringLiteral("Save"));
    NewProg = form::button(editorPage_, QStringLiteral("NewProg"), QStringLiteral("New"));
    CompileAll = form::button(editorPage_, QStringLiteral("CompileAll"), QStringLiteral("Compile"));
    DownloadSAP = form::button(editorPage_, QStringLiteral("DownloadSAP"), QStringLiteral("Download"));
    UploadSAP = form::button(editorPage_, QStringLiteral("UploadSAP"), QStringLiteral("Upload"));
    Lines = new QLabel(QStringLiteral("0"), editorPage_);
    Lines->setObjectName(QStringLiteral("Lines"));
    el->addWidget(OrgProgram, 0, 0, 1, 4);
    el->addWidget(OpenProg, 1, 0);
    el->addWidget(Command1, 1, 1);
    el->addWidget(NewProg, 1, 2);
    el->addWidget(CompileAll, 2, 0);
    el->addWidget(DownloadSAP, 2, 1);
    el->addWidget(UploadSAP, 2, 2);
    el->addWidget(Lines, 2, 3);
    programColumn->addWidget(editorPage_);
    // The frame gets a function and not a number, so it reads the program size when it needs it,
    // after the link has been started.
    LargeFileFrame = new LargeProgramFrame(
        link_.session(), kq7Family(), LargeProgramFrameNames{},
        [this]() -> std::optional<int32_t> { return link_.ProgramLines; }, this);
    // The convert button lies outside the frame, so the frame has to report its state changes for
    // the button to follow them.
    LargeFileFrame->onButtonsChanged = [this] { applyConvertState(); };
    LargeFileFrame->hide();
    programColumn->addWidget(LargeFileFrame);
    LargeFileButton = form::button(this, QStringLiteral("LargeFileButton"), QStringLiteral("Large Program Mode"));
    programColumn->addWidget(LargeFileButton);

    auto* top = new QHBoxLayout;
    top->addWidget(side_);
    top->addLayout(programColumn, 1);
    top->addWidget(buildPanel());
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);

    // Connected only now because the slots work on widgets from both columns and the panel, which
    // all exist by this point.
    connect(ConvertVectorToMotion, &QPushButton::clicked, this, &DXFConverter::ConvertVectorToMotion_Click);
    connect(LargeFileButton, &QPushButton::clicked, this, &DXFConverter::LargeFileButton_Click);
    connect(OpenProg, &QPushButton::clicked, this, &DXFConverter::OpenProg_Click);
    connect(Command1, &QPushButton::clicked, this, &DXFConverter::Command1_Click);
    connect(NewProg, &QPushButton::clicked, this, &DXFConverter::NewProg_Click);
    connect(CompileAll, &QPushButton::clicked, this, &DXFConverter::CompileAll_Click);
    connect(DownloadSAP, &QPushButton::clicked, this, &DXFConverter::DownloadSAP_Click);
    connect(UploadSAP, &QPushButton::clicked, this, &DXFConverter::UploadSAP_Click);
    connect(&side_->preview(), &VectorPreview::doubleClicked, this, &DXFConverter::Picture1_DblClick);
}

// Creates the timer but does not start it; Form_Load() does that once the link has been tried.
QWidget* DXFConverter::buildPanel()
{
    panel_ = new DxfDevicePanel(DxfDevicePanelLook{}, this);
    QVBoxLayout* pl = panel_->column();

    auto* terminal = new QGroupBox(QStringLiteral("Terminal"), panel_);
    auto* tl = new QGridLayout(terminal);
    Command = form::narrowBox(terminal, QStringLiteral("Command"), 200);
    Reply = form::narrowBox(terminal, QStringLiteral("Reply"), 200);
    tl->addWidget(new QLabel(QStringLiteral("Command"), terminal), 0, 0);
    tl->addWidget(Command, 0, 1);
    tl->addWidget(new QLabel(QStringLiteral("Reply"), terminal), 1, 0);
    tl->addWidget(Reply, 1, 1);
    Command->installEventFilter(new EnterFilter([this] { Command_Enter(); }));
    pl->addWidget(terminal);

    ViewCompiled = form::button(panel_, QStringLiteral("ViewCompiled"), QStringLiteral("View"));
    pl->addWidget(ViewCompiled);
    Close = form::button(panel_, QStringLiteral("Close"), QStringLiteral("Close"));
    pl->addWidget(Close);
    pl->addStretch();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // One millisecond means that a poll follows as soon as the event loop is free. The real pace
    // is set by how long the exchanges take.
    Timer1->setInterval(1);

    connect(panel_, &DxfDevicePanel::runClicked, this, &DXFConverter::RunSAP_Click);
    connect(panel_, &DxfDevicePanel::stopClicked, this, &DXFConverter::StopSAP_Click);
    connect(panel_, &DxfDevicePanel::pauseClicked, this, &DXFConverter::PauseSAP_Click);
    connect(panel_, &DxfDevicePanel::continueClicked, this, &DXFConverter::ContinueSAP_Click);
    connect(panel_, &DxfDevicePanel::homeClicked, this, &DXFConverter::DOHOME_Click);
    connect(panel_, &DxfDevicePanel::abortClicked, this, &DXFConverter::ABORT_Click);
    connect(panel_, &DxfDevicePanel::outputClicked, this, &DXFConverter::outputClicked);
    connect(ViewCompiled, &QPushButton::clicked, this, &DXFConverter::ViewCompiled_Click);
    connect(Close, &QPushButton::clicked, this, &DXFConverter::Close_Click);
    connect(Timer1, &QTimer::timeout, this, &DXFConverter::Timer1_Timer);
    return panel_;
}

// ---------------------------------------------------------------- load and unload

void DXFConverter::Form_Load()
{
    DeviceSession& session = link_.session();
    LargeFileFrame->hide();
    // Read before the link is started, so the drawing parameters are in place when the first poll
    // uses them.
    side_->readSetup();
    link_.Startup();
    // The limits below depend on the model, which is known only with a live link. Without one, the
    // controls keep the state they were built with.
    if (session.LinkUp()) {
        const std::string model = latin1Bytes(session.ModelName);
        if (!link_.viewAllowed()) {
            ViewCompiled->setEnabled(false);
            // The index runs from 4 to 7 and the lamps are numbered from 1, so this greys outputs
            // 5 to 8.
            for (int i = 4; i < 8; ++i)
                panel_->outputLamp(true, i + 1)->setColor(kGrey);
        }
        // An exact comparison: other models, including those whose names merely begin the same
        // way, get no Large Program Mode.
        LargeFileButton->setEnabled(model == kModelKQ7QZV);
    }
    // Started even when the link is down; each tick then returns before it sends anything.
    Timer1->start();
}

// Reached from done(), closeEvent() and the destructor, often more than once for a single closing.
// The flag lets only the first call through.
void DXFConverter::Form_Unload()
{
    if (unloaded_)
        return;
    // Set before the link is unloaded, so a call or a timer tick that arrives meanwhile finds the
    // window already closed.
    unloaded_ = true;
    Timer1->stop();
    link_.Unload();
}

// QDialog's accept() and reject() both end here, so the Escape key releases the link as well.
void DXFConverter::done(int result)
{
    Form_Unload();
    QDialog::done(result);
}

void DXFConverter::closeEvent(QCloseEvent* event)
{
    // The base class goes on to reject() a visible dialog, which leads to done() and a second
    // Form_Unload() that does nothing.
    Form_Unload();
    QDialog::closeEvent(event);
}

void DXFConverter::Close_Click() { done(QDialog::Accepted); }

void DXFConverter::tell(const QString& text)
{
    if (!link_.session().reporter().programEnding())
        showMessage(this, text);
}

// Hands back the link's status unchanged. Callers have to tell kSendNotSent, where nothing went
// out, from a failed exchange.
int DXFConverter::send(const std::string& command, std::string& reply)
{
    return link_.FormSendCommand(command, reply);
}


ShowFn DXFConverter::stopTeller()
{
    // Through the link's reporter: a lost reply held over the batch may
    // have started the program's end, and the stop's message still goes.
    return [this](const std::string& text) { link_.session().reporter().tell(latin1Text(text)); };
}

void DXFConverter::commFailure()
{
    // Must come before the message: the box keeps the event loop running, and a timer tick with
    // LinkUp still true would poll the failed link again.
    link_.session().setLinkUp(false);
    tell(QStringLiteral("Communication Error!"));
}

// ---------------------------------------------------------------- the drawing

const DxfDrawing& DXFConverter::drawing() const { return side_->drawing(); }
const DrawSetup& DXFConverter::drawSetup() const { return side_->setup(); }
VectorPreview& DXFConverter::preview() const { return side_->preview(); }

// Every early return leaves the editor's text untouched; it is replaced only after the result file
// has been read completely.
void DXFConverter::ConvertVectorToMotion_Click()
{
    const DrawingHandoff handoff = runDrawingImporter(link_.session(), side_->drawing().DxfPath());
    if (!handoff.ran) {
        tell(handoff.failure);
        return;
    }
    // In Large Program Mode only the path is handed over, and the file is not loaded into the
    // editor.
    if (largeMode_) {
        LargeFileFrame->mode().takeConversion(handoff.resultPath);
        return;
    }
    // A missing file and one that cannot be read both give an empty value and end in the same
    // message.
    const auto bytes = FileExists(handoff.resultPath) ? readFileBytes(handoff.resultPath.toStdString())
                                                      : std::nullopt;
    if (!bytes) {
        tell(QStringLiteral("File ") + handoff.resultPath + QStringLiteral(" does not exist!"));
        return;
    }
    setProgramBoxText(*OrgProgram, loadedProgramText(*bytes));
}

// The target is the pointer position kept by the drawing side, converted with the current draw
// setup, so the move follows the scale shown on screen.
void DXFConverter::Picture1_DblClick()
{
    if (!link_.session().LinkUp())
        return;
    const MoveOutcome outcome = doubleClickMove(
        [this](const std::string& c, std::string& r) { return send(c, r); }, link_.session().stopBatchFn(), side_->setup(),
        side_->pointerX(), side_->pointerY(), stopTeller());
    // Only this outcome takes the link down; the others leave it as it is.
    if (outcome == MoveOutcome::Failed)
        commFailure();
}

// ---------------------------------------------------------------- the program

void DXFConverter::applyConvertState()
{
    // With the editor showing, the button is enabled. In Large Program Mode it follows the frame,
    // so a frame that forbids converting disables it until the mode or the frame's state changes.
    ConvertVectorToMotion->setEnabled(!largeMode_ || LargeFileFrame->mode().buttons().convert);
}

void DXFConverter::LargeFileButton_Click()
{
    // Switched first, because applyConvertState() reads it, also when entering the frame below
    // triggers the frame's callback.
    largeMode_ = !largeMode_;
    editorPage_->setVisible(!largeMode_);
    LargeFileFrame->setVisible(largeMode_);
    // The caption names the mode a click leads to, not the current one.
    LargeFileButton->setText(largeMode_ ? QStringLiteral("Std Program Mode") : QStringLiteral("Large Program Mode"));
    if (largeMode_)
        LargeFileFrame->enter();
    // Needed after leaving the frame too, since a button it had disabled must work again for the
    // editor.
    applyConvertState();
}

void DXFConverter::OpenProg_Click() { OpenProgramFile(this, *OrgProgram); }

void DXFConverter::Command1_Click()
{
    if (OrgProgram->toPlainText().isEmpty()) {
        tell(QStringLiteral("Nothing to Save!"));
        return;
    }
    SaveProgramFile(this, *OrgProgram);
}

void DXFConverter::NewProg_Click() { OrgProgram->clear(); }

void DXFConverter::CompileAll_Click()
{
    // The wrapper lets the operation work on the editor itself and not on a copy, so changes it
    // makes to the text appear on screen.
    PlainTextProgramBox program(*OrgProgram);
    const int32_t lines = ProgramOperations(link_.session(), kq7Family()).CompileProgramText(program);
    // Written whatever the outcome, so a count from an earlier compile does not remain after a
    // failed one.
    Lines->setText(QString::number(lines));
}

void DXFConverter::DownloadSAP_Click()
{
    // The return value is not used here, and the line count comes from the link at the time of the
    // click.
    ProgramOperations(link_.session(), kq7Family()).DownloadProgram(link_.ProgramLines);
}

void DXFConverter::UploadSAP_Click()
{
    PlainTextProgramBox program(*OrgProgram);
    ProgramOperations(link_.session(), kq7Family()).UploadProgramText(program, link_.ProgramLines);
}

void DXFConverter::ViewCompiled_Click() { showCompiledProgram(link_.session(), this); }

// ---------------------------------------------------------------- the device panel

void DXFConverter::RunSAP_Click() { run_.RunSAP(); }
void DXFConverter::PauseSAP_Click() { run_.PauseSAP(); }
void DXFConverter::ContinueSAP_Click() { run_.ContinueSAP(); }
// Does the same as Abort, so it stops the motion as well as the program.
void DXFConverter::StopSAP_Click() { ABORT_Click(); }

void DXFConverter::ABORT_Click()
{
    // One stop batch: a failure is told once, after both stops, in one
    // message; a lost reply takes the link down then. Over a link already
    // down nothing goes out, and each stop is told as not sent.
    abortProgramAndMotion([this](const std::string& c, std::string& r) { return send(c, r); }, link_.session().stopBatchFn(),
                          stopTeller());
}

void DXFConverter::DOHOME_Click()
{
    if (!link_.session().LinkUp())
        return;
    // The two check boxes choose the axes. The callback carries messages that are not link
    // failures; a false result is the link failure.
    if (!homeAxes([this](const std::string& c, std::string& r) { return send(c, r); }, panel_->homeChecked(0),
                  panel_->homeChecked(1), [this](const std::string& t) { tell(latin1Text(t)); }))
        commFailure();
}

void DXFConverter::outputClicked(bool digital, int output)
{
    DeviceSession& session = link_.session();
    if (!session.LinkUp())
        return;
    // The model's profile decides how the output is addressed, so it is looked up at each click
    // from the model currently connected.
    const ModelProfile& model = profileOf(kq7Family(), latin1Bytes(session.ModelName));
    std::string refusal;
    const ToggleResult r = toggleOutput([this](const std::string& c, std::string& rep) { return send(c, rep); },
                                        model, digital ? OutputGroup::Digital : OutputGroup::Enable, output,
                                        &refusal);
    // A failed exchange takes the link down, while a refusal is only shown and polling goes on. A
    // successful toggle says nothing.
    if (r == ToggleResult::Failed)
        commFailure();
    else if (r == ToggleResult::Refused)
        tell(latin1Text(refusal));
}

void DXFConverter::Command_Enter()
{
    const QString text = Command->text();
    if (text.isEmpty())
        return;
    // The text was copied first, because sending can open a message box and the emptied box should
    // not offer the same command again. A command that was not sent is quoted in the message.
    Command->clear();
    std::string reply;
    if (send(latin1Bytes(text), reply) == kSendNotSent) {
        // Nothing went out: no reply to show, and the link stays as it is.
        Reply->clear();
        tell(latin1Text(notSentText("Command", latin1Bytes(text))));
        return;
    }
    // The reply string started empty, so an exchange that returned nothing shows a blank and not
    // the answer to an earlier command.
    Reply->setText(latin1Text(reply));
}

void DXFConverter::Timer1_Timer()
{
    // A message box opened during a poll keeps the timer running. The guard makes such a nested
    // tick return, so two polls cannot mix their exchanges.
    ReentryGuard guard(pollBusy_);
    DeviceSession& session = link_.session();
    // PollingSuspended is tested apart from LinkUp because the link can be up while another window
    // or a tool is using it.
    if (!guard.entered() || unloaded_ || !session.LinkUp() || session.PollingSuspended)
        return;
    const DxfPanelStatus st =
        pollDxfPanel([this](const std::string& c, std::string& r) { return send(c, r); }, session.FirmwareVersion,
                     side_->setup(), latin1Bytes(session.ModelName) == kModelKQ7SA);
    // Painted before the failure is handled, so values read before the break still appear while
    // the message is open.
    paint(st);
    if (st.failed)
        commFailure();
}

void DXFConverter::paint(const DxfPanelStatus& st)
{
    panel_->paint(st);
    // The marker moves only when both coordinates were read; with one missing it stays where it
    // was. An unknown pen state is drawn as pen up.
    if (st.markerLeft && st.markerTop)
        side_->preview().setMarker(*st.markerLeft, *st.markerTop, st.penDown.value_or(false));
}

}  // namespace kinovar
