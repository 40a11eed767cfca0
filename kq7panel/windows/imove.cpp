#include "kq7panel/windows/imove.h"

#include <QCheckBox>
#include <QPushButton>

#include "common/engines/toolrunner.h"
#include "common/files/textfile.h"
#include "common/util/latin1.h"
#include "commonui/messageservice.h"
#include "commonui/programtextbox.h"
#include "kq7panel/kq7params.h"

namespace kinovar {

namespace {

constexpr int kAxes = 4;

}  // namespace

Imove::Imove(DeviceSession& session, BufferQueue& queue, QWidget* parent)
    : BufferedMoveFrame({kAxes, initialBufferList(), true, true}, parent),
      session_(session),
      link_(session, kq7FormLinkPolicies())
{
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
    connect(StartBufferedMove, &QPushButton::clicked, this,
            [this] { engine_->loadMoveArray(programBoxText(*BufferedMoveList)); });
    connect(RunSAP, &QPushButton::clicked, this, [this] { engine_->start(); });
    connect(StopSAP, &QPushButton::clicked, this, [this] {
        engine_->abort();
        paintBoxes();
    });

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

void Imove::paintBoxes() { paintSwitches(engine_->bufferEnabled(), engine_->iAcceleration()); }

}  // namespace kinovar
