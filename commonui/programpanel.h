#pragma once
// The program panel of the main control screen: the program text box, its
// file buttons, the buttons that compile, download, upload and clear through
// the child tools, the compiled-program view, and the run controls of the
// "Program Control" group.
#include <QWidget>
#include <QString>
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

// Where the program areas of the GUIs differ. The defaults are KQ7Panel's.
struct ProgramPanelStyle {
    QString clearButton = QStringLiteral("clearSpace");  // the "Clear Code Space" button's name
    QString editorButton = QStringLiteral("OpenText");   // the ">" button's name
    // The line count goes into "Lines: " after a blank, and only after a
    // compile that succeeded (otherwise: as a number, 0 after a failure).
    bool countAfterBlank = false;
    // The program memory's size; nothing: read from the memory size label.
    std::optional<int32_t> memoryLines;
    // The screen's own connected flag, which the buttons wait for (empty:
    // the link's), and what a failed "ABORT" does to it (empty: the link
    // goes down).
    std::function<bool()> linkUp;
    std::function<void()> linkLost;
    // Told when Download is clicked while not connected (empty: nothing).
    QString notConnected;
    // The compiled-program view holds the status polling while it is open.
    bool viewHoldsPolling = true;
};

class ProgramPanel : public QWidget {
    Q_OBJECT
public:
    ProgramPanel(DeviceSession& session, const ModelFamily& family, QWidget* parent = nullptr);
    ProgramPanel(DeviceSession& session, const ModelFamily& family, ProgramPanelStyle style,
                 QWidget* parent = nullptr);

    // The screen's label that holds the program-memory size ("None" until
    // the model is known).
    void setMemorySizeLabel(QLabel* maxlines) { maxlines_ = maxlines; }
    // The Run, Stop, Pause and Cont buttons, for the screen to place in its
    // "Program Control" group.
    QWidget* runControls() const { return runControls_; }

    QPlainTextEdit* programBox() const { return OrgProgram; }
    QPushButton* viewButton() const { return ViewCompiled; }
    QPushButton* clearButton() const { return clearSpace; }
    QPushButton* editorButton() const { return OpenText; }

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

private:
    // The memory size for a transfer; empty (after saying so) while the
    // model is unknown and the link is up.
    std::optional<int32_t> memorySize();
    bool connected() const;
    void sendUnchecked(const char* command);
    ProgramOperations operations();

    DeviceSession& session_;
    const ModelFamily& family_;
    ProgramPanelStyle style_;

    QPlainTextEdit* OrgProgram = nullptr;
    QLabel* Lines = nullptr;
    QPushButton *OpenProg = nullptr, *SaveProg = nullptr, *NewProg = nullptr, *ViewCompiled = nullptr,
                *OpenText = nullptr, *CompileAll = nullptr, *DownloadSAP = nullptr,
                *UploadSAP = nullptr, *clearSpace = nullptr;
    QPushButton *RunSAP = nullptr, *StopSAP = nullptr, *PauseSAP = nullptr, *ContinueSAP = nullptr;
    QWidget* runControls_ = nullptr;
    QLabel* maxlines_ = nullptr;
};

}  // namespace kinovar
