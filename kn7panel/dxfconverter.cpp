/*
 * Runs the screen that turns a DXF drawing into a controller program and loads it over the
 * screen's own socket. The constructor joins three parts by callbacks: the link polls and carries
 * queued requests, the transfer borrows that link for a download or upload, and the controls start
 * both. Replies come back through the dispatcher's sinks or through the poll, which ends in paint.
 * The converted drawing lands in the program box, where the program panel works on it. Closing
 * goes through done, which may be held back, and Form_Unload takes everything down once.
 */
#include "kn7panel/dxfconverter.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "common/dxf/vectoriser.h"
#include "common/engines/session/devicesession.h"
#include "common/engines/program/drawinghandoff.h"
#include "common/engines/program/toolrunner.h"
#include "common/files/textfile.h"
#include "common/util/latin1.h"
#include "commonui/deferredclose.h"
#include "commonui/dxfdevicepanel.h"
#include "commonui/dxfdrawingside.h"
#include "commonui/formbuild.h"
#include "commonui/messageservice.h"
#include "commonui/programfile.h"
#include "commonui/programpanel.h"
#include "commonui/programtextbox.h"
#include "commonui/vectorpreview.h"
#include "kn7panel/kn7app.h"
#include "kn7panel/kn7models.h"

namespace kinovar::kn7 {

DXFConverter::DXFConverter(Kn7App& app, QWidget* parent)
    : QDialog(parent),
      app_(app),
      transfer_(BuilderTransfer::Hooks{})
{
    setObjectName(QStringLiteral("DXFConverter"));
    setWindowTitle(QStringLiteral("DXF Converter"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint);
    DeviceSession& session = app_.session();

    // A pointer, not a copy: the sinks and the session share one version, the same one the
    // transfer's hook reads below.
    sinks_.firmwareVersion = &session.FirmwareVersion;
    sinks_.tell = [this](const std::string& text) { tell(latin1Text(text)); };

    BuilderPoll poll;
    poll.steps = DxfSocketPoll::kSteps;
    // poll_ is asked for a step's command and later handed the reply under the same step number,
    // so both sides must agree on the numbering.
    poll.command = [this](int step) { return poll_.command(step); };
    poll.reply = [this](int step, const std::string& reply) { pollReply(step, reply); };
    BuilderSocketLink::Hooks hooks;
    hooks.dispatch = [this](const QueuedRequest& r, std::string reply) { DispatchSocketReply(r, reply, sinks_); };
    hooks.failed = [this](const QueuedRequest& r, int status) { FailSocketRequest(r, sinks_, status); };
    hooks.carries = [&session](const std::string& command) { return socketCarries(session.policies().tcp, command); };
    hooks.tell = [this](const std::string& text) { tell(latin1Text(text)); };
    hooks.linkUp = [&session] { return session.LinkUp(); };
    hooks.setLinkUp = [&session](bool up) { session.setLinkUp(up); };
    link_ = std::make_unique<BuilderSocketLink>(app_.queue(), std::move(poll), std::move(hooks), this);

    BuilderTransfer::Hooks t;
    t.exePath = [&session](const char* name) { return session.exePath(QString::fromLatin1(name)); };
    t.linkUp = [&session] { return session.LinkUp(); };
    t.setPollingSuspended = [this](bool on) { link_->setPollingSuspended(on); };
    t.closeSocket = [this] { link_->closeSocket(); };
    t.socketClosed = [this] { return link_->socketState() == BuilderSocketLink::kStateClosed; };
    t.stopPolling = [this] { StopPolling(); };
    t.reconnect = [this] { OpenEthernet(); };
    t.resetLinkState = [this] { ResetLinkState(); };
    t.firmwareVersion = [&session] { return session.FirmwareVersion; };
    t.uploaded = [this](const std::string& text) { setProgramBoxText(*programBox(), loadedProgramText(text)); };
    t.tell = [this](const QString& text) { tell(text); };
    // transfer_ starts with empty hooks in the initialiser list because the real ones are gathered
    // here. They reach link_ through this at each call, so link_ must stay alive as long as the
    // transfer can tick.
    transfer_ = BuilderTransfer(std::move(t));

    buildControls();
    // The Load event: the drawing set-up and nothing else.
    side_->readSetup();
}

// Covers a screen destroyed without being closed; after a normal close unloaded_ makes this do
// nothing.
DXFConverter::~DXFConverter() { Form_Unload(); }

VectorPreview& DXFConverter::preview() const { return side_->preview(); }
QPlainTextEdit* DXFConverter::programBox() const { return program_->programBox(); }

void DXFConverter::buildControls()
{
    DeviceSession& session = app_.session();
    DxfDrawingRules rules;
    rules.exeFolder = session.exeFolder();
    rules.readSetup = [](const std::string& path) { return readScreenSetup(path); };
    rules.radiusLimit = [] { return kn7ScreenRadiusLimit(); };
    rules.readSetupOnLoad = true;
    rules.dialog.createMissingPenFiles = false;
    rules.dialog.saveAsNumbers = true;
    rules.dialogTakesSetup = true;
    // The screen is active again once the window has closed.
    rules.drawAfterSetup = false;
    // Form_Activate reads the setup and draws it itself, which is why drawAfterSetup is off.
    rules.afterSetup = [this] { Form_Activate(); };
    rules.tell = [this](const QString& text) { tell(text); };
    rules.loadCaption = "Load DXF File";
    rules.convertCaption = "Convert File";
    side_ = new DxfDrawingSide(std::move(rules), this);
    connect(side_->convertButton(), &QPushButton::clicked, this, &DXFConverter::RunDrawingImporter);

    ProgramPanelRules pr = kn7ProgramRules();
    pr.download = [this] { DownloadSAP_Click(); };
    pr.upload = [this] { UploadSAP_Click(); };
    pr.sendRun = [this](const char* command) { queue(command, request_code::Plain); };
    pr.stopRun = [this](const std::vector<std::string>& stops) { queueStops(stops); };
    pr.clearShown = false;
    pr.viewHoldsPolling = false;
    program_ = new ProgramPanel(session, kn7Family(), std::move(pr), this);
    if (auto* editor = program_->findChild<QPushButton*>(QStringLiteral("OpenText")))
        editor->hide();
    program_->programBox()->setMinimumSize(220, 300);

    auto* top = new QHBoxLayout;
    top->addWidget(side_);
    top->addWidget(program_, 1);
    top->addWidget(buildPanel());
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);

    // Both timers run the same transferTick; beginTransfer starts the one for its kind and
    // transferTick stops both.
    DownloadTimer = new QTimer(this);
    DownloadTimer->setObjectName(QStringLiteral("DownloadTimer"));
    DownloadTimer->setInterval(1);
    UploadTimer = new QTimer(this);
    UploadTimer->setObjectName(QStringLiteral("UploadTimer"));
    UploadTimer->setInterval(1);
    connect(DownloadTimer, &QTimer::timeout, this, &DXFConverter::transferTick);
    connect(UploadTimer, &QTimer::timeout, this, &DXFConverter::transferTick);
    closing_ = new DeferredClose(
        *this, [this] { return builderMayClose(transfer_, app_.queue(), link_->carrying()); });
}

QWidget* DXFConverter::buildPanel()
{
    DxfDevicePanelLook look;
    look.boxWidth = 80;
    look.statusWidth = 100;
    look.programBoxesReadOnly = true;
    look.headings = true;
    look.hideUnlitLimits = true;
    look.enableCaption = QStringLiteral("  ");
    look.enableTextOverLamp = true;
    look.inputNumbers = true;
    // The run controls belong to program_, so buildControls must create the program panel before
    // it calls buildPanel.
    look.runControls = program_->runControls();
    look.indexCaption = QStringLiteral("Line");
    look.homePerAxis = true;
    panel_ = new DxfDevicePanel(look, this);

    Close = form::button(panel_, QStringLiteral("Close"), QStringLiteral("Close"));
    panel_->column()->addWidget(Close);
    panel_->column()->addStretch();

    connect(panel_, &DxfDevicePanel::homeClicked, this, [this](bool x, bool) {
        if (x)
            DOHOMEX_Click();
        else
            DOHOMEY_Click();
    });
    connect(panel_, &DxfDevicePanel::abortClicked, this, &DXFConverter::ABORT_Click);
    connect(panel_, &DxfDevicePanel::outputClicked, this, &DXFConverter::outputClicked);
    connect(Close, &QPushButton::clicked, this, &DXFConverter::Close_Click);
    return panel_;
}

// ---------------------------------------------------------------- the link

int16_t DXFConverter::OpenEthernet()
{
    return link_->OpenEthernet(app_.shared().DeviceIP.toStdString(), app_.shared().SocketPort.toStdString());
}

void DXFConverter::StopPolling() { link_->StopPolling(); }

void DXFConverter::ResetLinkState() { link_->ResetLinkState(); }

// Runs at the first show and again after the setup dialog. The link is restarted before "VER" is
// queued, and Draw_Click follows readSetup so that it draws the setup just read.
void DXFConverter::Form_Activate()
{
    poll_.UseEncoderPosition = false;
    ResetLinkState();
    side_->readSetup();
    side_->Draw_Click();
    queue("VER", request_code::Version);
}

void DXFConverter::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Qt can send further show events, for instance when a minimised window is restored;
    // activated_ keeps the link restart to the first.
    if (!activated_) {
        activated_ = true;
        Form_Activate();
    }
}

