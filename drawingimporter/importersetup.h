#pragma once
// DrawingImporter's inputs from its own folder: drawhelper_setup.txt
// ("FIL:" the DXF file, "MOD:" the model, "VER:" the firmware version) and
// the drawing values of screensetup.txt (no defaults: a missing letter is 0).
#include "common/files/screensetup.h"

#include <cstdint>
#include <string>

namespace kinovar {

struct ImporterSetup {
    std::string toolFile;        // "FIL" value, unchanged
    bool hasToolFile = false;    // a "FIL" line was there
    std::string modelName;       // "MOD" value; empty when absent
    std::string versionText;     // "VER" value; empty when absent
    int32_t firmwareVersion = 0; // its whole-number value; 0 when absent
    DrawSetup draw = DrawSetup::zeros();
};

struct SetupReading {
    bool ok = false;
    std::string failure;  // the reason for the failure file
    ImporterSetup setup;
};

inline constexpr char kSetupFileName[] = "drawhelper_setup.txt";
inline constexpr char kScreenSetupFileName[] = "screensetup.txt";
inline constexpr char kNoConfiguration[] = "Cannot find configuration files.";

// ReadSetupFile: screensetup.txt first (when it is missing, the setup file
// is not looked at), then drawhelper_setup.txt. Values that are not numbers,
// a "VER" that is not a whole number, and an A, C or D of 0 fail with their
// reason.
SetupReading readImporterSetup(const std::string& folder);

}  // namespace kinovar
