#pragma once
// The controls of the "Buffered I Move" window both panels open: the move
// list, the "Buffer Enable" and "I Acceleration" switches, Open, Save and
// New for ".buff" files, Load Move Array, START, ABORT, and Close, which
// accepts. The frame keeps the list's files and clears it; the panels'
// windows derive from it and wire the switches and the three move buttons
// to their own engine.
#include <QDialog>
#include <string>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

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

    QPlainTextEdit* BufferedMoveList = nullptr;
    QCheckBox *EnableBufferedMove = nullptr, *iaccel = nullptr;
    QPushButton *StartBufferedMove = nullptr, *RunSAP = nullptr, *StopSAP = nullptr;

private:
    int axes_;
};

}  // namespace kinovar
