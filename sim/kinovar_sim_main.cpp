// kinovar-sim: one simulated controller, served until Ctrl+C, on a
// pseudo-terminal mapped as a COM port of an application folder, or on the
// simulated USB bus. It prints what it serves and how to reach it; on its
// standard input "status" prints the counts, "last" the latest exchanges,
// "quit" ends it.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "sim/core/sim.h"

namespace fs = std::filesystem;
using namespace kinovar::sim;

namespace {

// Checks each option before any system state is touched, then sets up signal handling, the harness
// and one way to reach the device, and finally waits in a poll loop for a signal, a report
// deadline or a typed command. The pipe is the state shared with the signal handler: the handler
// writes to its second end and the loop watches the first. Cleanup of the port link hangs on a
// destructor, so after the mapping is made the program has to end by returning from main, not by
// calling exit.
int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    // write() may be called from a signal handler, which printf or taking a lock may not. The
    // result is dropped because a failed write on a full pipe does no harm: the bytes already
    // there wake the loop.
    const char c = 's';
    (void)!::write(signalPipe[1], &c, 1);
}

// Gives nullopt for an unknown name, which main turns into an error. The line count reaches only
// the first two models; the factories in the map take no argument, so for them the option is
// checked but has no effect.
std::optional<ModelProfile> modelNamed(const std::string& name, long lines)
{
    if (name == "kq7")
        return kq7Model(lines);
    if (name == "kq7-zq8")
        return kq7Zq8Model(lines);
    const std::map<std::string, ModelProfile (*)()> others = {
        {"kq7-board", kq7BoardModel}, {"kq7-board-f", kq7BoardFModel}, {"kn7", kn7Model},
        {"lq7", lq7Model},            {"lf3", lf3Model},               {"kw9", kw9Model},
    };
    if (auto it = others.find(name); it != others.end())
        return it->second();
    return std::nullopt;
}

// The ID stays text so that its leading zero survives: "05" passes, "5" and "005" do not. The
// casts are needed because isdigit is undefined for a negative char.
bool validDeviceNumber(const std::string& id)
{
    return id.size() == 2 && std::isdigit(static_cast<unsigned char>(id[0])) &&
           std::isdigit(static_cast<unsigned char>(id[1]));
}

// The GUI that talks to a model, whose application folder is the default.
std::string guiOfModel(const std::string& model)
{
    if (model == "kn7")
        return "KN7Panel";
    if (model == "lq7")
        return "LQ7Panel";
    if (model == "lf3")
        return "LF3Panel";
    if (model == "kw9")
        return "KW9Panel";
    // Covers the kq7 variants and also any unknown name, so a new model with its own GUI needs a
    // branch above. main rejects unknown names before the resulting path is used.
    return "KQ7Panel";
}

// EXE/ports/COM<n> of an application folder, pointed at our line. A link
// that was there (a real port the user mapped) is put back at the end; one
// to a pseudo-terminal is taken for a simulator's leftover and not. A ports
// folder made here is removed again when it ends empty: while it exists, the
// GUIs look for every port in it and no longer fall back to /dev/ttyUSB<n-1>.
class PortMapping {
public:
    // Returns false with the reason in error. It is meant to be called once per object, since the
    // members remember a single link to undo.
    bool map(const fs::path& appFolder, int port, const std::string& target, std::string& error)
    {
        std::error_code ec;
        const fs::path dir = dir_ = appFolder / "EXE" / "ports";
        if (!fs::exists(appFolder / "EXE", ec)) {
            error = (appFolder / "EXE").string() + " does not exist (--app wants an application folder)";
            return false;
        }
        // Has to be asked before create_directories, after which the folder exists either way and
        // the destructor could not tell whether to remove it.
        madeDir_ = !fs::exists(dir, ec);
        fs::create_directories(dir, ec);
        if (ec) {
            error = "cannot make " + dir.string() + ": " + ec.message();
            return false;
        }
        link_ = dir / ("COM" + std::to_string(port));
        // symlink_status looks at the link itself, not at its target. A dangling link, such as one
        // to a terminal that is gone, therefore still counts as existing and gets replaced instead
        // of making create_symlink fail.
        const auto status = fs::symlink_status(link_, ec);
        if (fs::exists(status)) {
            if (!fs::is_symlink(status)) {
                error = link_.string() + " exists and is no symbolic link; not replacing it";
                return false;
            }
            const fs::path old = fs::read_symlink(link_, ec);
            // For example, a link to /dev/ttyUSB0 is remembered and restored later, while one to
            // /dev/pts/4 is dropped.
            if (!old.string().starts_with("/dev/pts/"))
                previous_ = old;
            fs::remove(link_, ec);
        }
        fs::create_symlink(target, link_, ec);
        if (ec) {
            error = "cannot link " + link_.string() + ": " + ec.message();
            return false;
        }
        // Set only after the link is made. An empty target_ tells the destructor that there is no
        // link of ours to take down.
        target_ = target;
        return true;
    }
    const fs::path& link() const { return link_; }
    // Uses the error_code overloads throughout, because an exception leaving a destructor would
    // end the program. With TCP or USB, map() is never called and nothing here takes effect.
    ~PortMapping()
    {
        std::error_code ec;
        // Unless someone has mapped the port since.
        if (!target_.empty() && fs::read_symlink(link_, ec) == fs::path(target_)) {
            fs::remove(link_, ec);
            if (!previous_.empty())
                fs::create_symlink(previous_, link_, ec);
        }
        if (madeDir_)
            fs::remove(dir_, ec);  // only when empty
    }

private:
    bool madeDir_ = false;
    fs::path dir_;
    fs::path link_;
    std::string target_;
    fs::path previous_;
};

