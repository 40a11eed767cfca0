#pragma once
// Imove ("Buffered I Move"): edits a list of buffered moves, keeps it in
// ".buff" files, switches the controller's move buffer and I acceleration,
// and loads the list into the main screen's queue, which the main screen
// sends once this window has closed. The logic is BufferedMoveEngine's.
#include <QDialog>
#include <memory>

#include "common/engines/bufferedmoves.h"
#include "common/engines/windowlink.h"

class QCheckBox;
class QPlainTextEdit;

namespace kinovar {

class Imove : public QDialog {
    Q_OBJECT
public:
    Imove(DeviceSession& session, BufferQueue& queue, QWidget* parent = nullptr);
    ~Imove() override;

    QPlainTextEdit* list() const { return BufferedMoveList; }
    BufferedMoveEngine& engine() { return *engine_; }
    WindowLink& link() { return link_; }

    void OpenProg_Click();
    void SaveProg_Click();
    void done(int result) override;

private:
    void paintBoxes();

    DeviceSession& session_;
    WindowLink link_;
    std::unique_ptr<BufferedMoveEngine> engine_;
    QPlainTextEdit* BufferedMoveList = nullptr;
    QCheckBox* EnableBufferedMove = nullptr;
    QCheckBox* iaccel = nullptr;
};

}  // namespace kinovar
