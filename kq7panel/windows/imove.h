#pragma once
// Imove ("Buffered I Move"): edits a list of buffered moves, keeps it in
// ".buff" files, switches the controller's move buffer and I acceleration,
// and loads the list into the main screen's queue, which the main screen
// sends once this window has closed. The logic is BufferedMoveEngine's.
#include <memory>

#include "common/engines/buffered/bufferedmoves.h"
#include "common/engines/session/windowlink.h"
#include "commonui/bufferedmoveframe.h"

namespace kinovar {

class Imove : public BufferedMoveFrame {
    Q_OBJECT
public:
    Imove(DeviceSession& session, BufferQueue& queue, QWidget* parent = nullptr);
    ~Imove() override;

    void done(int result) override;

private:
    void paintBoxes();

    DeviceSession& session_;
    WindowLink link_;
    std::unique_ptr<BufferedMoveEngine> engine_;
};

}  // namespace kinovar
