// Polling throughput of the main control screen against the simulated
// controller, and the cost of decoding and painting one pass.
//
//   bench_poll [seconds per link, default 2]
#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdio>

#include "common/link/kinovarcom_api.h"
#include "commonui/messageservice.h"
#include "common/engines/polling/statuspoll.h"
#include "kq7panel/kq7app.h"
#include "kq7panel/kq7models.h"
#include "kq7panel/main/frmmain.h"
#include "sim/core/sim.h"

using namespace kinovar;
using namespace kinovar::sim;

namespace {

// Lets the real screen poll for a fixed wall time over a simulated RS-485 line, then over
// simulated USB, and works out the rates from the commands the simulator recorded. A separate pass
// feeds canned replies to the decoder and the screen with the link down, to time that work alone.
// All three runs share the one session owned by main, so each resets its link state first. main
// then sets the cost of decoding and painting against the time of a pass on each link.
class QuietMessages : public MessageService {
public:
    int count = 0;
    QString last;
    QStringList all;
    // Answers at once, because a box waiting for a click would hold up an unattended run. The text
    // is kept for the start-up error in measure() and the list main prints last.
    Answer show(QWidget*, const QString& text, const QString&, Buttons) override
    {
        ++count;
        last = text;
        all << text;
        return Answer::Ok;
    }
    QString openFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
};

double threadCpuSeconds()
{
    rusage u{};
    // RUSAGE_THREAD covers the calling thread only, so work done on other threads is left out.
    // User and system time are added: 1 s and 500000 us give 1.5.
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Figures of one timed run. They stay zero when the link fails to come up, and main leaves such a
// link out of its shares. A cpuPercent of 100 means the screen's thread was busy for the whole
// run.
struct LinkResult {
    double passesPerSecond = 0;
    double commandsPerSecond = 0;
    double cpuPercent = 0;
    double msPerPass = 0;
};

void presetState(SimDevice& dev)
{
    dev.withState([](SimState& s) {
        s.position = {123456, -2000, 0, 77};
        // 16 | 64 is 80, so these four values match the start of the canned MST reply in
        // decodePaintMicros().
        s.motorStatus = {4, 16 | 64, 0, 128};
        s.values["sls.X"] = "1";
        s.values["sync.Y"] = "2";
        s.digitalInputs = 0x5A;
        s.digitalOutputs = 0x81;
        s.enableOutputs = 3;
    });
}

LinkResult measure(DeviceSession& session, double seconds, SimHarness& sim)
{
    frmMain screen(session);
    // The cast is unchecked: main must have installed a QuietMessages before this runs.
    QuietMessages* msgs = static_cast<QuietMessages*>(&messages());
    if (!session.LinkUp()) {
        std::fprintf(stderr, "start-up failed: %s\n", msgs->last.toLocal8Bit().constData());
        return {};
    }
    // Drops the commands sent during start-up, so that only those of the timed period are counted.
    sim.transcript().clear();
    const double cpu0 = threadCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    // The screen's timers fire inside this loop, which ends after the given time; 2.0 becomes 2000
    // ms.
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    const double elapsed = wall.nsecsElapsed() / 1e9;
    const double cpu = threadCpuSeconds() - cpu0;
    screen.close();
    const size_t commands = sim.transcript().commands().size();
    // A pass is recognised by its MST command, so the count holds only while the schedule sends
    // MST once per pass.
    const size_t passes = sim.transcript().countCommand("MST");
    LinkResult r;
    r.passesPerSecond = passes / elapsed;
    r.commandsPerSecond = commands / elapsed;
    r.cpuPercent = 100.0 * cpu / elapsed;
    // 100 passes in 2 s give 20 ms. With no pass at all the result is 0 rather than a division by
    // zero.
    r.msPerPass = passes ? 1000.0 * elapsed / passes : 0;
    return r;
}

LinkResult runSerial(DeviceSession& session, double seconds, const QString& exeDir)
{
    SimHarness sim;
    auto dev = sim.device(kq7Model(1785), "05");
    presetState(*dev);
    auto& line = sim.serialLine(115200, dev);
    QDir(exeDir).mkpath("ports");
    // QFile::link() does not replace an existing name, so a link left from an earlier line has to
    // go first. The 4 in COM4 must agree with ComPort below.
    QFile::remove(exeDir + "/ports/COM4");
    QFile::link(QString::fromStdString(line.path()), exeDir + "/ports/COM4");
    session.resetLinkState();
    // The link is not marked up here, unlike in runUsb(); measure() checks it once the screen has
    // been built.
    session.LinkType = DeviceSession::LinkRs485;
    session.DeviceAddress = "05";
    session.ComPort = 4;
    session.BaudText = "115200";
    return measure(session, seconds, sim);
}

LinkResult runUsb(DeviceSession& session, double seconds)
{
    SimHarness sim;
    auto dev = sim.device(kq7Model(1785), "05");
    presetState(*dev);
    // The device has to be plugged in before open() below can find it.
    sim.plugUsb(dev);
    session.resetLinkState();
    auto& usb = KinovarComApi::instance();
    usb.setTimeouts(5000, 5000);
    int32_t handle = 1;
    // open() returns zero on failure and otherwise fills in the handle that the session needs
    // before attachUsbLink().
    if (!usb.open(0, handle)) {
        std::fprintf(stderr, "USB open failed: %s\n", usb.loadError().c_str());
        return {};
    }
    session.LinkType = DeviceSession::LinkUsb;
    session.UsbHandle = handle;
    session.attachUsbLink();
    session.setLinkUp(true);
    return measure(session, seconds, sim);
}

// Averages over the rounds of decodePaintMicros(): decode is decodeStatus(), update is
// screen.paint() and draw is the event processing that follows.
struct PaintCost {
    double decode = 0, update = 0, draw = 0;  // microseconds per pass
    // The same for passes that change nothing (every reply as the last time).
    double stillDecode = 0, stillUpdate = 0, stillDraw = 0;
};

// Decoding and painting one pass from recorded replies, with no link:
// decoding the replies, setting the controls, and the toolkit's drawing of
// what changed (one position box per round, as while an axis moves).
PaintCost decodePaintMicros(DeviceSession& session)
{
    const PollSchedule schedule = buildPollSchedule(kq7Family(), "KVR-KQ7-SA", 161);
    std::vector<std::pair<ScheduleEntry, std::string>> replies;
    for (const auto& e : schedule.fast) {
        const std::string& c = e.command;
        // The replies only need the right shape for their decoder: four fields for the positions,
        // nine for MST, a single number for the rest.
        replies.emplace_back(e, c == "PP" || c == "PE" || c == "PS" ? "123456:-2000:0:77"
                                : c == "MST"                     ? "4:80:0:128:1:10:20:30:0"
                                                                 : "1");
    }
    // The entries of every slow step go into the one list, so a round decodes a whole slow
    // rotation at once.
    for (const auto& step : schedule.slow)
        for (const auto& e : step)
            replies.emplace_back(e, "90");
    session.resetLinkState();
    session.LinkType = DeviceSession::LinkUsb;  // no port to open; the link stays down
    frmMain screen(session);
    // With the timers running, processEvents() below could start a poll and its time would count
    // as drawing.
    screen.findChild<QTimer*>("Timer1")->stop();
    screen.findChild<QTimer*>("Timer2")->stop();
    // A hidden widget gets no paint events, so without this the drawing time would be close to
    // nothing.
    screen.show();
    const int rounds = 2000;
    qint64 decodeNs = 0, paintNs = 0, renderNs = 0;
    QElapsedTimer t;
    for (int i = 0; i < rounds; ++i) {
        t.start();
        // Built inside the timed part, so setting up an empty snapshot counts as decoding.
        StatusSnapshot snap;
        // Alternate values so every pass really repaints.
        for (const auto& [entry, reply] : replies)
            decodeStatus(entry.decoder, entry.index,
                         (i & 1) && entry.command == "PP" ? "1:-2000:0:77" : reply,
                         schedule.layout, snap);
        decodeNs += t.nsecsElapsed();
        t.start();
        screen.paint(snap);
        paintNs += t.nsecsElapsed();
        t.start();
        QApplication::processEvents();  // the repaint the changes asked for
        renderNs += t.nsecsElapsed();
    }
    // Nanoseconds to microseconds per round: 40,000,000 ns over 2000 rounds is 20 us. The still
    // figures are filled in after the second loop.
    PaintCost cost{decodeNs / 1e3 / rounds, paintNs / 1e3 / rounds, renderNs / 1e3 / rounds};
    decodeNs = paintNs = renderNs = 0;
    // The same replies each round. The loop above ended on an odd round with position 1, so the
    // first round here still changes that box back to 123456; spread over 2000 rounds it hardly
    // shows.
    for (int i = 0; i < rounds; ++i) {
        t.start();
        StatusSnapshot snap;
        for (const auto& [entry, reply] : replies)
            decodeStatus(entry.decoder, entry.index, reply, schedule.layout, snap);
        decodeNs += t.nsecsElapsed();
        t.start();
        screen.paint(snap);
        paintNs += t.nsecsElapsed();
        t.start();
        QApplication::processEvents();
        renderNs += t.nsecsElapsed();
    }
    cost.stillDecode = decodeNs / 1e3 / rounds;
    cost.stillUpdate = paintNs / 1e3 / rounds;
    cost.stillDraw = renderNs / 1e3 / rounds;
    return cost;
}

}  // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform when constructed. A platform set by
    // the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("EXE");
    Kq7App kq7;
    DeviceSession& session = kq7.session();
    session.setExeFolder(dir.path() + "/EXE");
    QuietMessages msgs;
    // Needed before the first screen is built, as start-up may already show messages.
    setMessageService(&msgs);

