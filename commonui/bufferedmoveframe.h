#pragma once
// The controls of the "Buffered I Move" window both panels open: the move
// list, the "Buffer Enable" and "I Acceleration" switches, Open, Save and
// New for ".buff" files, Load Move Array, START, ABORT, and Close, which
// accepts. The frame keeps the list's files and clears it; the panels'
// windows derive from it and hand it their own engine.
#include <QCheckBox>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <string>

#include "commonui/programtextbox.h"

namespace kinovar {

class BufferedMoveFrame : public QDialog {
    Q_OBJECT
public:
    struct Layout {
        int axes = 4;                    // the axes a move line holds (Open checks the lines)
        std::string initialList;         // what the list starts with
        bool fileButtonsFirst = false;   // Open, Save, New above the move buttons
        bool listScrollBarShown = false; // the list's scroll bar always shown
    };

    QPlainTextEdit* list() const { return BufferedMoveList; }

    void OpenProg_Click();
    void SaveProg_Click();

protected:
    BufferedMoveFrame(const Layout& layout, QWidget* parent = nullptr);
    // Ticks the two switches as the engine has them.
    void paintSwitches(bool bufferEnabled, bool iAcceleration);
    // Wires the two switches and the three move buttons to `engine`, which
    // outlives the controls (BufferedMoveEngine and QueuedBufferedMoves take
    // the same calls); the switches show the engine's state after each.
    template <class Engine>
    void wireEngine(Engine& engine);

    QPlainTextEdit* BufferedMoveList = nullptr;
    QCheckBox *EnableBufferedMove = nullptr, *iaccel = nullptr;
    QPushButton *StartBufferedMove = nullptr, *RunSAP = nullptr, *StopSAP = nullptr;

private:
    int axes_;
};

template <class Engine>
void BufferedMoveFrame::wireEngine(Engine& engine)
{
    const auto paint = [this, &engine] { paintSwitches(engine.bufferEnabled(), engine.iAcceleration()); };
    connect(EnableBufferedMove, &QCheckBox::clicked, this, [&engine, paint](bool on) {
        engine.setBufferEnabled(on);
        paint();
    });
    connect(iaccel, &QCheckBox::clicked, this, [&engine, paint](bool on) {
        engine.setIAcceleration(on);
        paint();
    });
    connect(StartBufferedMove, &QPushButton::clicked, this,
            [this, &engine] { engine.loadMoveArray(programBoxText(*BufferedMoveList)); });
    connect(RunSAP, &QPushButton::clicked, this, [&engine] { engine.start(); });
    connect(StopSAP, &QPushButton::clicked, this, [&engine, paint] {
        engine.abort();
        paint();
    });
}

}  // namespace kinovar
