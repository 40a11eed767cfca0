#pragma once
// ProgramEdit2 ("Program Editor"): a larger editor for the main screen's
// program text. It starts from a copy of the main screen's box, compiles,
// downloads and uploads through the program operations (ProgramOperations,
// which release and take back the link themselves), opens and saves program
// files, and hands its text back only when closed with "Close".
#include <QDialog>
#include <cstdint>
#include <functional>
#include <optional>

#include "common/engines/program/programops.h"
#include "commonui/auxwindowdata.h"

class QPlainTextEdit;

namespace kinovar {

class DeviceSession;
struct ModelFamily;

class ProgramEdit2 : public QDialog {
    Q_OBJECT
public:
    // `memorySize` gives the program memory in lines for a transfer, or
    // nothing (after telling why) when none can be handed on.
    using MemorySize = std::function<std::optional<int32_t>()>;
    ProgramEdit2(DeviceSession& session, const ModelFamily& family, QPlainTextEdit& mainProgram,
                 MemorySize memorySize, QWidget* parent = nullptr);
    // A family's editor: whether it shares the main screen's text
    // (AuxWindowData::editorSharesMainText) and its program-operation rules.
    ProgramEdit2(DeviceSession& session, const ModelFamily& family, QPlainTextEdit& mainProgram,
                 MemorySize memorySize, const AuxWindowData& data, ProgramToolRules rules,
                 QWidget* parent = nullptr);

    // The connected flag the opener sets: false refuses Download with
    // "Communication not open!" and makes Upload do nothing.
    bool comStatus = true;

    QPlainTextEdit* programBox() const { return OrgProgram; }

    void Command1_Click();     // Compile
    void DownloadSAP_Click();
    void UploadSAP_Click();
    void Close_Click();        // copies the text back, then closes

private:
    DeviceSession& session_;
    const ModelFamily& family_;
    QPlainTextEdit& mainProgram_;
    MemorySize memorySize_;
    bool sharesMainText_ = true;
    ProgramToolRules rules_;
    QPlainTextEdit* OrgProgram = nullptr;
};

}  // namespace kinovar
