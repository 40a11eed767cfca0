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

#include "common/engines/program/programops.h"
#include "commonui/programfile.h"
#include "commonui/viewcompiledform.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace kinovar {

class DeviceSession;
struct ModelFamily;

// What differs between the GUIs' program panels. The defaults are KQ7Panel's.
struct ProgramPanelRules {
    ProgramToolRules tools;
    ProgramFileTexts files;
    CompiledView view = CompiledView::Text;
    // The `Lines` label: its first caption, the text before a count, and
    // whether a failed compile leaves it as it was (otherwise it shows 0);
    // a heading label before it and one over the program box, if any.
    QString linesStart = QStringLiteral("Lines:");
    QString linesPrefix = QStringLiteral("Lines: ");
    bool keepLinesOnFailure = false;
    QString linesHeading;
    QString programHeading;
    // A fixed program memory in lines (0: the screen's maxlines label).
    int32_t memorySize = 0;
    // Run, Pause and Cont send only while the link is up, and Stop adds
    // "ABORT" after "SR=0"; otherwise each sends its one command. Run, Pause
    // and Cont leave their reply unused; Stop is a stop batch, whose lost
    // replies and refusals are told once, after its last command.
    bool runNeedsLink = true;
    bool stopSendsAbort = true;
    // The Open, Save, New and View buttons in this many columns.
    int fileButtonColumns = 4;
    // The names of the "Clear Code Space" and ">" buttons.
    QString clearButton = QStringLiteral("clearSpace");
    QString editorButton = QStringLiteral("OpenText");
    // The line count goes into `linesPrefix` after a blank, and only after a
    // compile that succeeded.
    bool countAfterBlank = false;
    // The screen's own connected flag, which the buttons wait for (empty:
    // the link's), and what a failed "ABORT" does to it (empty: the link
    // goes down).
    std::function<bool()> linkUp;
    std::function<void()> linkLost;
    // Told when Download is clicked while not connected (empty: nothing).
    QString notConnected;
    // The compiled-program view holds the status polling while it is open
    // (the listing view never does).
    bool viewHoldsPolling = true;
    // A screen with a link of its own: Download and Upload run these in
    // place of the sequences over the session's link, Run, Pause and Cont
    // hand their command to `sendRun`, Stop its stops to `stopRun` (a stop
    // batch on that link, which tells what failed), and Clear Code Space is
    // hidden.
    std::function<void()> download, upload;
    std::function<void(const char* command)> sendRun;
    std::function<void(const std::vector<std::string>& stops)> stopRun;
    bool clearShown = true;
};

class ProgramPanel : public QWidget {
    Q_OBJECT
public:
    ProgramPanel(DeviceSession& session, const ModelFamily& family, QWidget* parent = nullptr);
    ProgramPanel(DeviceSession& session, const ModelFamily& family, ProgramPanelRules rules,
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
    bool connected() const;
    void sendUnchecked(const char* command);
    ProgramOperations operations();

    DeviceSession& session_;
    const ModelFamily& family_;
    ProgramPanelRules rules_;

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
