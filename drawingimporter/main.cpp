// DrawingImporter: converts the DXF drawing named in drawhelper_setup.txt
// (in the program's own folder) into DXFConversionOut.prg. It takes no
// command line.
//
// Exit status (the GUIs read the result file; the status is for scripts):
//   0  DXFConversionOut.prg holds the motion program
//   1  DXFConversionOut.prg holds the failure and its reason, or could not
//      be written
//   2  no job: drawhelper_setup.txt or screensetup.txt is missing
//      (DXFConversionOut.prg then says so)
#include "common/files/appfolder.h"
#include "drawingimporter/savedrawconfiguration.h"

#include <QApplication>

namespace {

constexpr int kSucceeded = 0;
constexpr int kFailed = 1;
constexpr int kNoJob = 2;

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    kinovar::SaveDrawConfiguration window(kinovar::programFolder());
    window.show();
    app.exec();
    const kinovar::DrawingConversion& run = window.conversion();
    if (run.setupMissing())
        return kNoJob;
    return run.finished() && !run.failed() ? kSucceeded : kFailed;
}
