/*
 * Connects the translator run to its progress window. Timer ticks, Cancel and the close box are
 * each passed to the run, and after each one the form checks whether the run has finished, in
 * which case it stops the timer, closes and ends the event loop. In the other direction the run
 * reports through the RunView overrides, which forward to the base window's labels and bars.
 * start() must succeed before ticks arrive.
 */
#include "progtranslator/compilerform.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

namespace kinovar {

namespace {

ToolProgressWindow::Look compilerLook()
{
    ToolProgressWindow::Look look;
    look.fixedSize = QSize(370, 204);  // 5550 x 3060 twips
    look.taskBar = true;
    // The close box ends the run like Cancel, with a failure text of its own.
    look.closeBox = ToolProgressWindow::CloseBox::Reported;
    return look;
}

}  // namespace

CompilerForm::CompilerForm(const std::string& toolFolder, QWidget* parent)
    : ToolProgressWindow(compilerLook(), parent), run_(toolFolder, this)
{
    setObjectName("CompilerForm");
    setWindowTitle("Compile / Decompile");

    // The step buttons and the two lists lie outside the visible area.
    const struct {
        const char* name;
        const char* text;
        void (TranslatorRun::*step)();
    } steps[] = {{"Clean", "Clean", &TranslatorRun::cleanStep},
                 {"Token", "Token", &TranslatorRun::tokenStep},
                 {"Check", "Check", &TranslatorRun::checkStep},
                 {"Compile", "Compile", &TranslatorRun::compileStep},
                 {"AddSpace", "Add Spaces", nullptr}};
    for (const auto& s : steps) {
        auto* b = new QPushButton(s.text, this);
        b->setObjectName(s.name);
        b->setGeometry(-1000, -1000, 10, 10);
        b->hide();
        // AddSpace has no step, so its button exists but is left unconnected.
        if (s.step) {
            auto step = s.step;
            connect(b, &QPushButton::clicked, this, [this, step] { (run_.*step)(); });
        }
    }
    for (const char* name : {"CleanList", "MainDeviceList"}) {
        auto* list = new QListWidget(this);
        list->setObjectName(name);
        list->setGeometry(-1000, -1000, 10, 10);
        list->hide();
    }

    statusTimer_ = new QTimer(this);
    statusTimer_->setObjectName("StatusTimer");
    statusTimer_->setInterval(100);
    connect(statusTimer_, &QTimer::timeout, this, &CompilerForm::onTick);
    connect(this, &ToolProgressWindow::cancelClicked, this, &CompilerForm::onCancel);
    connect(this, &ToolProgressWindow::closeBoxClicked, this, &CompilerForm::onCloseBox);
}

bool CompilerForm::start()
{
    // On false the timer stays off and nothing here ends an event loop, so the caller has to act
    // on the result.
    if (!run_.start())
        return false;
    statusTimer_->start();
    return true;
}

void CompilerForm::onTick()
{
    run_.tick();
    endWhenFinished();
}

void CompilerForm::onCancel()
{
    run_.cancel();
    endWhenFinished();
}

// While a stage runs, it stops at its next event break and the result is
// written then.
void CompilerForm::onCloseBox()
{
    run_.closeRequested();
    endWhenFinished();
}

void CompilerForm::endWhenFinished()
{
    if (!run_.finished())
        return;
    // The timer is stopped first so that no further tick reaches a finished run.
    statusTimer_->stop();
    closeFinished();
    QCoreApplication::exit(0);
}

// Latin-1 turns each byte into one character, so bytes above 127 cannot form an invalid sequence.
void CompilerForm::setLabel(const std::string& text) { showStage(QString::fromLatin1(text.c_str())); }

void CompilerForm::refresh() { repaint(); }

void CompilerForm::setProgressMaximum(int max) { setOverallRange(max); }

void CompilerForm::setProgress(int value) { showOverall(value); }

void CompilerForm::setTaskMaximum(int64_t max) { setTaskRange(max); }

void CompilerForm::setTaskValue(int64_t value) { showTask(value); }

// Delivers waiting clicks and timer ticks while the run is still inside its own call, so onTick,
// onCancel and onCloseBox can be entered nested within it.
void CompilerForm::processEvents() { QCoreApplication::processEvents(); }

}  // namespace kinovar
