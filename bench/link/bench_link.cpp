// Command exchanges per second through SendCommand against the simulated
// controller, over RS-485 on a pseudo-terminal and over USB through the
// simulated USB build. For RS-485 it also times the same exchanges read
// with one blocking wait for the whole reply, so the cost of the
// per-character read loop shows on its own.
//
// Usage: bench_link [exchanges per run, default 2000]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSerialPort>
#include <QTemporaryDir>
#include <cstdio>

#include "common/link/kinovarcom_api.h"
#include "common/link/serial_port.h"
#include "common/engines/session/devicesession.h"
#include "common/engines/session/linkreporter.h"
#include "kq7panel/kq7models.h"
#include "sim/core/sim.h"

using namespace kinovar;

namespace {

// A failed exchange is counted by the caller; what the operator would be
// told goes to the error stream.
class StderrReporter : public LinkReporter {
public:
    void tell(const QString& text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
    void endProgram() override { ending_ = true; }
    bool programEnding() const override { return ending_; }

private:
    bool ending_ = false;
};

struct Run {
    double perSecond = 0;
    double usPerExchange = 0;
    int failures = 0;
};

template <typename F>
Run timeRuns(int count, F&& exchange)
{
    Run run;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < count; ++i)
        if (!exchange())
            ++run.failures;
    const double seconds = t.nsecsElapsed() / 1e9;
    run.perSecond = count / seconds;
    run.usPerExchange = seconds * 1e6 / count;
    return run;
}

void print(const char* name, const Run& r)
{
    std::printf("%-44s %9.0f exchanges/s  %8.1f us/exchange  %d failed\n", name, r.perSecond,
                r.usPerExchange, r.failures);
}

// The same frame written, and the reply read in one piece up to its CR.
bool rawExchange(QSerialPort& port, const QByteArray& frame)
{
    if (!writeSerialBytes(port, frame))
        return false;
    QByteArray reply;
    while (!reply.contains('\r')) {
        if (port.bytesAvailable() == 0 && !port.waitForReadyRead(1000))
            return false;
        reply += port.readAll();
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 2000;
    sim::SimHarness harness;

    // RS-485 on a pseudo-terminal.
    QTemporaryDir dir;
    auto device = harness.device(sim::kq7Model(), "01");
    auto& line = harness.serialLine(115200, device);
    sim::SimHarness::mapComPort(dir.path().toStdString(), 1, line.path());
    StderrReporter reporter;
    DeviceSession session(reporter, kq7LinkPolicies());
    session.setExeFolder(dir.path() + "/EXE");
    session.LinkType = DeviceSession::LinkRs485;
    session.DeviceAddress = "01";
    session.ComPort = 1;
    session.BaudText = "115200";
    if (!session.openSerialLink()) {
        std::fprintf(stderr, "cannot open the simulated line\n");
        return 1;
    }
    QSerialPort& port = *session.serialPort();
    session.setLinkUp(true);
    std::string reply;
    std::printf("%d exchanges per run\n", count);
    const Run serial = timeRuns(count, [&] { return session.SendCommand(std::string("DN"), reply) >= 0; });
    print("RS-485 SendCommand \"DN\"", serial);
    const Run raw = timeRuns(count, [&] { return rawExchange(port, "@01DN\r"); });
    print("RS-485 one blocking read per reply", raw);
    std::printf("%-44s %9.1f us\n", "RS-485 read loop cost per exchange", serial.usPerExchange - raw.usPerExchange);
    const Run longer = timeRuns(count, [&] { return session.SendCommand(std::string("SA1200"), reply) >= 0; });
    print("RS-485 SendCommand \"SA1200\" (empty line)", longer);
    session.closeLink();

    // USB through the simulated build of the USB layer.
    harness.plugUsb(harness.device(sim::kq7Model(), "02"));
    auto& usb = KinovarComApi::instance();
    int32_t handle = 1;
    if (!usb.load() || usb.open(0, handle) == 0) {
        std::fprintf(stderr, "cannot open the simulated USB device: %s\n", usb.loadError().c_str());
        return 1;
    }
    session.LinkType = DeviceSession::LinkUsb;
    session.UsbHandle = handle;
    session.attachUsbLink();
    session.setLinkUp(true);
    const Run usbRun = timeRuns(count, [&] { return session.SendCommand(std::string("DN"), reply) > 0; });
    print("USB SendCommand \"DN\"", usbRun);
    session.closeLink();
    return serial.failures + longer.failures + usbRun.failures ? 1 : 0;
}
