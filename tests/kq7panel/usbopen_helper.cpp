// A second KQ7Panel process for the USB hand-over tests: opens the USB
// device with the given number through the device choice, as an operator's
// OK would, records its handle in <EXE folder>/USBHandle.ini, and ends
// without closing it. Arguments: the EXE folder and the device number.
// Prints the handle; exit code 0 when the open succeeded.
#include <QApplication>
#include <QListWidget>
#include <cstdio>
#include <cstdlib>

#include "commonui/frmselect.h"
#include "common/engines/session/devicesession.h"
#include "commonui/programend.h"
#include "kq7panel/kq7app.h"

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    kinovar::Kq7App kq7;
    kinovar::DeviceSession& session = kq7.session();
    session.setExeFolder(QString::fromLocal8Bit(argv[1]));
    const int index = QString::fromLocal8Bit(argv[2]).toInt();
    kinovar::setProgramExitStep([] {});
    kinovar::frmSelect select(kq7.app());
    auto* list = select.findChild<QListWidget*>("DeviceList");
    for (int row = 0; row < list->count(); ++row) {
        if (list->item(row)->data(Qt::UserRole).toInt() == index)
            list->setCurrentRow(row);
    }
    select.cmdOK_Click();
    std::printf("%d\n", session.UsbHandle);
    std::fflush(stdout);
    // Ends as a crashed run would: the session never closes the device.
    std::_Exit(session.LinkUp() ? 0 : 1);
}
