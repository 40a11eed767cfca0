#pragma once
// Large Program Mode's upload into a file: the operator chooses the file
// (and whether an existing one is overwritten), then the upload runs.
#include <cstdint>

class QLineEdit;
class QWidget;

namespace kinovar {

class DeviceSession;
class ProgramOperations;

// "Save Uploaded Program As..": Cancel ends it without a message. The
// chosen path becomes the session's LargeProgramPath at once; after a
// successful upload `pathBox` (may be null) shows it.
void UploadProgramToFile(QWidget* parent, DeviceSession& session, ProgramOperations& operations,
                         int32_t memorySize, QLineEdit* pathBox);

}  // namespace kinovar
