// Polling ticks of the 2-axis main screen (LQ7Panel, LF3Panel) against the
// simulated 2-axis controller, over a pseudo-terminal at 115,200 baud and
// over the simulated USB build, beside the link's own limit: the bare
// exchanges per second of the same link, divided by a tick's 21 commands.
//
//   bench_twoaxis_poll [seconds per measurement, default 2]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <functional>

#include "common/link/kinovarcom_api.h"
#include "commonui/messageservice.h"
#include "commonui/programend.h"
#include "lq7panel/frmmain.h"
#include "lq7panel/twoaxisapp.h"
#include "sim/core/sim.h"

using namespace kinovar;
using namespace kinovar::sim;

namespace {

// Gives each edition and link a fresh simulator, application and session, then measures in two
// phases on the same link. First the screen polls on its own timer for a fixed time; then that
// timer is stopped and one short command is repeated as fast as the link answers. kTickCommands
// turns the second figure into ticks, so it must equal the number of commands the screen sends per
// tick, or the printed limit is wrong.
constexpr int kTickCommands = 21;

class QuietMessages : public MessageService {
public:
    QStringList all;
    // Returns without waiting for a user; main prints the collected texts after the table.
    Answer show(QWidget*, const QString& text, const QString&, Buttons) override
    {
        all << text;
        return Answer::Ok;
    }
    QString openFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
};

// Both stay zero if the link does not come up; the limit alone is zero if the first bare exchange
// fails.
struct Result {
    double ticksPerSecond = 0;
    double limitTicksPerSecond = 0;
};

// Runs the screen's own timer for `seconds`, then the bare link.
Result measure(const TwoAxisEdition& edition, DeviceSession& session, SimHarness& sim, double seconds)
{
    Result r;
    {
        frmMain screen(edition, session);
        if (!screen.PanelLinkUp())
            return r;
        // Start-up commands are removed so that they cannot add to the count of ticks.
        sim.transcript().clear();
        QElapsedTimer wall;
        wall.start();
        QEventLoop loop;
        QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
        loop.exec();
        const double elapsed = wall.nsecsElapsed() / 1e9;
        // One MM command stands for one tick, which holds only while the screen sends it once per
        // tick.
        r.ticksPerSecond = sim.transcript().countCommand("MM") / elapsed;
        // Stopped so that no tick can put its own commands on the link during the bare loop. The
        // screen itself stays alive until the end of this block.
        screen.findChild<QTimer*>("Timer1")->stop();

        // The same link without the screen: one short exchange after another.
        QElapsedTimer bare;
        bare.start();
        long exchanges = 0;
        std::string reply;
        while (bare.nsecsElapsed() < qint64(seconds * 1e9)) {
            // A negative result means the exchange failed; the loop ends and the rate comes from
            // the exchanges made so far.
            if (session.SendCommand(std::string("PX"), reply) < 0)
                break;
            ++exchanges;
        }
        // The clock is read again because the last exchange may run past the deadline. 4200
        // exchanges in 2 s are 2100 per second, or 100 ticks.
        r.limitTicksPerSecond = exchanges / (bare.nsecsElapsed() / 1e9) / kTickCommands;
    }
    // Runs after the screen is destroyed, so that program-end state does not carry over to the
    // next measurement in this process.
    resetProgramEnd();
    return r;
}

Result runSerial(const TwoAxisEdition& edition, const QString& exeDir, double seconds)
{
    // Declared before the application, so it is destroyed after it and the simulated line outlasts
    // the session using it.
    SimHarness sim;
    auto dev = sim.device(edition.startup == StartupOrder::Lf3 ? lf3Model() : lq7Model(), "05");
    auto& line = sim.serialLine(115200, dev);
    // The previous edition left a link of this name, and QFile::link() would not overwrite it.
    QFile::remove(exeDir + "/ports/COM4");
    QFile::link(QString::fromStdString(line.path()), exeDir + "/ports/COM4");
    TwoAxisApp app(edition);
    DeviceSession& s = app.session();
    s.setExeFolder(exeDir);
    s.LinkType = DeviceSession::LinkRs485;
    s.DeviceAddress = "05";
    s.ComPort = 4;
    s.BaudText = "115200";
    return measure(edition, s, sim, seconds);
}

Result runUsb(const TwoAxisEdition& edition, const QString& exeDir, double seconds)
{
    SimHarness sim;
    auto dev = sim.device(edition.startup == StartupOrder::Lf3 ? lf3Model() : lq7Model(), "05");
    sim.plugUsb(dev);
    TwoAxisApp app(edition);
    DeviceSession& s = app.session();
    s.setExeFolder(exeDir);
    auto& usb = KinovarComApi::instance();
    usb.setTimeouts(1000, 1000);
    int32_t handle = 1;
    // Zero means failure. The empty result prints as zeros and the remaining runs go on.
    if (!usb.open(0, handle)) {
        std::fprintf(stderr, "USB open failed: %s\n", usb.loadError().c_str());
        return {};
    }
    s.LinkType = DeviceSession::LinkUsb;
    s.UsbHandle = handle;
    s.attachUsbLink();
    // The USB link is opened and marked up here, before the screen exists; the serial run leaves
    // this to the screen.
    s.setLinkUp(true);
    return measure(edition, s, sim, seconds);
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
    QTemporaryDir dir;
    // runSerial() puts its COM4 link in this folder and does not create it.
    QDir(dir.path()).mkpath("EXE/ports");
    const QString exe = dir.path() + "/EXE";
    QuietMessages msgs;
    setMessageService(&msgs);
    // An empty exit step, so that a screen asking for the program to end does not stop the
    // benchmark between runs.
    setProgramExitStep([] {});

    std::printf("Polling of the 2-axis main screen (%.1f s each, %d commands per tick)\n", seconds, kTickCommands);
    std::printf("%-10s %-22s %12s %22s\n", "edition", "link", "ticks/s", "link limit (ticks/s)");
    for (const TwoAxisEdition* e : {&lq7Edition(), &lf3Edition()}) {
        const Result pty = runSerial(*e, exe, seconds);
        std::printf("%-10s %-22s %12.1f %22.1f\n", e->programName.c_str(), "RS-485 (pty, 115200)", pty.ticksPerSecond,
                    pty.limitTicksPerSecond);
        const Result usb = runUsb(*e, exe, seconds);
        std::printf("%-10s %-22s %12.1f %22.1f\n", e->programName.c_str(), "USB (simulated)", usb.ticksPerSecond,
                    usb.limitTicksPerSecond);
    }
    for (const auto& m : msgs.all)
        std::printf("  message: %s\n", m.toLocal8Bit().constData());
    // The service must stop pointing to msgs before that local object goes away.
    setMessageService(nullptr);
    return 0;
}
