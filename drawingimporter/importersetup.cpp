/*
 * Fills one SetupReading from two files in a fixed order, the drawing values before the tool
 * setup, and leaves at the first failure with its reason. The scale checks come last, so an
 * unreadable file or a bad version is reported ahead of a zero value.
 */
#include "drawingimporter/importersetup.h"

#include "common/dxf/dxfnumber.h"
#include "common/files/textfile.h"
#include "common/files/toolsetup.h"

#include <cmath>

namespace kinovar {

namespace {
bool usable(const std::string& path) { return path.find('*') == std::string::npos && fileExists(path); }
}  // namespace

SetupReading readImporterSetup(const std::string& folder)
{
    SetupReading r;
    // Returns a copy of r, so the caller also gets the values read before the failure.
    auto fail = [&](std::string why) {
        r.ok = false;
        r.failure = std::move(why);
        return r;
    };

    const std::string screenPath = folder + "/" + kScreenSetupFileName;
    if (!usable(screenPath))
        return fail(kNoConfiguration);
    const auto screenLines = readTextLines(screenPath);
    if (!screenLines)
        return fail("Cannot read screensetup.txt.");
    if (const auto bad = applyScreenSetupLines(*screenLines, r.setup.draw, false))
        return fail("Value in line " + std::to_string(*bad + 1) + " of screensetup.txt is not a number.");

    const std::string setupPath = folder + "/" + kSetupFileName;
    if (!usable(setupPath))
        return fail(kNoConfiguration);
    const auto setupFile = ToolSetupFile::load(setupPath);
    if (!setupFile)
        return fail("Cannot read drawhelper_setup.txt.");
    if (auto fil = setupFile->value("FIL")) {
        r.setup.toolFile = *fil;
        r.setup.hasToolFile = true;
    }
    if (auto mod = setupFile->value("MOD"))
        r.setup.modelName = *mod;
    if (auto ver = setupFile->value("VER")) {
        r.setup.versionText = *ver;
        const auto v = parseDxfNumber(*ver);
        // The range is tested before the cast, which is undefined for a double outside int32_t;
        // 2.5 fails because trunc gives 2.
        if (!v || std::trunc(*v) != *v || *v < -2147483648.0 || *v > 2147483647.0)
            return fail("Firmware version in drawhelper_setup.txt is not a whole number.");
        r.setup.firmwareVersion = static_cast<int32_t>(*v);
    }

    // Without these the drawing has no scale.
    const DrawSetup& d = r.setup.draw;
    if (d.A == 0)
        return fail("Max Stroke Length (A) in screensetup.txt is 0 or missing.");
    if (d.C == 0)
        return fail("Pulses (C) in screensetup.txt is 0 or missing.");
    if (d.D == 0)
        return fail("Length (D) in screensetup.txt is 0 or missing.");
    r.ok = true;
    return r;
}

}  // namespace kinovar
