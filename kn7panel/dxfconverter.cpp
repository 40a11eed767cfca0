#include "kn7panel/dxfconverter.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "common/dxf/vectoriser.h"
#include "common/engines/devicesession.h"
#include "common/engines/drawinghandoff.h"
#include "common/engines/toolrunner.h"
#include "common/files/textfile.h"
#include "common/protocol/statusdecode.h"
#include "common/util/latin1.h"
#include "commonui/dxfdrawingside.h"
#include "commonui/lamp.h"
#include "commonui/messageservice.h"
#include "commonui/programfile.h"
#include "commonui/programpanel.h"
#include "commonui/programtextbox.h"
#include "commonui/vectorpreview.h"
#include "kn7panel/kn7app.h"
#include "kn7panel/kn7models.h"

namespace kinovar::kn7 {

namespace {

const QColor kBlue(0, 0, 255), kGreen(0, 255, 0), kRed(255, 0, 0), kWhite(255, 255, 255);

QPushButton* button(QWidget* parent, const char* name, const char* caption)
{
    auto* b = new QPushButton(QString::fromLatin1(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

QLineEdit* box(QWidget* parent, const QString& name, int width = 80)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaximumWidth(width);
    e->setReadOnly(true);
    return e;
}

Lamp* lamp(QWidget* parent, const QString& name, const QColor& colour)
{
    auto* l = new Lamp(colour, parent);
    l->setObjectName(name);
    QSizePolicy keep = l->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    l->setSizePolicy(keep);
    return l;
}

}  // namespace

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

    sinks_.firmwareVersion = &session.FirmwareVersion;
    sinks_.tell = [this](const std::string& text) { tell(latin1Text(text)); };

    BuilderPoll poll;
    poll.steps = DxfSocketPoll::kSteps;
    poll.command = [this](int step) { return poll_.command(step); };
    poll.reply = [this](int step, const std::string& reply) { pollReply(step, reply); };
    BuilderSocketLink::Hooks hooks;
    hooks.dispatch = [this](const QueuedRequest& r, std::string reply) { DispatchSocketReply(r, reply, sinks_); };
    hooks.failed = [this](const QueuedRequest& r) { FailSocketRequest(r, sinks_); };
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
    transfer_ = BuilderTransfer(std::move(t));

    buildControls();
    // The Load event: the drawing set-up and nothing else.
    side_->readSetup();
}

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

