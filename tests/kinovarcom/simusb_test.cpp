// The simulated build of the USB layer, reached through the programs'
// loader, in this process and from a second one.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstring>

#include <gtest/gtest.h>

#include "common/link/kinovarcom_api.h"
#include "sim/core/sim.h"

// Drives the simulated USB layer through the loader, both in this process and from a spawned
// probe. The SimUsb tests plug simulated devices into the harness, call the shared KinovarComApi
// and then check the returned bytes or the harness transcript, which notes opens, exchanges and
// closes with the process that made them. The probe gets the harness's child environment, so its
// claims meet those made here. The KinovarComLoader tests do without the harness and check how
// calls fail when the library is absent, lacks the functions or has no bus.
extern char** environ;

using namespace kinovar::sim;
using kinovar::KinovarComApi;
using namespace std::chrono_literals;

namespace {

// Pads with zeros to the 64 bytes that sendRecv is given here and cuts anything longer. "DN"
// becomes two letters and 62 NULs.
std::array<unsigned char, 64> packet(const std::string& command)
{
    std::array<unsigned char, 64> p{};
    std::memcpy(p.data(), command.data(), std::min<size_t>(command.size(), 64));
    return p;
}

// The length is bounded because a reply that fills all 64 bytes has no terminator.
std::string text(const std::array<unsigned char, 64>& p)
{
    return std::string(reinterpret_cast<const char*>(p.data()), strnlen(reinterpret_cast<const char*>(p.data()), 64));
}

// Runs the probe program with the harness's child environment; its output.
std::string probe(SimHarness& h, std::vector<std::string> args)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    for (auto& [k, v] : h.childEnvironment())
        env.push_back(k + "=" + v);
    // These pointers lead into the strings of env, so env must be complete before this point; a
    // later push_back could move the strings.
    std::vector<char*> envp;
    for (auto& s : env)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    // The program's own path becomes argv[0], and it has to go in before the pointers are taken
    // below.
    args.insert(args.begin(), KINOVARCOM_PROBE);
    std::vector<char*> argv;
    for (auto& s : args)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    int pipeFds[2];
    EXPECT_EQ(pipe(pipeFds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the write end of the pipe, which is how its printf lines
    // get here.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, KINOVARCOM_PROBE, &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    // While this process held a write end, the read loop would never see end of file.
    close(pipeFds[1]);
    std::string out;
    char buf[512];
    ssize_t n;
    // The output is drained before waitpid, so a child that fills the pipe can't block for ever.
    while ((n = read(pipeFds[0], buf, sizeof buf)) > 0)
        out.append(buf, static_cast<size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return out;
}

class SimUsb : public ::testing::Test {
protected:
    SimHarness h;
    KinovarComApi& api = KinovarComApi::instance();
};

TEST_F(SimUsb, LoaderFindsTheSimulatedBuildFirst)
{
    h.usb();
    ASSERT_TRUE(api.load()) << api.loadError();
    EXPECT_NE(api.loadedPath().find("sim-usb"), std::string::npos) << api.loadedPath();
    EXPECT_EQ(api.loadError(), "");
}

TEST_F(SimUsb, ListsDevicesWithTheirProductStrings)
{
    h.plugUsb(h.device(kq7Model(), "01"));
    h.plugUsb(h.device(kn7Model(), "02"), "other kn702 thing");
    // 300 characters are more than the 257-byte buffer holds; the check below expects 256 of them
    // and a terminator.
    h.plugUsb(h.device(kq7Model(), "03"), std::string(300, 'K'));
    int32_t n = -1;
    ASSERT_EQ(api.getNumDevices(n), 1);
    EXPECT_EQ(n, 3);
    unsigned char buf[257];
    // The filler holds no NUL, so the string ends where it should only if the call writes the
    // terminator itself.
    std::memset(buf, 0xAA, sizeof buf);
    api.getProductString(0, buf, 0);
    EXPECT_STREQ(reinterpret_cast<char*>(buf), "Kinovar KQ701 Motion Controller");
    api.getProductString(1, buf, 0);
    EXPECT_STREQ(reinterpret_cast<char*>(buf), "other kn702 thing");
    api.getProductString(2, buf, 0);
    EXPECT_EQ(std::strlen(reinterpret_cast<char*>(buf)), 256u);
    // Index 3 is one past the last of three devices: the call fails and also empties the buffer,
    // which still held the K's.
    EXPECT_EQ(api.getProductString(3, buf, 0), 0);
    EXPECT_EQ(buf[0], 0);
}

TEST_F(SimUsb, ExchangesPacketsAndRecordsOpensAndCloses)
{
    auto dev = h.device(kq7Model(1785), "05");
    h.plugUsb(dev);
    int32_t handle = 1;
    api.setTimeouts(5000, 5000);
    ASSERT_NE(api.open(0, handle), 0);
    EXPECT_NE(handle, 1);
    std::array<unsigned char, 64> in{};
    // With the buffer prefilled, the zeros checked after the five letters of "KQ705" must come
    // from the call.
    in.fill(0x55);
    ASSERT_NE(api.sendRecv(handle, packet("DN").data(), 64, 64, in.data()), 0);
    EXPECT_EQ(text(in), "KQ705");
    EXPECT_TRUE(std::all_of(in.begin() + 5, in.end(), [](unsigned char c) { return c == 0; }));
    std::string full(64, 'A');
    // "SA7=" and 60 letters make exactly 64 bytes, so this command travels without a NUL at its
    // end.
    ASSERT_NE(api.sendRecv(handle, packet("SA7=" + full.substr(4)).data(), 64, 64, in.data()), 0);
    ASSERT_NE(api.sendRecv(handle, packet("SA1784").data(), 64, 64, in.data()), 0);
    EXPECT_EQ(text(in), "");
    EXPECT_NE(api.close(handle), 0);
    EXPECT_EQ(api.sendRecv(handle, packet("DN").data(), 64, 64, in.data()), 0);

    auto events = h.transcript().events();
    // One open, three exchanges and one close; the send on the closed handle leaves no event.
    ASSERT_EQ(events.size(), 5u) << h.transcript().dump();
    EXPECT_EQ(events[0].kind, EventKind::Open);
    EXPECT_EQ(events[1].command, "DN");
    EXPECT_EQ(events[2].command, "SA7=" + full.substr(4));
    EXPECT_EQ(events[4].kind, EventKind::Close);
    for (const SimEvent& e : events) {
        EXPECT_EQ(e.pid, getpid());
        EXPECT_EQ(e.transport, Transport::Usb);
    }
}

TEST_F(SimUsb, BoardRecordsTravelWholeInBothDirections)
{
    auto dev = h.device(kq7BoardFModel(), "01");
    h.plugUsb(dev);
    int32_t handle = 1;
    ASSERT_NE(api.open(0, handle), 0);
    // The length is given because the second byte is a NUL, at which a plain literal would end.
    const std::string record("\x41\x00\x42\x43\x44\x45", 6);
    std::array<unsigned char, 64> in{};
    ASSERT_NE(api.sendRecv(handle, packet("SA3=" + record).data(), 64, 64, in.data()), 0);
    ASSERT_NE(api.sendRecv(handle, packet("SA3").data(), 64, 64, in.data()), 0);
    // Compares the six record bytes and one more, which must be zero padding. text() would stop at
    // the NUL inside the record.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(in.data()), 7), record + std::string(1, '\0'));
}

TEST_F(SimUsb, OpenIsExclusiveAcrossProcessesAndEndsWithTheProcess)
{
    h.plugUsb(h.device(kq7Model(), "01"));
    int32_t handle = 1;
    ASSERT_NE(api.open(0, handle), 0);
    // A refused open leaves the probe's handle at its starting value of 1.
    EXPECT_NE(probe(h, {"open", "0"}).find("open=0 handle=1"), std::string::npos);
    api.close(handle);
    // The steps share one process, so "send" uses the handle that "open" got.
    std::string out = probe(h, {"list", "open", "0", "send", "DN"});
    EXPECT_NE(out.find("count=1,1\nproduct 0=Kinovar KQ701 Motion Controller"), std::string::npos) << out;
    EXPECT_NE(out.find("open=1"), std::string::npos) << out;
    EXPECT_NE(out.find("send=1 reply=KQ701"), std::string::npos) << out;
    // The child ended without closing: its claim went with it.
    ASSERT_TRUE(h.transcript().waitFor(
        [](const auto& ev) { return ev.back().kind == EventKind::Close; }, 2s))
        << h.transcript().dump();
    EXPECT_NE(h.transcript().events().back().note.find("process ended"), std::string::npos);
    EXPECT_NE(api.open(0, handle), 0);
    auto events = h.transcript().events();
    EXPECT_NE(events[1].pid, getpid());  // the child's open, refused
    EXPECT_EQ(events[1].kind, EventKind::OpenFailed);
}

TEST_F(SimUsb, StaleClaimIsReleasedByItsHandleFromAnotherProcess)
{
    h.plugUsb(h.device(kq7Model(), "01"));
    // From here the probe's exit no longer frees the device, which leaves a stale claim to work
    // with.
    h.usb().keepClaimsOfEndedProcesses(true);
    std::string out = probe(h, {"open", "0"});
    // Skips the seven characters of "handle="; atoi stops at the line end after the number.
    int stale = std::atoi(out.substr(out.find("handle=") + 7).c_str());
    ASSERT_NE(out.find("open=1"), std::string::npos) << out;
    int32_t handle = 1;
    EXPECT_EQ(api.open(0, handle), 0);
    EXPECT_EQ(handle, 1);
    EXPECT_NE(api.close(stale), 0);
    // Starting from the stale value lets the last check show that the open handed out a different
    // handle.
    handle = stale;
    EXPECT_NE(api.open(0, handle), 0);
    EXPECT_NE(handle, stale);
}

TEST_F(SimUsb, FaultsReachTheCaller)
{
    auto dev = h.device(kq7Model(), "01");
    int slot = h.plugUsb(dev);
    h.usb().setMaxSilenceWaitMs(5000);
    // Replies get seconds, so that a busy machine cannot turn one into a
    // lost one; the short time-out is only for the silent controller and
    // the unplugged device, which nothing can answer.
    api.setTimeouts(5000, 5000);
    int32_t handle = 1;
    // The fault is used up by one open: the first fails and the second succeeds.
    dev->addFault(SimFault::failOpen());
    EXPECT_EQ(api.open(0, handle), 0);
    ASSERT_NE(api.open(0, handle), 0);
    std::array<unsigned char, 64> in{};

    dev->addFault(SimFault::zeroPacket("DN"));
    in.fill(1);
    // A reply of nothing but zeros still counts as a successful exchange, unlike the silence
    // further down, which gives 0.
    EXPECT_EQ(api.sendRecv(handle, packet("DN").data(), 64, 64, in.data()), 1);
    EXPECT_TRUE(std::all_of(in.begin(), in.end(), [](unsigned char c) { return c == 0; }));

    dev->addFault(SimFault::crOnlyReply("DN"));
    EXPECT_EQ(api.sendRecv(handle, packet("DN").data(), 64, 64, in.data()), 1);
    EXPECT_EQ(text(in), "\r");

    dev->addFault(SimFault::silence("ID"));
    api.setTimeouts(80, 80);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(api.sendRecv(handle, packet("ID").data(), 64, 64, in.data()), 0);
    // A lower bound shows that the call waited out its time-out and did not fail at once.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, 80ms);
    api.setTimeouts(5000, 5000);

    std::string full(64, 'Z');
    dev->addFault(SimFault::rawReply("VER", full));
    EXPECT_EQ(api.sendRecv(handle, packet("VER").data(), 64, 64, in.data()), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(in.data()), 64), full);

    h.usb().unplug(slot);
    api.setTimeouts(80, 80);
    EXPECT_EQ(api.sendRecv(handle, packet("DN").data(), 64, 64, in.data()), 0);
    int32_t n = -1;
    // Listing still succeeds on a bus without devices: the result is 1 and the count 0.
    EXPECT_EQ(api.getNumDevices(n), 1);
    EXPECT_EQ(n, 0);
    h.usb().replug(slot);
    // After the replug the test opens the device anew before it sends again.
    EXPECT_NE(api.open(0, handle), 0);
    dev->addFault(SimFault::dropLink("DN"));
    EXPECT_EQ(api.sendRecv(handle, packet("DN").data(), 64, 64, in.data()), 0);
    EXPECT_EQ(api.getNumDevices(n), 1);
    EXPECT_EQ(n, 0);
}

TEST(KinovarComLoader, MissingLibraryIsAClearErrorNotACrash)
{
    KinovarComApi api("libKinovarCom-not-here.so");
    // The odd starting values of count and handle must survive, since a failed call may not write
    // to them.
    int32_t count = 77;
    int32_t handle = 9;
    unsigned char buf[257] = {'x'};
    unsigned char in[64] = {};
    EXPECT_EQ(api.getNumDevices(count), 0);
    EXPECT_EQ(count, 77);
    EXPECT_EQ(api.getProductString(0, buf, 0), 0);
    EXPECT_EQ(api.open(0, handle), 0);
    EXPECT_EQ(handle, 9);
    EXPECT_EQ(api.sendRecv(handle, in, 64, 64, in), 0);
    EXPECT_EQ(api.close(handle), 0);
    EXPECT_FALSE(api.isLoaded());
    EXPECT_NE(api.loadError().find("libKinovarCom-not-here.so could not be loaded"), std::string::npos)
        << api.loadError();
}

TEST(KinovarComLoader, LibraryWithoutTheFunctionsIsRefused)
{
    // This library exists but has none of the wanted functions. The error has to name more than
    // one of them, so the search can't stop at the first miss.
    KinovarComApi api("libm.so.6");
    EXPECT_FALSE(api.load());
    EXPECT_NE(api.loadError().find("fnKinovarComGetNumDevices"), std::string::npos) << api.loadError();
    EXPECT_NE(api.loadError().find("fnKinovarComFlush"), std::string::npos);
}

TEST(KinovarComLoader, WithoutABusTheSimulatedBuildListsNothing)
{
    unsetenv("KINOVAR_SIM_USB_SOCKET");
    auto& api = KinovarComApi::instance();
    int32_t count = 5;
    int32_t handle = 1;
    // Having no bus at all gives 0 here, whereas a bus with no devices gives 1 and a count of 0.
    EXPECT_EQ(api.getNumDevices(count), 0);
    EXPECT_EQ(api.open(0, handle), 0);
}

}  // namespace
