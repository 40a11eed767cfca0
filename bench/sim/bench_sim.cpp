// The simulated controller's pace: a million exchanges straight through
// SimDevice::exchange, each recorded as a serial line records it, with the
// transcript off, as a small ring, at its default size and unbounded (as it
// once was); then exchanges over a pseudo-terminal line, as a GUI makes them.
// For each: exchanges per second, the longest single exchange (a stall the
// GUI would see as a lost link past its 100 ms wait) and resident memory.
//
//   bench_sim [exchanges, default 1000000] [serial exchanges, default 100000]
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>

#include "bench/benchutil.h"
#include "sim/core/sim.h"

using namespace kinovar::sim;
using Clock = std::chrono::steady_clock;

namespace {

using kinovar::bench::residentKb;

// The status poll's commands, in turn.
const char* const kCommands[] = {"PP", "PE", "PS", "MST", "DI", "DO", "EO", "AI1", "SASTAT", "TR"};

void direct(const char* label, size_t capacity, long n)
{
    SimTranscript transcript(capacity);
    SimDevice device(kq7Model(1785), "05");
    const long before = residentKb();
    double longest = 0;
    const auto start = Clock::now();
    for (long i = 0; i < n; ++i) {
        const auto t0 = Clock::now();
        SimEvent e;
        e.transport = Transport::Serial;
        e.link = "/dev/pts/0";
        e.device = "05";
        e.command = kCommands[i % std::size(kCommands)];
        SimOutcome out = device.exchange(e.command);
        e.kind = EventKind::Exchange;
        e.fault = toString(out.fault);
        e.reply = out.text;
        transcript.add(std::move(e));
        longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    const double s = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%-34s %10.0f exchanges/s  longest %7.2f ms  kept %7zu  memory +%ld KiB\n", label, n / s, longest,
                transcript.events().size(), residentKb() - before);
}

void serial(const char* label, size_t capacity, long n)
{
    SimHarness harness;
    harness.transcript().setCapacity(capacity);
    SimSerialLine& line = harness.serialLine(38400, harness.device(kq7Model(1785), "05"));
    const int fd = ::open(line.path().c_str(), O_RDWR | O_NOCTTY);
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    cfsetispeed(&t, B38400);
    cfsetospeed(&t, B38400);
    tcsetattr(fd, TCSANOW, &t);
    double longest = 0;
    const auto start = Clock::now();
    for (long i = 0; i < n; ++i) {
        const auto t0 = Clock::now();
        const std::string frame = std::string("@05") + kCommands[i % std::size(kCommands)] + "\r";
        if (::write(fd, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size()))
            break;
        char c = 0;
        while (::read(fd, &c, 1) == 1 && c != '\r') {
        }
        longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    const double s = std::chrono::duration<double>(Clock::now() - start).count();
    ::close(fd);
    std::printf("%-34s %10.0f exchanges/s  longest %7.2f ms  answered %zu\n", label, n / s, longest,
                harness.transcript().total(EventKind::Exchange));
}

}  // namespace

int main(int argc, char** argv)
{
    const long n = argc > 1 ? std::atol(argv[1]) : 1000000;
    const long serialN = argc > 2 ? std::atol(argv[2]) : 100000;
    std::printf("SimDevice::exchange + transcript, %ld exchanges:\n", n);
    // In the order of the memory they keep, as freed memory is not all given back.
    direct("  transcript off", 0, n);
    direct("  ring of 100 (kinovar-sim)", 100, n);
    direct("  default (100,000)", SimTranscript::kDefaultCapacity, n);
    direct("  unbounded", std::numeric_limits<size_t>::max(), n);
    std::printf("pseudo-terminal line at 38400 baud, %ld exchanges:\n", serialN);
    serial("  transcript off", 0, serialN);
    serial("  default (100,000)", SimTranscript::kDefaultCapacity, serialN);
    std::printf("peak resident memory %ld KiB\n", kinovar::bench::peakKb());
    return 0;
}
