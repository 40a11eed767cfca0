#pragma once
// Where the programs and their exchanged files live. The application folder
// holds the GUIs; its EXE/ subfolder holds the tools and every file exchanged
// with them. Both are found from the running executable, never from the
// working directory.
#include <string>

namespace kinovar {

// The folder of the running executable (symbolic links resolved).
std::string programFolder();
// For a GUI: the application folder and its EXE/ folder.
std::string applicationFolder();
std::string exeFolder();

}  // namespace kinovar
