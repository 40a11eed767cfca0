#include "common/files/appfolder.h"

#include <QCoreApplication>

namespace kinovar {

std::string programFolder() { return QCoreApplication::applicationDirPath().toStdString(); }
std::string applicationFolder() { return programFolder(); }
std::string exeFolder() { return applicationFolder() + "/EXE"; }
std::string exePath(const std::string& name) { return exeFolder() + "/" + name; }
std::string toolPath(const std::string& name) { return programFolder() + "/" + name; }

}  // namespace kinovar
