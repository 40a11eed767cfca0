#pragma once
// The controller's TCP framing: a request is the command's bytes with no
// terminator, sent in one write with Nagle's algorithm off, one request
// outstanding at a time. A reply is the bytes up to a NUL byte, which ends
// it and is dropped; a reply that brings no NUL (older firmware) ends when
// no further byte arrives for 20 ms. No byte within the reply time-out is
// no reply at all, and so are bytes that keep coming for twice the time-out
// without either ending.
//
// Exchanges block the calling thread for at most the given time-out; the
// caller lets its own events run between them.
#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QTcpSocket;

namespace kinovar {

// Takes one NUL-ended reply off the front of the buffer, NUL dropped; empty
// while the buffer holds no NUL.
std::optional<QByteArray> takeTcpReply(QByteArray& buffer);

class TcpLink {
public:
    static constexpr int kQuietEndMs = 20;
    static constexpr int kDefaultPort = 5001;

    enum class Status {
        Reply,         // a reply came (it may be empty)
        NoReply,       // no byte within the time-out
        NotConnected,  // the socket was not connected, or dropped
    };
    struct Result {
        Status status = Status::NoReply;
        std::string reply;
        bool nulEnded = false;  // the reply was ended by a NUL byte
    };

    TcpLink();
    ~TcpLink();
    TcpLink(const TcpLink&) = delete;
    TcpLink& operator=(const TcpLink&) = delete;

    // Connects; false when no connection stands within the time-out.
    bool open(const QString& host, quint16 port, int timeoutMs);
    void close();
    bool isConnected() const;
    QString errorText() const;

    // One request and its reply. Bytes left over from an earlier, late
    // reply are dropped before the request is sent.
    Result request(std::string_view command, int replyTimeoutMs);

private:
    std::unique_ptr<QTcpSocket> socket_;
    QByteArray pending_;
};

}  // namespace kinovar
