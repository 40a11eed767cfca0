/*
 * Wraps the shared large-program frame in a dialog with a Close button. The frame gets a callback
 * instead of a number, so the size is read from the main screen's label each time the frame asks,
 * and a later change of the label is seen.
 */
#include "kq7panel/windows/largeprogeditor.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/engines/session/devicesession.h"
#include "common/protocol/statusdecode.h"
#include "common/util/latin1.h"
#include "commonui/largeprogramframe.h"
#include "commonui/messageservice.h"
#include "kq7panel/kq7models.h"

namespace kinovar {

LargeProgEditor::LargeProgEditor(DeviceSession& session, const QLabel* maxlines, QWidget* parent)
    : QDialog(parent), session_(session), maxlines_(maxlines)
{
    setObjectName(QStringLiteral("LargeProgEditor"));
    setWindowTitle(QStringLiteral("Large Program Mode"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    frame_ = new LargeProgramFrame(session, kq7Family(), LargeProgramFrameNames{"CompileAll", "DownloadSAP"},
                                   [this] { return memorySize(); }, this);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("Command6"));
    // Enter pressed elsewhere in the dialog must not press Close.
    close->setAutoDefault(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame_);
    layout->addWidget(close, 0, Qt::AlignRight);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

// The memory size the main screen shows; "None" (no model known) starts
// no transfer.
std::optional<int32_t> LargeProgEditor::memorySize()
{
    // A null label counts as an unknown size. The test below looks at the value only once one is
    // present, so zero and negative numbers are turned away with the same message.
    const auto lines = maxlines_ ? replyInteger(latin1Bytes(maxlines_->text())) : std::nullopt;
    if (!lines || *lines <= 0) {
        showMessage(this, QStringLiteral("The program memory size of the controller is not known."));
        return std::nullopt;
    }
    return lines;
}

}  // namespace kinovar
