// Polling throughput of KN7Panel's main screen against the simulated KN7
// over loopback TCP, the controller's own reply time, and the cost of
// decoding and painting one pass.
//
//   bench_kn7poll [seconds, default 3]
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>

#include "common/engines/polling/statuspoll.h"
#include "common/link/tcp_link.h"
#include "commonui/messageservice.h"
#include "kn7panel/form1.h"
#include "kn7panel/kn7app.h"
#include "kn7panel/kn7models.h"
#include "sim/core/sim.h"

using namespace kinovar;
using namespace kinovar::sim;

namespace {

// Stands in for message boxes, which would wait for a user in the middle of a measurement; each
// text is kept and answered with Ok.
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

// Gives the simulated controller mostly non-zero state, so the polled replies carry real values.
// The positions and motor states match the recorded replies in main: 16 | 64 is the 80 in
// 4:80:0:128.
void preset(SimDevice& dev)
{
    dev.withState([](SimState& s) {
        s.position = {123456, -2000, 0, 77};
        s.motorStatus = {4, 16 | 64, 0, 128};
        s.values["sls.X"] = "1";
        s.values["sync.Y"] = "2";
        s.digitalInputs = 0x5A;
        s.digitalOutputs = 0x81;
        s.enableOutputs = 3;
    });
}

// The simulated controller's own round trip: raw requests with no pause.
double rawReplyMicros(const SimTcpServer& server)
{
    // The connection is made before the timer starts, and even and odd turns send MST and PP, 1000
    // of each. If it cannot connect, the function returns 0, which main prints as 0.0 us.
    TcpLink tcp;
    if (!tcp.open(QString::fromStdString(server.address()), quint16(server.port()), 2000))
        return 0;
    const int n = 2000;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; ++i)
        tcp.request(i % 2 ? "PP" : "MST", 500);
    return t.nsecsElapsed() / 1e3 / n;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    QuietMessages msgs;
    setMessageService(&msgs);

    SimHarness sim;
    auto dev = sim.device(kn7Model());
    preset(*dev);
    SimTcpServer& server = sim.tcp(dev);
    const double rawUs = rawReplyMicros(server);

    kn7::Kn7App kn7;
    kn7.shared().DeviceIP = QString::fromStdString(server.address());
    kn7.shared().SocketPort = QStringLiteral("5001");
    double passesPerSecond = 0, commandsPerSecond = 0, msPerPass = 0;
    {
        // The block ends this screen's life before the second Form1 is built for the painting
        // part.
        kn7::Form1 screen(kn7);
        // Drops the commands recorded so far, so that earlier traffic does not count as polling.
        sim.transcript().clear();
        QElapsedTimer wall;
        wall.start();
        QEventLoop loop;
        QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
        loop.exec();
        const double elapsed = wall.nsecsElapsed() / 1e9;
        screen.StopPolling();
        // One MST is taken as one pass: 300 of them in 3 s would give 100 passes a second and 10
        // ms per pass.
        const size_t passes = sim.transcript().countCommand("MST");
        passesPerSecond = passes / elapsed;
        commandsPerSecond = sim.transcript().commands().size() / elapsed;
        // Without a single pass this stays 0, and the percentage printed at the end then falls
        // back to 0 as well.
        msPerPass = passes ? 1000.0 * elapsed / passes : 0;
    }

    // Copied before the second screen is built, whose missing link could add messages that have
    // nothing to do with polling.
    const QStringList pollMessages = msgs.all;

    // Decoding and painting one round of the seven slots from recorded replies.
    const PollSchedule schedule = buildPollSchedule(kn7::kn7Family(), kn7::kModelKN7SA, 218);
    std::vector<std::pair<ScheduleEntry, std::string>> replies;
    for (const auto& e : schedule.fast)
        replies.emplace_back(e, e.command == "MST" ? "4:80:0:128:1:10:20:30:0" : "123456:-2000:0:77");
    for (const auto& step : schedule.slow)
        for (const auto& e : step)
            replies.emplace_back(e, "2");
    kn7.shared().DeviceIP = QStringLiteral("127.0.0.254");  // no link: only painting
    kn7::Form1 screen(kn7);
    screen.show();
    const int rounds = 2000;
    qint64 decodeNs = 0, paintNs = 0;
    QElapsedTimer t;
    for (int i = 0; i < rounds; ++i) {
        t.start();
        StatusSnapshot snap;
        // Odd rounds give PP the reply 1:2:3:4 and even rounds the recorded one, so the positions
        // differ from round to round and painting has changed values to show.
        for (const auto& [entry, reply] : replies)
            decodeStatus(entry.decoder, entry.index, (i & 1) && entry.command == "PP" ? "1:2:3:4" : reply,
                         schedule.layout, snap);
        decodeNs += t.nsecsElapsed();
        t.start();
        screen.paint(snap);
        // Qt may only queue repaints, so the pending events are run inside the timed span to count
        // the real painting.
        QApplication::processEvents();
        paintNs += t.nsecsElapsed();
    }
    // A round is seven passes.
    const double perPassUs = (decodeNs + paintNs) / 1e3 / rounds / 7.0;

    std::printf("KN7Panel status poll over loopback TCP (%.1f s)\n", seconds);
    std::printf("  simulated controller's reply time: %.1f us per exchange\n", rawUs);
    std::printf("  polling: %.1f passes/s, %.1f commands/s, %.2f ms per pass (5 ms pause per exchange)\n",
                passesPerSecond, commandsPerSecond, msPerPass);
    std::printf("  decoding and painting: %.1f us per pass (%.2f%% of a pass; target below 5%%)\n", perPassUs,
                msPerPass > 0 ? 100.0 * perPassUs / (msPerPass * 1000.0) : 0.0);
    for (const auto& m : pollMessages)
        std::printf("  message while polling: %s\n", m.toLocal8Bit().constData());
    setMessageService(nullptr);
    return 0;
}