    DownloadTimer = new QTimer(this);
    DownloadTimer->setObjectName(QStringLiteral("DownloadTimer"));
    DownloadTimer->setInterval(1);
    UploadTimer = new QTimer(this);
    UploadTimer->setObjectName(QStringLiteral("UploadTimer"));
    UploadTimer->setInterval(1);
    connect(DownloadTimer, &QTimer::timeout, this, &DXFConverter::transferTick);
    connect(UploadTimer, &QTimer::timeout, this, &DXFConverter::transferTick);
}

QWidget* DXFConverter::buildPanel()
{
    auto* panel = new QWidget(this);
    auto* pl = new QVBoxLayout(panel);
    pl->setContentsMargins(0, 0, 0, 0);

    auto* status = new QGroupBox(QStringLiteral("Status"), panel);
    auto* sl = new QGridLayout(status);
    const char* heads[] = {"", "Position", "Speed", "Status", "+Lim", "Home", "-Lim", "Ena"};
    for (int c = 0; c < 8; ++c)
        sl->addWidget(new QLabel(QString::fromLatin1(heads[c]), status), 0, c);
    const char* axes = "XY";
    for (int a = 0; a < 2; ++a) {
        const QString ax = QString(QLatin1Char(axes[a]));
        P[a] = box(status, "P" + ax);
        S[a] = box(status, "S" + ax);
        Stat[a] = box(status, "Stat" + ax, 100);
        PLim[a] = lamp(status, "PLim" + ax, kRed);
        Home[a] = lamp(status, "Home" + ax, kGreen);
        NLim[a] = lamp(status, "NLim" + ax, kRed);
        for (auto* l : {PLim[a], Home[a], NLim[a]})
            l->hide();
        EO[a] = lamp(status, QStringLiteral("EO%1").arg(a + 1), kWhite);
        EOText[a] = new ClickLabel(QStringLiteral("  "), status);
        EOText[a]->setObjectName(a == 0 ? QStringLiteral("EOXText") : QStringLiteral("EOY"));
        EOText[a]->setToolTip(QStringLiteral("Switches enable output %1").arg(a + 1));
        const int row = a + 1;
        sl->addWidget(new QLabel(ax, status), row, 0);
        sl->addWidget(P[a], row, 1);
        sl->addWidget(S[a], row, 2);
        sl->addWidget(Stat[a], row, 3);
        sl->addWidget(PLim[a], row, 4);
        sl->addWidget(Home[a], row, 5);
        sl->addWidget(NLim[a], row, 6);
        sl->addWidget(EO[a], row, 7);
        sl->addWidget(EOText[a], row, 7);  // laid over its lamp
        connect(EOText[a], &ClickLabel::clicked, this, [this, a] { outputClicked(false, a + 1); });
    }
    pl->addWidget(status);

    auto* inputs = new QGroupBox(QStringLiteral("Digital Input"), panel);
    auto* il = new QGridLayout(inputs);
    auto* outputs = new QGroupBox(QStringLiteral("Digital Output"), panel);
    auto* ol = new QGridLayout(outputs);
    for (int i = 0; i < 8; ++i) {
        DI[i] = lamp(inputs, QStringLiteral("DI%1").arg(i + 1), kWhite);
        il->addWidget(DI[i], 0, i);
        il->addWidget(new QLabel(QString::number(i + 1), inputs), 1, i);
        DO[i] = lamp(outputs, QStringLiteral("DO%1").arg(i + 1), kWhite);
        DOText[i] = new ClickLabel(QString::number(i + 1), outputs);
        DOText[i]->setObjectName(QStringLiteral("DO%1Text").arg(i + 1));
        ol->addWidget(DO[i], 0, i);
        ol->addWidget(DOText[i], 1, i);
        connect(DOText[i], &ClickLabel::clicked, this, [this, i] { outputClicked(true, i + 1); });
    }
    pl->addWidget(inputs);
    pl->addWidget(outputs);

    auto* program = new QGroupBox(QStringLiteral("Program Control"), panel);
    auto* prl = new QGridLayout(program);
    PCStatus = box(program, QStringLiteral("PCStatus"));
    ProgIndex = box(program, QStringLiteral("ProgIndex"));
    prl->addWidget(program_->runControls(), 0, 0, 1, 2);
    prl->addWidget(new QLabel(QStringLiteral("Status"), program), 1, 0);
    prl->addWidget(PCStatus, 1, 1);
    prl->addWidget(new QLabel(QStringLiteral("Line"), program), 2, 0);
    prl->addWidget(ProgIndex, 2, 1);
    pl->addWidget(program);

    auto* control = new QGroupBox(QStringLiteral("Control"), panel);
    auto* cl = new QHBoxLayout(control);
    DOHOMEX = button(control, "DOHOMEX", "HOME X");
    DOHOMEY = button(control, "DOHOMEY", "HOME Y");
    ABORT = button(control, "ABORT", "ABORT");
    for (QWidget* w : std::initializer_list<QWidget*>{DOHOMEX, DOHOMEY, ABORT})
        cl->addWidget(w);
    pl->addWidget(control);

    Close = button(panel, "Close", "Close");
    pl->addWidget(Close);
    pl->addStretch();

    connect(DOHOMEX, &QPushButton::clicked, this, &DXFConverter::DOHOMEX_Click);
    connect(DOHOMEY, &QPushButton::clicked, this, &DXFConverter::DOHOMEY_Click);
    connect(ABORT, &QPushButton::clicked, this, &DXFConverter::ABORT_Click);
    connect(Close, &QPushButton::clicked, this, &DXFConverter::Close_Click);
    return panel;
}

// ---------------------------------------------------------------- the link

int16_t DXFConverter::OpenEthernet()
{
    return link_->OpenEthernet(app_.shared().DeviceIP.toStdString(), app_.shared().SocketPort.toStdString());
}

void DXFConverter::StopPolling() { link_->StopPolling(); }

void DXFConverter::ResetLinkState() { link_->ResetLinkState(); }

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
    if (!activated_) {
        activated_ = true;
        Form_Activate();
    }
}

