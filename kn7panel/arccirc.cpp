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
    const auto s = speeds_();
    QueueSpeedParams(queue_, s[0], s[1], s[2], s[3]);
}

void ArcCirc::Command1_Click()
{
    queueSpeeds();
    queue_.QueueRequest(queuedArcCommand(ArcDir->currentText() == QLatin1String("CW"), latin1Bytes(CenterX->text()),
                                         latin1Bytes(CenterY->text()), latin1Bytes(arcd->text()),
                                         latin1Bytes(arcr->text())),
                        request_code::Shown);
}

void ArcCirc::RunSAP_Click()
{
    queueSpeeds();
    queue_.QueueRequest(queuedCircleCommand(CirDir->currentText() == QLatin1String("CW"), latin1Bytes(CircX->text()),
                                            latin1Bytes(CircY->text())),
                        request_code::Shown);
}

}  // namespace kinovar::kn7