// Reached from done and from the destructor, so the flag makes a second call return. The timers
// stop before the socket closes, so no transfer tick starts on a closed link; the queue is ended
// last.
void DXFConverter::Form_Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    DownloadTimer->stop();
    UploadTimer->stop();
    closing_->stop();
    link_->StopPolling();
    link_->closeSocket();
    endBuilderQueue(transfer_, app_.queue());
}

void DXFConverter::Close_Click() { accept(); }

void DXFConverter::done(int result)
{
    // When hold takes the close, nothing is torn down and the dialog stays open with its link and
    // timers, so the stops or the transfer can finish. A screen already unloaded skips the wait.
    if (!unloaded_ && closing_->hold(result))
        return;
    Form_Unload();
    QDialog::done(result);
}

void DXFConverter::tell(const QString& text)
{
    if (!app_.session().reporter().programEnding())
        showMessage(this, text);
}

void DXFConverter::queue(const std::string& command, RequestCode code) { app_.queue().QueueRequest(command, code); }

void DXFConverter::pollReply(int step, const std::string& reply) { paint(poll_.reply(step, reply, side_->setup())); }

// The marker fields are optional, so a status without them leaves the preview alone. The marker
// moves only when both coordinates are there; the pen state is applied after the move and so has
// the last word on whether the marker shows.
void DXFConverter::paint(const DxfPanelStatus& st)
{
    panel_->paint(st);
    if (st.markerLeft && st.markerTop)
        preview().setMarker(*st.markerLeft, *st.markerTop, true);
    if (st.penDown)
        preview().setMarkerVisible(*st.penDown);
}

