/*
 * Takes a DXF file from loading to the preview: LoadDXF_Click() fills drawing_, vectorise()
 * converts it with setup_, and drawPreview() hands the vectors to Picture1. The set-up window
 * rereads setup_ and runs the conversion again. The pointer readout uses the same setup_, so it
 * follows the latest values read. Callbacks in rules_ replace or surround single steps; where one
 * is not set, a default runs or the step is skipped.
 */
#include "commonui/dxfdrawingside.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/dxf/previewpointer.h"
#include "common/util/latin1.h"
#include "commonui/formbuild.h"
#include "commonui/messageservice.h"
#include "commonui/vectorpreview.h"

namespace kinovar {

namespace {

using form::button;

QString vectoriseFailure(const VectoriseResult& r)
{
    switch (r.status) {
    case VectoriseStatus::ZeroLength:
        return QStringLiteral("The drawing cannot be scaled: the Length is 0.");
    case VectoriseStatus::BadValue:
    case VectoriseStatus::MissingValue:
        return QStringLiteral("The drawing holds a value that is not a number (line %1 of its entities).")
            .arg(r.line + 1);
    case VectoriseStatus::Overflow:
        return QStringLiteral("The drawing does not fit in pulses with these drawing values (line %1 of its "
                              "entities).")
            .arg(r.line + 1);
    default:
        return {};
    }
}

}  // namespace

DxfDrawingSide::DxfDrawingSide(DxfDrawingRules rules, QWidget* parent) : QWidget(parent), rules_(std::move(rules))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* readout = new QHBoxLayout;
    XPos = new QLineEdit(this);
    XPos->setObjectName(QStringLiteral("XPos"));
    YPos = new QLineEdit(this);
    YPos->setObjectName(QStringLiteral("YPos"));
    for (auto* b : {XPos, YPos}) {
        b->setMaximumWidth(100);
        b->setReadOnly(true);
        b->setText(QStringLiteral("0"));
    }
    readout->addWidget(new QLabel(QStringLiteral("X"), this));
    readout->addWidget(XPos);
    readout->addWidget(new QLabel(QStringLiteral("Y"), this));
    readout->addWidget(YPos);
    readout->addStretch();
    column->addLayout(readout);
    Picture1 = new VectorPreview(505, this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    column->addWidget(Picture1);

    auto* action = new QGroupBox(QStringLiteral("DXF Action"), this);
    SetupDraw = button(action, "SetupDraw", "Parameter Setup");
    LoadDXF = button(action, "LoadDXF", rules_.loadCaption);
    ConvertVectorToMotion = button(action, "ConvertVectorToMotion", rules_.convertCaption);
    auto* al = new QHBoxLayout(action);
    al->addWidget(SetupDraw);
    al->addWidget(LoadDXF);
    al->addWidget(ConvertVectorToMotion);
    column->addWidget(action);
    // Run only from code: never shown.
    ConvertToVector = button(this, "ConvertToVector", "Convert DXF to Vector");
    Draw = button(this, "Draw", "Draw Screen");
    ConvertToVector->hide();
    Draw->hide();

    connect(SetupDraw, &QPushButton::clicked, this, &DxfDrawingSide::SetupDraw_Click);
    connect(LoadDXF, &QPushButton::clicked, this, &DxfDrawingSide::LoadDXF_Click);
    connect(ConvertToVector, &QPushButton::clicked, this, &DxfDrawingSide::ConvertToVector_Click);
    connect(Draw, &QPushButton::clicked, this, &DxfDrawingSide::Draw_Click);
    connect(Picture1, &VectorPreview::pointerMoved, this, &DxfDrawingSide::Picture1_MouseMove);
    connect(Picture1, &VectorPreview::pointerReleased, this, &DxfDrawingSide::Picture1_MouseUp);
    connect(Picture1, &VectorPreview::focusLost, this, &DxfDrawingSide::Picture1_LostFocus);
}

// The text goes to the screen's own tell or to a message box, never to both.
void DxfDrawingSide::tell(const QString& text)
{
    if (rules_.tell)
        rules_.tell(text);
    else
        showMessage(this, text);
}

QString DxfDrawingSide::setupPath() const { return rules_.exeFolder + QStringLiteral("/screensetup.txt"); }

void DxfDrawingSide::readSetup()
{
    // The screen's reader replaces the default loader entirely; either way setup_ is overwritten
    // as a whole.
    setup_ = rules_.readSetup ? rules_.readSetup(setupPath().toStdString()) : loadScreenSetup(setupPath().toStdString());
}

void DxfDrawingSide::LoadDXF_Click()
{
    const QString path = messages().openFileName(this, QStringLiteral("Open DXF File"),
                                                 QStringLiteral("DXF Program Files (*.dxf)"), QString());
    if (path.isEmpty())
        return;  // Cancel, or an empty name
    // A failed load ends without a message and leaves the preview as it was.
    if (drawing_.load(path.toStdString()) != DxfLoadStatus::Loaded)
        return;
    // Without this rule the conversion uses setup_ as it stands from the last read.
    if (rules_.readSetupOnLoad)
        readSetup();
    // With false, conversion and drawing failures pass without a message, but the radius and
    // out-of-range messages still appear, as they do not depend on report.
    if (vectorise(false))
        drawPreview(false);
}

void DxfDrawingSide::ConvertToVector_Click() { vectorise(true); }

void DxfDrawingSide::Draw_Click() { drawPreview(true); }

bool DxfDrawingSide::vectorise(bool report)
{
    // The rule is asked at every conversion, so the limit may change between two of them.
    const RadiusLimit limit = rules_.radiusLimit ? rules_.radiusLimit() : screenRadiusLimit(0);
    const VectoriseResult result = drawing_.vectorise(setup_, limit);
    // A radius stop is told whatever report says and counts as success, so callers go on to draw.
    if (result.status == VectoriseStatus::RadiusStop) {
        tell(QString::fromStdString(limit.messageFor(result.arcRadius)));
        return true;  // what was made is drawn
    }
    if (!result.ok()) {
        if (report)
            tell(vectoriseFailure(result));
        return false;
    }
    return true;
}

// True means the range was checked, not that the drawing fits: one out of range is told to the
// user and still returns true.
bool DxfDrawingSide::drawPreview(bool report)
{
    const RangeResult result = Picture1->draw(drawing_.VectorList(), setup_.A, setup_.C, setup_.D);
    if (result.status == RangeStatus::Checked) {
        if (!result.inRange)
            tell(QString::fromLatin1(kOutOfRangeMessage));
        return true;
    }
    if (report)
        tell(QStringLiteral("The drawing cannot be drawn with these drawing values."));
    return false;
}

void DxfDrawingSide::SetupDraw_Click()
{
    if (rules_.beforeSetup)
        rules_.beforeSetup();
    // Read before the dialog is built, because with dialogTakesSetup the dialog is given these
    // values.
    readSetup();
    {
        // A copy, so the given values do not stay behind in rules_.dialog.
        SetupDrawRules dialogRules = rules_.dialog;
        if (rules_.dialogTakesSetup)
            dialogRules.given = setup_;
        SetupDrawParameter dialog(rules_.exeFolder, dialogRules, this);
        dialog.exec();
    }
    // The dialog's result is not looked at: however it was closed, the file is read again and the
    // drawing converted anew.
    readSetup();
    if (vectorise(true) && rules_.drawAfterSetup)
        drawPreview(true);
    // Runs even when the conversion failed, so it cannot assume fresh vectors.
    if (rules_.afterSetup)
        rules_.afterSetup();
}

void DxfDrawingSide::Picture1_MouseMove(double x, double y)
{
    // The raw surface point is kept for pointerX() and pointerY(); only the readout shows it
    // converted through setup_.
    pointerX_ = x;
    pointerY_ = y;
    const PointerReadout r = pointerReadout(setup_, x, y);
    XPos->setText(latin1Text(r.x));
    YPos->setText(latin1Text(r.y));
}

// Keeps the release point but leaves the readout alone.
void DxfDrawingSide::Picture1_MouseUp(double x, double y)
{
    pointerX_ = x;
    pointerY_ = y;
}

// Only the readout is starred out; pointerX_ and pointerY_ keep the last point.
void DxfDrawingSide::Picture1_LostFocus()
{
    XPos->setText(QStringLiteral("*"));
    YPos->setText(QStringLiteral("*"));
}

}  // namespace kinovar
