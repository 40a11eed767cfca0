/*
 * Runs an upload as one chain: ask for a file, confirm an overwrite, transfer, then show the path;
 * Cancel, No or a failed transfer ends it early.
 */
#include "commonui/largeprogram.h"

#include <QFileInfo>
#include <QLineEdit>

#include "common/engines/session/devicesession.h"
#include "common/engines/program/programops.h"
#include "common/engines/program/toolrunner.h"
#include "commonui/messageservice.h"

namespace kinovar {

void UploadProgramToFile(QWidget* parent, DeviceSession& session, ProgramOperations& operations,
                         int32_t memorySize, QLineEdit* pathBox)
{
    const QString path = messages().saveFileName(parent, QStringLiteral("Save Uploaded Program As.."),
                                                 QStringLiteral("Kinovar Program Files (*.prg)"), QString());
    if (path.isEmpty())
        return;  // Cancel
    // Set before the overwrite question, so a No still leaves the session on the new path.
    session.LargeProgramPath = path;
    if (FileExists(path)) {
        const QString name = QFileInfo(path).fileName();
        if (askQuestion(parent, QStringLiteral("Are you sure you want to overwrite: ") + name + QStringLiteral("?"),
                        QStringLiteral("Create New File"), Buttons::YesNo) != Answer::Yes)
            return;
    }
    // A failed upload leaves the box's old text standing; a null box only skips the display.
    if (!operations.UploadProgramIntoFile(path, memorySize) || !pathBox)
        return;
    pathBox->setText(path);
    pathBox->setCursorPosition(int(path.size()));
    pathBox->deselect();
}

}  // namespace kinovar
