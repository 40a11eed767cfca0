#pragma once
// Where KQ7Panel keeps the files beside its tools: the EXE folder under the
// application folder (commsetup.ini, USBHandle.ini, the ports/ map).
#include <QString>

namespace kinovar {

// The EXE folder in use: exeFolder() unless another was set.
QString kq7ExeFolder();
// A file in that folder.
QString kq7ExePath(const QString& name);
// Uses another EXE folder (an empty text goes back to exeFolder()); lets
// several copies of the windows run side by side on their own files.
void setKq7ExeFolder(const QString& folder);

}  // namespace kinovar
