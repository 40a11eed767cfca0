// KQ7Panel starts at its start-up window: the window grabbed offscreen, and
// the program itself on a virtual X display whose framebuffer is read back.
// The main control screen on a display of 1280 x 800: every button of it
// lies on the screen, in sight or after scrolling the page to it.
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

#include <algorithm>
#include <functional>
#include <vector>

#include "kq7_test_support.h"
#include "commonui/commtype.h"
#include "sim/core/sim.h"

using namespace kinovar;

namespace {

// How long a wait of these tests may last before it counts as failed: a
// safety net only, far beyond what a run on a fully loaded machine needs.
// Every wait ends as soon as what it waits for has happened.
constexpr int kWaitLimitMs = 3 * 60 * 1000;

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

// An X virtual framebuffer whose screen is read back from its file.
class VirtualDisplay {
public:
    ~VirtualDisplay()
    {
        server_.kill();
        server_.waitForFinished(3000);
    }
    // Starts a display of `geometry` ("1024x768x24"); false (with why) when
    // it did not come up.
    bool start(const QString& xvfb, const QString& fbDir, const QString& geometry, std::string& why)
    {
        QDir().mkpath(fbDir);
        screenFile_ = fbDir + "/Xvfb_screen0";
        server_.start(xvfb, {"-displayfd", "1", "-screen", "0", geometry, "-fbdir", fbDir, "-nolisten", "tcp"});
        if (!server_.waitForStarted(kWaitLimitMs)) {
            why = "Xvfb did not start";
            return false;
        }
        QByteArray number;
        for (QElapsedTimer t; !t.isValid() || t.elapsed() < kWaitLimitMs;) {
            if (!t.isValid())
                t.start();
            server_.waitForReadyRead(200);
            number += server_.readAllStandardOutput();
            if (number.contains('\n') || server_.state() == QProcess::NotRunning)
                break;
        }
        display_ = QString::fromLatin1(number.trimmed());
        if (display_.isEmpty())
            why = server_.readAllStandardError().toStdString();
        return !display_.isEmpty();
    }
    // The environment of a program shown on this display.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", ":" + display_);
        env.insert("QT_QPA_PLATFORM", "xcb");
        return env;
    }
    QImage screen() const { return readXwd(screenFile_); }
    // The screen once `ready` holds for it, looked at every 20 ms (the
    // last look after `timeoutMs`).
    QImage until(const std::function<bool(const QImage&)>& ready, int timeoutMs = kWaitLimitMs) const
    {
        QElapsedTimer t;
        t.start();
        QImage now = screen();
        while (!ready(now) && t.elapsed() < timeoutMs) {
            QThread::msleep(20);
            now = screen();
        }
        return now;
    }

private:
    QProcess server_;
    QString display_;
    QString screenFile_;
};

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
    VirtualDisplay display;
    std::string why;
    ASSERT_TRUE(display.start(xvfb, dir_.filePath("fb"), "1024x768x24", why)) << why;
    const QImage before = display.screen();
    ASSERT_FALSE(before.isNull());

    QProcess app;
    app.setProcessEnvironment(display.environment());
    app.start(program, {});
    ASSERT_TRUE(app.waitForStarted(kWaitLimitMs));

    // The window is up once the screen stops changing with more than a
    // pointer's worth drawn: a busy machine may pause the program between
    // its first marks and its window.
    QImage shot;
    QRect area;
    for (QElapsedTimer t; !t.isValid() || t.elapsed() < kWaitLimitMs;) {
        if (!t.isValid())
            t.start();
        QThread::msleep(100);
        const QImage now = display.screen();
        const QRect box = changedArea(before, now);
        if (box.width() > 64 && box.height() > 64 && box == area && now == shot)
            break;
        shot = now;
        area = box;
    }
    EXPECT_EQ(app.state(), QProcess::Running) << app.readAllStandardError().toStdString();
    app.kill();
    app.waitForFinished(3000);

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

// ---------------------------------------------------------------- screen size

namespace {

// The program of screen_helper.cpp, driven over its standard input.
class ScreenHelper {
public:
    ~ScreenHelper()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.write("quit\n");
            if (!process_.waitForFinished(5000))
                process_.kill();
            process_.waitForFinished(3000);
        }
    }
    QProcess& process() { return process_; }
    // The next line it prints (empty when it has ended, or after
    // `timeoutMs` without one).
    QString next(int timeoutMs = kWaitLimitMs)
    {
        for (QElapsedTimer t; !t.isValid() || t.elapsed() < timeoutMs;) {
            if (!t.isValid())
                t.start();
            if (process_.canReadLine())
                return last_ = QString::fromLocal8Bit(process_.readLine()).trimmed();
            if (process_.state() == QProcess::NotRunning)
                break;
            process_.waitForReadyRead(200);
        }
        return last_ = QString();
    }
    // What the last next() found, for a failure message.
    std::string said() const
    {
        if (!last_.isEmpty())
            return "the helper said \"" + last_.toStdString() + "\"";
        if (process_.state() == QProcess::NotRunning)
            return "the helper has ended (exit code " + std::to_string(process_.exitCode()) + ")";
        return "no line from the helper";
    }
    // Asks `command NAME` of a control: its global rectangle, and whether it
    // lies in the visible part of the screen's page.
    bool control(const char* command, const QString& name, QRect& rect, bool& inSight)
    {
        process_.write(QStringLiteral("%1 %2\n").arg(QLatin1String(command), name).toLocal8Bit());
        const QStringList f = next().split(' ');
        if (f.size() != 7 || f[0] != "control" || f[1] != name)
            return false;
        rect = QRect(f[2].toInt(), f[3].toInt(), f[4].toInt(), f[5].toInt());
        inSight = f[6] == "1";
        return true;
    }

