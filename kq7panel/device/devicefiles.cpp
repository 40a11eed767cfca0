/*
 * Finds the EXE folder, where a folder set by the caller wins over the default until an empty text
 * clears it.
 */
#include "kq7panel/device/devicefiles.h"

#include "common/files/appfolder.h"

namespace kinovar {

namespace {
QString g_folder;
}

QString kq7ExeFolder()
{
    return g_folder.isEmpty() ? QString::fromStdString(exeFolder()) : g_folder;
}

QString kq7ExePath(const QString& name) { return kq7ExeFolder() + QLatin1Char('/') + name; }

void setKq7ExeFolder(const QString& folder) { g_folder = folder; }

}  // namespace kinovar
