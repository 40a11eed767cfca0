// KN7Panel's Ethernet link against the simulated KN7: the framing with and
// without the NUL, the limits on commands and replies, and how a missing
// reply is told (once per outage).
#include <QLatin1StringView>

#include "common/engines/session/sendfn.h"
#include "kn7_fixture.h"
#include "kn7panel/wirepost.h"

using namespace kinovar;
using namespace kinovar::kn7;
using namespace kinovar::sim;

namespace {

class Kn7Link : public test::Kn7Case {
protected:
    void open()
    {
        plug();
        handle_ = fnWirepostOpen(app_.session(), 5001, app_.shared().DeviceIP);
        ASSERT_NE(handle_, -1);
        app_.session().setLinkUp(true);
    }
    std::string send(const std::string& command, int16_t* status = nullptr)
    {
        std::string reply = "stale";
        const int16_t s = SendCommand(app_.session(), command, reply);
        if (status)
            *status = s;
        return reply;
    }
    int32_t handle_ = -1;
};

TEST_F(Kn7Link, RepliesWithAndWithoutTheNulAndTheirLimits)
{
    open();
    EXPECT_EQ(send("VER"), "V218");
    server_->setNoTerminator(true);  // older firmware: the reply ends when the bytes stop
    EXPECT_EQ(send("ID"), "Kinovar-KN7-SA");
    server_->setNoTerminator(false);

    // 70 characters come back; the link keeps 65 of them.
    device_->addFault(SimFault::rawReply("DN", std::string(70, 'A') + '\0'));
    EXPECT_EQ(send("DN"), std::string(65, 'A'));

    // 64 characters go out; 65, or CR, LF or NUL inside, are refused unsent.
    const std::string longest = "X" + std::string(63, '1');
    clearSent();
    send(longest);
    int16_t status = 0;
    for (const std::string& bad : {"X" + std::string(64, '1'), std::string("HS=1\r"), std::string("HS=1\nLS=2"),
                                   std::string("HS=1\0LS", 7)}) {
        EXPECT_EQ(send(bad, &status), "") << bad;
        EXPECT_EQ(status, kSendNotSent);
    }
    EXPECT_EQ(sent(), std::vector<std::string>{longest});
    EXPECT_TRUE(messages_.shown.isEmpty()) << messages_.shown.join('|').toStdString();
    EXPECT_TRUE(app_.session().LinkUp());
}

// Silence, an empty reply and a closed connection are each told once for
// the whole outage; the first reply with text ends it. The link stays up.
TEST_F(Kn7Link, MissingRepliesAreToldOncePerOutage)
{
    open();
    device_->addFault(SimFault::emptyReply("", 3));
    int16_t status = 0;
    EXPECT_EQ(send("PP", &status), "");
    EXPECT_EQ(status, -1);
    send("PE");
    send("PS");
    EXPECT_EQ(messages_.shown, QStringList{test::noReply("PP")});
    EXPECT_TRUE(app_.session().inOutage());
    EXPECT_EQ(send("VER", &status), "V218");  // the outage ends
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(app_.session().inOutage());

    device_->addFault(SimFault::silence("", 2));  // stops answering
    send("HS");
    send("LS");
    EXPECT_EQ(messages_.shown, (QStringList{test::noReply("PP"), test::noReply("HS")}));
    EXPECT_EQ(send("ACC"), "300");

    device_->addFault(SimFault::dropLink("TR"));  // closes the connection
    send("TR");
    send("SPC");
    send("SASTAT");
    EXPECT_EQ(messages_.shown,
              (QStringList{test::noReply("PP"), test::noReply("HS"), test::noReply("TR")}));
    EXPECT_TRUE(app_.session().LinkUp());

    // A new link ends the outage.
    ASSERT_NE(fnWirepostOpen(app_.session(), 5001, app_.shared().DeviceIP), -1);
    EXPECT_EQ(send("SPC"), "0");
    fnWirepostClose(app_.session(), handle_);
    EXPECT_FALSE(app_.session().hasLink());
}

TEST_F(Kn7Link, OpenFailsWhereNothingListens)
{
    EXPECT_EQ(fnWirepostOpen(app_.session(), 5001, QStringLiteral("127.0.0.254")), -1);
    EXPECT_EQ(fnWirepostOpen(app_.session(), 0, QStringLiteral("127.0.0.1")), -1);
}

}  // namespace
