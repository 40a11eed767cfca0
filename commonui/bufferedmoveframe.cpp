/*
 * Builds a dialog around an editable move list and handles the list's own files. The constructor
 * lays out the controls in one of two button orders, fills the list and connects Open, Save, New
 * and Close. The two switches and the three move buttons stay unconnected until a derived window
 * calls wireEngine, which then uses paintSwitches to bring the ticks in line with the engine.
 */
#include "commonui/bufferedmoveframe.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <array>

#include "commonui/formbuild.h"
#include "commonui/programfile.h"
#include "commonui/programtextbox.h"

namespace kinovar {

namespace {

QCheckBox* checkBox(QWidget* parent, const QString& name, const QString& caption)
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(name);
    return c;
}

}  // namespace

// The axis count is copied out of shape because OpenProg_Click needs it long after the constructor
// has returned.
BufferedMoveFrame::BufferedMoveFrame(const Layout& shape, QWidget* parent) : QDialog(parent), axes_(shape.axes)
{
    setObjectName(QStringLiteral("Imove"));
    setWindowTitle(QStringLiteral("Buffered I Move"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* layout = new QVBoxLayout(this);
    auto* frame = new QGroupBox(QStringLiteral("Buffered Move Control"), this);
    auto* grid = new QGridLayout(frame);
    BufferedMoveList = new QPlainTextEdit(frame);
    BufferedMoveList->setObjectName(QStringLiteral("BufferedMoveList"));
    if (shape.listScrollBarShown)
        BufferedMoveList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    BufferedMoveList->setMinimumSize(260, 260);
    // The list spans rows 0 to 7 of the first column, which matches the second one: two switches
    // on rows 0 and 1, six buttons on rows 2 to 7. Another button needs a larger span.
    grid->addWidget(BufferedMoveList, 0, 0, 8, 1);
    EnableBufferedMove = checkBox(frame, QStringLiteral("EnableBufferedMove"), QStringLiteral("Buffer Enable"));
    iaccel = checkBox(frame, QStringLiteral("iaccel"), QStringLiteral("I Acceleration"));
    grid->addWidget(EnableBufferedMove, 0, 1);
    grid->addWidget(iaccel, 1, 1);

    // The buttons are made in the order they stand in, which is the tab order.
    QPushButton *open = nullptr, *save = nullptr, *clear = nullptr;
    const auto fileButtons = [&] {
        open = form::button(frame, QStringLiteral("OpenProg"), QStringLiteral("Open"));
        save = form::button(frame, QStringLiteral("SaveProg"), QStringLiteral("Save"));
        clear = form::button(frame, QStringLiteral("NewProg"), QStringLiteral("New"));
    };
    const auto moveButtons = [&] {
        StartBufferedMove = form::button(frame, QStringLiteral("StartBufferedMove"), QStringLiteral("Load Move Array"));
        RunSAP = form::button(frame, QStringLiteral("RunSAP"), QStringLiteral("START"));
        StopSAP = form::button(frame, QStringLiteral("StopSAP"), QStringLiteral("ABORT"));
    };
    if (shape.fileButtonsFirst) {
        fileButtons();
        moveButtons();
    } else {
        moveButtons();
        fileButtons();
    }
    // This must repeat the order of creation chosen above, or the Tab key would jump about between
    // the buttons. It can only be filled now, since the pointers are null until both lambdas have
    // run.
    const std::array<QPushButton*, 6> order =
        shape.fileButtonsFirst ? std::array<QPushButton*, 6>{open, save, clear, StartBufferedMove, RunSAP, StopSAP}
                               : std::array<QPushButton*, 6>{StartBufferedMove, RunSAP, StopSAP, open, save, clear};
    int row = 2;
    for (QPushButton* b : order)
        grid->addWidget(b, row++, 1);
    layout->addWidget(frame);
    auto* close = form::button(this, QStringLiteral("Command6"), QStringLiteral("Close"));
    layout->addWidget(close, 0, Qt::AlignRight);

    setProgramBoxText(*BufferedMoveList, shape.initialList);

    connect(open, &QPushButton::clicked, this, &BufferedMoveFrame::OpenProg_Click);
    connect(save, &QPushButton::clicked, this, &BufferedMoveFrame::SaveProg_Click);
    // New empties the list at once without asking, and QPlainTextEdit::clear drops the undo
    // history too.
    connect(clear, &QPushButton::clicked, BufferedMoveList, &QPlainTextEdit::clear);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

void BufferedMoveFrame::paintSwitches(bool bufferEnabled, bool iAcceleration)
{
    // setChecked does not emit clicked, the signal wireEngine listens to, so painting the engine's
    // state cannot send it back to the engine as a new command.
    EnableBufferedMove->setChecked(bufferEnabled);
    iaccel->setChecked(iAcceleration);
}

void BufferedMoveFrame::OpenProg_Click() { OpenBufferListFile(this, *BufferedMoveList, axes_); }

void BufferedMoveFrame::SaveProg_Click() { SaveBufferListFile(this, *BufferedMoveList); }

}  // namespace kinovar
