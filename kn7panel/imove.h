#pragma once
// KN7Panel's Imove ("Buffered I Move"): edits the buffered move list, keeps
// it in ".buff" files, switches the controller's move buffer and I
// acceleration, and loads the list for the main screen's third timer, which
// feeds it through the socket request queue (and keeps feeding after this
// window has closed). The logic is QueuedBufferedMoves'; the replies reach
// the boxes through the app's sinks while the window is open.
#include <memory>

#include "common/engines/ethernet/queuedwindows.h"
#include "commonui/bufferedmoveframe.h"

namespace kinovar::kn7 {

class Kn7App;

class Imove : public BufferedMoveFrame {
    Q_OBJECT
public:
    Imove(Kn7App& app, QWidget* parent = nullptr);
    ~Imove() override;

    void done(int result) override;

    // The nine moves the list starts with, each followed by CR LF.
    static std::string initialList();

private:
    void paintBoxes();
    void unhook();

    Kn7App& app_;
    std::unique_ptr<QueuedBufferedMoves> engine_;
    bool hooked_ = false;
};

}  // namespace kinovar::kn7
