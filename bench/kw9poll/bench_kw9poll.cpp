// Polling ticks of KW9Panel's main screen against the simulated KW9 over the
// simulated USB build, beside the link's own limit: the bare exchanges per
// second of the same link, divided by a tick's 22 commands.
//
//   bench_kw9poll [seconds per measurement, default 2]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "common/link/kinovarcom_api.h"
#include "commonui/messageservice.h"
#include "commonui/programend.h"
#include "kw9panel/frmmain.h"
#include "kw9panel/kw9app.h"
#include "sim/core/sim.h"

using namespace kinovar;
using namespace kinovar::sim;

namespace {

// Turns the bare exchange rate into ticks: 4400 exchanges a second would allow 200 ticks. It has
// to match what the screen sends per tick, or the limit comes out wrong.
constexpr int kTickCommands = 22;

// Keeps message texts for the closing report and answers Ok at once, so that no box waits for a
// user during a measurement.
class QuietMessages : public MessageService {
public:
    QStringList all;
    Answer show(QWidget*, const QString& text, const QString&, Buttons) override
    {
        all << text;
        return Answer::Ok;
    }
    QString openFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
};

}  // namespace

int main(int argc, char** argv)
{
    // The platform is chosen when QApplication is built, so the default is set first, and only if
    // the caller has not set one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("EXE");
    QuietMessages msgs;
    setMessageService(&msgs);
    setProgramExitStep([] {});

    SimHarness sim;
    sim.plugUsb(sim.device(kw9Model(), "05"));
    Kw9App panel;
    DeviceSession& s = panel.session();
    s.setExeFolder(dir.path() + "/EXE");
    auto& usb = KinovarComApi::instance();
    usb.setTimeouts(1000, 1000);
    int32_t handle = 1;
    if (!usb.open(0, handle)) {
        std::fprintf(stderr, "USB open failed: %s\n", usb.loadError().c_str());
        return 1;
    }
    // The handle is stored before the link is attached, and the link is marked up before Kw9Main
    // is built, which is asked for PanelLinkUp straight away.
    s.UsbHandle = handle;
    s.attachUsbLink();
    s.setLinkUp(true);

    double ticks = 0, limit = 0;
    {
        Kw9Main screen(s);
        if (!screen.PanelLinkUp()) {
            std::fprintf(stderr, "the main screen found no controller\n");
            return 1;
        }
        // Commands sent while the screen started up are dropped, so that they do not count as
        // polling.
        sim.transcript().clear();
        QElapsedTimer wall;
        wall.start();
        QEventLoop loop;
        QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
        loop.exec();
        // Each tick is counted by its SPC command, over the time that really passed.
        ticks = sim.transcript().countCommand("SPC") / (wall.nsecsElapsed() / 1e9);
        // Polling stops here so that the bare exchanges that follow have the link to themselves.
        screen.findChild<QTimer*>("Timer1")->stop();

        QElapsedTimer bare;
        bare.start();
        long exchanges = 0;
        std::string reply;
        while (bare.nsecsElapsed() < qint64(seconds * 1e9)) {
            // A negative result ends the run early; the rate still holds, as it divides by the
            // time used so far.
            if (s.SendCommand(std::string("PX"), reply) < 0)
                break;
            ++exchanges;
        }
        limit = exchanges / (bare.nsecsElapsed() / 1e9) / kTickCommands;
    }
    std::printf("Polling of KW9Panel's main screen (%.1f s each, %d commands per tick)\n", seconds, kTickCommands);
    std::printf("%-22s %12s %22s\n", "link", "ticks/s", "link limit (ticks/s)");
    std::printf("%-22s %12.1f %22.1f\n", "USB (simulated)", ticks, limit);
    for (const auto& m : msgs.all)
        std::printf("  message: %s\n", m.toLocal8Bit().constData());
    setMessageService(nullptr);
    return 0;
}
