/*
 * Builds the controls of a dialog for arc and circle moves and leaves the moves themselves to the
 * derived window. The constructor does all the work in one pass, and the shape it is given decides
 * the angle caption, an extra angle row and a note line. The controls a derived class needs are
 * kept in protected pointers, through which it can read the entries and connect the two move
 * buttons. Only Close is connected here.
 */
#include "commonui/arccircframe.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "commonui/formbuild.h"

namespace kinovar {

namespace {

QLineEdit* numberBox(QWidget* parent, const QString& name, const QString& text)
{
    return form::box(parent, name, text, false, 80);
}

QComboBox* directionList(QWidget* parent, const QString& name)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    // CW is index 0 and CCW index 1, so code that goes by the index depends on this order.
    c->addItems({QStringLiteral("CW"), QStringLiteral("CCW")});
    c->setCurrentIndex(0);
    return c;
}

}  // namespace

ArcCircFrame::ArcCircFrame(const Layout& shape, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ArcCirc"));
    setWindowTitle(QStringLiteral("Arc / Circle"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);

    auto* arc = new QGroupBox(QStringLiteral("Arc Parameters"), this);
    auto* ag = new QGridLayout(arc);
    CenterX = numberBox(arc, QStringLiteral("CenterX"), QStringLiteral("0"));
    CenterY = numberBox(arc, QStringLiteral("CenterY"), QStringLiteral("0"));
    arcd = numberBox(arc, QStringLiteral("arcd"), QStringLiteral("90000"));
    // Without the relative angle arcr stays null, so a derived window must test it before use. It
    // is made between arcd and ArcDir because Qt's default tab order follows the order of
    // creation.
    if (shape.relativeAngle)
        arcr = numberBox(arc, QStringLiteral("arcr"), QStringLiteral("90000"));
    ArcDir = directionList(arc, QStringLiteral("ArcDir"));
    // The counter moves on with the last control of a row, so the optional row shifts what
    // follows: direction and button land on rows 2 and 3 without it, on 3 and 4 with it.
    int row = 0;
    ag->addWidget(form::label(arc, QStringLiteral("Arc Center (X,Y)")), row, 0);
    ag->addWidget(CenterX, row, 1);
    ag->addWidget(CenterY, row++, 2);
    ag->addWidget(form::label(arc, shape.angleCaption), row, 0);
    ag->addWidget(arcd, row++, 1);
    if (arcr) {
        ag->addWidget(form::label(arc, QStringLiteral("Relative Angle")), row, 0);
        ag->addWidget(arcr, row++, 1);
    }
    ag->addWidget(form::label(arc, QStringLiteral("Move Direction")), row, 0);
    ag->addWidget(ArcDir, row++, 1);
    Command1 = form::button(arc, QStringLiteral("Command1"), QStringLiteral("Perform Arc Move"));
    ag->addWidget(Command1, row, 0, 1, 3);
    layout->addWidget(arc);

    auto* circle = new QGroupBox(QStringLiteral("Circle Parameters"), this);
    auto* cg = new QGridLayout(circle);
    CircX = numberBox(circle, QStringLiteral("CircX"), QStringLiteral("0"));
    CircY = numberBox(circle, QStringLiteral("CircY"), QStringLiteral("0"));
    CirDir = directionList(circle, QStringLiteral("CirDir"));
    cg->addWidget(form::label(circle, QStringLiteral("Circle Center (X,Y)")), 0, 0);
    cg->addWidget(CircX, 0, 1);
    cg->addWidget(CircY, 0, 2);
    cg->addWidget(form::label(circle, QStringLiteral("Move Direction")), 1, 0);
    cg->addWidget(CirDir, 1, 1);
    RunSAP = form::button(circle, QStringLiteral("RunSAP"), QStringLiteral("Perform Circle Move"));
    cg->addWidget(RunSAP, 2, 0, 1, 3);
    layout->addWidget(circle);

    if (!shape.note.isEmpty())
        layout->addWidget(form::label(this, shape.note));
    Close = form::button(this, QStringLiteral("Close"), QStringLiteral("Close"));
    layout->addWidget(Close, 0, Qt::AlignRight);
    connect(Close, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace kinovar
