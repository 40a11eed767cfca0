// The time of a whole parameter read and a whole Down (every writer, then
// "STORE") through the parameter engine over a window's own link, against
// the simulated controller: RS-485 on a pseudo-terminal at 115200 baud and
// USB through the simulated USB build. Beside each: the same commands sent
// straight through the link (the link's own time), and the sum of the
// waits the link prescribes for those commands (200 ms after "STORE" on
// RS-485). The engine's overhead is the difference to the link's own time.
//
// Usage: bench_params [runs, default 5]
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

#include "common/engines/session/formlink.h"
#include "common/engines/session/linkreporter.h"
#include "common/link/kinovarcom_api.h"
#include "common/params/paramengine.h"
#include "kq7panel/kq7models.h"
#include "kq7panel/kq7params.h"
#include "sim/core/sim.h"

using namespace kinovar;

namespace {

class StderrReporter : public LinkReporter {
public:
    void tell(const QString& text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
    void endProgram() override {}
    bool programEnding() const override { return false; }
};

class QuietHost : public ParamHost {
public:
    int told = 0;
    void tell(const std::string& text) override
    {
        if (text != "Downloaded!")
            std::fprintf(stderr, "%s\n", text.c_str());
        ++told;
    }
    bool ask(const std::string&, const std::string&) override { return true; }
    void linkLost() override {}
};

struct Figures {
    double engineMs = 0;
    double linkMs = 0;
    double waitsMs = 0;
    size_t commands = 0;
    bool ok = true;
};

double msSince(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

// One whole read or Down through the engine, then the same commands
// straight through the link; averaged over `runs`.
Figures measure(DeviceSession& session, FormLink& link, bool down, int runs, bool serial)
{
    Figures f;
    const auto policy = kq7FormLinkPolicies().serial;
    for (int r = 0; r < runs; ++r) {
        std::vector<std::string> sent;
        const SendFn record = [&](const std::string& c, std::string& reply) {
            sent.push_back(c);
            return static_cast<int>(link.FormSendCommand(c, reply));
        };
        ParamSheet sheet = kq7ParamSheet();
        QuietHost host;
        ParamEngine engine(kq7ParamTable(), sheet, kq7ParamContext(kModelKQ7SA, 161), record, host);
        engine.applyOpening();
        if (down && !engine.ReadDeviceParams())
            f.ok = false;
        sent.clear();
        QElapsedTimer t;
        t.start();
        f.ok &= down ? engine.DownloadSAP() : engine.ReadDeviceParams();
        f.engineMs += msSince(t);

        t.restart();
        std::string reply;
        for (const auto& c : sent)
            f.ok &= link.FormSendCommand(c, reply) >= 0;
        f.linkMs += msSince(t);
        if (serial)
            for (const auto& c : sent)
                f.waitsMs += serialCommandPauseMs(c, policy);
        f.commands = sent.size();
        f.ok &= session.LinkUp();
    }
    f.engineMs /= runs;
    f.linkMs /= runs;
    f.waitsMs /= runs;
    return f;
}

void print(const char* name, const Figures& f)
{
    std::printf("%-26s %4zu commands  engine %8.1f ms  link alone %8.1f ms  (%+5.1f%%)  prescribed waits %6.1f ms%s\n",
                name, f.commands, f.engineMs, f.linkMs, 100.0 * (f.engineMs - f.linkMs) / f.linkMs, f.waitsMs,
                f.ok ? "" : "  FAILED");
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    sim::SimHarness harness;
    StderrReporter reporter;
    std::printf("KVR-KQ7-SA firmware 161, average of %d runs\n", runs);

    QTemporaryDir dir;
    auto device = harness.device(sim::kq7Model(), "01");
    auto& line = harness.serialLine(115200, device);
    sim::SimHarness::mapComPort(dir.path().toStdString(), 1, line.path());
    DeviceSession session(reporter, kq7LinkPolicies());
    session.setExeFolder(dir.path() + "/EXE");
    session.LinkType = DeviceSession::LinkRs485;
    session.DeviceAddress = "01";
    session.ComPort = 1;
    session.BaudText = "115200";
    session.setLinkUp(true);
    Figures serialRead, serialDown;
    {
        FormLink link(session, kq7FormLinkPolicies());
        if (!link.OpenFormPort()) {
            std::fprintf(stderr, "cannot open the simulated line\n");
            return 1;
        }
        serialRead = measure(session, link, false, runs, true);
        serialDown = measure(session, link, true, runs, true);
    }
    print("RS-485 115200 read", serialRead);
    print("RS-485 115200 Down", serialDown);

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
    FormLink usbLink(session, kq7FormLinkPolicies());
    const Figures usbRead = measure(session, usbLink, false, runs, false);
    const Figures usbDown = measure(session, usbLink, true, runs, false);
    print("USB read", usbRead);
    print("USB Down", usbDown);
    session.closeLink();
    return serialRead.ok && serialDown.ok && usbRead.ok && usbDown.ok ? 0 : 1;
}
