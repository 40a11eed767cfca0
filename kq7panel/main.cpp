// KQ7Panel: the control and programming GUI of the KQ7 controllers. It
// starts at the link choice.
#include "kq7panel/device/commtype.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KQ7Panel"));
    kinovar::CommType start;
    start.show();
    return app.exec();
}
