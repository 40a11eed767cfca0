// The buffered-move queue: its limits and its sender.
#include <gtest/gtest.h>

#include "common/engines/buffered/bufferqueue.h"
#include "tests/common/engines/scriptedsend.h"

using namespace kinovar;
using test::Script;

TEST(MainBuffer, QueueLimitsAndSender)
{
    BufferQueue queue;
    // No 16-bit limit on the number of lines.
    ASSERT_TRUE(queue.load(std::vector<std::string>(60000, "I1")));
    EXPECT_EQ(queue.count, 60000);
    ASSERT_TRUE(queue.load({"L1", "L2", "L3"}));
    queue.next = 0;
    queue.active = true;
    Script s;
    int fulls = 2;
    SendFn send = [&](const std::string& cmd, std::string& reply) {
        s.sent.push_back(cmd);
        reply = (cmd == "L2" && fulls-- > 0) ? "?FULL" : "OK";
        return 1;
    };
    std::vector<BufferSend> steps;
    while (queue.active)
        steps.push_back(queue.sendNext(send));
    EXPECT_EQ(s.sent, (std::vector<std::string>{"L1", "L2", "L2", "L2", "L3"}));
    EXPECT_EQ(steps.back(), BufferSend::Finished);
    EXPECT_EQ(steps.size(), 6u);

    // A queue reloaded shorter than what was already sent ends at once.
    queue.load({"A"});
    queue.next = 2;
    queue.active = true;
    s.sent.clear();
    EXPECT_EQ(queue.sendNext(send), BufferSend::Finished);
    EXPECT_FALSE(queue.active);
    EXPECT_TRUE(s.sent.empty());
}

// A line the link cannot carry stops the sender on it: nothing counts as
// sent, and it is not tried again tick after tick.
TEST(MainBuffer, LineTheLinkCannotCarryStopsTheSender)
{
    BufferQueue queue;
    ASSERT_TRUE(queue.load({"L1", "TOO LONG", "L3"}));
    queue.next = 0;
    queue.active = true;
    std::vector<std::string> sent;
    SendFn send = [&](const std::string& cmd, std::string& reply) {
        if (cmd == "TOO LONG")
            return kSendNotSent;
        sent.push_back(cmd);
        reply = "OK";
        return 1;
    };
    EXPECT_EQ(queue.sendNext(send), BufferSend::Sent);
    EXPECT_EQ(queue.sendNext(send), BufferSend::NotSent);
    EXPECT_FALSE(queue.active);
    EXPECT_EQ(queue.next, 1);
    EXPECT_EQ(sent, std::vector<std::string>{"L1"});
}
