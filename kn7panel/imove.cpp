#include "kn7panel/imove.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "common/util/latin1.h"
#include "commonui/messageservice.h"
#include "commonui/programfile.h"
#include "commonui/programtextbox.h"
#include "kn7panel/kn7app.h"

namespace kinovar::kn7 {

namespace {

constexpr int kAxes = 4;

QPushButton* button(QWidget* parent, const char* name, const char* caption)
{
    auto* b = new QPushButton(QString::fromLatin1(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

}  // namespace

std::string Imove::initialList()
{
    static const char* const moves[] = {"I1000:100:100:400", "I2000:100:100:500", "I3000:100:100:600",
                                        "I4000:100:100:700", "I5000:100:100:800", "I6000:100:100:700",
                                        "I7000:100:100:600", "I8000:100:100:500", "I9000:100:100:100"};
    std::string text;
    for (const char* m : moves)
        text += std::string(m) + "\r\n";
    return text;
}

Imove::Imove(Kn7App& app, QWidget* parent) : QDialog(parent), app_(app)
{
    setObjectName(QStringLiteral("Imove"));
    setWindowTitle(QStringLiteral("Buffered I Move"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* layout = new QVBoxLayout(this);
    auto* frame = new QGroupBox(QStringLiteral("Buffered Move Control"), this);
    auto* grid = new QGridLayout(frame);
    BufferedMoveList = new QPlainTextEdit(frame);
    BufferedMoveList->setObjectName(QStringLiteral("BufferedMoveList"));
    BufferedMoveList->setMinimumSize(260, 260);
    grid->addWidget(BufferedMoveList, 0, 0, 8, 1);
    EnableBufferedMove = new QCheckBox(QStringLiteral("Buffer Enable"), frame);
    EnableBufferedMove->setObjectName(QStringLiteral("EnableBufferedMove"));
    iaccel = new QCheckBox(QStringLiteral("I Acceleration"), frame);
    iaccel->setObjectName(QStringLiteral("iaccel"));
    grid->addWidget(EnableBufferedMove, 0, 1);
    grid->addWidget(iaccel, 1, 1);
    auto* load = button(frame, "StartBufferedMove", "Load Move Array");
    auto* start = button(frame, "RunSAP", "START");
    auto* abort = button(frame, "StopSAP", "ABORT");
    auto* open = button(frame, "OpenProg", "Open");
    auto* save = button(frame, "SaveProg", "Save");
    auto* clear = button(frame, "NewProg", "New");
    int row = 2;
    for (QPushButton* b : {load, start, abort, open, save, clear})
        grid->addWidget(b, row++, 1);
    layout->addWidget(frame);
    auto* close = button(this, "Command6", "Close");
    layout->addWidget(close, 0, Qt::AlignRight);

    setProgramBoxText(*BufferedMoveList, initialList());

    QueuedBufferedMoves::Host host{app_.queue(), app_.bufferFeed(),
                                   [this](const std::string& text) { showMessage(this, latin1Text(text)); },
                                   [this] { paintBoxes(); }};
    engine_ = std::make_unique<QueuedBufferedMoves>(std::move(host), kAxes);
    engine_->suppressBufferClick = app_.SuppressBufferClick;

    connect(EnableBufferedMove, &QCheckBox::clicked, this, [this](bool on) {
        engine_->setBufferEnabled(on);
        paintBoxes();
    });
    connect(iaccel, &QCheckBox::clicked, this, [this](bool on) {
        engine_->setIAcceleration(on);
        paintBoxes();
    });
    connect(load, &QPushButton::clicked, this,
            [this] { engine_->loadMoveArray(programBoxText(*BufferedMoveList)); });
    connect(start, &QPushButton::clicked, this, [this] { engine_->start(); });
    connect(abort, &QPushButton::clicked, this, [this] {
        engine_->abort();
        paintBoxes();
    });
    connect(open, &QPushButton::clicked, this, [this] { OpenBufferListFile(this, *BufferedMoveList, kAxes); });
    connect(save, &QPushButton::clicked, this, [this] { SaveBufferListFile(this, *BufferedMoveList); });
    connect(clear, &QPushButton::clicked, BufferedMoveList, &QPlainTextEdit::clear);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    // Load: the replies to "IACC" and "MST" set the boxes.
    engine_->hook(app_.sinks());
    hooked_ = true;
    engine_->load();
    paintBoxes();
}

Imove::~Imove() { unhook(); }

void Imove::unhook()
{
    if (hooked_)
        QueuedBufferedMoves::unhook(app_.sinks());
    hooked_ = false;
}

void Imove::done(int result)
{
    unhook();
    QDialog::done(result);
}

void Imove::paintBoxes()
{
    EnableBufferedMove->setChecked(engine_->bufferEnabled());
    iaccel->setChecked(engine_->iAcceleration());
}

}  // namespace kinovar::kn7
