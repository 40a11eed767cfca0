/*
 * Serves one simulated device over TCP. An accept thread gives each connection a thread of its
 * own, which hands every chunk it receives to the device as one command and sends back the reply.
 * The connections share the device and the transcript, while connectionsMutex_ guards the list of
 * open descriptors. A connection is recorded as an Open, its exchanges, and a Close, or a Drop
 * when a fault of the device ended it.
 */
#include "sim/transports/simtcp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <system_error>

#include "sim/transports/simprocfs.h"

namespace kinovar::sim {

namespace {
void sendAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        // With MSG_NOSIGNAL a client that has gone away gives an error here instead of a SIGPIPE,
        // which would by default end the whole test process.
        ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}
}  // namespace

SimTcpServer::SimTcpServer(SimTranscript& transcript, std::shared_ptr<SimDevice> device,
                           std::string address, int port)
    : transcript_(transcript), device_(std::move(device)), address_(std::move(address)), port_(port)
{
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    // Lets a new server take the address while connections of an earlier one are still in
    // TIME_WAIT.
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port_));
    if (inet_pton(AF_INET, address_.c_str(), &addr.sin_addr) != 1 ||
        ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listenFd_, 8) != 0) {
        // The cause (an address taken by another program, or one that is not
        // local) goes with the error, so a caller can tell them apart.
        const int cause = errno;
        ::close(listenFd_);
        throw std::system_error(cause, std::generic_category(),
                                "cannot listen on " + address_ + ":" + std::to_string(port_));
    }
    if (pipe2(stopPipe_, O_CLOEXEC) != 0)
        throw std::runtime_error("no pipe");
    // The device reports the address it is reached at.
    device_->withState([&](SimState& s) { s.tcpAddress = address_; });
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

SimTcpServer::~SimTcpServer()
{
    char c = 'x';
    (void)!::write(stopPipe_[1], &c, 1);
    // Once the accept thread has ended, no connection or thread can be added, so threads_ can be
    // walked below without the lock.
    if (acceptThread_.joinable())
        acceptThread_.join();
    dropConnections();
    // Joined without holding connectionsMutex_, which serve() takes as its last step.
    for (std::thread& t : threads_)
        if (t.joinable())
            t.join();
    ::close(listenFd_);
    ::close(stopPipe_[0]);
    ::close(stopPipe_[1]);
}

void SimTcpServer::dropConnections()
{
    {
        // Shutting down makes recv() in serve() return, and that thread then closes its own
        // descriptor. Closing it here would free the number while serve() still uses it.
        std::lock_guard lock(connectionsMutex_);
        for (int fd : connectionFds_)
            ::shutdown(fd, SHUT_RDWR);
    }
    // A reply held on a connection now gone goes nowhere.
    device_->releaseHeld();
}

void SimTcpServer::acceptLoop()
{
    while (true) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents)
            return;
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        int one = 1;
        // Small replies, and the first part of a split one, go out at once instead of being
        // gathered into larger packets.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::lock_guard lock(connectionsMutex_);
        // Listed before its thread starts, so serve() finds the descriptor there when it removes
        // it.
        connectionFds_.push_back(fd);
        threads_.emplace_back([this, fd] { serve(fd); });
    }
}

void SimTcpServer::serve(int fd)
{
    const std::string link = address_ + ":" + std::to_string(port_);
    sockaddr_in peer{}, self{};
    socklen_t len = sizeof peer;
    getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len);
    len = sizeof self;
    getsockname(fd, reinterpret_cast<sockaddr*>(&self), &len);
    pid_t pid = processOwningTcp({ntohl(peer.sin_addr.s_addr), ntohs(peer.sin_port)},
                                 {ntohl(self.sin_addr.s_addr), ntohs(self.sin_port)});
    SimEvent open;
    open.transport = Transport::Tcp;
    open.kind = EventKind::Open;
    open.pid = pid;
    open.link = link;
    transcript_.add(open);
    bool dropped = false;
    char buf[4096];
    while (true) {
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        // 0 means the client closed or dropConnections() shut the socket down; a negative result
        // is an error. All of them end the connection.
        if (n <= 0)
            break;
        std::string command(buf, static_cast<size_t>(n));
        SimOutcome out = device_->exchange(command);
        SimEvent e;
        e.transport = Transport::Tcp;
        e.kind = EventKind::Exchange;
        e.pid = pid;
        e.link = link;
        e.device = device_->deviceNumber();
        e.command = command;
        e.fault = toString(out.fault);
        e.answered = out.replies;
        e.reply = out.text;
        // Built by count, because a string made from the literal "\0" would be empty.
        const std::string end = noTerminator_ ? std::string() : std::string(1, '\0');
        switch (out.fault) {
        case FaultKind::DropLink:
            transcript_.add(e);
            // The break below leaves only the switch, so this flag ends the loop, and it also
            // turns the closing event into a Drop.
            dropped = true;
            break;
        case FaultKind::Silence:
            transcript_.add(e);
            break;
        case FaultKind::RawReply:
            transcript_.add(e);
            sendAll(fd, out.text);
            break;
        case FaultKind::SplitReply: {
            // "ABCDE" split at 2 sends "AB", waits, then sends "CDE" and the terminator. A split
            // point past the end sends the whole text first and the terminator alone after the
            // gap.
            size_t cut = std::min(out.splitAt, out.text.size());
            sendAll(fd, out.text.substr(0, cut));
            std::this_thread::sleep_for(std::chrono::milliseconds(out.gapMs));
            transcript_.add(e);
            sendAll(fd, out.text.substr(cut) + end);
            break;
        }
        case FaultKind::Delay:
            std::this_thread::sleep_for(std::chrono::milliseconds(out.gapMs));
            transcript_.add(e);
            sendAll(fd, out.text + end);
            break;
        case FaultKind::Held:
            // Recorded at once: a test knows the command has arrived before
            // it lets the reply go. A test that never does gets it after a
            // minute; a dropped connection lets it go at once.
            transcript_.add(e);
            // Blocks only this connection's thread; others go on being served.
            device_->waitHeld(out.heldTicket, std::chrono::minutes(1));
            sendAll(fd, out.text + end);
            break;
        // Fault kinds without a case of their own here, such as Trickle and SlowReply, get the
        // ordinary complete reply.
        default:
            transcript_.add(e);
            sendAll(fd, out.text + end);
            break;
        }
        if (dropped)
            break;
    }
    SimEvent close;
    close.transport = Transport::Tcp;
    close.kind = dropped ? EventKind::Drop : EventKind::Close;
    close.pid = pid;
    close.link = link;
    transcript_.add(close);
    // Removed and closed under one lock, so dropConnections() cannot shut down a number that has
    // since been given to another file.
    std::lock_guard lock(connectionsMutex_);
    std::erase(connectionFds_, fd);
    ::close(fd);
}

}  // namespace kinovar::sim
