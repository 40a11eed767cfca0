/*
 * Sets up the shared buffered-move engine for four axes and ties it to this window's boxes. The
 * engine works on the app's queue and feed, which outlive the window, while its reply sinks are
 * hooked only until the window closes. Wiring and hooking come before load, so replies to its
 * queries find their targets.
 */
#include "kn7panel/imove.h"

#include "common/util/latin1.h"
#include "commonui/messageservice.h"
#include "kn7panel/kn7app.h"

namespace kinovar::kn7 {

namespace {

constexpr int kAxes = 4;

}  // namespace

std::string Imove::initialList()
{
    static const char* const moves[] = {"I1000:100:100:400", "I2000:100:100:500", "I3000:100:100:600",
                                        "I4000:100:100:700", "I5000:100:100:800", "I6000:100:100:700",
                                        "I7000:100:100:600", "I8000:100:100:500", "I9000:100:100:100"};
    std::string text;
    // The last move gets its CR LF too.
    for (const char* m : moves)
        text += std::string(m) + "\r\n";
    return text;
}

Imove::Imove(Kn7App& app, QWidget* parent)
    : BufferedMoveFrame({kAxes, initialList(), false, false}, parent), app_(app)
{
    QueuedBufferedMoves::Host host{app_.queue(), app_.bufferFeed(),
                                   [this](const std::string& text) { showMessage(this, latin1Text(text)); },
                                   [this] { paintBoxes(); },
                                   [this](const std::vector<std::string>& stops) {
                                       app_.session().RunStopBatch(stops);
                                   }};
    // A line the link refuses to send is named by the list's frame.
    app_.bufferFeed().caption = "Buffered Move Control";
    engine_ = std::make_unique<QueuedBufferedMoves>(std::move(host), kAxes);
    // Copied once, so a later change of the app's flag doesn't reach this engine.
    engine_->suppressBufferClick = app_.SuppressBufferClick;

    wireEngine(*engine_);

    // Load: the replies to "IACC" and "MST" set the boxes.
    engine_->hook(app_.sinks());
    hooked_ = true;
    engine_->load();
    paintBoxes();
}

Imove::~Imove() { unhook(); }

void Imove::unhook()
{
    // Both done and the destructor come here; the flag keeps the second call from touching sinks
    // that may since have been hooked again.
    if (hooked_)
        QueuedBufferedMoves::unhook(app_.sinks());
    hooked_ = false;
}

void Imove::done(int result)
{
    unhook();
    QDialog::done(result);
}

void Imove::paintBoxes() { paintSwitches(engine_->bufferEnabled(), engine_->iAcceleration()); }

}  // namespace kinovar::kn7
