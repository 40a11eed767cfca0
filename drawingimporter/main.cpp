// DrawingImporter: converts the DXF drawing named in drawhelper_setup.txt
// (in the program's own folder) into DXFConversionOut.prg. It takes no
// command line.
#include "common/files/appfolder.h"
#include "drawingimporter/savedrawconfiguration.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    kinovar::SaveDrawConfiguration window(kinovar::programFolder());
    window.show();
    return app.exec();
}
