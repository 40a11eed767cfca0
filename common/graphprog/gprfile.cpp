/*
 * Converts a step list to file bytes and back by swapping one character for each line break, so a
 * step of several lines fits on one file line.
 */
#include "common/graphprog/gprfile.h"

#include <algorithm>

#include "common/files/textfile.h"
#include "common/graphprog/steptext.h"

namespace kinovar::graphprog {

std::string gprFileBytes(const StepList& steps)
{
    std::string bytes;
    for (std::string line : steps) {
        // Works on the loop's own copy, so the caller's steps keep their CRs.
        std::replace(line.begin(), line.end(), kStepLineBreak, ';');
        bytes += line;
        bytes += "\r\n";
    }
    return bytes;
}

StepList parseGprFile(std::string_view bytes)
{
    StepList steps;
    for (std::string line : splitLines(bytes)) {
        if (line.empty())
            continue;
        std::replace(line.begin(), line.end(), ';', kStepLineBreak);
        steps.push_back(std::move(line));
    }
    return steps;
}

}  // namespace kinovar::graphprog
