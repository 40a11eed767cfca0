#pragma once
// The graphical program file (".gpr"): one line per step, in list order,
// each CR of a step written as ";", lines ending in CR LF; no header, no
// count, no trailing empty line. Reading skips empty lines and turns every
// ";" back into a CR.
#include <string>
#include <string_view>
#include <vector>

namespace kinovar::graphprog {

using StepList = std::vector<std::string>;

std::string gprFileBytes(const StepList& steps);
StepList parseGprFile(std::string_view bytes);

}  // namespace kinovar::graphprog
