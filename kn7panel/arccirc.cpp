/*
 * Queues one arc or one full circle from the texts typed in the window. Both buttons take the same
 * path: the speed batch goes in first, then the move, with captions that tie each text to its box.
 * The queue is held by reference and must outlive the window.
 */
#include "kn7panel/arccirc.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "common/util/latin1.h"

namespace kinovar::kn7 {

ArcCirc::ArcCirc(SocketRequestQueue& queue, SpeedTexts speeds, QWidget* parent)
    : ArcCircFrame({QStringLiteral("Absolute Angle"), true, QString()}, parent),
      queue_(queue),
      speeds_(std::move(speeds))
{
    connect(Command1, &QPushButton::clicked, this, &ArcCirc::Command1_Click);
    connect(RunSAP, &QPushButton::clicked, this, &ArcCirc::RunSAP_Click);
}

void ArcCirc::queueSpeeds()
{
    // The texts are fetched at each click, not when the window opens; their order is HS, LS, ACC,
    // DEC.
    const auto s = speeds_();
    QueueSpeedParams(queue_, s[0], s[1], s[2], s[3]);
}

void ArcCirc::Command1_Click()
{
    queueSpeeds();
    const std::string x = latin1Bytes(CenterX->text()), y = latin1Bytes(CenterY->text()),
                      absolute = latin1Bytes(arcd->text()), relative = latin1Bytes(arcr->text());
    // Any direction other than "CW" passes false; the X and Y boxes share one caption, so it
    // stands twice.
    queue_.QueueRequest(queuedArcCommand(ArcDir->currentText() == QLatin1String("CW"), x, y, absolute, relative),
                        request_code::Shown,
                        blamedCaption({{"Arc Center (X,Y)", x},
                                       {"Arc Center (X,Y)", y},
                                       {"Absolute Angle", absolute},
                                       {"Relative Angle", relative}}));
}

void ArcCirc::RunSAP_Click()
{
    queueSpeeds();
    const std::string x = latin1Bytes(CircX->text()), y = latin1Bytes(CircY->text());
    queue_.QueueRequest(queuedCircleCommand(CirDir->currentText() == QLatin1String("CW"), x, y), request_code::Shown,
                        blamedCaption({{"Circle Center (X,Y)", x}, {"Circle Center (X,Y)", y}}));
}

}  // namespace kinovar::kn7
