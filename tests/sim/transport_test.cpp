// The RS-485 line on a pseudo-terminal and the TCP server, driven the way
// the programs drive them.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include <gtest/gtest.h>

#include "paramnames.h"
#include "sim/core/sim.h"

using namespace kinovar::sim;
using namespace std::chrono_literals;

namespace {

// Any rate other than 38400 and 19200 becomes 9600.
speed_t speedOf(int baud)
{
    return baud == 38400 ? B38400 : baud == 19200 ? B19200 : B9600;
}

// A raw serial port on the pseudo-terminal, as the programs configure it.
class Port {
public:
    // Starts from the line's present settings and makes them raw, so that CR and zero bytes pass
    // unchanged. If the open fails, fd_ stays -1 and ok() reports it. The speed belongs to the
    // terminal and not to this descriptor: a second Port on the same path changes it for the first
    // as well.
    Port(const std::string& path, int baud)
    {
        fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        termios t{};
        tcgetattr(fd_, &t);
        cfmakeraw(&t);
        cfsetispeed(&t, speedOf(baud));
        cfsetospeed(&t, speedOf(baud));
        tcsetattr(fd_, TCSANOW, &t);
    }
    ~Port()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    // A failed ASSERT leaves only this function, so the calling test runs on.
    void send(const std::string& bytes) { ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
    // Reads until CR (included) or until nothing arrives for `quiet`.
    std::string reply(std::chrono::milliseconds quiet = 300ms)
    {
        std::string got;
        while (true) {
            pollfd p{fd_, POLLIN, 0};
            // The quiet time starts again for each byte, so a slow reply is read whole as long as
            // no single gap reaches it.
            if (poll(&p, 1, static_cast<int>(quiet.count())) <= 0)
                return got;
            char c;
            // A hang-up also wakes poll; the read then fails and what came so far is returned.
            if (::read(fd_, &c, 1) != 1)
                return got;
            got += c;
            if (c == '\r')
                return got;
        }
    }

private:
    int fd_ = -1;
};

TEST(SimSerial, OnlyTheAddressedDeviceAtTheLineSpeedAnswers)
{
    SimHarness h;
    SimSerialLine& line = h.serialLine(38400, h.device(kq7Model(1785), "05"));
    line.attach(h.device(kq7Model(), "07"));
    Port port(line.path(), 38400);
    ASSERT_TRUE(port.ok());
    port.send("@05DN\r");
    EXPECT_EQ(port.reply(), "KQ705\r");
    port.send("@07DN\r");
    EXPECT_EQ(port.reply(), "KQ707\r");
    port.send("@12DN\r");
    EXPECT_EQ(port.reply(100ms), "");
    port.send("@05SA1784\r");
    EXPECT_EQ(port.reply(), "\r");
    // Opened only for its side effect: it sets the shared terminal to 9600, so the next frame from
    // the first port goes out at a speed the device does not have.
    Port wrongSpeed(line.path(), 9600);  // same line, other settings
    port.send("@05DN\r");
    EXPECT_EQ(port.reply(100ms), "");

    auto events = h.transcript().events();
    ASSERT_GE(h.transcript().count(EventKind::Open), 1u) << h.transcript().dump();
    EXPECT_EQ(events.front().kind, EventKind::Open);
    EXPECT_EQ(events.front().pid, getpid());
    // Only answered commands are listed. The two unanswered frames are the one to address 12 and
    // the one sent at the wrong speed.
    EXPECT_EQ(h.transcript().commands(), (std::vector<std::string>{"DN", "DN", "SA1784"}));
    EXPECT_EQ(h.transcript().count(EventKind::Unanswered), 2u) << h.transcript().dump();
}

// Each fault is added just before the command it names. Every case reads the line to its end or to
// silence, so no bytes are left over for the next one.
TEST(SimSerial, FaultsShapeTheBytesOnTheLine)
{
    SimHarness h;
    auto dev = h.device(kq7Model(), "01");
    SimSerialLine& line = h.serialLine(9600, dev);
    Port port(line.path(), 9600);
    dev->addFault(SimFault::crOnlyReply("DN"));
    port.send("@01DN\r");
    EXPECT_EQ(port.reply(), "\r");
    dev->addFault(SimFault::silence("ID"));
    port.send("@01ID\r");
    EXPECT_EQ(port.reply(150ms), "");
    dev->addFault(SimFault::splitReply("VER", 2, 250));
    port.send("@01VER\r");
    // The reply "V161" is split after 2 bytes with a pause of 250 ms. The first read gives up
    // after 100 ms of quiet; the second allows 300 ms, enough for the remaining 150 or so. The
    // lower bound of 200 ms leaves room for the time between the send and t0.
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(port.reply(100ms), "V1");  // the line goes quiet inside the reply
    EXPECT_EQ(port.reply(), "61\r");
    EXPECT_GE(std::chrono::steady_clock::now() - t0, 200ms);
}

TEST(SimSerial, BoardRecordsMayHoldCrAndZero)
{
    SimHarness h;
    auto dev = h.device(kq7BoardFModel(), "01");
    SimSerialLine& line = h.serialLine(9600, dev);
    Port port(line.path(), 9600);
    // The explicit length of 6 keeps the zero byte from ending the string. The CR at the second
    // byte must not end the frame either, or the stored record would be cut short.
    const std::string record("\x41\r\x00\x43\x44\x45", 6);
    port.send("@01SA9=" + record + "\r");
    EXPECT_EQ(port.reply(), "OK\r");
    EXPECT_EQ(dev->withState([](SimState& s) { return s.program[9]; }), record);
}

TEST(SimSerial, PortMapsIntoAnApplicationFolder)
{
    SimHarness h;
    SimSerialLine& line = h.serialOnComPort(h.tempDir() + "/app", 3, 9600, h.device(kq7Model(), "01"));
    auto link = std::filesystem::path(h.tempDir()) / "app/EXE/ports/COM3";
    // The COM name is a symbolic link to the pseudo-terminal, so opening either path reaches the
    // same line.
    EXPECT_EQ(std::filesystem::read_symlink(link), line.path());
    Port port(link.string(), 9600);
    port.send("@01DN\r");
    EXPECT_EQ(port.reply(), "KQ701\r");
}

TEST(SimSerial, DroppedLineHangsUpTheProgramsPort)
{
    SimHarness h;
    auto dev = h.device(kq7Model(), "01");
    SimSerialLine& line = h.serialLine(9600, dev);
    Port port(line.path(), 9600);
    dev->addFault(SimFault::dropLink());
    port.send("@01DN\r");
    // An empty reply alone could also be plain silence; the Drop event awaited below tells the two
    // apart.
    EXPECT_EQ(port.reply(200ms), "");
    EXPECT_TRUE(h.transcript().waitFor(
        [](const auto& ev) {
            return std::any_of(ev.begin(), ev.end(), [](const SimEvent& e) { return e.kind == EventKind::Drop; });
        },
        2s));
}

// Returns a connected socket that the caller must close, or -1 with the socket already closed.
int connectTo(const std::string& address, int port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address.c_str(), &a.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    // Without this, TCP may hold back a small command while earlier data is unacknowledged, which
    // would upset the short quiet times.
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// The command goes out with no terminator. The reply includes its NUL, so an empty reply is one
// byte long while silence gives an empty string.
std::string tcpExchange(int fd, const std::string& command, std::chrono::milliseconds quiet = 300ms)
{
    ::send(fd, command.data(), command.size(), 0);
    std::string got;
    while (true) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(quiet.count())) <= 0)
            return got;
        char c;
        if (::recv(fd, &c, 1, 0) != 1)
            return got;
        got += c;
        if (c == '\0')
            return got;
    }
}

