// Axis motion by the clock: every family moves at the speed set, whatever
// the number of exchanges between two moments. The device runs on a clock
// the test advances, so nothing sleeps.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "sim/core/sim.h"

using namespace kinovar::sim;
using namespace std::chrono_literals;

namespace {

struct FamilyCase {
    const char* name;
    ModelProfile model;
    const char* speed;   // the high-speed command, the number follows
    const char* read;    // the position read; X is its first field
    const char* status;  // the motion status read of X
    const char* jog;     // X up
    const char* stops[2];
};

void PrintTo(const FamilyCase& c, std::ostream* os) { *os << c.name; }

const FamilyCase kFamilies[] = {
    {"kq7", kq7Model(), "HS=", "PP", "MST", "JX+", {"STOPX", "ABORTX"}},
    {"kq7_board", kq7BoardModel(), "HS=", "PP", "MST", "JX+", {"STOPX", "ABORTX"}},
    {"kn7", kn7Model(), "HS=", "PP", "MST", "JX+", {"STOPX", "ABORTX"}},
    {"lq7", lq7Model(), "HSPD=", "PX", "MSTX", "JX+", {"STOPX", "ABORTX"}},
    {"lf3", lf3Model(), "HSPD=", "PX", "MSTX", "JX+", {"STOPX", "ABORTX"}},
    {"kw9", kw9Model(), "HSPD=", "PX", "MSTX", "JOGX+", {"STOPX", "ABORTX"}},
};

// A device on a clock that moves only when the test says.
class MotionByClock : public ::testing::TestWithParam<std::tuple<FamilyCase, int>> {
protected:
    MotionByClock() : dev_(family().model, "01")
    {
        dev_.setClock([this] { return now_; });
    }
    const FamilyCase& family() const { return std::get<0>(GetParam()); }
    // Reads of the position in each span of clock time.
    int polls() const { return std::get<1>(GetParam()); }

    std::string send(const std::string& command) { return dev_.exchange(command).text; }
    long long x() { return std::atoll(send(family().read).c_str()); }
    bool xMoving() { return std::atoi(send(family().status).c_str()) != 0; }

    // `span` of clock time cut into polls() uneven pieces, X read after each;
    // the last read's X.
    long long run(std::chrono::nanoseconds span)
    {
        const auto start = now_;
        long long last = 0;
        for (int i = 1; i <= polls(); ++i) {
            now_ = start + span * i * i / (polls() * polls());
            last = x();
        }
        return last;
    }

    std::chrono::steady_clock::time_point now_{};
    SimDevice dev_;
};

TEST_P(MotionByClock, MoveRunsAtTheSpeedSetAndStopsOnItsTarget)
{
    ASSERT_EQ(send(family().speed + std::string("1000")), "OK");
    ASSERT_EQ(send("X2500"), "OK");
    EXPECT_TRUE(xMoving());
    EXPECT_EQ(run(1s), 1000);
    EXPECT_EQ(run(500ms), 1500);
    EXPECT_TRUE(xMoving());
    EXPECT_EQ(run(1s), 2500);  // reached after a further second, not passed
    EXPECT_FALSE(xMoving());
    EXPECT_EQ(run(3s), 2500);
    // Back down: a move runs either way.
    ASSERT_EQ(send("X-500"), "OK");
    EXPECT_EQ(run(2500ms), 0);
    EXPECT_EQ(run(1s), -500);
    EXPECT_EQ(dev_.withState([](SimState& s) { return s.encoder[0]; }), -500);
}

TEST_P(MotionByClock, JogRunsUntilEachStopHaltsItAtOnce)
{
    ASSERT_EQ(send(family().speed + std::string("2500")), "OK");
    long long at = 0;
    for (const char* stop : family().stops) {
        ASSERT_EQ(send(family().jog), "OK");
        EXPECT_EQ(run(1200ms), at + 3000) << stop;
        EXPECT_TRUE(xMoving());
        ASSERT_EQ(send(stop), "OK");
        at += 3000;
        EXPECT_FALSE(xMoving()) << stop;
        EXPECT_EQ(run(10s), at) << stop;
    }
}

INSTANTIATE_TEST_SUITE_P(Families, MotionByClock,
                         ::testing::Combine(::testing::ValuesIn(kFamilies), ::testing::Values(1, 7, 1000)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_polls" +
                                    std::to_string(std::get<1>(info.param));
                         });

// The time scale runs device time faster than the clock from the moment it
// is set; what ran before stays.
TEST(MotionTimeScale, RunsDeviceTimeFasterFromWhenSet)
{
    auto now = std::chrono::steady_clock::time_point{};
    SimDevice dev(kq7Model(), "01");
    dev.setClock([&now] { return now; });
    dev.exchange("JX+");
    now += 500ms;
    dev.setTimeScale(100);
    now += 10ms;
    EXPECT_EQ(dev.exchange("PP").text, "1500:0:0:0");
    EXPECT_THROW(dev.setTimeScale(0), std::invalid_argument);
}

}  // namespace
