// ProgTransfer: downloads a compiled program into the controller's program
// memory, clears that memory, or uploads it, as progtransfer_setup.txt in
// the tool's own folder says; the result goes into DownloadOut.txt or
// UploadOut.txt beside it. It takes no command line and shows no message
// box.
#include "common/files/appfolder.h"
#include "progtransfer/progresswindows.h"
#include "progtransfer/transfertool.h"

#include <QApplication>
#include <QTimer>

#include <memory>

using namespace kinovar;
using namespace kinovar::transfer;

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    TransferTool tool(programFolder());
    if (!tool.readSetup())
        return 0;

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
    return success ? 0 : 1;
}
