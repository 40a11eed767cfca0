/*
 * Gives device tests a pseudo-terminal that never falls silent and a private program folder. The
 * line's constructor opens both ends and starts a thread that writes the text in a loop; the
 * destructor joins that thread through stop() before it closes the descriptors. For the fixture,
 * SetUp() builds the folder and port map, resets the link state and begins a window case, and
 * TearDown() ends the case and resets the link again.
 */
#include "kq7_test_support.h"

#include "common/engines/session/devicesession.h"
#include "commonui/programend.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QFile>
#include <QWidget>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

namespace kinovar::test {

StreamingLine::StreamingLine(std::string text, int limitMs) : text_(std::move(text)), limitMs_(limitMs)
{
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    // On failure path_ stays empty and no thread starts, which stop() allows for by testing
    // joinable().
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
        return;
    path_ = QString::fromLocal8Bit(ptsname(master_));
    slave_ = ::open(ptsname(master_), O_RDWR | O_NOCTTY | O_NONBLOCK);
    writer_ = std::thread([this] {
        size_t at = 0;
        char drain[256];
        QElapsedTimer running;
        running.start();
        while (!stop_) {
            if (running.elapsed() > limitMs_) {
                ranOut_ = true;
                break;
            }
            // What the program writes is read and dropped.
            while (::read(master_, drain, sizeof drain) > 0) {
            }
            // The master is non-blocking, so a full buffer gives a short or failed write; at keeps
            // the place in the text and wraps to 0 at its end.
            const ssize_t n = ::write(master_, text_.data() + at, text_.size() - at);
            if (n > 0) {
                at = (at + static_cast<size_t>(n)) % text_.size();
                continue;
            }
            pollfd p{master_, POLLOUT | POLLIN, 0};
            // The 5 ms limit lets the loop look at stop_ and the running time again even when the
            // line stays full.
            poll(&p, 1, 5);
        }
    });
}

StreamingLine::~StreamingLine()
{
    stop();
    if (slave_ >= 0)
        ::close(slave_);
    if (master_ >= 0)
        ::close(master_);
}

void StreamingLine::stop()
{
    stop_ = true;
    if (writer_.joinable())
        writer_.join();
}

void DeviceTest::SetUp()
{
    ASSERT_TRUE(dir_.isValid());
    QDir(dir_.path()).mkpath("EXE");
    // Ports come only from the private map: no test reaches a real device.
    emptyPortMap();
    session_.resetLinkState();
    session_.setExeFolder(exeDir());
    beginWindowCase(messages_);
}

void DeviceTest::TearDown()
{
    endWindowCase();
    session_.resetLinkState();
}

QString DeviceTest::exeDir() const { return dir_.path() + "/EXE"; }

void DeviceTest::emptyPortMap() { QDir(exeDir()).mkpath("ports"); }

void DeviceTest::mapPort(int n, const QString& target)
{
    emptyPortMap();
    const QString link = exeDir() + "/ports/COM" + QString::number(n);
    // QFile::link does not overwrite, so the old link is removed first and a case can map the same
    // port again.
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
