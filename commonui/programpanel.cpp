/*
 * Builds the main screen's program box and buttons and carries out their clicks, with
 * ProgramPanelRules settling what differs from screen to screen. Compiling, transfers and clearing
 * go through a ProgramOperations made for the one action, and the transfers and the clearing first
 * ask memorySize(), where an empty answer ends the action. Run, Pause and Cont share
 * sendUnchecked(), while Stop has a path of its own that collects failures. Where a screen
 * supplies its own functions for transfers or run commands, these are called in place of the
 * session's.
 */
#include "commonui/programpanel.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/files/textfile.h"
#include "commonui/formbuild.h"
#include "commonui/messageservice.h"
#include "common/engines/session/devicesession.h"
#include "common/protocol/statusdecode.h"
#include "common/protocol/toolcontract.h"
#include "common/engines/program/programops.h"
#include "common/engines/program/programrun.h"
#include "commonui/programtextbox.h"
#include "common/engines/program/toolrunner.h"
#include "commonui/programfile.h"
#include "commonui/viewcompiledform.h"
#include "common/util/latin1.h"

namespace kinovar {

namespace {

using form::button;

}  // namespace

ProgramPanel::ProgramPanel(DeviceSession& session, const ModelFamily& family, QWidget* parent)
    : ProgramPanel(session, family, ProgramPanelRules{}, parent)
{
}

// `rules` is moved into rules_ before the body runs, so everything below must read rules_; the
// parameter is left in a moved-from state.
ProgramPanel::ProgramPanel(DeviceSession& session, const ModelFamily& family, ProgramPanelRules rules,
                           QWidget* parent)
    : QWidget(parent), session_(session), family_(family), rules_(std::move(rules))
{
    setObjectName(QStringLiteral("ProgramPanel"));

    OrgProgram = new QPlainTextEdit(this);
    OrgProgram->setObjectName(QStringLiteral("OrgProgram"));
    OrgProgram->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    OrgProgram->setLineWrapMode(QPlainTextEdit::NoWrap);
    OrgProgram->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    OrgProgram->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    OrgProgram->setMinimumSize(240, 320);
    OrgProgram->setAccessibleName(QStringLiteral("Program"));

    Lines = new QLabel(rules_.linesStart, this);
    Lines->setObjectName(QStringLiteral("Lines"));

    OpenText = button(this, "OpenText", ">");
    OpenText->setObjectName(rules_.editorButton);
    OpenText->setFixedWidth(32);

    OpenProg = button(this, "OpenProg", "Open");
    SaveProg = button(this, "SaveProg", "Save");
    NewProg = button(this, "NewProg", "New");
    ViewCompiled = button(this, "ViewCompiled", "View");
    CompileAll = button(this, "CompileAll", "Compile");
    DownloadSAP = button(this, "DownloadSAP", "Download");
    UploadSAP = button(this, "UploadSAP", "Upload");
    clearSpace = button(this, "clearSpace", "Clear Code Space");
    clearSpace->setObjectName(rules_.clearButton);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Counts the grid rows in use, so a panel without a caption leaves no gap. With a caption the
    // rows are caption 0, line count 1, box 2, file buttons 3 and clear button 4; without it each
    // of the others moves up by one.
    int row = 0;
    // The caption over the box has a row of its own, so that a narrow panel
    // never cuts it.
    if (!rules_.programHeading.isEmpty()) {
        auto* heading = new QLabel(rules_.programHeading, this);
        heading->setObjectName(QStringLiteral("ProgramHeading"));
        heading->setBuddy(OrgProgram);
        layout->addWidget(heading, row++, 0);
    }
    auto* top = new QHBoxLayout;
    if (!rules_.linesHeading.isEmpty()) {
        top->addStretch();
        auto* heading = new QLabel(rules_.linesHeading, this);
        heading->setBuddy(Lines);
        top->addWidget(heading);
    }
    top->addWidget(Lines);
    top->addStretch();
    top->addWidget(OpenText);
    layout->addLayout(top, row++, 0);
    layout->addWidget(OrgProgram, row, 0);
    auto* column = new QVBoxLayout;
    column->addWidget(CompileAll);
    column->addWidget(DownloadSAP);
    column->addWidget(UploadSAP);
    column->addStretch();
    // The column shares the box's row, so `row` moves on only here and not after the box was
    // added.
    layout->addLayout(column, row++, 1);
    auto* under = new QGridLayout;
    int at = 0;
    for (QPushButton* b : {OpenProg, SaveProg, NewProg, ViewCompiled}) {
        // Fills the grid row by row. With 4 columns all the buttons stand in row 0; with 2,
        // NewProg (at = 2) goes to row 1, column 0. fileButtonColumns must be at least 1, because
        // it is the divisor.
        under->addWidget(b, at / rules_.fileButtonColumns, at % rules_.fileButtonColumns);
        ++at;
    }
    layout->addLayout(under, row++, 0);
    layout->addWidget(clearSpace, row, 0);
    clearSpace->setVisible(rules_.clearShown);

    // This widget is a child of the panel but is not put into its layout; the screen fetches it
    // with runControls() and places it. The click connections below hold wherever it ends up.
    runControls_ = new QWidget(this);
    runControls_->setObjectName(QStringLiteral("ProgramRunControls"));
    auto* run = new QGridLayout(runControls_);
    run->setContentsMargins(0, 0, 0, 0);
    RunSAP = button(runControls_, "RunSAP", "Run");
    StopSAP = button(runControls_, "StopSAP", "Stop");
    PauseSAP = button(runControls_, "PauseSAP", "Pause");
    ContinueSAP = button(runControls_, "ContinueSAP", "Cont");
    run->addWidget(RunSAP, 0, 0);
    run->addWidget(StopSAP, 0, 1);
    run->addWidget(PauseSAP, 1, 0);
    run->addWidget(ContinueSAP, 1, 1);

    connect(NewProg, &QPushButton::clicked, this, &ProgramPanel::NewProg_Click);
    connect(OpenProg, &QPushButton::clicked, this, &ProgramPanel::OpenProg_Click);
    connect(SaveProg, &QPushButton::clicked, this, &ProgramPanel::SaveProg_Click);
    connect(CompileAll, &QPushButton::clicked, this, &ProgramPanel::CompileAll_Click);
    connect(DownloadSAP, &QPushButton::clicked, this, &ProgramPanel::DownloadSAP_Click);
    connect(UploadSAP, &QPushButton::clicked, this, &ProgramPanel::UploadSAP_Click);
    connect(clearSpace, &QPushButton::clicked, this, &ProgramPanel::clearSpace_Click);
    connect(ViewCompiled, &QPushButton::clicked, this, &ProgramPanel::ViewCompiled_Click);
    connect(RunSAP, &QPushButton::clicked, this, &ProgramPanel::RunSAP_Click);
    connect(PauseSAP, &QPushButton::clicked, this, &ProgramPanel::PauseSAP_Click);
    connect(ContinueSAP, &QPushButton::clicked, this, &ProgramPanel::ContinueSAP_Click);
    connect(StopSAP, &QPushButton::clicked, this, &ProgramPanel::StopSAP_Click);
    connect(OpenText, &QPushButton::clicked, this, &ProgramPanel::OpenText_Click);
}

void ProgramPanel::setOpenTextHandler(std::function<void()> open)
{
    // An empty `open` disables the button again, so the button is enabled exactly when there is
    // something to call.
    openText_ = std::move(open);
    OpenText->setEnabled(bool(openText_));
    OpenText->setToolTip(QString());
}

void ProgramPanel::OpenText_Click()
{
    // The slot is public and can be called without the button, so the handler is tested here as
    // well.
    if (openText_)
        openText_();
}

ProgramOperations ProgramPanel::operations() { return ProgramOperations(session_, family_, rules_.tools); }

void ProgramPanel::NewProg_Click() { OrgProgram->clear(); }

void ProgramPanel::OpenProg_Click() { OpenProgramFile(window(), *OrgProgram, rules_.files); }

void ProgramPanel::SaveProg_Click() { SaveProgramFile(window(), *OrgProgram, rules_.files); }

void ProgramPanel::CompileAll_Click()
{
    PlainTextProgramBox box(*OrgProgram);
    // One object is kept for the whole action, because lastCompileSucceeded() must be asked of the
    // object that compiled. A second call to operations() would give a new one that knows nothing
    // of this compile.
    ProgramOperations ops = operations();
    if (rules_.countAfterBlank) {
        // An empty result skips the label, so the count of the last good compile stays in view.
        if (const auto count = ops.compileBox(box))
            Lines->setText(rules_.linesPrefix + QString::fromStdString(numberAfterBlank(*count)));
        return;
    }
    const int32_t count = ops.CompileProgramText(box);
    // With the default prefix a count of 12 shows as "Lines: 12". After a failure the label is
    // rewritten too, unless keepLinesOnFailure is set.
    if (ops.lastCompileSucceeded() || !rules_.keepLinesOnFailure)
        Lines->setText(rules_.linesPrefix + QString::number(count));
}

// A screen's own flag replaces the session's link flag here and is not combined with it; code that
// needs both, such as memorySize(), tests the session separately.
bool ProgramPanel::connected() const { return rules_.linkUp ? rules_.linkUp() : session_.LinkUp(); }

std::optional<int32_t> ProgramPanel::memorySize()
{
    // The sequences that use this size run over the session's link, so a screen flag that is up is
    // not enough. The return is silent; a caller that wants a message must give it beforehand, as
    // Download does.
    if (!connected() || !session_.LinkUp())
        return std::nullopt;  // nothing to talk to
    // A fixed size is taken before the label is looked at, so such a panel works without
    // setMemorySizeLabel().
    if (rules_.memorySize > 0)
        return rules_.memorySize;
    const QString text = maxlines_ ? maxlines_->text() : QString();
    if (const auto lines = replyInteger(latin1Bytes(text)))
        return lines;
    showMessage(window(), QStringLiteral("The controller's model was not identified: its program memory "
                                         "size is unknown."));
    return std::nullopt;
}

void ProgramPanel::DownloadSAP_Click()
{
    // A screen's own download is called before any connection test, so that function has to make
    // its own.
    if (rules_.download) {
        rules_.download();
        return;
    }
    // With an empty notConnected text this falls through to memorySize(), which then ends the
    // click without a message.
    if (!connected() && !rules_.notConnected.isEmpty()) {
        showMessage(window(), rules_.notConnected);
        return;
    }
    if (const auto size = memorySize())
        operations().DownloadProgram(*size);
}

void ProgramPanel::UploadSAP_Click()
{
    if (rules_.upload) {
        rules_.upload();
        return;
    }
    if (const auto size = memorySize()) {
        // The adapter holds a reference to the box, so the upload writes straight into OrgProgram.
        // It is made only once a size is known, and without one the box keeps its text.
        PlainTextProgramBox box(*OrgProgram);
        operations().UploadProgramText(box, *size);
    }
}

void ProgramPanel::clearSpace_Click()
{
    if (const auto size = memorySize())
        operations().ClearProgramSpace(*size);
}

void ProgramPanel::ViewCompiled_Click()
{
    showCompiledProgram(session_, window(), rules_.view, rules_.viewHoldsPolling);
}

void ProgramPanel::sendUnchecked(const char* command)
{
    // The connection test comes first and so also holds back a command meant for sendRun. With
    // runNeedsLink off, the command is sent whatever the flag says.
    if (rules_.runNeedsLink && !connected())
        return;
    if (rules_.sendRun) {
        rules_.sendRun(command);
        return;
    }
    std::string reply;
    // The returned code and the reply are both dropped, so a Run, Pause or Cont that fails is not
    // told here.
    session_.SendCommand(command, reply);
}

void ProgramPanel::RunSAP_Click() { sendUnchecked("SR=1"); }
void ProgramPanel::PauseSAP_Click() { sendUnchecked("SR=2"); }
void ProgramPanel::ContinueSAP_Click() { sendUnchecked("SR=3"); }

// Stop is a stop batch: "SR=0" and, where the panel adds it, "ABORT" both go
// out whatever became of the other; what failed is told once, at the end,
// and a lost reply takes the panel's connection down only then.
void ProgramPanel::StopSAP_Click()
{
    if (rules_.stopRun) {
        // The list is {"SR=0"} or {"SR=0", "ABORT"}, in sending order. No flag is tested before
        // the hand-over, so stopRun decides what to do when its link is down.
        std::vector<std::string> stops{"SR=0"};
        if (rules_.stopSendsAbort)
            stops.emplace_back("ABORT");
        rules_.stopRun(stops);
        return;
    }
    // A screen's own connected flag that is down: nothing goes out, and
    // each stop is told as not sent (the operator must know the program was
    // not stopped). Otherwise the link decides: a stop goes out wherever it
    // can reach the controller (over USB while the device is open, whatever
    // another window did to the flag), and is told as not sent where not.
    const bool ownFlagDown =
        (rules_.runNeedsLink || rules_.stopSendsAbort) && rules_.linkUp && !rules_.linkUp();
    const ProgramStopOutcome stop = stopProgram(
        [this, ownFlagDown](const std::string& command, std::string& reply) {
            // kSendLinkDown is returned in place of a send result, so stopProgram() counts the
            // command as not sent while the session is left untouched. Both branches are made int
            // to give the lambda one return type.
            return ownFlagDown ? int{kSendLinkDown} : int{session_.SendCommand(command, reply)};
        },
        rules_.stopSendsAbort, session_.stopBatchFn());
    // A panel that does not add "ABORT" leaves the connection state alone even when a reply was
    // lost.
    if (stop.replyLost && rules_.stopSendsAbort) {
        if (rules_.linkLost)
            rules_.linkLost();
        else
            session_.setLinkUp(false);
    }
    // The connection state is settled before the message is shown; an empty message means there is
    // nothing to tell.
    if (!stop.message.empty())
        showMessage(window(), latin1Text(stop.message));
}

}  // namespace kinovar
