#pragma once
// How a GUI family hands its programs to the tools, where the families
// differ as data (what differs in how a program drives them is
// ProgramToolRules, common/engines/programops.h): the firmware line of the translator's setup files, where the
// compiled line count comes from, how the memory size is written for
// ProgTransfer, which program threads a clear stops, and whether a program
// box's text is limited in length.
#include <optional>
#include <string>
#include <vector>

namespace kinovar {

struct FamilyToolRules {
    // "VER:" with the firmware number in the compile (and the decompile
    // after an upload into the box).
    bool sendsFirmware = true;
    // The line count is the number of lines of CompileOut.txt less one
    // (otherwise the number in CompileOut_LineCount.txt).
    bool countsCompileOutLines = false;
    // "LIN:", a blank and the size in the setup files of a download or a
    // clear (an upload's has no blank).
    bool memorySizeAfterBlank = false;
    // The threads stopped before a clear; nothing: the family's stop list.
    std::optional<std::vector<std::string>> clearStopList;
    // Compiling from a box refuses texts of 32,767 characters or more.
    bool boxTextLimit = true;
};

}  // namespace kinovar
