#pragma once
// What KN7Panel's windows share: its device session under the KN7 link
// rules, the address and handle of its Ethernet link, its reporter, and
// the socket request queue with the buffered-move feed and the sinks its
// replies go to.
#include "common/engines/session/devicesession.h"
#include "common/engines/ethernet/socketdispatch.h"
#include "common/engines/ethernet/socketqueue.h"
#include "commonui/windowreporter.h"
#include "kn7panel/wirepost.h"

namespace kinovar::kn7 {

class Kn7App {
public:
    Kn7App();
    Kn7App(const Kn7App&) = delete;
    Kn7App& operator=(const Kn7App&) = delete;

    DeviceSession& session() { return session_; }
    Kn7Shared& shared() { return shared_; }
    SocketRequestQueue& queue() { return queue_; }
    BufferFeed& bufferFeed() { return feed_; }
    SocketReplySinks& sinks() { return sinks_; }
    // SuppressBufferClick: set by the main screen before it opens the
    // buffered-move window.
    bool SuppressBufferClick = false;

private:
    WindowReporter reporter_;
    DeviceSession session_;
    Kn7Shared shared_;
    SocketRequestQueue queue_;
    BufferFeed feed_;
    SocketReplySinks sinks_;
};

}  // namespace kinovar::kn7
