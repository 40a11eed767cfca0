#pragma once
// Convert on a DXF screen: the loaded drawing is handed to DrawingImporter
// through its setup file (drawhelper_setup.txt: the DXF path, the model and
// the firmware), the tool runs while the window waits, and its program
// (or its failure text) is left in EXE/DXFConversionOut.prg.
#include <QString>
#include <string>

namespace kinovar {

class DeviceSession;

inline constexpr const char* kNoDxfLoaded = "No DXF File loaded.";

struct DrawingHandoff {
    bool ran = false;     // the tool ran to its end
    QString resultPath;   // EXE/DXFConversionOut.prg
    QString failure;      // why it did not run (shown by the caller)
};

// Writes the setup file and runs the tool. Nothing is done without a DXF
// path (the failure is then "No DXF File loaded.").
DrawingHandoff runDrawingImporter(DeviceSession& session, const std::string& dxfPath);

}  // namespace kinovar
