#pragma once
// KN7Panel's "DXF Converter": the shared drawing side (commonui/
// dxfdrawingside) with KN7Panel's set-up reader and radius limit, the
// program area (compile, view, files; download and upload over Ethernet
// through ProgTransfer), and the controller's panel (commonui/
// dxfdevicepanel), all over the screen's own socket and KN7Panel's socket
// request queue (BuilderSocketLink): the buttons queue, the link's sender
// polls in ten steps between them, and the replies are painted here or
// acted on by the dispatcher.
#include <QDialog>
#include <memory>
#include <string>

#include "common/engines/ethernet/buildersocket.h"
#include "common/engines/ethernet/buildertransfer.h"
#include "common/engines/dxf/dxfpanel.h"
#include "common/engines/ethernet/socketdispatch.h"

class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace kinovar {
class DeferredClose;
class DxfDevicePanel;
class DxfDrawingSide;
class ProgramPanel;
class VectorPreview;
}

namespace kinovar::kn7 {

class Kn7App;

class DXFConverter : public QDialog {
    Q_OBJECT
public:
    // Loads the screen: builds it and reads the drawing set-up. The
    // launcher then connects its socket (OpenEthernet) and shows it.
    explicit DXFConverter(Kn7App& app, QWidget* parent = nullptr);
    ~DXFConverter() override;

    BuilderSocketLink& link() { return *link_; }
    const BuilderTransfer& transfer() const { return transfer_; }
    DxfDrawingSide& drawingSide() const { return *side_; }
    const DxfSocketPoll& poll() const { return poll_; }
    VectorPreview& preview() const;
    QPlainTextEdit* programBox() const;

    // OpenEthernet on this screen's socket with the launcher's address.
    int16_t OpenEthernet();
    // The Activate event: the link machinery restarted, the drawing set-up
    // read and drawn again, "VER" queued.
    void Form_Activate();
    void StopPolling();
    void ResetLinkState();

public slots:
    void RunDrawingImporter();  // "Convert File"
    void DOHOMEX_Click();
    void DOHOMEY_Click();
    void ABORT_Click();
    void DownloadSAP_Click();
    void UploadSAP_Click();
    void Close_Click();
    // An output label clicked: enable output 1 or 2, digital output 1 to 8.
    void outputClicked(bool digital, int output);

    // Closing (Close, the close box, Escape) waits while a stop batch or a
    // transfer can still reach the controller (builderMayClose).
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    QWidget* buildPanel();
    void pollReply(int step, const std::string& reply);
    void paint(const DxfPanelStatus& st);
    void tell(const QString& text);
    void queue(const std::string& command, RequestCode code);
    // A stop batch through the queue, its failures told here.
    void queueStops(const std::vector<std::string>& stops);
    void beginTransfer(BuilderTransfer::Kind kind);
    void transferTick();
    void Form_Unload();

    Kn7App& app_;
    SocketReplySinks sinks_;
    DxfSocketPoll poll_;
    std::unique_ptr<BuilderSocketLink> link_;
    BuilderTransfer transfer_;
    bool activated_ = false;
    bool unloaded_ = false;

    DxfDrawingSide* side_ = nullptr;
    ProgramPanel* program_ = nullptr;
    QTimer* DownloadTimer = nullptr;
    QTimer* UploadTimer = nullptr;
    DeferredClose* closing_ = nullptr;  // a close waiting for the stops
    DxfDevicePanel* panel_ = nullptr;
    QPushButton* Close = nullptr;
};

}  // namespace kinovar::kn7
