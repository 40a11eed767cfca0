#pragma once
// "Stand-Alone Editor": the controls of Large Program Mode, shared by the
// DXF screen (in place of its program editor) and the main screen's Large
// Program Mode window. The frame asks for files and questions; the
// operations and the button states are LargeProgramMode's.
#include <QGroupBox>
#include <cstdint>
#include <functional>
#include <optional>

#include "common/engines/program/largeprogrammode.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace kinovar {

class DeviceSession;
struct ModelFamily;

struct LargeProgramFrameNames {
    const char* compile = "CompileLarge";
    const char* download = "Downloadlarge";
};

class LargeProgramFrame : public QGroupBox {
    Q_OBJECT
public:
    // `memorySize` gives the transfers' line limit (empty: the transfer is
    // not started; it has said why).
    LargeProgramFrame(DeviceSession& session, const ModelFamily& family, LargeProgramFrameNames names,
                      std::function<std::optional<int32_t>()> memorySize, QWidget* parent = nullptr);

    LargeProgramMode& mode() { return mode_; }
    // Entering the mode: every button off, the path box empty.
    void enter();
    // Paints the button states; called after every operation.
    void refresh();
    // Called after every operation (the DXF screen follows Convert's state).
    std::function<void()> onButtonsChanged;

    // How Edit opens a file: the desktop's text editor by default.
    static void setEditorOpener(std::function<bool(const QString& path)> opener);

public slots:
    void Browse_Click();
    void new_Click();
    void UploadSave_Click();
    void ProgramEditor_Click();
    void Compile_Click();
    void Download_Click();
    void SaveProg_Click();

private:
    void showPath();

    DeviceSession& session_;
    const ModelFamily& family_;
    LargeProgramMode mode_;
    std::function<std::optional<int32_t>()> memorySize_;
    QLineEdit* BrowsePath = nullptr;
    QPushButton *Browse = nullptr, *newButton = nullptr, *UploadSave = nullptr, *ProgramEditor = nullptr,
                *Compile = nullptr, *Download = nullptr, *SaveProg = nullptr;
    QLabel* Lines = nullptr;
};

}  // namespace kinovar
