/*
 * Builds a two-axis device panel once, in the constructor, from a look that picks between layouts,
 * and afterwards only updates its widgets. Clicks leave as signals with output numbers counted
 * from 1, while the widget arrays are indexed from 0. paint() writes just the values a poll filled
 * in, so a widget keeps its last reading when a value is absent. The output lamps' colours double
 * as state: outputLit() reads an output back from the colour paint() gave its lamp.
 */
#include "commonui/dxfdevicepanel.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/engines/dxf/dxfpanel.h"
#include "common/util/latin1.h"
#include "commonui/formbuild.h"
#include "commonui/lamp.h"

namespace kinovar {

namespace {

const QColor kBlue(0, 0, 255), kGreen(0, 255, 0), kRed(255, 0, 0), kWhite(255, 255, 255);
const char kAxisLetters[] = "XY";

}  // namespace

// column_ must exist before the first build call, since each one appends its group to it; the
// order of the calls is the order of the groups from top to bottom.
DxfDevicePanel::DxfDevicePanel(const DxfDevicePanelLook& look, QWidget* parent) : QWidget(parent), look_(look)
{
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    buildStatus();
    buildInputsOutputs();
    buildProgram();
    buildControl();
}

Lamp* DxfDevicePanel::makeLamp(QWidget* parent, const QString& name, const QColor& color) const
{
    return look_.hideUnlitLimits ? form::steadyLamp(parent, name, color) : form::lamp(parent, name, color);
}

void DxfDevicePanel::buildStatus()
{
    auto* status = new QGroupBox(QStringLiteral("Status"), this);
    auto* sl = new QGridLayout(status);
    int row = 0;
    if (look_.headings) {
        const char* heads[] = {"", "Position", "Speed", "Status", "+Lim", "Home", "-Lim", "Ena"};
        // The eight headings name grid columns 0 to 7, so they must stay in step with the column
        // numbers used for the axis rows below.
        for (int c = 0; c < 8; ++c)
            sl->addWidget(new QLabel(QString::fromLatin1(heads[c]), status), row, c);
        ++row;
    } else {
        // Without headings the limit and home lamps carry their own captions.
        const char* captions[] = {"+L", "H", "-L"};
        // Columns 4 to 6 hold PLim, Home and NLim in the axis rows, so the captions keep that
        // order.
        for (int c = 0; c < 3; ++c)
            sl->addWidget(new QLabel(QString::fromLatin1(captions[c]), status), row, 4 + c, Qt::AlignHCenter);
        ++row;
    }
    const bool hidden = look_.hideUnlitLimits;
    // row is already past the caption row in both layouts, so axis 0 (X) fills grid row 1 and axis
    // 1 (Y) row 2.
    for (int a = 0; a < kAxes; ++a, ++row) {
        const QString ax = QString(QLatin1Char(kAxisLetters[a]));
        P[a] = form::narrowBox(status, "P" + ax, look_.boxWidth, true);
        S[a] = form::narrowBox(status, "S" + ax, look_.boxWidth, true);
        Stat[a] = form::narrowBox(status, "Stat" + ax, look_.statusWidth, true);
        // Lamps that hide while off are made in their lit colour here, because paint() then
        // switches only their visibility and does not set a colour.
        PLim[a] = makeLamp(status, "PLim" + ax, hidden ? kRed : kWhite);
        Home[a] = makeLamp(status, "Home" + ax, hidden ? kGreen : kWhite);
        NLim[a] = makeLamp(status, "NLim" + ax, hidden ? kRed : kWhite);
        // Nothing has been polled yet, so these lamps start hidden, which means off in this
        // layout.
        if (hidden)
            for (auto* l : {PLim[a], Home[a], NLim[a]})
                l->hide();
        EO[a] = makeLamp(status, QStringLiteral("EO%1").arg(a + 1), kWhite);
        EOText[a] = new ClickLabel(look_.enableCaption, status);
        EOText[a]->setObjectName(a == 0 ? QStringLiteral("EOXText") : QStringLiteral("EOY"));
        if (look_.enableTextOverLamp)
            EOText[a]->setToolTip(QStringLiteral("Switches enable output %1").arg(a + 1));
        sl->addWidget(new QLabel(ax, status), row, 0);
        sl->addWidget(P[a], row, 1);
        sl->addWidget(S[a], row, 2);
        sl->addWidget(Stat[a], row, 3);
        sl->addWidget(PLim[a], row, 4);
        sl->addWidget(Home[a], row, 5);
        sl->addWidget(NLim[a], row, 6);
        sl->addWidget(EO[a], row, 7);
        // With the text over the lamp both widgets share column 7. The label is created after the
        // lamp under the same parent, so it stacks above it and gets the click.
        sl->addWidget(EOText[a], row, look_.enableTextOverLamp ? 7 : 8);
        // Each lambda copies its own a, so the label of axis 1 (Y) emits enable output 2.
        connect(EOText[a], &ClickLabel::clicked, this, [this, a] { emit outputClicked(false, a + 1); });
    }
    column_->addWidget(status);
}

void DxfDevicePanel::buildInputsOutputs()
{
    auto* inputs = new QGroupBox(QStringLiteral("Digital Input"), this);
    auto* il = new QGridLayout(inputs);
    auto* outputs = new QGroupBox(QStringLiteral("Digital Output"), this);
    auto* ol = new QGridLayout(outputs);
    // Each index is one grid column: lamp in row 0, number in row 1. Only the output labels are
    // clickable; the input numbers are plain labels.
    for (int i = 0; i < kIo; ++i) {
        DI[i] = makeLamp(inputs, QStringLiteral("DI%1").arg(i + 1), kWhite);
        il->addWidget(DI[i], 0, i);
        if (look_.inputNumbers)
            il->addWidget(new QLabel(QString::number(i + 1), inputs), 1, i);
        DO[i] = makeLamp(outputs, QStringLiteral("DO%1").arg(i + 1), kWhite);
        DOText[i] = new ClickLabel(QString::number(i + 1), outputs);
        DOText[i]->setObjectName(QStringLiteral("DO%1Text").arg(i + 1));
        ol->addWidget(DO[i], 0, i);
        ol->addWidget(DOText[i], 1, i);
        // true marks a digital output, against false from the enable labels; index 7 emits output
        // 8.
        connect(DOText[i], &ClickLabel::clicked, this, [this, i] { emit outputClicked(true, i + 1); });
    }
    column_->addWidget(inputs);
    column_->addWidget(outputs);
}

void DxfDevicePanel::buildProgram()
{
    auto* program = new QGroupBox(QStringLiteral("Program Control"), this);
    auto* prl = new QGridLayout(program);
    int row = 0;
    if (look_.runControls) {
        // The screen's widget spans both columns and becomes a child of this group through the
        // layout. row++ leaves row at 1, so the status and index boxes go to rows 1 and 2; below
        // the panel's own two rows of buttons they go to rows 2 and 3. In this branch the panel
        // emits none of its four run signals.
        prl->addWidget(look_.runControls, row++, 0, 1, 2);
    } else {
        auto* run = form::button(program, QStringLiteral("RunSAP"), QStringLiteral("Run"));
        auto* stop = form::button(program, QStringLiteral("StopSAP"), QStringLiteral("Stop"));
        auto* pause = form::button(program, QStringLiteral("PauseSAP"), QStringLiteral("Pause"));
        auto* cont = form::button(program, QStringLiteral("ContinueSAP"), QStringLiteral("Cont"));
        prl->addWidget(run, 0, 0);
        prl->addWidget(stop, 0, 1);
        prl->addWidget(pause, 1, 0);
        prl->addWidget(cont, 1, 1);
        row = 2;
        connect(run, &QPushButton::clicked, this, &DxfDevicePanel::runClicked);
        connect(stop, &QPushButton::clicked, this, &DxfDevicePanel::stopClicked);
        connect(pause, &QPushButton::clicked, this, &DxfDevicePanel::pauseClicked);
        connect(cont, &QPushButton::clicked, this, &DxfDevicePanel::continueClicked);
    }
    PCStatus = form::narrowBox(program, QStringLiteral("PCStatus"), look_.boxWidth, look_.programBoxesReadOnly);
    ProgIndex = form::narrowBox(program, QStringLiteral("ProgIndex"), look_.boxWidth, look_.programBoxesReadOnly);
    prl->addWidget(new QLabel(QStringLiteral("Status"), program), row, 0);
    prl->addWidget(PCStatus, row, 1);
    prl->addWidget(new QLabel(look_.indexCaption, program), row + 1, 0);
    prl->addWidget(ProgIndex, row + 1, 1);
    column_->addWidget(program);
}

void DxfDevicePanel::buildControl()
{
    auto* control = new QGroupBox(QStringLiteral("Control"), this);
    auto* cl = new QHBoxLayout(control);
    if (look_.homePerAxis) {
        for (int a = 0; a < kAxes; ++a) {
            const QString ax = QString(QLatin1Char(kAxisLetters[a]));
            auto* home = form::button(control, "DOHOME" + ax, "HOME " + ax);
            cl->addWidget(home);
            // The two comparisons turn the axis index into the flag pair: the X button emits
            // (true, false), the Y button (false, true).
            connect(home, &QPushButton::clicked, this, [this, a] { emit homeClicked(a == 0, a == 1); });
        }
    } else {
        for (int a = 0; a < kAxes; ++a) {
            const QString ax = QString(QLatin1Char(kAxisLetters[a]));
            Check[a] = new QCheckBox(ax, control);
            Check[a]->setObjectName("Check" + ax);
            cl->addWidget(Check[a]);
        }
        auto* home = form::button(control, QStringLiteral("DOHOME"), QStringLiteral("HOME"));
        cl->addWidget(home);
        // The boxes are read at each click, not when connecting. With neither ticked the signal
        // still goes out, as (false, false), so the receiver has to cope with no axis.
        connect(home, &QPushButton::clicked, this, [this] { emit homeClicked(homeChecked(0), homeChecked(1)); });
    }
    auto* abort = form::button(control, QStringLiteral("ABORT"), QStringLiteral("ABORT"));
    cl->addWidget(abort);
    connect(abort, &QPushButton::clicked, this, &DxfDevicePanel::abortClicked);
    column_->addWidget(control);
}

// output counts from 1 and is not checked here: the caller must pass 1 to 8 for a digital output
// and 1 or 2 for an enable output. Digital output 3, for example, is DO[2].
Lamp* DxfDevicePanel::outputLamp(bool digital, int output) const
{
    return digital ? DO[static_cast<size_t>(output - 1)] : EO[static_cast<size_t>(output - 1)];
}

// Compares with the colours paint() uses for "on", red for digital and blue for enable outputs, so
// a colour changed there must change here too. The lamps are made white, so an output reads as off
// until a poll reports it on.
bool DxfDevicePanel::outputLit(bool digital, int output) const
{
    return outputLamp(digital, output)->color() == (digital ? kRed : kBlue);
}

// Check is filled only in the layout with a single HOME button; with one button per axis the
// pointers stay null and the answer is false.
bool DxfDevicePanel::homeChecked(int axis) const
{
    const QCheckBox* c = Check[static_cast<size_t>(axis)];
    return c && c->isChecked();
}

void DxfDevicePanel::paint(const DxfPanelStatus& st)
{
    if (st.programStatus)
        PCStatus->setText(latin1Text(*st.programStatus));
    if (st.programIndex)
        ProgIndex->setText(latin1Text(*st.programIndex));
    if (st.px)
        P[0]->setText(latin1Text(*st.px));
    if (st.py)
        P[1]->setText(latin1Text(*st.py));
    if (st.sx)
        S[0]->setText(latin1Text(*st.sx));
    if (st.sy)
        S[1]->setText(latin1Text(*st.sy));
    for (int a = 0; a < kAxes; ++a) {
        // Motor status and enable state are tested separately, so either can be updated without
        // the other.
        if (st.motor[a]) {
            const auto& m = *st.motor[a];
            Stat[a]->setText(latin1Text(m.text));
            if (look_.hideUnlitLimits) {
                PLim[a]->setVisible(m.plusLimit);
                NLim[a]->setVisible(m.minusLimit);
                Home[a]->setVisible(m.home);
            } else {
                PLim[a]->setColor(m.plusLimit ? kRed : kWhite);
                NLim[a]->setColor(m.minusLimit ? kRed : kWhite);
                Home[a]->setColor(m.home ? kGreen : kWhite);
            }
        }
        if (st.enable[a])
            EO[a]->setColor(*st.enable[a] ? kBlue : kWhite);
    }
    // The inputs come as one set, all eight or none, while each output below has its own optional
    // and can be skipped alone.
    if (st.inputs)
        for (int i = 0; i < kIo; ++i)
            DI[i]->setColor((*st.inputs)[i] ? kGreen : kWhite);
    for (int i = 0; i < kIo; ++i)
        if (st.outputs[i])
            DO[i]->setColor(*st.outputs[i] ? kRed : kWhite);
}

}  // namespace kinovar
