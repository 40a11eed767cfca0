#pragma once
// "Large Program Mode": the main screen's window for programs too large
// for its text box on the SD-card board. It shares Large Program Mode's
// frame and operations with the DXF screen; the transfers take the memory
// size the main screen shows in its maxlines label.
#include <QDialog>
#include <cstdint>
#include <optional>

class QLabel;

namespace kinovar {

class DeviceSession;
class LargeProgramFrame;

class LargeProgEditor : public QDialog {
    Q_OBJECT
public:
    // `maxlines`: the main screen's memory-size label (may be null).
    LargeProgEditor(DeviceSession& session, const QLabel* maxlines, QWidget* parent = nullptr);

private:
    std::optional<int32_t> memorySize();

    DeviceSession& session_;
    const QLabel* maxlines_;
    LargeProgramFrame* frame_ = nullptr;
};

}  // namespace kinovar
