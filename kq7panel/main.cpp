// KQ7Panel: the control and programming GUI of the KQ7 controllers. It
// starts at the link choice.
#include <QApplication>

#include "commonui/commtype.h"
#include "kq7panel/kq7app.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KQ7Panel"));
    kinovar::Kq7App kq7;
    kinovar::CommType start(kq7.app());
    start.show();
    return app.exec();
}