    std::printf("Status poll of the main control screen (%.1f s per link, 16 fast exchanges per pass)\n",
                seconds);
    std::printf("%-22s %12s %14s %12s %16s\n", "link", "passes/s", "commands/s", "ms/pass",
                "screen CPU %");
    const LinkResult pty = runSerial(session, seconds, dir.path() + "/EXE");
    std::printf("%-22s %12.1f %14.1f %12.3f %16.1f\n", "RS-485 (pty, 115200)", pty.passesPerSecond,
                pty.commandsPerSecond, pty.msPerPass, pty.cpuPercent);
    const LinkResult usb = runUsb(session, seconds);
    std::printf("%-22s %12.1f %14.1f %12.3f %16.1f\n", "USB (simulated)", usb.passesPerSecond,
                usb.commandsPerSecond, usb.msPerPass, usb.cpuPercent);

    const PaintCost cost = decodePaintMicros(session);
    std::printf("\nOne pass's replies (a whole slow rotation): decoding %.1f us, setting the controls "
                "%.1f us, drawing the changes %.1f us (headless platform)\n",
                cost.decode, cost.update, cost.draw);
    // Costs are in microseconds and passes in milliseconds, hence the factor 1000: 200 us of a 20
    // ms pass is 1%.
    for (auto [name, r] : {std::pair{"RS-485", pty}, {"USB", usb}})
        if (r.msPerPass > 0)
            std::printf("  share of a %s pass: decoding and painting %.2f%%, with drawing %.2f%% "
                        "(target below 5%%)\n",
                        name, 100.0 * (cost.decode + cost.update) / (r.msPerPass * 1000.0),
                        100.0 * (cost.decode + cost.update + cost.draw) / (r.msPerPass * 1000.0));
    const double still = cost.stillDecode + cost.stillUpdate + cost.stillDraw;
    std::printf("A pass that changes nothing: decoding %.1f us, setting the controls %.1f us, drawing %.1f us\n",
                cost.stillDecode, cost.stillUpdate, cost.stillDraw);
    // The measured pass already contains this work, so it is subtracted to leave the exchanges:
    // 200 us in a 20 ms pass is 200 / 19800, about 1.01%.
    for (auto [name, r] : {std::pair{"RS-485", pty}, {"USB", usb}})
        if (r.msPerPass > 0)
            std::printf("  above its exchanges over %s: %.2f%% (target below 2%%)\n", name,
                        100.0 * still / (r.msPerPass * 1000.0 - still));
    if (msgs.count)
        std::printf("\nmessages shown: %d (last: %s)\n", msgs.count, msgs.last.toLocal8Bit().constData());
    for (const auto& m : msgs.all) std::printf("  %s\n", m.toLocal8Bit().constData());
    // msgs is destroyed before kq7, so the service must not point to it any longer.
    setMessageService(nullptr);
    return 0;
}
