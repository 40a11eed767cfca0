// ProgTranslator: compiles a program text for one controller model, or
// decompiles compiled lines, as its setup file in its own folder says.
//
// Exit status (the GUIs read the result file; the status is for scripts):
//   0  the result file holds a successful compile or decompile
//   1  the result file holds a failure (also after Cancel or the close box),
//      or could not be written
//   2  no job: progtranslator_setup.txt is missing or names no operation
//      (CompileOut.txt then says so)
#include <QApplication>

#include "common/files/appfolder.h"
#include "progtranslator/compilerform.h"

namespace {

constexpr int kSucceeded = 0;
constexpr int kFailed = 1;
constexpr int kNoJob = 2;

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    kinovar::CompilerForm form(kinovar::programFolder());
    if (!form.start())
        return kNoJob;
    form.show();
    app.exec();
    const kinovar::TranslatorRun& run = form.run();
    if (run.data().ToolOperation == 0)
        return kNoJob;
    return run.succeeded() ? kSucceeded : kFailed;
}