// ---------------------------------------------------------------- device commands

void DXFConverter::DOHOMEX_Click()
{
    // With the link down the click is ignored without a message.
    if (app_.session().LinkUp())
        queue("HX-", request_code::Shown);
}

void DXFConverter::DOHOMEY_Click()
{
    if (app_.session().LinkUp())
        queue("HY-", request_code::Shown);
}

// Every stop goes out whatever became of the one before; what failed is
// told once, after the last. With the socket lost nothing goes out, and
// each stop is told as not sent.
void DXFConverter::queueStops(const std::vector<std::string>& stops)
{
    queueToldStops(app_.queue(), stops, app_.session().LinkUp(),
                   [this](const std::string& text) { tell(latin1Text(text)); });
}

// The two commands go as one batch in this order. Unlike homing there is no link check here:
// queueStops passes the link state on, so that a stop that cannot go out is told instead of
// silently skipped.
void DXFConverter::ABORT_Click() { queueStops({"SR=0", "ABORT"}); }

void DXFConverter::outputClicked(bool digital, int output)
{
    // The lamp decides the new state, so the command toggles what the panel shows: digital output
    // 3 lit gives "DO3=0", enable output 1 dark gives "EO1=1".
    const bool on = panel_->outputLit(digital, output);
    queue((digital ? "DO" : "EO") + std::to_string(output) + (on ? "=0" : "=1"), request_code::Plain);
}

// ---------------------------------------------------------------- transfers

void DXFConverter::DownloadSAP_Click() { beginTransfer(BuilderTransfer::Kind::Download); }
void DXFConverter::UploadSAP_Click() { beginTransfer(BuilderTransfer::Kind::Upload); }

void DXFConverter::beginTransfer(BuilderTransfer::Kind kind)
{
    if (!transfer_.begin(kind, app_.queue(), app_.shared().DeviceIP.toStdString()))
        return;
    (kind == BuilderTransfer::Kind::Download ? DownloadTimer : UploadTimer)->start();
}

void DXFConverter::transferTick()
{
    transfer_.tick(app_.queue());
    // The tick just made may have ended the transfer, so the check comes after it; stopping both
    // timers saves asking which kind ran.
    if (!transfer_.running()) {
        DownloadTimer->stop();
        UploadTimer->stop();
    }
}

// ---------------------------------------------------------------- the drawing

void DXFConverter::RunDrawingImporter()
{
    side_->readSetup();
    // The setup file names the drawing alone: the tool writes its general
    // statement forms ("CIRXYP", "ARCXYN"), which the KN7 compile takes.
    const DrawingHandoff handoff = runDrawingImporter(app_.session(), side_->drawing().DxfPath(), false);
    if (!handoff.ran) {
        tell(handoff.failure);
        return;
    }
    try {
        // The box is filled only after the whole result file has been read, so when reading throws
        // it keeps the program it had.
        setProgramBoxText(*programBox(), loadedProgramText(readWholeFile(handoff.resultPath)));
    } catch (const ToolError& e) {
        tell(e.text());
    }
}

}  // namespace kinovar::kn7
