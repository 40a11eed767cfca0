// ProgTranslator: compiles a program text for one controller model, or
// decompiles compiled lines, as its setup file in its own folder says.
#include <QApplication>

#include "common/files/appfolder.h"
#include "progtranslator/compilerform.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    kinovar::CompilerForm form(kinovar::programFolder());
    if (!form.start())
        return 0;
    form.show();
    return app.exec();
}
