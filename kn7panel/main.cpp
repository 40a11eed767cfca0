// KN7Panel: the control and programming GUI of the KN7 controllers over
// Ethernet. It starts at the connection dialog.
#include <QApplication>

#include "kn7panel/form2.h"
#include "kn7panel/kn7app.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KN7Panel"));
    kinovar::kn7::Kn7App kn7;
    kinovar::kn7::Form2 start(kn7);
    start.show();
    return app.exec();
}
