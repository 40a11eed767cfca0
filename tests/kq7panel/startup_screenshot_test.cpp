// KQ7Panel starts at its start-up window: the window grabbed offscreen, and
// the program itself on a virtual X display whose framebuffer is read back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include "kq7_test_support.h"
#include "commonui/commtype.h"

using namespace kinovar;

namespace {

// Distinct colours of an image (a blank grab has one).
int colourCount(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    return colours.size();
}

// The screen of an X virtual framebuffer file (XWD format, 24/32 bits).
QImage readXwd(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = f.readAll();
    if (data.size() < 100)
        return {};
    auto field = [&](int i) { return qFromBigEndian<quint32>(data.constData() + 4 * i); };
    const quint32 headerSize = field(0), width = field(4), height = field(5), byteOrder = field(7),
                  bitsPerPixel = field(11), bytesPerLine = field(12), colours = field(19);
    const qint64 offset = headerSize + 12LL * colours;
    if (bitsPerPixel != 32 || offset + qint64(bytesPerLine) * height > data.size())
        return {};
    QImage image(int(width), int(height), QImage::Format_RGB32);
    for (quint32 y = 0; y < height; ++y) {
        const uchar* row = reinterpret_cast<const uchar*>(data.constData() + offset + y * bytesPerLine);
        for (quint32 x = 0; x < width; ++x) {
            const quint32 v = byteOrder == 0 ? qFromLittleEndian<quint32>(row + 4 * x)
                                             : qFromBigEndian<quint32>(row + 4 * x);
            image.setPixel(int(x), int(y), 0xff000000u | (v & 0xffffffu));
        }
    }
    return image;
}

// The bounding box of the pixels that differ between two screens.
QRect changedArea(const QImage& before, const QImage& after)
{
    QRect box;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}

class StartupTest : public test::DeviceTest {};

}  // namespace

TEST_F(StartupTest, StartWindowGrabsToAPicture)
{
    CommType w(kq7_.app());
    w.show();
    QApplication::processEvents();
    const QString png = dir_.filePath("CommType.png");
    ASSERT_TRUE(w.grab().save(png));
    const QImage image(png);
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(image.width(), 200);
    EXPECT_GT(image.height(), 100);
    EXPECT_GT(colourCount(image), 4);  // text and buttons, not a blank area
}

TEST_F(StartupTest, ProgramShowsTheStartWindowOnAVirtualDisplay)
{
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    if (xvfb.isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";

    // The program in a private application folder.
    QDir(dir_.path()).mkpath("app/EXE");
    const QString program = dir_.filePath("app/KQ7Panel");
    ASSERT_TRUE(QFile::copy(KQ7PANEL_EXE, program));
    const QString fb = dir_.filePath("fb");
    QDir().mkpath(fb);

    QProcess server;
    server.start(xvfb, {"-displayfd", "1", "-screen", "0", "1024x768x24", "-fbdir", fb, "-nolisten", "tcp"});
    ASSERT_TRUE(server.waitForStarted(5000));
    QByteArray display;
    for (QElapsedTimer t; !t.isValid() || t.elapsed() < 10000;) {
        if (!t.isValid())
            t.start();
        server.waitForReadyRead(200);
        display += server.readAllStandardOutput();
        if (display.contains('\n'))
            break;
    }
    display = display.trimmed();
    ASSERT_FALSE(display.isEmpty()) << server.readAllStandardError().toStdString();
    const QString screen = fb + "/Xvfb_screen0";
    const QImage before = readXwd(screen);
    ASSERT_FALSE(before.isNull());

    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", ":" + QString::fromLatin1(display));
    env.insert("QT_QPA_PLATFORM", "xcb");
    app.setProcessEnvironment(env);
    app.start(program, {});
    ASSERT_TRUE(app.waitForStarted(5000));

    // The window is up once the screen stops changing.
    QImage shot;
    QRect area;
    for (QElapsedTimer t; !t.isValid() || t.elapsed() < 10000;) {
        if (!t.isValid())
            t.start();
        QThread::msleep(100);
        const QImage now = readXwd(screen);
        const QRect box = changedArea(before, now);
        if (!box.isEmpty() && box == area && now == shot)
            break;
        shot = now;
        area = box;
    }
    EXPECT_EQ(app.state(), QProcess::Running) << app.readAllStandardError().toStdString();
    app.kill();
    app.waitForFinished(3000);
    server.kill();
    server.waitForFinished(3000);

    ASSERT_FALSE(area.isEmpty()) << "nothing was drawn";
    const QString png = dir_.filePath("KQ7Panel.png");
    ASSERT_TRUE(shot.copy(area).save(png));
    EXPECT_GT(QFile(png).size(), 0);
    EXPECT_GT(colourCount(shot.copy(area)), 4);

    // What was drawn has the start-up window's size.
    CommType w(kq7_.app());
    w.show();
    QApplication::processEvents();
    const QSize expected = w.size();
    EXPECT_NEAR(area.width(), expected.width(), expected.width() / 4) << area.width() << "x" << area.height();
    EXPECT_NEAR(area.height(), expected.height(), expected.height() / 4);
}
