#pragma once
// The motion program DrawingImporter writes from a vector list: a head with
// the speeds, the lines joined into pen-down paths, then the circles, then
// the arcs, and the pen-up (SUB 1) and pen-down (SUB 2) routines.
#include "common/dxf/vectorentry.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kinovar {

struct MotionSettings {
    double highSpeed = 0;     // "HSPD="
    double lowSpeed = 0;      // "LSPD="
    double acceleration = 0;  // "ACC="
    std::string modelName;    // chooses CIRP/ARCN or CIRXYP/ARCXYN
    std::vector<std::string> penUp, penDown;  // the pen files' lines
};

struct MotionProgram {
    bool ok = true;
    std::string failure;  // reason when !ok
    // How often each entry of the vector list was written (0 or 1).
    std::vector<uint32_t> marks;
    // The lines as the file holds them, each ended by CR LF.
    std::string text;
};

// Progress: a new phase text (with the value 0) or a new position within
// the phase (with an empty text).
using WriterProgress = std::function<void(const std::string& phase, size_t position)>;

// The program as one text, and the written entries counted in marks.
// `items` are the list's entries already read, one for one
// (VectoriseResult::items); items of another length are read again.
// Points are compared exactly: a line continues a path only when its start
// equals the current point in both coordinates. Circle and arc numbers and
// their start points are rounded half to even.
MotionProgram buildMotionText(const std::vector<std::string>& vectorList, const std::vector<VectorItem>& items,
                              const MotionSettings& settings, const WriterProgress& progress = {});

// The list with "*" in front of entry i marks[i] times; empty when the marks
// are not the list's (the writer has not run over it).
std::vector<std::string> markedVectorList(const std::vector<std::string>& list, const std::vector<uint32_t>& marks);

// The circle and arc statements of a model.
std::string circleStatement(const std::string& modelName, const std::string& x, const std::string& y);
std::string arcStatement(const std::string& modelName, const std::string& x, const std::string& y,
                         const std::string& arcNumber);

}  // namespace kinovar
