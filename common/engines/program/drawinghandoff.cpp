/*
 * Writes a setup file for the drawing importer, runs the tool and reports the outcome in a
 * DrawingHandoff.
 */
#include "common/engines/program/drawinghandoff.h"

#include "common/engines/session/devicesession.h"
#include "common/engines/program/toolrunner.h"
#include "common/files/toolsetup.h"
#include "common/protocol/toolcontract.h"
#include "common/util/latin1.h"

namespace kinovar {

using namespace tools;

DrawingHandoff runDrawingImporter(DeviceSession& session, const std::string& dxfPath, bool withModel)
{
    DrawingHandoff out;
    // Set before the checks, so the caller has the path even when the run fails.
    out.resultPath = session.exePath(QString::fromLatin1(kImporterOut));
    if (dxfPath.empty()) {
        out.failure = QString::fromLatin1(kNoDxfLoaded);
        return out;
    }
    ToolSetupFile setup;
    setup.add(kKeyFile, dxfPath);
    if (withModel) {
        setup.add(kKeyModel, latin1Bytes(session.ModelName));
        setup.add(kKeyFirmware, std::to_string(session.FirmwareVersion));
    }
    // The file must be written before the tool starts, since it carries the tool's input.
    if (!setup.save(session.exePath(QString::fromLatin1(kImporterSetup)).toStdString())) {
        out.failure = QStringLiteral("Cannot write ") + QString::fromLatin1(kImporterSetup);
        return out;
    }
    try {
        RunAndWait(session.exePath(QString::fromLatin1(kDrawingImporter)), kNormalWindow);
    } catch (const ToolError& e) {
        out.failure = e.text();
        return out;
    }
    // Early returns leave this false and fill `failure` instead.
    out.ran = true;
    return out;
}

}  // namespace kinovar
