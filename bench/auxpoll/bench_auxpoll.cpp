// Passes per second of the variables window (100 queries a pass) and ticks
// per second of the latch window (12 queries) and of the multi-thread window
// (8 queries), each driven through its own tick handler with its boxes
// painted, beside the same queries sent straight through a window's link:
// the difference is what the windows add to the link's own time.
//
// Usage: bench_auxpoll [seconds per figure, default 2]
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <functional>

#include "common/engines/auxwindows/auxwindows.h"
#include "common/engines/session/linkreporter.h"
#include "common/engines/session/windowlink.h"
#include "common/link/kinovarcom_api.h"
#include "commonui/threadwindow.h"
#include "commonui/variablewindow.h"
#include "kq7panel/kq7models.h"
#include "kq7panel/kq7params.h"
#include "kq7panel/windows/latchinputs.h"
#include "kq7panel/windows/launchers.h"
#include "sim/core/sim.h"

using namespace kinovar;

namespace {

class StderrReporter : public LinkReporter {
public:
    void tell(const QString& text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
    // Left empty, so a request to end the program does not cut the measuring short.
    void endProgram() override {}
    bool programEnding() const override { return false; }
};

// Rate of `step` (each counts as one unit) over about `seconds`.
double rate(double seconds, const std::function<void()>& step)
{
    QElapsedTimer t;
    t.start();
    long n = 0;
    // The clock is checked only between steps, so the last step may overrun. Dividing by the time
    // really spent keeps the rate right: with steps of 0.9 s and 2 s asked for, a third step
    // starts at 1.8 s and the result is 3 / 2.7 = 1.11 a second.
    while (t.nsecsElapsed() < static_cast<qint64>(seconds * 1e9)) {
        step();
        ++n;
    }
    return n / (t.nsecsElapsed() / 1e9);
}

void measure(const char* link, DeviceSession& session, double seconds)
{
    const AuxWindowData data = kq7AuxWindowData();
    double varWindow = 0, latchWindow = 0, threadWindow = 0;
    {
        // Each window has a block of its own, so it is destroyed before the next one is built and
        // before the link is timed alone.
        VariableForm v(session, data);
        // With the window's own timer stopped, the loop's direct calls of the handler set the
        // pace, not the timer's interval.
        v.timer()->stop();
        // One unit here is 100 ticks, a whole pass. The link-alone loop below groups its steps the
        // same way, so the two figures compare directly.
        varWindow = rate(seconds, [&] {
            for (int n = 0; n < 100; ++n)
                v.Timer1_Timer();
        });
    }
    {
        LatchInputs l(session);
        l.timer()->stop();
        latchWindow = rate(seconds, [&] { l.Timer1_Timer(); });
    }
    {
        MultiThread m(session, data);
        m.ComStatus = session.LinkUp();
        m.ComAddress = session.DeviceAddress;
        m.ComPortNumber = session.ComPort;
        m.Baudrate = session.BaudText;
        m.show();
        m.timer()->stop();
        threadWindow = rate(seconds, [&] { m.Timer1_Timer(); });
        m.close();
    }
    double varLink = 0, latchLink = 0, threadLink = 0;
    {
        WindowLink w(session, data.ownLink);
        w.open();
        // Kept outside the timed step so that the poll carries its position from one call to the
        // next; its size matches the 100 steps of a pass.
        VariablePoll poll(100);
        varLink = rate(seconds, [&] {
            for (int n = 0; n < 100; ++n)
                poll.step(w.sendFn());
        });
        std::vector<std::optional<LatchRow>> latches;
        latchLink = rate(seconds, [&] { pollLatches(w.sendFn(), "XYZU", latches); });
        std::vector<std::optional<ThreadRow>> threads;
        threadLink = rate(seconds, [&] { pollThreads(w.sendFn(), 4, threads); });
        w.close();
    }
    // The link state is read once, after all six figures, so the mark does not tell which of them
    // was affected.
    std::printf("%-22s variables %7.1f passes/s (link alone %7.1f)  latches %7.1f ticks/s (%7.1f)  "
                "threads %7.1f ticks/s (%7.1f)%s\n",
                link, varWindow, varLink, latchWindow, latchLink, threadWindow, threadLink,
                session.LinkUp() ? "" : "  LINK LOST");
}

}  // namespace

int main(int argc, char** argv)
{
    // Has to come before the QApplication is constructed, because Qt picks its platform plugin
    // there.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // atof gives 0 for text that is not a number, so such an argument runs at the 0.2 s minimum.
    const double seconds = argc > 1 ? std::max(0.2, atof(argv[1])) : 2.0;
    sim::SimHarness harness;
    StderrReporter reporter;
    std::printf("KVR-KQ7-SA firmware 161, %.1f s per figure\n", seconds);

    QTemporaryDir dir;
    auto device = harness.device(sim::kq7Model(), "01");
    auto& line = harness.serialLine(115200, device);
    // Port number, address and baud rate here must agree with the session's settings below.
    sim::SimHarness::mapComPort(dir.path().toStdString(), 1, line.path());
    DeviceSession session(reporter, kq7LinkPolicies());
    session.setExeFolder(dir.path() + "/EXE");
    session.LinkType = DeviceSession::LinkRs485;
    session.DeviceAddress = "01";
    session.ComPort = 1;
    session.BaudText = "115200";
    session.setLinkUp(true);
    measure("RS-485 pty 115200", session, seconds);

    harness.plugUsb(harness.device(sim::kq7Model(), "02"));
    auto& usb = KinovarComApi::instance();
    int32_t handle = 1;
    // The device is opened only if the library loaded; a result of 0 counts as failure.
    if (!usb.load() || usb.open(0, handle) == 0) {
        std::fprintf(stderr, "cannot open the simulated USB device: %s\n", usb.loadError().c_str());
        return 1;
    }
    session.LinkType = DeviceSession::LinkUsb;
    session.UsbHandle = handle;
    session.attachUsbLink();
    // Set again so that a link lost in the RS-485 run does not mark the USB figures as lost.
    session.setLinkUp(true);
    measure("USB (simulated)", session, seconds);
    session.closeLink();
    return session.LinkUp() ? 0 : 1;
}
