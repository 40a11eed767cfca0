/*
 * Derives every folder from Qt's application directory, so a QCoreApplication must exist before
 * the first call.
 */
#include "common/files/appfolder.h"

#include <QCoreApplication>

namespace kinovar {

std::string programFolder() { return QCoreApplication::applicationDirPath().toStdString(); }
std::string applicationFolder() { return programFolder(); }
std::string exeFolder() { return applicationFolder() + "/EXE"; }

}  // namespace kinovar
