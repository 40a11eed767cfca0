// The pseudo-terminal line as the programs see it: through QSerialPort.
#include <QCoreApplication>
#include <QSerialPort>

#include <chrono>

#include <gtest/gtest.h>

#include "sim/core/sim.h"

using namespace kinovar::sim;
using namespace std::chrono_literals;

namespace {

// Gathers the reply until it ends in CR or nothing more arrives for quietMs. The limit starts
// again with each chunk, so it bounds a pause and not the whole reply. Silence gives an empty
// array, which is what the test expects at the wrong rates.
QByteArray exchange(QSerialPort& port, const QByteArray& frame, int quietMs = 300)
{
    port.write(frame);
    port.waitForBytesWritten(1000);
    QByteArray got;
    while (!got.endsWith('\r') && port.waitForReadyRead(quietMs))
        got += port.readAll();
    return got;
}

TEST(SimSerialQt, ReopeningAtEachBaudRateFindsTheDeviceAtItsOwn)
{
    // QCoreApplication keeps references to argc and argv, so they are declared before it and
    // outlive it.
    int argc = 1;
    char name[] = "sim_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    SimHarness h;
    SimSerialLine& line = h.serialOnComPort(h.tempDir() + "/app", 3, 38400, h.device(kq7Model(), "05"));
    const QString path = QString::fromStdString(h.tempDir() + "/app/EXE/ports/COM3");
    int answered = 0;
    for (int baud : {9600, 19200, 38400, 57600, 115200}) {
        QSerialPort port(path);
        port.setBaudRate(baud);
        ASSERT_TRUE(port.open(QIODevice::ReadWrite)) << baud << port.errorString().toStdString();
        QByteArray reply = exchange(port, "@05DN\r", 100);
        if (baud == 38400) {
            EXPECT_EQ(reply, "KQ705\r");
            ++answered;
        } else {
            EXPECT_EQ(reply, "") << baud;
        }
        port.close();
    }
    EXPECT_EQ(answered, 1);
    // Closes may be recorded after port.close() has returned, so the test waits for all five
    // before it counts.
    ASSERT_TRUE(h.transcript().waitFor(
        [](const auto& ev) {
            return std::count_if(ev.begin(), ev.end(), [](const SimEvent& e) { return e.kind == EventKind::Close; }) >= 5;
        },
        2s))
        << h.transcript().dump();
    EXPECT_EQ(line.opens(), 5);
    EXPECT_EQ(h.transcript().count(EventKind::Open), 5u);
    // The frames sent at the other four rates leave no command behind.
    EXPECT_EQ(h.transcript().commands(), std::vector<std::string>{"DN"});
}

}  // namespace
