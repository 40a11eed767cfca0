/*
 * Runs an exchange over a TcpLink and translates its outcome into the result type the device links
 * share. A refused command returns before the socket is used; after a request the policy's pause,
 * length limit and prefix trimming are applied in that order.
 */
#include "common/link/tcp_device_link.h"

#include <QThread>

namespace kinovar {

TcpDeviceLink::TcpDeviceLink(QString host, quint16 port, int connectTimeoutMs, int replyTimeoutMs,
                             LinkPolicy policy)
    : DeviceLink(policy), host_(std::move(host)), port_(port), connectTimeoutMs_(connectTimeoutMs),
      replyTimeoutMs_(replyTimeoutMs)
{
}

// TcpLink::open() drops an existing connection first, so retake() reconnects even when the link is
// up.
bool TcpDeviceLink::open() { return tcp_.open(host_, port_, connectTimeoutMs_); }

ExchangeResult TcpDeviceLink::exchange(std::string_view command)
{
    ExchangeResult x;
    const LinkPolicy& p = policy();
    if (!carries(command)) {
        x.status = ExchangeStatus::TooLong;
        return x;
    }
    auto r = tcp_.request(command, replyTimeoutMs_);
    // Also waited after a failed request, since the status is looked at later.
    if (p.afterExchangePauseMs > 0)
        QThread::msleep(static_cast<unsigned long>(p.afterExchangePauseMs));
    // Cut before the prefix is removed: with stripping on, a limit of 10 leaves at most 7
    // characters of a reply beginning "#01".
    if (p.replyLimit > 0 && r.reply.size() > p.replyLimit)
        r.reply.resize(p.replyLimit);
    switch (r.status) {
    case TcpLink::Status::NotConnected:
        x.status = ExchangeStatus::NotConnected;
        return x;
    case TcpLink::Status::NoReply:
        x.status = ExchangeStatus::NoReply;
        return x;
    case TcpLink::Status::Reply:
        break;
    }
    x.reply = std::move(r.reply);
    x.nulEnded = r.nulEnded;
    if (policy().stripDevicePrefix)
        x.reply = stripReplyPrefix(std::move(x.reply));
    x.status = x.reply.empty() && policy().emptyReplyFails && !emptyReplyAllowed(command)
                   ? ExchangeStatus::EmptyReply
                   : ExchangeStatus::Ok;
    return x;
}

}  // namespace kinovar
