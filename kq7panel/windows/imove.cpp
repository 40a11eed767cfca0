#include "kq7panel/windows/imove.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/engines/toolrunner.h"
#include "common/files/textfile.h"
#include "common/util/latin1.h"
#include "commonui/messageservice.h"
#include "commonui/programfile.h"
#include "commonui/programtextbox.h"
#include "kq7panel/kq7params.h"

namespace kinovar {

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

Imove::Imove(DeviceSession& session, BufferQueue& queue, QWidget* parent)
    : QDialog(parent), session_(session), link_(session, kq7FormLinkPolicies())
{
    setObjectName(QStringLiteral("Imove"));
    setWindowTitle(QStringLiteral("Buffered I Move"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* layout = new QVBoxLayout(this);
    auto* frame = new QGroupBox(QStringLiteral("Buffered Move Control"), this);
    auto* grid = new QGridLayout(frame);
    BufferedMoveList = new QPlainTextEdit(frame);
    BufferedMoveList->setObjectName(QStringLiteral("BufferedMoveList"));
    BufferedMoveList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    BufferedMoveList->setMinimumSize(260, 260);
    grid->addWidget(BufferedMoveList, 0, 0, 8, 1);
    EnableBufferedMove = new QCheckBox(QStringLiteral("Buffer Enable"), frame);
    EnableBufferedMove->setObjectName(QStringLiteral("EnableBufferedMove"));
    iaccel = new QCheckBox(QStringLiteral("I Acceleration"), frame);
    iaccel->setObjectName(QStringLiteral("iaccel"));
    grid->addWidget(EnableBufferedMove, 0, 1);
    grid->addWidget(iaccel, 1, 1);
    auto* open = button(frame, "OpenProg", "Open");
    auto* save = button(frame, "SaveProg", "Save");
    auto* clear = button(frame, "NewProg", "New");
    auto* load = button(frame, "StartBufferedMove", "Load Move Array");
    auto* start = button(frame, "RunSAP", "START");
    auto* abort = button(frame, "StopSAP", "ABORT");
    int row = 2;
    for (QPushButton* b : {open, save, clear, load, start, abort})
        grid->addWidget(b, row++, 1);
    layout->addWidget(frame);
    auto* close = button(this, "Command6", "Close");
    layout->addWidget(close, 0, Qt::AlignRight);

    setProgramBoxText(*BufferedMoveList, initialBufferList());

    BufferedMoveEngine::Host host;
    host.send = link_.sendFn();
    host.tell = [this](const std::string& text) { showMessage(this, latin1Text(text)); };
    host.linkDown = [this] { session_.setLinkUp(false); };
    engine_ = std::make_unique<BufferedMoveEngine>(std::move(host), queue, kAxes);

    connect(EnableBufferedMove, &QCheckBox::clicked, this, [this](bool on) {
        engine_->setBufferEnabled(on);
        paintBoxes();
    });
    connect(iaccel, &QCheckBox::clicked, this, [this](bool on) {
        engine_->setIAcceleration(on);
        paintBoxes();
    });
    connect(open, &QPushButton::clicked, this, &Imove::OpenProg_Click);
    connect(save, &QPushButton::clicked, this, &Imove::SaveProg_Click);
    connect(clear, &QPushButton::clicked, BufferedMoveList, &QPlainTextEdit::clear);
    connect(load, &QPushButton::clicked, this,
            [this] { engine_->loadMoveArray(programBoxText(*BufferedMoveList)); });
    connect(start, &QPushButton::clicked, this, [this] { engine_->start(); });
    connect(abort, &QPushButton::clicked, this, [this] {
        engine_->abort();
        paintBoxes();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    // Load: the window's link, then the controller's two switches.
    if (link_.open())
        engine_->load();
    paintBoxes();
}

Imove::~Imove() { link_.close(); }

void Imove::done(int result)
{
    link_.close();
    QDialog::done(result);
}

void Imove::paintBoxes()
{
    EnableBufferedMove->setChecked(engine_->bufferEnabled());
    iaccel->setChecked(engine_->iAcceleration());
}

void Imove::OpenProg_Click() { OpenBufferListFile(this, *BufferedMoveList, kAxes); }

void Imove::SaveProg_Click() { SaveBufferListFile(this, *BufferedMoveList); }

}  // namespace kinovar
