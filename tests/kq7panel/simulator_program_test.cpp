// kinovar-sim, the simulated controller as a program of its own: KQ7Panel's
// port search finds it on the COM port it mapped, and the main screen polls
// it for a long run (past the point where an unbounded record of exchanges
// stalled the simulator) without losing the link.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <memory>

#include "common/link/devicelink.h"
#include "common/link/serial_port.h"
#include "commonui/commtype.h"
#include "commonui/searchcom.h"
#include "kq7_test_support.h"
#include "kq7panel/main/frmmain.h"

#ifndef KINOVAR_SIM_EXE
#error "KINOVAR_SIM_EXE must name the kinovar-sim program"
#endif

using namespace kinovar;

namespace {

// The simulator process and the exchange counts it reports on "status".
class SimProgram {
public:
    explicit SimProgram(const QStringList& args)
    {
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] {
            out_ += process_.readAllStandardOutput();
            static const QRegularExpression status("^exchanges=(\\d+) unanswered=(\\d+)");
            for (qsizetype end; (end = out_.indexOf('\n')) >= 0;) {
                const QString line = QString::fromUtf8(out_.left(end));
                out_.remove(0, end + 1);
                lines_ << line;
                if (auto m = status.match(line); m.hasMatch()) {
                    exchanges_ = m.captured(1).toLongLong();
                    unanswered_ = m.captured(2).toLongLong();
                    ++reports_;
                }
            }
        });
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(KINOVAR_SIM_EXE, args);
    }
    ~SimProgram()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    QProcess& process() { return process_; }
    QString output() const { return lines_.join('\n'); }
    long long exchanges() const { return exchanges_; }
    long long unanswered() const { return unanswered_; }
    int reports() const { return reports_; }
    // Asks for the counts; they are current once the answer is in.
    bool refresh(int timeoutMs = 10000)
    {
        const int before = reports_;
        process_.write("status\n");
        return test::processUntil([&] { return reports_ > before; }, timeoutMs);
    }
    // Resident memory of the process in KiB (0 when unknown).
    long residentKiB() const
    {
        QFile f(QString("/proc/%1/status").arg(process_.processId()));
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        static const QRegularExpression rss("VmRSS:\\s+(\\d+) kB");
        const auto m = rss.match(QString::fromUtf8(f.readAll()));
        return m.hasMatch() ? m.captured(1).toLong() : 0;
    }

private:
    QProcess process_;
    QByteArray out_;
    QStringList lines_;
    long long exchanges_ = 0;
    long long unanswered_ = 0;
    int reports_ = 0;
};

class SimulatorProgram : public test::DeviceTest {};

}  // namespace

