#pragma once
// The program panel of the main control screen: the program text box, its
// file buttons, the buttons that compile, download, upload and clear through
// the child tools, the compiled-program view, and the run controls of the
// "Program Control" group.
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace kinovar {

class DeviceSession;
class ProgramOperations;
struct ModelFamily;

class ProgramPanel : public QWidget {
    Q_OBJECT
public:
    ProgramPanel(DeviceSession& session, const ModelFamily& family, QWidget* parent = nullptr);

    // The screen's label that holds the program-memory size ("None" until
    // the model is known).
    void setMemorySizeLabel(QLabel* maxlines) { maxlines_ = maxlines; }
    // The Run, Stop, Pause and Cont buttons, for the screen to place in its
    // "Program Control" group.
    QWidget* runControls() const { return runControls_; }

    QPlainTextEdit* programBox() const { return OrgProgram; }
    QPushButton* viewButton() const { return ViewCompiled; }
    QPushButton* clearButton() const { return clearSpace; }
    // The memory size for a transfer; empty (after saying so) while the
    // model is unknown and the link is up.
    std::optional<int32_t> memorySize();
    // What ">" opens (the larger editor of the model); enables the button.
    void setOpenTextHandler(std::function<void()> open);

public slots:
    void NewProg_Click();
    void OpenProg_Click();
    void SaveProg_Click();
    void CompileAll_Click();
    void DownloadSAP_Click();
    void UploadSAP_Click();
    void clearSpace_Click();
    void ViewCompiled_Click();
    void RunSAP_Click();
    void PauseSAP_Click();
    void ContinueSAP_Click();
    void StopSAP_Click();
    void OpenText_Click();

private:
    void sendUnchecked(const char* command);
    ProgramOperations operations();

    DeviceSession& session_;
    const ModelFamily& family_;

    QPlainTextEdit* OrgProgram = nullptr;
    QLabel* Lines = nullptr;
    QPushButton *OpenProg = nullptr, *SaveProg = nullptr, *NewProg = nullptr, *ViewCompiled = nullptr,
                *OpenText = nullptr, *CompileAll = nullptr, *DownloadSAP = nullptr,
                *UploadSAP = nullptr, *clearSpace = nullptr;
    QPushButton *RunSAP = nullptr, *StopSAP = nullptr, *PauseSAP = nullptr, *ContinueSAP = nullptr;
    QWidget* runControls_ = nullptr;
    QLabel* maxlines_ = nullptr;
    std::function<void()> openText_;
};

}  // namespace kinovar
