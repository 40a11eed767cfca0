#include "kn7panel/arccirc.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/util/latin1.h"

namespace kinovar::kn7 {

namespace {

QLineEdit* numberBox(QWidget* parent, const char* name, const char* text)
{
    auto* b = new QLineEdit(QString::fromLatin1(text), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setFixedWidth(80);
    return b;
}

QComboBox* directionList(QWidget* parent, const char* name)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->addItems({QStringLiteral("CW"), QStringLiteral("CCW")});
    c->setCurrentIndex(0);
    return c;
}

QPushButton* button(QWidget* parent, const char* name, const char* caption)
{
    auto* b = new QPushButton(QString::fromLatin1(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

}  // namespace

ArcCirc::ArcCirc(SocketRequestQueue& queue, SpeedTexts speeds, QWidget* parent)
    : QDialog(parent), queue_(queue), speeds_(std::move(speeds))
{
    setObjectName(QStringLiteral("ArcCirc"));
    setWindowTitle(QStringLiteral("Arc / Circle"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);

    auto* arc = new QGroupBox(QStringLiteral("Arc Parameters"), this);
    auto* ag = new QGridLayout(arc);
    CenterX = numberBox(arc, "CenterX", "0");
    CenterY = numberBox(arc, "CenterY", "0");
    arcd = numberBox(arc, "arcd", "90000");
    arcr = numberBox(arc, "arcr", "90000");
    ArcDir = directionList(arc, "ArcDir");
    ag->addWidget(new QLabel(QStringLiteral("Arc Center (X,Y)"), arc), 0, 0);
    ag->addWidget(CenterX, 0, 1);
    ag->addWidget(CenterY, 0, 2);
    ag->addWidget(new QLabel(QStringLiteral("Absolute Angle"), arc), 1, 0);
    ag->addWidget(arcd, 1, 1);
    ag->addWidget(new QLabel(QStringLiteral("Relative Angle"), arc), 2, 0);
    ag->addWidget(arcr, 2, 1);
    ag->addWidget(new QLabel(QStringLiteral("Move Direction"), arc), 3, 0);
    ag->addWidget(ArcDir, 3, 1);
    auto* arcButton = button(arc, "Command1", "Perform Arc Move");
    ag->addWidget(arcButton, 4, 0, 1, 3);
    layout->addWidget(arc);

    auto* circle = new QGroupBox(QStringLiteral("Circle Parameters"), this);
    auto* cg = new QGridLayout(circle);
    CircX = numberBox(circle, "CircX", "0");
    CircY = numberBox(circle, "CircY", "0");
    CirDir = directionList(circle, "CirDir");
    cg->addWidget(new QLabel(QStringLiteral("Circle Center (X,Y)"), circle), 0, 0);
    cg->addWidget(CircX, 0, 1);
    cg->addWidget(CircY, 0, 2);
    cg->addWidget(new QLabel(QStringLiteral("Move Direction"), circle), 1, 0);
    cg->addWidget(CirDir, 1, 1);
    auto* circleButton = button(circle, "RunSAP", "Perform Circle Move");
    cg->addWidget(circleButton, 2, 0, 1, 3);
    layout->addWidget(circle);

    auto* close = button(this, "Close", "Close");
    layout->addWidget(close, 0, Qt::AlignRight);
    connect(arcButton, &QPushButton::clicked, this, &ArcCirc::Command1_Click);
    connect(circleButton, &QPushButton::clicked, this, &ArcCirc::RunSAP_Click);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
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