private:
    QProcess process_;
    QString last_;
};

QRect rectOf(const QStringList& fields, int from)
{
    return QRect(fields[from].toInt(), fields[from + 1].toInt(), fields[from + 2].toInt(),
                 fields[from + 3].toInt());
}

class MainScreenOnSmallDisplay : public test::DeviceTest {};

}  // namespace

// The program on a 1280 x 800 display, through the link choice and the
// launcher to the main screen on a simulated controller on RS-485: each
// window lies on the screen, and so does each of the main screen's buttons,
// at once or once the page has scrolled to it. Pictures: main-screen.png as
// it opens, main-screen-scrolled.png after the last scroll.
TEST_F(MainScreenOnSmallDisplay, EveryButtonIsReachableOnA1280x800Screen)
{
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    if (xvfb.isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    const QRect screenRect(0, 0, 1280, 800);

    sim::SimHarness sim;
    auto device = sim.device(sim::kq7Model(1785), "05");
    mapPort(4, QString::fromStdString(sim.serialLine(38400, device).path()));

    VirtualDisplay display;
    std::string why;
    ASSERT_TRUE(display.start(xvfb, dir_.filePath("fb"), "1280x800x24", why)) << why;

    ScreenHelper helper;
    helper.process().setProcessEnvironment(display.environment());
    helper.process().setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.process().start(KQ7_SCREEN_HELPER, {exeDir(), "4"});
    ASSERT_TRUE(helper.process().waitForStarted(kWaitLimitMs));

    QStringList windows;
    for (QString line; (line = helper.next()) != "shown";) {
        ASSERT_FALSE(line.isEmpty()) << "the main screen did not come up; windows seen: "
                                     << windows.join(", ").toStdString() << "; " << helper.said();
        const QStringList f = line.split(' ');
        if (f[0] == "screen") {
            ASSERT_EQ(rectOf(f, 1), screenRect);
        } else if (f[0] == "window") {
            windows << f[1];
            EXPECT_TRUE(screenRect.contains(rectOf(f, 2))) << line.toStdString();
        }
    }
    EXPECT_EQ(windows, QStringList({"CommType", "MainControlWindow", "frmMain"}));
    const auto sent = sim.transcript().commands();
    EXPECT_NE(std::find(sent.begin(), sent.end(), "VER"), sent.end()) << "the screen did not start on the device";

    // The helper said "shown" once the screen was painted and the display
    // server had the picture.
    QImage shot = display.screen();
    ASSERT_FALSE(shot.isNull());
    ASSERT_TRUE(shot.save(dir_.filePath("main-screen.png")));

    // The main screen's buttons, by name (the helper lists them).
    helper.process().write("buttons\n");
    const QStringList names = helper.next().split(' ', Qt::SkipEmptyParts).mid(1);
    ASSERT_GT(names.size(), 30) << "the main screen's buttons were not listed; " << helper.said();
    for (const char* name : {"CompileAll", "DownloadSAP", "UploadSAP", "ViewCompiled", "OpenText"})
        EXPECT_TRUE(names.contains(name)) << name;

    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QRect rect;
        bool inSight = false;
        ASSERT_TRUE(helper.control("where", name, rect, inSight)) << helper.said();
        if (!inSight) {
            ASSERT_TRUE(helper.control("scroll", name, rect, inSight)) << helper.said();
        }
        EXPECT_TRUE(inSight);
        EXPECT_TRUE(screenRect.contains(rect)) << rect.x() << "," << rect.y() << " " << rect.width() << "x"
                                               << rect.height();
        // Drawn there: a caption on a button face, not an empty patch.
        if (screenRect.contains(rect)) {
            shot = display.until([&](const QImage& s) { return colourCount(s.copy(rect)) > 2; });
            EXPECT_GT(colourCount(shot.copy(rect)), 2);
        }
    }

    // The program's tools in sight together once the page shows Compile.
    QRect rect;
    bool inSight = false;
    ASSERT_TRUE(helper.control("scroll", "CompileAll", rect, inSight)) << helper.said();
    std::vector<QRect> tools;
    for (const char* name : {"CompileAll", "DownloadSAP", "UploadSAP", "ViewCompiled"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(helper.control("where", name, rect, inSight)) << helper.said();
        EXPECT_TRUE(inSight);
        EXPECT_TRUE(screenRect.contains(rect));
        tools.push_back(rect);
    }
    shot = display.until([&](const QImage& s) {
        return std::all_of(tools.begin(), tools.end(), [&](const QRect& r) { return colourCount(s.copy(r)) > 2; });
    });
    ASSERT_TRUE(shot.save(dir_.filePath("main-screen-scrolled.png")));
    for (const QRect& r : tools)
        EXPECT_GT(colourCount(shot.copy(r)), 2);
}
