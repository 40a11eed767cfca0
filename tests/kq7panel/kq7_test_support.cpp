#include "kq7_test_support.h"

#include "kq7panel/device/devicefiles.h"
#include "kq7panel/device/modkinovar.h"
#include "kq7panel/device/programend.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QWidget>

namespace kinovar::test {

void DeviceTest::SetUp()
{
    ASSERT_TRUE(dir_.isValid());
    QDir(dir_.path()).mkpath("EXE");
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