TEST(SimTcp, RepliesEndWithNulAndTheTranscriptNamesTheProcess)
{
    SimHarness h;
    auto dev = h.device(kn7Model(), "02");
    SimTcpServer& server = h.tcp(dev);
    EXPECT_EQ(server.port(), 5001);
    EXPECT_TRUE(server.address().starts_with("127.0.0."));
    int fd = connectTo(server.address(), server.port());
    ASSERT_GE(fd, 0);
    // The length counts the NUL: five characters and the terminator make 6. A plain literal would
    // stop before it.
    EXPECT_EQ(tcpExchange(fd, "DN"), std::string("KN702\0", 6));
    dev->addFault(SimFault::emptyReply("ID"));
    EXPECT_EQ(tcpExchange(fd, "ID"), std::string("\0", 1));
    dev->addFault(SimFault::silence("ID"));
    EXPECT_EQ(tcpExchange(fd, "ID", 100ms), "");
    server.setNoTerminator(true);
    // With no NUL to end on, this read returns only after the full quiet time.
    EXPECT_EQ(tcpExchange(fd, "VER"), "V120");
    ::close(fd);
    ASSERT_TRUE(h.transcript().waitFor(
        [](const auto& ev) {
            return std::count_if(ev.begin(), ev.end(), [](const SimEvent& e) { return e.kind == EventKind::Close; }) == 1;
        },
        2s));
    auto events = h.transcript().events();
    EXPECT_EQ(events.front().kind, EventKind::Open);
    EXPECT_EQ(events.front().pid, getpid());
}

