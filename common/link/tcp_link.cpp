/*
 * Sends a command over one TCP connection and decides where its reply ends. Received bytes gather
 * in pending_; a NUL completes the reply, and a short quiet spell completes one that came without
 * it. pending_ is emptied at the start and end of an exchange, so no leftover is carried in it.
 * The calls block the calling thread while they wait.
 */
#include "common/link/tcp_link.h"

#include <QAbstractSocket>
#include <QElapsedTimer>
#include <QTcpSocket>

namespace kinovar {

// Returns nullopt while no NUL has come; a NUL at the very start gives an empty reply, which is a
// different result.
std::optional<QByteArray> takeTcpReply(QByteArray& buffer)
{
    const qsizetype nul = buffer.indexOf('\0');
    if (nul < 0)
        return std::nullopt;
    QByteArray reply = buffer.left(nul);
    buffer.remove(0, nul + 1);
    return reply;
}

TcpLink::TcpLink() = default;
TcpLink::~TcpLink() = default;

bool TcpLink::open(const QString& host, quint16 port, int timeoutMs)
{
    close();
    socket_ = std::make_unique<QTcpSocket>();
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket_->connectToHost(host, port);
    // The socket is kept on failure so that errorText() can still tell the reason.
    if (!socket_->waitForConnected(timeoutMs))
        return false;
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    return true;
}

void TcpLink::close()
{
    if (socket_) {
        socket_->abort();
        socket_.reset();
    }
    pending_.clear();
}

bool TcpLink::isConnected() const
{
    return socket_ && socket_->state() == QAbstractSocket::ConnectedState;
}

QString TcpLink::errorText() const { return socket_ ? socket_->errorString() : QString(); }

TcpLink::Result TcpLink::request(std::string_view command, int replyTimeoutMs)
{
    Result r;
    if (!isConnected()) {
        r.status = Status::NotConnected;
        return r;
    }
    // A late reply to an earlier request must not answer this one.
    pending_.clear();
    socket_->readAll();

    const QByteArray out(command.data(), static_cast<qsizetype>(command.size()));
    if (socket_->write(out) != out.size()) {
        r.status = Status::NotConnected;
        return r;
    }
    socket_->flush();

    QElapsedTimer clock;
    clock.start();
    bool gotAny = false;
    for (;;) {
        if (auto reply = takeTcpReply(pending_)) {
            r.status = Status::Reply;
            r.reply = reply->toStdString();
            r.nulEnded = true;
            // Bytes after the first NUL are dropped: one request yields one reply.
            pending_.clear();
            return r;
        }
        // Bytes that neither bring a NUL nor fall quiet within twice the
        // time-out are no reply: a sender that never stops must not hold
        // the caller for ever.
        if (gotAny && clock.elapsed() >= 2 * static_cast<qint64>(replyTimeoutMs)) {
            pending_.clear();
            r.status = Status::NoReply;
            return r;
        }
        // Until the first byte the wait is what remains of the time-out; afterwards each burst
        // restarts the short quiet wait.
        int wait = gotAny ? kQuietEndMs : replyTimeoutMs - static_cast<int>(clock.elapsed());
        if (wait <= 0)
            break;
        if (socket_->bytesAvailable() == 0 && !socket_->waitForReadyRead(wait)) {
            // The connection has ended: bytes already gathered still count as a reply, otherwise
            // the request failed.
            if (socket_->state() != QAbstractSocket::ConnectedState && socket_->bytesAvailable() == 0) {
                if (gotAny)
                    break;
                r.status = Status::NotConnected;
                return r;
            }
            if (gotAny)
                break;  // quiet for 20 ms: an old-firmware reply without NUL
            // The wait can end early; with time left, the loop waits again for the remainder.
            if (clock.elapsed() >= replyTimeoutMs)
                break;
            continue;
        }
        const QByteArray data = socket_->readAll();
        if (!data.isEmpty()) {
            pending_ += data;
            gotAny = true;
        }
    }
    if (!gotAny) {
        r.status = Status::NoReply;
        return r;
    }
    // Ended by silence or by a closed connection, so nulEnded is not set here.
    r.status = Status::Reply;
    r.reply = pending_.toStdString();
    pending_.clear();
    return r;
}

}  // namespace kinovar
