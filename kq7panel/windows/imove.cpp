#include "kq7panel/windows/imove.h"

#include "common/engines/program/toolrunner.h"
#include "common/files/textfile.h"
#include "common/util/latin1.h"
#include "commonui/messageservice.h"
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
    host.stopBatch = session_.stopBatchFn();
    // The queue goes out over the main link once this window has closed.
    host.carries = [this](const std::string& line) { return session_.carries(line); };
    engine_ = std::make_unique<BufferedMoveEngine>(std::move(host), queue, kAxes);

    wireEngine(*engine_);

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
