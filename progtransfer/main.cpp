// ProgTransfer: downloads a compiled program into the controller's program
// memory, clears that memory, or uploads it, as progtransfer_setup.txt in
// the tool's own folder says; the result goes into DownloadOut.txt or
// UploadOut.txt beside it. It takes no command line and shows no message
// box.
//
// Exit status (the GUIs read the result file; the status is for scripts):
//   0  the result file holds a success
//   1  the result file holds a failure (also after Cancel), or could not be
//      written
//   2  no job: progtransfer_setup.txt is missing or names no operation; no
//      result file is written
#include "common/files/appfolder.h"
#include "progtransfer/progresswindows.h"
#include "progtransfer/transfertool.h"

#include <QApplication>
#include <QTimer>

#include <memory>

using namespace kinovar;
using namespace kinovar::transfer;

namespace {

constexpr int kSucceeded = 0;
constexpr int kFailed = 1;
constexpr int kNoJob = 2;

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    TransferTool tool(programFolder());
    if (!tool.readSetup())
        return kNoJob;

    std::unique_ptr<TransferWindow> window;
    if (tool.operation() == Operation::Upload)
        window = std::make_unique<CompilerForm>();
    else
        window = std::make_unique<DownloadForm>();

    bool running = false;
    bool success = false;
    auto end = [&] {
        window->closeFinished();
        QCoreApplication::quit();
    };
    QObject::connect(window.get(), &TransferWindow::cancelClicked, [&] {
        // During the work the operation itself sees the Cancel and stops.
        if (running)
            return;
        tool.cancel();
        end();
    });
    window->show();
    // The work starts once the window is up, so Cancel can be served first.
    QTimer::singleShot(10, [&] {
        if (tool.finished())
            return;
        running = true;
        success = tool.run(*window);
        running = false;
        end();
    });
    app.exec();
    return success ? kSucceeded : kFailed;
}
