#include "kq7_test_support.h"

#include "kq7panel/device/devicefiles.h"
#include "kq7panel/device/modkinovar.h"
#include "kq7panel/device/programend.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QFile>
#include <QWidget>

namespace kinovar::test {

void DeviceTest::SetUp()
{
    ASSERT_TRUE(dir_.isValid());
    QDir(dir_.path()).mkpath("EXE");
    // Ports come only from the private map: no test reaches a real device.
    emptyPortMap();
    setKq7ExeFolder(exeDir());
    setMessageService(&messages_);
    modKinovar::resetLinkState();
    resetProgramEnd();
    setProgramExitStep([] {});
}

void DeviceTest::TearDown()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        w->close();
    QApplication::processEvents();
    setMessageService(nullptr);
    setKq7ExeFolder(QString());
    setProgramExitStep(nullptr);
    resetProgramEnd();
    modKinovar::resetLinkState();
}

QWidget* DeviceTest::waitForModal(int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        if (QWidget* w = QApplication::activeModalWidget())
            return w;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return nullptr;
}

void DeviceTest::whenModal(std::function<void(QWidget*)> action)
{
    QTimer::singleShot(0, [action] {
        QWidget* w = QApplication::activeModalWidget();
        action(w);
    });
}

QString DeviceTest::exeDir() const { return dir_.path() + "/EXE"; }

void DeviceTest::emptyPortMap() { QDir(exeDir()).mkpath("ports"); }

void DeviceTest::mapPort(int n, const QString& target)
{
    emptyPortMap();
    const QString link = exeDir() + "/ports/COM" + QString::number(n);
    QFile::remove(link);
    ASSERT_TRUE(QFile::link(target, link));
}

QByteArray DeviceTest::readFile(const QString& name) const
{
    QFile f(exeFile(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void DeviceTest::writeFile(const QString& name, const QByteArray& bytes) const
{
    QFile f(exeFile(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

}  // namespace kinovar::test
