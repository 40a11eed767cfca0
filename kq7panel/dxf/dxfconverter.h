#pragma once
// "DXF Converter": loads a DXF drawing, previews its vector list, hands it
// to DrawingImporter and holds the resulting program in its editor (or, in
// Large Program Mode, in a program file), and drives the controller from
// its device panel while the program runs.
//
// A thin shell: the drawing side and the device panel's controls (commonui/
// dxfdrawingside and dxfdevicepanel, shared with KN7Panel's DXF screen),
// the hand-off (drawinghandoff), the program operations and Large Program
// Mode (programops, largeprogrammode) and the panel's poll (dxfpanel) are
// units of their own; here controls are read and painted.
#include <QDialog>
#include <optional>
#include <string>
#include <vector>

#include "common/dxf/dxfdrawing.h"
#include "common/engines/dxf/dxfpanel.h"
#include "common/engines/program/programrun.h"
#include "common/files/screensetup.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace kinovar {

class BuilderLink;
class DxfDevicePanel;
class DxfDrawingSide;
class LargeProgramFrame;
class VectorPreview;

class DXFConverter : public QDialog {
    Q_OBJECT
public:
    // Loads the window: clears the drawing, reads the drawing set-up and
    // takes up the link (binding and identification).
    explicit DXFConverter(BuilderLink& link, QWidget* parent = nullptr);
    ~DXFConverter() override;

    const DxfDrawing& drawing() const;
    const DrawSetup& drawSetup() const;
    VectorPreview& preview() const;
    bool largeProgramMode() const { return largeMode_; }

    // The preview's double-click: the move to the pointer's place.
    void Picture1_DblClick();
    // A typed terminal command and Enter.
    void Command_Enter();

public slots:
    void ConvertVectorToMotion_Click();
    void LargeFileButton_Click();
    void OpenProg_Click();
    void Command1_Click();  // Save
    void NewProg_Click();
    void CompileAll_Click();
    void DownloadSAP_Click();
    void UploadSAP_Click();
    void ViewCompiled_Click();
    void RunSAP_Click();
    void StopSAP_Click();
    void PauseSAP_Click();
    void ContinueSAP_Click();
    void DOHOME_Click();
    void ABORT_Click();
    void outputClicked(bool digital, int output);
    void Timer1_Timer();
    // Unloads the window (the link is released).
    void Close_Click();
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    QWidget* buildPanel();
    void Form_Load();
    void Form_Unload();
    void paint(const DxfPanelStatus& st);
    void commFailure();
    void tell(const QString& text);
    int send(const std::string& command, std::string& reply);
    // Tells a stop batch's message, even when the program has begun to end.
    ShowFn stopTeller();
    void applyConvertState();

    BuilderLink& link_;
    ProgramRunControl run_;
    bool largeMode_ = false;
    bool pollBusy_ = false;
    bool unloaded_ = false;

    DxfDrawingSide* side_ = nullptr;
    QPushButton *ConvertVectorToMotion = nullptr, *LargeFileButton = nullptr;
    QPlainTextEdit* OrgProgram = nullptr;
    QWidget* editorPage_ = nullptr;
    QPushButton *OpenProg = nullptr, *Command1 = nullptr, *NewProg = nullptr, *CompileAll = nullptr,
                *DownloadSAP = nullptr, *UploadSAP = nullptr;
    QLabel* Lines = nullptr;
    LargeProgramFrame* LargeFileFrame = nullptr;

    DxfDevicePanel* panel_ = nullptr;
    QPushButton *ViewCompiled = nullptr, *Close = nullptr;
    QLineEdit *Command = nullptr, *Reply = nullptr;
    QTimer* Timer1 = nullptr;
};

}  // namespace kinovar