void printStatus(SimTranscript& t)
{
    std::printf("exchanges=%zu unanswered=%zu opens=%zu closes=%zu\n", t.total(EventKind::Exchange),
                t.total(EventKind::Unanswered), t.total(EventKind::Open), t.total(EventKind::Close));
    // Without the flush the counts would sit in the buffer when standard output is a pipe or a
    // file.
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("kinovar-sim");
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "A simulated motion controller, to try the GUIs without one. It answers on a\n"
        "pseudo-terminal mapped as COM<n> of an application folder, with --usb on the\n"
        "simulated USB bus, or with --tcp on a loopback address, until Ctrl+C. On standard\n"
        "input: status, last, quit. It prints \"Stop it with Ctrl+C\" once it serves.\n"
        "Exit status: 0 when stopped, 3 when the --tcp address is taken by another\n"
        "program, 2 on any other error.");
    parser.addHelpOption();
    const QCommandLineOption model("model",
                                   "Controller model: kq7, kq7-zq8, kq7-board, kq7-board-f, kn7, lq7, lf3, kw9 "
                                   "(default kq7).",
                                   "name", "kq7");
    const QCommandLineOption lines("lines", "Program memory of a kq7 or kq7-zq8: 1275, 1530, 1785 or 3230 (default 1275).",
                                   "n", "1275");
    const QCommandLineOption id("id", "Device ID, two digits (default 05).", "nn", "05");
    const QCommandLineOption baud("baud", "Baud rate: 9600, 19200, 38400, 57600 or 115200 (default 38400).",
                                  "rate", "38400");
    const QCommandLineOption appDir("app", "Application folder whose EXE/ports/COM<n> is mapped (default: "
                                           "that of the model's GUI in this build).",
                                    "folder");
    const QCommandLineOption com("com", "COM port number to take (default 3).", "n", "3");
    const QCommandLineOption usb("usb", "Serve on the simulated USB bus instead of a COM port.");
    const QCommandLineOption tcp("tcp", "Serve on TCP port 5001 of this loopback address (as 127.0.0.2) "
                                        "instead of a COM port (for a kn7).",
                                 "address");
    const QCommandLineOption report("report", "Print the counts every this many seconds (default: never).",
                                    "seconds", "0");
    const QCommandLineOption keep("keep", "Latest events kept for \"last\" (default 100).", "n", "100");
    const QCommandLineOption timeScale("time-scale",
                                       "Axes move this many times faster than the speed set (default 1: "
                                       "real time).",
                                       "factor", "1");
    parser.addOptions({model, lines, id, baud, appDir, com, usb, tcp, report, keep, timeScale});
    parser.process(app);

    // Returns the exit status so that a caller can write "return fail(...)"; it does not end the
    // program itself.
    auto fail = [](const std::string& why) {
        std::fprintf(stderr, "kinovar-sim: %s\n", why.c_str());
        return 2;
    };
    // Reused by each numeric option below. Every conversion overwrites it, so it must be tested
    // before the next one.
    bool ok = false;
    const long memoryLines = parser.value(lines).toLong(&ok);
    if (!ok || memoryLines <= 0)
        return fail("--lines wants a positive number");
    const auto profile = modelNamed(parser.value(model).toStdString(), memoryLines);
    const std::string gui = guiOfModel(parser.value(model).toStdString());
    const std::string defaultApp = std::string(KINOVAR_SIM_APPS_DIR) + "/" + gui;
    if (!profile)
        return fail("unknown model \"" + parser.value(model).toStdString() + "\" (see --help)");
    const std::string deviceId = parser.value(id).toStdString();
    if (!validDeviceNumber(deviceId))
        return fail("--id wants two digits, as 05");
    const int baudRate = parser.value(baud).toInt(&ok);
    if (!ok || (baudRate != 9600 && baudRate != 19200 && baudRate != 38400 && baudRate != 57600 &&
                baudRate != 115200))
        return fail("--baud wants 9600, 19200, 38400, 57600 or 115200");
    const int port = parser.value(com).toInt(&ok);
    if (!ok || port < 1 || port > 256)
        return fail("--com wants a port number from 1 to 256");
    const double reportSeconds = parser.value(report).toDouble(&ok);
    if (!ok || reportSeconds < 0)
        return fail("--report wants a number of seconds");
    const long keepEvents = parser.value(keep).toLong(&ok);
    if (!ok || keepEvents < 0)
        return fail("--keep wants a number of events");
    const double scale = parser.value(timeScale).toDouble(&ok);
    // Written as !(scale > 0) so that NaN is refused too, since any comparison with NaN is false;
    // isfinite then refuses infinity.
    if (!ok || !(scale > 0) || !std::isfinite(scale))
        return fail("--time-scale wants a number above 0");

    // Non-blocking, so the handler can never hang on a full pipe. The pipe must exist before the
    // handlers are installed, as they write to it.
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return fail("no pipe");
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    // Installed before the harness and the link exist, so a Ctrl+C during setup stays in the pipe
    // and ends the loop at its first poll, with the destructors still run.
    for (int s : {SIGINT, SIGTERM, SIGHUP})
        sigaction(s, &sa, nullptr);
    // A write to a closed pipe or socket then fails with EPIPE instead of killing the process,
    // which would skip the removal of the link.
    std::signal(SIGPIPE, SIG_IGN);

    SimHarness harness;  // before the mapping: the line outlives the link to it
    harness.transcript().setCapacity(static_cast<size_t>(keepEvents));
    harness.setTimeScale(scale);
    auto device = harness.device(*profile, deviceId);
    const std::string what = profile->modelName + " (ID reply \"" + profile->idReply + "\", " +
                             std::to_string(profile->memoryLines) + " lines) as device " + deviceId;
    PortMapping mapping;
    std::unique_ptr<SimTcpServer> tcpServer;
    // One way of serving is chosen, in the order TCP, USB, COM port: with both --tcp and --usb
    // given, TCP wins.
    if (parser.isSet(tcp)) {
        const std::string address = parser.value(tcp).toStdString();
        if (address.rfind("127.", 0) != 0)
            return fail("--tcp wants a loopback address, as 127.0.0.2");
        try {
            tcpServer = std::make_unique<SimTcpServer>(harness.transcript(), device, address);
        } catch (const std::system_error& e) {
            // The status from fail is ignored here because a taken address has its own, 3. This
            // handler must precede the one for std::exception, the base class, which would
            // otherwise catch it.
            fail(e.what());
            return e.code() == std::errc::address_in_use ? 3 : 2;
        } catch (const std::exception& e) {
            return fail(e.what());
        }
        std::printf("kinovar-sim: %s on TCP %s:5001\n", what.c_str(), address.c_str());
        std::printf("  In KN7Panel: Device IP %s, then Ethernet.\n", address.c_str());
    } else if (parser.isSet(usb)) {
        harness.plugUsb(device);
        const std::string socket = harness.usb().socketPath();
        std::printf("kinovar-sim: %s on the simulated USB bus, product \"%s\"\n", what.c_str(),
                    SimHarness::productString(*device).c_str());
        std::printf("  A GUI sees it only with the simulated USB library and this bus; start it (then choose USB) as\n"
                    "    KINOVAR_SIM_USB_SOCKET=%s LD_LIBRARY_PATH=%s %s/%s\n",
                    socket.c_str(), KINOVAR_SIM_USB_LIB_DIR, defaultApp.c_str(), gui.c_str());
    } else {
        SimSerialLine& line = harness.serialLine(baudRate, device);
        std::string error;
        const std::string folder = parser.isSet(appDir) ? parser.value(appDir).toStdString() : defaultApp;
        if (!mapping.map(folder, port, line.path(), error))
            return fail(error);
        std::printf("kinovar-sim: %s at %d baud on %s, mapped as COM%d (%s)\n", what.c_str(), baudRate,
                    line.path().c_str(), port, mapping.link().c_str());
        std::printf("  In the GUI of that application folder: COM%d, %d baud, ID %s (or search for it).\n", port,
                    baudRate, deviceId.c_str());
    }
    std::printf("  Stop it with Ctrl+C (or SIGTERM).%s\n",
                isatty(STDIN_FILENO) ? " Type status, last or quit and Enter here." : "");
    // A script that waits for the line above through a pipe would not see it without this flush.
    std::fflush(stdout);

    // Whole milliseconds, as poll wants them: 2.5 seconds becomes 2500. Zero means no reports.
    const int reportMs = static_cast<int>(reportSeconds * 1000);
    bool stdinOpen = true;
    std::string input;
    auto nextReport = std::chrono::steady_clock::now() + std::chrono::milliseconds(reportMs);
    while (true) {
        // poll skips a negative descriptor. Once standard input has ended it must be left out, as
        // it would be ready at every call and the loop would spin.
        pollfd fds[2] = {{signalPipe[0], POLLIN, 0}, {stdinOpen ? STDIN_FILENO : -1, POLLIN, 0}};
        int timeout = -1;
        if (reportMs > 0) {
            // The time left is worked out anew each round, so typed commands do not postpone a
            // report. An overdue one gives a negative value, raised to 0 because a negative
            // timeout makes poll wait forever.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                nextReport - std::chrono::steady_clock::now());
            timeout = static_cast<int>(std::max<long long>(0, left.count()));
        }
        const int n = poll(fds, 2, timeout);
        // An interrupted poll is no error. revents is still 0 from the initialiser, so the round
        // does nothing with the descriptors and the next poll finds the handler's byte.
        if (n < 0 && errno != EINTR)
            break;
        if (fds[0].revents)
            break;
        if (reportMs > 0 && std::chrono::steady_clock::now() >= nextReport) {
            printStatus(harness.transcript());
            // Counts from the last deadline, not from now, so small delays do not add up. If the
            // loop was held up past the next deadline as well, the schedule restarts from now
            // instead of printing a burst.
            nextReport += std::chrono::milliseconds(reportMs);
            if (nextReport < std::chrono::steady_clock::now())
                nextReport = std::chrono::steady_clock::now() + std::chrono::milliseconds(reportMs);
        }
        if (stdinOpen && fds[1].revents) {
            char buf[256];
            const ssize_t got = ::read(STDIN_FILENO, buf, sizeof buf);
            if (got <= 0) {
                stdinOpen = false;  // no terminal (run in the background): signals only
                continue;
            }
            input.append(buf, static_cast<size_t>(got));
            bool quit = false;
            // A read may end in mid-line: "stat" waits in input until "us" and the newline arrive.
            // One read may also bring several lines, each handled in turn.
            for (size_t end; (end = input.find('\n')) != std::string::npos;) {
                std::string cmd = input.substr(0, end);
                input.erase(0, end + 1);
                while (!cmd.empty() && (cmd.back() == '\r' || cmd.back() == ' '))
                    cmd.pop_back();
                if (cmd == "status") {
                    printStatus(harness.transcript());
                } else if (cmd == "last") {
                    std::fputs(harness.transcript().dump().c_str(), stdout);
                    std::fflush(stdout);
                } else if (cmd == "quit") {
                    // Only a flag, as a break here would leave just the inner loop. Commands after
                    // quit in the same input still run before the outer loop ends.
                    quit = true;
                } else if (!cmd.empty()) {
                    std::printf("commands: status, last, quit\n");
                    std::fflush(stdout);
                }
            }
            if (quit)
                break;
        }
    }
    // Reached on a signal as well as on quit. The link is removed after these lines, when main
    // returns and mapping is destroyed ahead of harness.
    printStatus(harness.transcript());
    std::printf("kinovar-sim: stopped\n");
    std::fflush(stdout);
    return 0;
}