TEST_F(SimulatorProgram, SearchFindsItAndTheScreenPollsItThroughALongRun)
{
    const QString appFolder = dir_.path();
    const QString link = exeDir() + "/ports/COM3";
    SimProgram sim({"--app", appFolder, "--com", "3", "--id", "05", "--baud", "38400", "--keep", "100"});
    ASSERT_TRUE(processUntil([&] { return QFileInfo(link).isSymLink() || sim.process().state() == QProcess::NotRunning; },
                             30000))
        << sim.output().toStdString();
    ASSERT_EQ(sim.process().state(), QProcess::Running) << sim.output().toStdString();
    EXPECT_TRUE(QFileInfo(link).symLinkTarget().startsWith("/dev/pts/")) << link.toStdString();

    // The shared search of the start-up window finds it and moves the lists;
    // the RS-485 button then takes them into the link.
    CommType w(kq7_.app());
    whenModal([](QWidget* scanner) {
        ASSERT_TRUE(qobject_cast<SearchCom*>(scanner));
        scanner->findChild<QTimer*>("StatusTimer")->setInterval(1);
    });
    w.findChild<QPushButton*>("SearchQDL")->click();
    ASSERT_EQ(messages_.shown, QStringList{"KVR-KQ7-SA Found on Port:3 Baud:38400 ID:05"});
    messages_.shown.clear();
    whenModal([](QWidget* launcher) { launcher->findChild<QPushButton*>("Close")->click(); });
    w.findChild<QPushButton*>("Command25")->click();
    ASSERT_EQ(session_.ComPort, 3);
    ASSERT_EQ(session_.BaudText, "38400");
    ASSERT_EQ(session_.DeviceAddress, "05");

    ASSERT_TRUE(sim.refresh());
    const long long before = sim.exchanges();
    const long long unansweredBefore = sim.unanswered();  // the search's probes at other rates
#if !defined(__SANITIZE_ADDRESS__)
    const long rssBefore = sim.residentKiB();
#endif

    // The screen polls with its timers running, as fast as the link goes.
    constexpr long long kExchanges = 300000;
    auto screen = std::make_unique<frmMain>(session_);
    ASSERT_TRUE(session_.LinkUp()) << messages_.shown.join('|').toStdString();
    // The link calls 100 ms of silence no reply; a machine busy with other
    // work can hold the simulator back that long once in 300,000 exchanges.
    // This run is about the simulator and the screen, not that time-out, so
    // the link waits up to five seconds here.
    ASSERT_NE(session_.link(), nullptr);
    LinkPolicy patient = session_.link()->policy();
    patient.emptyReadLimit = 5000 / std::max(1, patient.readPauseMs);
    session_.link()->setPolicy(patient);
    QTimer ask;
    QObject::connect(&ask, &QTimer::timeout, [&] { sim.process().write("status\n"); });
    ask.start(250);
    const bool reached = processUntil(
        [&] {
            return sim.exchanges() - before >= kExchanges || !session_.LinkUp() || !messages_.shown.isEmpty() ||
                   sim.process().state() != QProcess::Running;
        },
        10 * 60 * 1000);
    ask.stop();
    EXPECT_TRUE(reached) << "only " << sim.exchanges() - before << " exchanges in the time allowed";
    EXPECT_GE(sim.exchanges() - before, kExchanges);
    EXPECT_TRUE(session_.LinkUp());
    EXPECT_TRUE(messages_.shown.isEmpty()) << messages_.shown.join('|').toStdString();
    EXPECT_EQ(sim.unanswered(), unansweredBefore);
    // What it keeps of the run is bounded: a record of all 300,000 exchanges
    // alone would grow it by over 60 MiB. (A sanitizer's quarantine of freed
    // memory grows it regardless.)
#if !defined(__SANITIZE_ADDRESS__)
    const long rssAfter = sim.residentKiB();
    EXPECT_GT(rssBefore, 0);
    EXPECT_LT(rssAfter - rssBefore, 24 * 1024) << rssBefore << " KiB before, " << rssAfter << " KiB after";
#endif
    screen.reset();

    // Stopped, it takes its link back and ends cleanly.
    sim.process().terminate();
    ASSERT_TRUE(processUntil([&] { return sim.process().state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(sim.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sim.process().exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(link) || QFileInfo(link).isSymLink());
}

TEST_F(SimulatorProgram, LeavesThePortMapAsItFoundIt)
{
    // A port the user mapped to a real device comes back when the simulator
    // ends; a plain file in the port's place is never replaced.
    const QString link = exeDir() + "/ports/COM3";
    const QString args = "--app|" + dir_.path() + "|--com|3";
    {
        ASSERT_TRUE(QFile::link("/dev/ttyS9", link));
        SimProgram sim(args.split('|'));
        ASSERT_TRUE(processUntil([&] { return QFileInfo(link).symLinkTarget().startsWith("/dev/pts/"); }, 30000))
            << sim.output().toStdString();
        sim.process().terminate();
        ASSERT_TRUE(processUntil([&] { return sim.process().state() == QProcess::NotRunning; }, 30000));
        EXPECT_EQ(sim.process().exitCode(), 0);
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), "/dev/ttyS9");
        ASSERT_TRUE(QFile::remove(link));
    }
    {
        writeFile("ports/COM3", "keep me");
        SimProgram sim(args.split('|'));
        ASSERT_TRUE(processUntil([&] { return sim.process().state() == QProcess::NotRunning; }, 30000));
        EXPECT_EQ(sim.process().exitCode(), 2);
        EXPECT_EQ(readFile("ports/COM3"), "keep me");
    }
}

TEST_F(SimulatorProgram, TakesAwayThePortMapItMade)
{
    // A ports/ folder the simulator made goes with it, so the folder's real
    // runs find COM<n> at /dev/ttyUSB<n-1> again; one that was there stays.
    const QString ports = exeDir() + "/ports";
    const QString args = "--app|" + dir_.path() + "|--com|3";
    for (const bool hadMap : {false, true}) {
        SCOPED_TRACE(hadMap ? "map there before" : "no map before");
        if (hadMap)
            emptyPortMap();
        else
            ASSERT_TRUE(QDir(ports).removeRecursively());  // the fixture's own map
        SimProgram sim(args.split('|'));
        ASSERT_TRUE(processUntil([&] { return QFileInfo(ports + "/COM3").isSymLink(); }, 30000))
            << sim.output().toStdString();
        EXPECT_EQ(serialPortLocation(1, exeDir()), ports + "/COM1");
        sim.process().terminate();
        ASSERT_TRUE(processUntil([&] { return sim.process().state() == QProcess::NotRunning; }, 30000));
        EXPECT_EQ(sim.process().exitCode(), 0);
        EXPECT_EQ(QFileInfo(ports).isDir(), hadMap);
        EXPECT_EQ(serialPortLocation(1, exeDir()), hadMap ? ports + "/COM1" : QString("/dev/ttyUSB0"));
    }
}
