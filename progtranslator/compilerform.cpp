#include "progtranslator/compilerform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace kinovar {

CompilerForm::CompilerForm(const std::string& toolFolder, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::CustomizeWindowHint),
      run_(toolFolder, this)
{
    setObjectName("CompilerForm");
    setWindowTitle("Compile / Decompile");
    setFixedSize(370, 204);  // 5550 x 3060 twips

    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel("Progress", this);
    title->setObjectName("ProgressLabel");
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setAlignment(Qt::AlignCenter);
    label_ = new QLabel(this);
    label_->setObjectName("label");
    label_->setAlignment(Qt::AlignCenter);
    auto* label2 = new QLabel("Current Task:", this);
    label2->setObjectName("Label2");
    currentTask_ = new QProgressBar(this);
    currentTask_->setObjectName("CurrentTask");
    currentTask_->setTextVisible(false);
    auto* label1 = new QLabel("Overall:", this);
    label1->setObjectName("Label1");
    progress_ = new QProgressBar(this);
    progress_->setObjectName("Progress");
    progress_->setTextVisible(false);
    cancel_ = new QPushButton("Cancel", this);
    cancel_->setObjectName("Cancel");
    for (QWidget* w : {static_cast<QWidget*>(title), static_cast<QWidget*>(label_), static_cast<QWidget*>(label2),
                       static_cast<QWidget*>(currentTask_), static_cast<QWidget*>(label1),
                       static_cast<QWidget*>(progress_)})
        layout->addWidget(w);
    layout->addWidget(cancel_, 0, Qt::AlignHCenter);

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
    connect(cancel_, &QPushButton::clicked, this, &CompilerForm::onCancel);
}

bool CompilerForm::start()
{
    if (!run_.start())
        return false;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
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

void CompilerForm::endWhenFinished()
{
    if (!run_.finished())
        return;
    statusTimer_->stop();
    QCoreApplication::exit(0);
}

void CompilerForm::closeEvent(QCloseEvent* event)
{
    run_.closeRequested();
    if (run_.finished()) {
        statusTimer_->stop();
        event->accept();
        QCoreApplication::exit(0);
    } else {
        // A stage is running: it stops at its next event break and the
        // result is written then.
        event->ignore();
    }
}

void CompilerForm::setLabel(const std::string& text) { label_->setText(QString::fromLatin1(text.c_str())); }

void CompilerForm::refresh() { repaint(); }

void CompilerForm::setProgressMaximum(int max) { progress_->setMaximum(max); }

void CompilerForm::setProgress(int value) { progress_->setValue(std::min(value, progress_->maximum())); }

void CompilerForm::setTaskMaximum(int64_t max)
{
    // The bar holds 32-bit values; large counts are shown scaled.
    taskMax_ = max < 0 ? 0 : max;
    taskScale_ = 1;
    while (taskMax_ / taskScale_ > 1000000)
        taskScale_ *= 10;
    currentTask_->setMaximum(static_cast<int>(taskMax_ / taskScale_));
}

void CompilerForm::setTaskValue(int64_t value)
{
    currentTask_->setValue(static_cast<int>(std::min(value < 0 ? 0 : value, taskMax_) / taskScale_));
}

void CompilerForm::processEvents() { QCoreApplication::processEvents(); }

}  // namespace kinovar
