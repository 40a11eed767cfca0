// ProgTransfer's transfer rate against the simulated controller.
//
// For each link and program size it runs a whole download (program lines
// and page padding) and a whole upload in-process through the tool's own
// code (TransferTool: setup file, link, operation, result file), and prints
// lines per second beside the link's own limit:
//   - RS-485: the wire limit at 115,200 baud (10 bits a byte, the bytes of
//     the command frame and of its reply), and the bare exchange rate of
//     the pseudo-terminal (which has no baud limit of its own);
//   - USB and TCP: the bare exchange rate of the simulated controller
//     (one "SA" n read after another with no tool in between).
#include "common/link/kinovarcom_api.h"
#include "common/link/serial_frame.h"
#include "common/link/serial_port.h"
#include "common/link/tcp_link.h"
#include "progtransfer/transfertool.h"
#include "sim/core/sim.h"

#include <QCoreApplication>
#include <QSerialPort>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

using namespace kinovar;
using namespace kinovar::sim;
using namespace kinovar::transfer;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kBaud = 115200;

std::string programLine(int i) { return "L" + std::to_string(i) + ",11,2200,-350"; }

void writeText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

double seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

struct Run {
    double downloadRate = 0;  // lines written per second (program and padding)
    double uploadRate = 0;
    bool ok = false;
};

// Runs a download and an upload of `lines` lines through the tool.
Run runTool(const std::string& folder, std::vector<std::string> setupBase, int lines, SimDevice& device)
{
    Run r;
    std::string program;
    for (int i = 0; i < lines; ++i)
        program += programLine(i) + "\r\n";
    writeText(folder + "/CompileOut.txt", program + "\r\n");

    auto setup = [&](const std::string& op) {
        std::string text;
        for (const auto& l : setupBase)
            text += l + "\r\n";
        writeText(folder + "/progtransfer_setup.txt", text + "OPE:" + op + "\r\nFIL:CompileOut.txt\r\n");
    };
    TransferProgress quiet;

    setup("DOWNLOAD");
    device.withState([](SimState& s) { s.program.clear(); });
    TransferTool down(folder);
    down.readSetup();
    auto t0 = Clock::now();
    const bool downOk = down.run(quiet);
    const double downSeconds = seconds(t0);
    const auto written = device.withState([](SimState& s) { return s.program.size(); });
    r.downloadRate = static_cast<double>(written) / downSeconds;

    setup("UPLOAD");
    TransferTool up(folder);
    up.readSetup();
    t0 = Clock::now();
    const bool upOk = up.run(quiet);
    const double upSeconds = seconds(t0);
    r.uploadRate = static_cast<double>(lines) / upSeconds;
    r.ok = downOk && upOk;
    return r;
}

// Bare exchanges per second of `exchange` for `count` reads.
double bareRate(int count, const std::function<void(int)>& exchange)
{
    const auto t0 = Clock::now();
    for (int i = 0; i < count; ++i)
        exchange(i);
    return count / seconds(t0);
}

// Bytes on the RS-485 wire for one write and one read of line i.
double wireLimit(int lines, bool upload)
{
    double bytes = 0;
    for (int i = 0; i < lines; ++i) {
        const std::string line = programLine(i);
        const std::string n = std::to_string(i);
        if (upload)
            bytes += (3 + 2 + n.size() + 1) + (line.size() + 1);
        else
            bytes += (3 + 2 + n.size() + 1 + line.size() + 1) + 3;  // reply "OK" CR
    }
    return kBaud / 10.0 / (bytes / lines);
}

void report(const char* link, int lines, const Run& r, double limitDown, double limitUp, const char* limitName)
{
    std::printf("%-6s %5d lines  download %8.0f lines/s  upload %8.0f lines/s   %s: %8.0f / %8.0f lines/s "
                "(%.0f%% / %.0f%%)%s\n",
                link, lines, r.downloadRate, r.uploadRate, limitName, limitDown, limitUp,
                100.0 * r.downloadRate / limitDown, 100.0 * r.uploadRate / limitUp, r.ok ? "" : "  FAILED");
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::printf("ProgTransfer transfer rate against the simulated controller\n\n");

    for (const int lines : {1275, 7650}) {
        // RS-485 on a pseudo-terminal.
        {
            SimHarness sim;
            auto dev = sim.device(kq7Model(7650));
            SimSerialLine& line = sim.serialLine(kBaud, dev);
            const std::string app = sim.tempDir() + "/app";
            fs::create_directories(app + "/EXE");
            SimHarness::mapComPort(app, 3, line.path());
            const Run r = runTool(app + "/EXE",
                                  {"LIN:7650", "COM:SERIAL", "POR:3", "BAU:115200", "DEV:01", "MOD:KVR-KQ7-SA"},
                                  lines, *dev);
            report("RS-485", lines, r, wireLimit(lines, false), wireLimit(lines, true), "115200-baud wire");
            QSerialPort port;
            configureSerialPort(port, 3, kBaud, QString::fromStdString(app + "/EXE"));
            openSerialPort(port);
            const double bare = bareRate(lines, [&](int i) {
                const std::string f = SerialCommandFrame("01", "SA" + std::to_string(i));
                port.write(f.data(), static_cast<qint64>(f.size()));
                port.waitForBytesWritten(1000);
                QByteArray got;
                while (!got.endsWith('\r') && port.waitForReadyRead(1000))
                    got += port.readAll();
            });
            std::printf("       bare pseudo-terminal exchanges: %8.0f lines/s\n", bare);
        }
        // USB through the simulated build of KinovarCom.
        {
            SimHarness sim;
            auto dev = sim.device(kq7Model(7650));
            sim.plugUsb(dev);
            sim.usb();
            const std::string folder = sim.tempDir() + "/EXE";
            fs::create_directories(folder);
            const Run r = runTool(folder, {"LIN:7650", "COM:USB", "DEV:01", "MOD:KVR-KQ7-SA"}, lines, *dev);
            auto& api = KinovarComApi::instance();
            int32_t handle = 0;
            api.open(0, handle);
            const double bare = bareRate(lines, [&](int i) {
                unsigned char out[64] = {}, in[65] = {};
                const std::string c = "SA" + std::to_string(i);
                std::copy(c.begin(), c.end(), out);
                api.sendRecv(handle, out, 64, 64, in);
            });
            api.close(handle);
            report("USB", lines, r, bare, bare, "bare sim exchanges");
        }
        // Loopback TCP.
        {
            SimHarness sim;
            auto dev = sim.device(kn7Model());
            auto& server = sim.tcp(dev);
            const std::string folder = sim.tempDir() + "/EXE";
            fs::create_directories(folder);
            const Run r = runTool(folder,
                                  {"LIN:7650", "COM:ETHERNET", "IPA:" + server.address(), "POR:5001",
                                   "MOD:KVR-KN7-SA"},
                                  lines, *dev);
            TcpLink tcp;
            tcp.open(QString::fromStdString(server.address()), 5001, 3000);
            const double bare = bareRate(lines, [&](int i) { tcp.request("SA" + std::to_string(i), 2000); });
            report("TCP", lines, r, bare, bare, "bare sim exchanges");
        }
    }
    return 0;
}