void DXFConverter::Form_Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    DownloadTimer->stop();
    UploadTimer->stop();
    link_->StopPolling();
    link_->closeSocket();
}

void DXFConverter::Close_Click()
{
    Form_Unload();
    accept();
}

void DXFConverter::closeEvent(QCloseEvent* event)
{
    Form_Unload();
    QDialog::closeEvent(event);
}

void DXFConverter::tell(const QString& text)
{
    if (!app_.session().reporter().programEnding())
        showMessage(this, text);
}

void DXFConverter::queue(const std::string& command, RequestCode code) { app_.queue().QueueRequest(command, code); }

std::string DXFConverter::ProcessSASTAT(const std::string& reply)
{
    return programStatusCodeText(reply).value_or(std::string());
}

void DXFConverter::pollReply(int step, const std::string& reply) { paint(poll_.reply(step, reply, side_->setup())); }

void DXFConverter::paint(const DxfPanelStatus& st)
{
    if (st.programStatus)
        PCStatus->setText(latin1Text(*st.programStatus));
    if (st.programIndex)
        ProgIndex->setText(latin1Text(*st.programIndex));
    if (st.markerLeft && st.markerTop)
        preview().setMarker(*st.markerLeft, *st.markerTop, true);
    if (st.penDown)
        preview().setMarkerVisible(*st.penDown);
    if (st.px)
        P[0]->setText(latin1Text(*st.px));
    if (st.py)
        P[1]->setText(latin1Text(*st.py));
    if (st.sx)
        S[0]->setText(latin1Text(*st.sx));
    if (st.sy)
        S[1]->setText(latin1Text(*st.sy));
    for (int a = 0; a < 2; ++a) {
        if (st.motor[a]) {
            Stat[a]->setText(latin1Text(st.motor[a]->text));
            PLim[a]->setVisible(st.motor[a]->plusLimit);
            NLim[a]->setVisible(st.motor[a]->minusLimit);
            Home[a]->setVisible(st.motor[a]->home);
        }
        if (st.enable[a])
            EO[a]->setColor(*st.enable[a] ? kBlue : kWhite);
    }
    if (st.inputs)
        for (int i = 0; i < 8; ++i)
            DI[i]->setColor((*st.inputs)[i] ? kGreen : kWhite);
    for (int i = 0; i < 8; ++i)
        if (st.outputs[i])
            DO[i]->setColor(*st.outputs[i] ? kRed : kWhite);
}

// ---------------------------------------------------------------- device commands

void DXFConverter::RunSAP_Click() { queue("SR=1", request_code::Plain); }
void DXFConverter::StopSAP_Click() { queue("SR=0", request_code::Plain); }
void DXFConverter::PauseSAP_Click() { queue("SR=2", request_code::Plain); }
void DXFConverter::ContinueSAP_Click() { queue("SR=3", request_code::Plain); }

void DXFConverter::DOHOMEX_Click()
{
    if (app_.session().LinkUp())
        queue("HX-", request_code::Shown);
}

void DXFConverter::DOHOMEY_Click()
{
    if (app_.session().LinkUp())
        queue("HY-", request_code::Shown);
}

void DXFConverter::ABORT_Click()
{
    if (!app_.session().LinkUp())
        return;
    SocketRequestQueue& q = app_.queue();
    q.SetBatchItem("SR=0", request_code::StopBeforeTransfer, 1);
    q.SetBatchItem("ABORT", request_code::StopBeforeTransfer, 2);
    q.BeginBatch(3);
}

void DXFConverter::outputClicked(bool digital, int output)
{
    const Lamp* lit = digital ? DO[static_cast<size_t>(output - 1)] : EO[static_cast<size_t>(output - 1)];
    const bool on = lit->color() == (digital ? kRed : kBlue);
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
        setProgramBoxText(*programBox(), loadedProgramText(readWholeFile(handoff.resultPath)));
    } catch (const ToolError& e) {
        tell(e.text());
    }
}

}  // namespace kinovar::kn7
