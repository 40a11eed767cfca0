// The command interpreter and the fault rules, without a transport.
#include <gtest/gtest.h>

#include "paramnames.h"
#include "sim/core/sim.h"

using namespace kinovar::sim;

namespace {

// Sends command strings straight to a simulated device and compares its replies, with no
// connection in between. In the table tests each case gets a fresh SimDevice and its commands run
// in order on that device, so a write shows in the reads after it. The later tests add scheduled
// faults that change or suppress replies, and check how the command table picks the handler for a
// command.
struct Case {
    const char* name;
    ModelProfile model;
    std::vector<std::pair<std::string, std::string>> exchanges;  // command, expected reply
};
// GoogleTest calls this to print a parameter, so a failing case shows its name and not the bytes
// of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class InterpreterTable : public ::testing::TestWithParam<Case> {};

TEST_P(InterpreterTable, RepliesInOrder)
{
    const Case& c = GetParam();
    // The number given here shows up in the replies: "DN" answers KQ705.
    SimDevice dev(c.model, "05");
    for (const auto& [command, reply] : c.exchanges)
        EXPECT_EQ(dev.exchange(command).text, reply) << c.name << ": " << command;
}

// Six bytes with a zero and a CR among them, to show that a stored record is not cut at either.
// The explicit length keeps the zero from ending the string.
const std::string kRecord("\x41\x00\x42\r\x44\x45", 6);

// A memory of 1275 places runs from SA0 to SA1274: an unused place answers with an empty text,
// while one beyond the end comes back with "?" before the command. That is how the probes tell the
// sizes apart. On the QZV-F board an unused place reads as six blanks instead. A refused write
// leaves the old value: after DN=7 and the refused DN=123 the number was still 7, shown as 07.
INSTANTIATE_TEST_SUITE_P(
    Kq7, InterpreterTable,
    ::testing::Values(
        Case{"identity", kq7Model(1275),
             {{"DN", "KQ705"}, {"ID", "Kinovar-KQ7-SA"}, {"VER", "V161"}, {"NOPE", "?NOPE"}}},
        Case{"zq8 identity", kq7Zq8Model(), {{"ID", "Kinovar-KQ7-ZQ8"}}},
        Case{"probes 1275", kq7Model(1275), {{"SA1784", "?SA1784"}, {"SA1529", "?SA1529"}, {"SA1274", ""}}},
        Case{"probes 1530", kq7Model(1530), {{"SA1784", "?SA1784"}, {"SA1529", ""}}},
        Case{"probes 1785", kq7Model(1785), {{"SA1784", ""}, {"SA3229", "?SA3229"}}},
        Case{"probes 3230", kq7Model(3230), {{"SA1784", ""}, {"SA3229", ""}, {"SA3230", "?SA3230"}}},
        Case{"memory write, read, erase", kq7Model(1275),
             {{"SA3=ABC 1", "OK"}, {"SA3", "ABC 1"}, {"SA4", ""}, {"SA3=", "OK"}, {"SA3", ""},
              {"SA1275=X", "?SA1275=X"}, {"SAX", "?SAX"}}},
        Case{"device number change", kq7Model(),
             {{"DN=7", "OK"}, {"DN", "KQ707"}, {"DN=123", "?DN=123"}, {"DN=12", "OK"}, {"DN", "KQ712"}}},
        Case{"values and store", kq7Model(),
             {{"HS", "1000"}, {"HS=2500", "OK"}, {"HS", "2500"}, {"STORE", "OK"}, {"SR0=0", "OK"},
              {"SR9=0", "?SR9=0"}, {"SR=1", "OK"}, {"SR2=5", "?SR2=5"}, {"SDM=2", "OK"}}},
        Case{"board QZV-F records", kq7BoardFModel(),
             {{"ID", "Kinovar-KQ7-QZV-F"}, {"SA0", "      "}, {"SA0=" + kRecord, "OK"}, {"SA0", kRecord},
              {"SA1275", "?SA1275"}}},
        Case{"board QZV huge sparse memory", kq7BoardModel(),
             {{"SA8388606=$$$$$$", "OK"}, {"SA8388606", "$$$$$$"}, {"SA8388607", "?SA8388607"}}}),
    kinovar::test::paramNames([](const Case& c) { return c.name; }));

// A KN7 that no TCP server serves reports the default address.
INSTANTIATE_TEST_SUITE_P(
    Kn7, InterpreterTable,
    ::testing::Values(Case{"address", kn7Model(),
                           {{"IP", "192.168.1.100"}, {"IP=10.1.2", "?IP=10.1.2"}, {"IP", "192.168.1.100"},
                            {"IP=10.1.2.3", "OK"}, {"IP", "10.1.2.3"}}}),
    kinovar::test::paramNames([](const Case& c) { return c.name; }));

TEST(SimFaults, ScheduledFaultsApplyInOrderAndRunOut)
{
    SimDevice dev(kq7Model(), "01");
    // after(1) lets the first matching command through. The silence is then used up by the second,
    // so the third "DN" is answered again.
    dev.addFault(SimFault::silence("DN").after(1));            // second "DN" unanswered
    // The count of -1 keeps the refusal in force for repeated commands.
    dev.addFault(SimFault::refusal("VER", "BUSY", -1));  // every "VER" refused
    EXPECT_EQ(dev.exchange("DN").text, "KQ701");
    SimOutcome silent = dev.exchange("DN");
    EXPECT_FALSE(silent.replies);
    EXPECT_EQ(silent.fault, FaultKind::Silence);
    EXPECT_EQ(dev.exchange("DN").text, "KQ701");
    EXPECT_EQ(dev.exchange("VER").text, "?BUSY");
    EXPECT_EQ(dev.exchange("VER").text, "?BUSY");
    EXPECT_EQ(dev.exchange("ID").text, "Kinovar-KQ7-SA");
}

TEST(SimFaults, RefusedWriteChangesNothingButALostReplyDoes)
{
    SimDevice dev(kq7Model(), "01");
    // The key ends in "=", so it catches the write but not the later read "SA1".
    dev.addFault(SimFault::refusal("SA1="));
    // The write is carried out and only its reply is lost, so reading SA2 afterwards gives B.
    dev.addFault(SimFault::emptyReply("SA2="));
    EXPECT_EQ(dev.exchange("SA1=A").text, "?");
    EXPECT_EQ(dev.exchange("SA2=B").text, "");
    EXPECT_EQ(dev.exchange("SA1").text, "");
    EXPECT_EQ(dev.exchange("SA2").text, "B");
}

TEST(SimFaults, ReplyPrefixCarriesTheDeviceNumber)
{
    SimDevice dev(kq7Model(), "03");
    dev.withState([](SimState& s) { s.replyPrefix = true; });
    // The prefix "#03" goes in front of the normal reply KQ703.
    EXPECT_EQ(dev.exchange("DN").text, "#03KQ703");
}

TEST(SimCommands, LaterFilesRefineAndLongestKeyWins)
{
    SimCommandTable t;
    // Without a Match argument the key is a prefix, and rest() is what follows it: SA12 gives 12.
    t.add("SA", [](SimState&, const SimRequest& r) { return "line" + std::string(r.rest()); });
    t.add("SASTAT", [](SimState&, const SimRequest&) { return std::string("0"); }, Match::Exact);
    SimState s;
    EXPECT_EQ(t.run(s, "SA12"), "line12");
    EXPECT_EQ(t.run(s, "SASTAT"), "0");
    // The exact key does not fit a longer command, so this falls back to SA with STATX as the
    // rest.
    EXPECT_EQ(t.run(s, "SASTATX"), "lineSTATX");
    // Adding a key again replaces its handler, which is how a later file can refine an earlier
    // one.
    t.add("SA", [](SimState&, const SimRequest&) { return std::string("new"); });
    EXPECT_EQ(t.run(s, "SA12"), "new");
    EXPECT_EQ(t.run(s, "Q"), "?Q");
}

}  // namespace