TEST(SimTcp, TwoControllersGetTwoAddresses)
{
    SimHarness h;
    SimTcpServer& a = h.tcp(h.device(kn7Model(), "01"));
    SimTcpServer& b = h.tcp(h.device(kn7Model(), "02"));
    // Both servers use port 5001, so only the address tells them apart; the KN702 reply proves
    // that the second address leads to the second device.
    EXPECT_NE(a.address(), b.address());
    int fd = connectTo(b.address(), 5001);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(tcpExchange(fd, "DN"), std::string("KN702\0", 6));
    ::close(fd);
}

// What a KN7 served over TCP answers to "IP": the address it is reached at,
// unless one was preset or set with "IP=".
struct IpCase {
    const char* name;
    const char* preset;                // the address in the state before serving; nullptr: none
    std::vector<std::string> before;   // sent first, each answered
    const char* expected;              // nullptr: the served address
};
// gtest finds this by argument lookup and prints the case name in place of raw bytes.
void PrintTo(const IpCase& c, std::ostream* os) { *os << c.name; }

class SimTcpIp : public ::testing::TestWithParam<IpCase> {};

TEST_P(SimTcpIp, AnswersTheAddressItIsReachedAt)
{
    const IpCase& c = GetParam();
    SimHarness h;
    auto dev = h.device(kn7Model(), "01");
    // The preset must be in the state before h.tcp() serves the device, since the case is about
    // serving one that already has an address.
    if (c.preset)
        dev->withState([&](SimState& s) { s.values["ip"] = c.preset; });
    SimTcpServer& server = h.tcp(dev);
    int fd = connectTo(server.address(), server.port());
    ASSERT_GE(fd, 0);
    for (const std::string& command : c.before)
        EXPECT_FALSE(tcpExchange(fd, command).empty()) << command;
    // The served address is known only once the server exists, so a null expectation is resolved
    // here.
    const std::string expected = c.expected ? c.expected : server.address();
    EXPECT_EQ(tcpExchange(fd, "IP"), expected + '\0');
    ::close(fd);
}

// "IP=10.1.2" has two dots where the handler wants three, so it is refused and the stored address
// stays. The refusal is still a reply, which satisfies the check on the commands sent first.
INSTANTIATE_TEST_SUITE_P(
    Kn7, SimTcpIp,
    ::testing::Values(IpCase{"served address", nullptr, {}, nullptr},
                      IpCase{"refused change keeps the served address", nullptr, {"IP=10.1.2"}, nullptr},
                      IpCase{"address set with IP=", nullptr, {"IP=10.1.2.3"}, "10.1.2.3"},
                      IpCase{"address preset before serving", "10.0.0.7", {}, "10.0.0.7"}),
    kinovar::test::paramNames([](const IpCase& c) { return c.name; }));

TEST(SimTranscript, KeepsTheLatestEventsInOrderAndCountsThemAll)
{
    // A long run keeps a bounded record: the oldest exchanges go, the
    // latest stay in order, and the totals still count every one.
    SimHarness h;
    h.transcript().setCapacity(10);
    SimSerialLine& line = h.serialLine(9600, h.device(kq7Model(), "01"));
    Port port(line.path(), 9600);
    for (int i = 0; i < 25; ++i) {
        port.send("@01SA" + std::to_string(i) + "\r");
        ASSERT_NE(port.reply(2000ms), "") << i;
    }
    // A reply can reach the test before its event is recorded, so wait until the last command is
    // in.
    ASSERT_TRUE(h.transcript().waitFor(
        [](const auto& ev) { return !ev.empty() && ev.back().command == "SA24"; }, 2s));
    const auto kept = h.transcript().commands();
    ASSERT_LE(kept.size(), 10u);
    ASSERT_GE(kept.size(), 5u);
    // Works for any number kept: with 10, index 0 is SA15 and index 9 is SA24.
    for (size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(kept[i], "SA" + std::to_string(25 - kept.size() + i));
    EXPECT_EQ(h.transcript().total(EventKind::Exchange), 25u);

    // Off: nothing kept, still counted; clear() starts the counts again.
    h.transcript().setCapacity(0);
    // A capacity of 0 also discards what was already kept.
    EXPECT_TRUE(h.transcript().events().empty());
    port.send("@01DN\r");
    ASSERT_NE(port.reply(2000ms), "");
    EXPECT_TRUE(h.transcript().events().empty());
    EXPECT_EQ(h.transcript().total(EventKind::Exchange), 26u);
    h.transcript().clear();
    EXPECT_EQ(h.transcript().total(EventKind::Exchange), 0u);
}

}  // namespace
