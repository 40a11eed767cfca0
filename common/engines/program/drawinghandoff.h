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
// path (the failure is then "No DXF File loaded."). Without `withModel`
// the setup file holds the DXF path alone (the tool then writes the
// statement forms it uses for models it is not told).
DrawingHandoff runDrawingImporter(DeviceSession& session, const std::string& dxfPath, bool withModel = true);

}  // namespace kinovar
