/*
 * Serves the simulated USB bus over a Unix stream socket, so that library calls from several
 * processes act on one shared list of devices. One thread accepts connections and starts a serving
 * thread for each; that thread reads one request, carries it out, answers, and goes on to the
 * next. Slots, claims and the handle counter are shared under mutex_, while the lists of sockets
 * and serving threads are under connectionsMutex_. Opening claims a slot by giving it a handle,
 * and later calls find the slot by that handle. When a connection ends, the claims it made are
 * released, or kept if the bus is set so.
 */
#include "sim/transports/simusb.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "sim/transports/simusb_protocol.h"

namespace kinovar::sim {

namespace wire = usbwire;

namespace {
using wire::readAll;
using wire::writeAll;

// Sends the header, then the data if there is any; the length in the header tells the client how
// much to read. False means the client is gone, which ends the serving loop.
bool respond(int fd, int32_t result, int32_t value, const std::string& data = {})
{
    wire::Response r{result, value, static_cast<uint32_t>(data.size())};
    return writeAll(fd, &r, sizeof r) && (data.empty() || writeAll(fd, data.data(), data.size()));
}

// The command text of a 64-byte packet: the bytes up to the first 0. A
// record write of a board model ("SA" n "=" and six raw bytes) keeps its six
// bytes whatever they are.
std::string commandOfPacket(const std::string& packet, bool binaryRecords)
{
    // With no 0 in the packet, find gives npos and substr takes the whole packet.
    std::string text = packet.substr(0, packet.find('\0'));
    if (binaryRecords && packet.starts_with("SA")) {
        size_t i = 2;
        while (i < packet.size() && packet[i] >= '0' && packet[i] <= '9')
            ++i;
        // i stands on the "=", so i + 7 covers it and six bytes. For "SA12=" i is 4 and the
        // command is 11 bytes long. Without a digit, or with fewer than six bytes after the "=",
        // the packet is taken as text.
        if (i > 2 && i < packet.size() && packet[i] == '=' && i + 7 <= packet.size())
            return packet.substr(0, i + 7);
    }
    return text;
}
}  // namespace

SimUsbBus::SimUsbBus(SimTranscript& transcript, std::string socketPath)
    : transcript_(transcript), socketPath_(std::move(socketPath))
{
    ::unlink(socketPath_.c_str());
    // bind fails on a path that already exists, so a socket file left at this path has to be
    // removed first.
    listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // One byte of sun_path is kept for the closing NUL, so a path that would fill the array
    // exactly is refused too.
    if (socketPath_.size() >= sizeof addr.sun_path)
        throw std::runtime_error("USB bus socket path too long: " + socketPath_);
    std::strncpy(addr.sun_path, socketPath_.c_str(), sizeof addr.sun_path - 1);
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listenFd_, 16) != 0)
        throw std::runtime_error("cannot listen on " + socketPath_);
    if (pipe2(stopPipe_, O_CLOEXEC) != 0)
        throw std::runtime_error("no pipe");
    // Started last, because the loop polls both the listening socket and the pipe as soon as it
    // runs.
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

// The order matters: the byte in the pipe wakes the accept loop, and joining that thread means no
// connection can be added afterwards. Shutting the sockets down then makes reads blocked in the
// serving threads return, so that they can be joined.
SimUsbBus::~SimUsbBus()
{
    stopping_ = true;
    char c = 'x';
    (void)!::write(stopPipe_[1], &c, 1);
    if (acceptThread_.joinable())
        acceptThread_.join();
    {
        // Held for the shutdown alone. A serving thread takes this mutex as it ends, so joining
        // with it held would deadlock.
        std::lock_guard lock(connectionsMutex_);
        for (int fd : connectionFds_)
            ::shutdown(fd, SHUT_RDWR);
    }
    for (std::thread& t : connectionThreads_)
        if (t.joinable())
            t.join();
    ::close(listenFd_);
    ::close(stopPipe_[0]);
    ::close(stopPipe_[1]);
    ::unlink(socketPath_.c_str());
}

int SimUsbBus::plug(std::shared_ptr<SimDevice> device, std::string productString)
{
    std::lock_guard lock(mutex_);
    Slot s;
    s.device = std::move(device);
    s.product = std::move(productString);
    slots_.push_back(std::move(s));
    // Slots are appended and not erased, even by unplug, so the position stays valid as the slot
    // number.
    return static_cast<int>(slots_.size()) - 1;
}

void SimUsbBus::unplug(int slot)
{
    std::lock_guard lock(mutex_);
    if (slot < 0 || slot >= static_cast<int>(slots_.size()))
        return;
    // Clearing the handle along with the presence makes later calls with the old handle fail, and
    // leaves the slot free for a new open after replug.
    Slot& s = slots_[static_cast<size_t>(slot)];
    s.present = false;
    s.handle = 0;
    s.owner = 0;
    s.ownerConnection = -1;
    transcript_.add(event(EventKind::Drop, 0, &s));
}

void SimUsbBus::replug(int slot)
{
    std::lock_guard lock(mutex_);
    if (slot >= 0 && slot < static_cast<int>(slots_.size()))
        slots_[static_cast<size_t>(slot)].present = true;
}

int32_t SimUsbBus::holder(int slot) const
{
    std::lock_guard lock(mutex_);
    if (slot < 0 || slot >= static_cast<int>(slots_.size()))
        return 0;
    return slots_[static_cast<size_t>(slot)].handle;
}

// Counts present slots alone: with slots 0, 1 and 2 and slot 1 unplugged, index 1 is slot 2. The
// caller must hold mutex_ and use the pointer only under it, since plug may move the vector's
// elements.
SimUsbBus::Slot* SimUsbBus::slotForIndex(int32_t index)
{
    int32_t i = 0;
    for (Slot& s : slots_) {
        if (!s.present)
            continue;
        if (i++ == index)
            return &s;
    }
    return nullptr;
}

SimUsbBus::Slot* SimUsbBus::slotForHandle(int32_t handle)
{
    // 0 marks a free slot, so without this check handle 0 would match the first unclaimed one.
    if (handle == 0)
        return nullptr;
    for (Slot& s : slots_)
        if (s.handle == handle)
            return &s;
    return nullptr;
}

std::string SimUsbBus::linkName(const Slot& slot) const
{
    // The number comes from the position in slots_, so the argument must be an element of that
    // vector and not a copy.
    return "usb" + std::to_string(&slot - slots_.data());
}

SimEvent SimUsbBus::event(EventKind kind, pid_t pid, const Slot* slot) const
{
    SimEvent e;
    e.transport = Transport::Usb;
    e.kind = kind;
    e.pid = pid;
    if (slot) {
        e.link = linkName(*slot);
        e.device = slot->device->deviceNumber();
    }
    return e;
}

void SimUsbBus::acceptLoop()
{
    int nextId = 0;
    while (true) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0)
            continue;
        // Looked at before the listener, so a stop wins over a connection that arrives at the same
        // time.
        if (fds[1].revents)
            return;
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // The kernel supplies the peer's process id for a Unix socket; the client does not send
        // it. It goes into the transcript and the owner field.
        ucred cred{};
        socklen_t len = sizeof cred;
        getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len);
        std::lock_guard lock(connectionsMutex_);
        connectionFds_.push_back(fd);
        // Claims are tied to this id rather than to the descriptor, because the system reuses
        // descriptor numbers and a later connection could then pass for the owner.
        int id = nextId++;
        connectionThreads_.emplace_back([this, fd, pid = cred.pid, id] { serve(fd, pid, id); });
    }
}

void SimUsbBus::serve(int fd, pid_t pid, int id)
{
    // Belongs to this connection, so one process's time-outs do not affect another's.
    int readTimeout = 5000;
    while (true) {
        wire::Request rq{};
        if (!readAll(fd, &rq, sizeof rq))
            break;
        std::string data(rq.length, '\0');
        if (rq.length && !readAll(fd, data.data(), data.size()))
            break;
        bool ok = true;
        switch (rq.op) {
        case wire::Count: {
            std::lock_guard lock(mutex_);
            int32_t n = static_cast<int32_t>(std::count_if(slots_.begin(), slots_.end(),
                                                           [](const Slot& s) { return s.present; }));
            ok = respond(fd, 1, n);
            break;
        }
        case wire::Product: {
            std::string product;
            bool found = false;
            {
                // The text is copied under the lock and sent after it is released.
                std::lock_guard lock(mutex_);
                if (Slot* s = slotForIndex(rq.a)) {
                    product = s->product.substr(0, 256);
                    found = true;
                }
            }
            ok = respond(fd, found ? 1 : 0, 0, product);
            break;
        }
        case wire::Timeouts:
            // A value of 0 or less brings back 5000 ms.
            readTimeout = rq.a > 0 ? rq.a : 5000;
            ok = respond(fd, 1, 0);
            break;
        case wire::Open: {
            std::lock_guard lock(mutex_);
            Slot* s = slotForIndex(rq.a);
            if (!s) {
                SimEvent e = event(EventKind::OpenFailed, pid, nullptr);
                e.note = "no device " + std::to_string(rq.a);
                transcript_.add(e);
                ok = respond(fd, 0, 0);
            } else if (s->handle != 0) {
                // The device is asked for an open fault only after the slot has proved present and
                // unclaimed, so an open refused for either of those reasons does not reach
                // takeOpenFault.
                SimEvent e = event(EventKind::OpenFailed, pid, s);
                e.note = "held by handle " + std::to_string(s->handle);
                transcript_.add(e);
                ok = respond(fd, 0, 0);
            } else if (s->device->takeOpenFault()) {
                SimEvent e = event(EventKind::OpenFailed, pid, s);
                e.fault = toString(FaultKind::FailOpen);
                transcript_.add(e);
                ok = respond(fd, 0, 0);
            } else {
                // Handles count up from 1001 across all slots and are not given out again after a
                // close.
                s->handle = nextHandle_++;
                s->owner = pid;
                s->ownerConnection = id;
                SimEvent e = event(EventKind::Open, pid, s);
                e.note = "handle " + std::to_string(s->handle);
                transcript_.add(e);
                ok = respond(fd, 1, s->handle);
            }
            break;
        }
        case wire::Close: {
            std::lock_guard lock(mutex_);
            // The handle alone decides: a connection other than the one that opened the device may
            // close it.
            Slot* s = slotForHandle(rq.a);
            if (s) {
                // Recorded before the claim is cleared, as the note needs the handle.
                SimEvent e = event(EventKind::Close, pid, s);
                e.note = "handle " + std::to_string(s->handle);
                transcript_.add(e);
                s->handle = 0;
                s->owner = 0;
                s->ownerConnection = -1;
            }
            ok = respond(fd, s ? 1 : 0, 0);
            break;
        }
        case wire::Flush: {
            std::lock_guard lock(mutex_);
            ok = respond(fd, slotForHandle(rq.a) ? 1 : 0, 0);
            break;
        }
        case wire::SendRecv: {
            std::shared_ptr<SimDevice> device;
            std::string link;
            {
                // The device pointer and link name are copied so that the exchange and the waits
                // below run without the lock, and other connections are served meanwhile. The
                // shared pointer keeps the device alive.
                std::lock_guard lock(mutex_);
                if (Slot* s = slotForHandle(rq.a); s && s->present) {
                    device = s->device;
                    link = linkName(*s);
                }
            }
            if (!device) {
                ok = respond(fd, 0, 0);
                break;
            }
            std::string command = commandOfPacket(data, device->model().binaryRecords);
            SimOutcome out = device->exchange(command);
            // No slot is passed because the lock is no longer held; link and device come from the
            // copies.
            SimEvent e = event(EventKind::Exchange, pid, nullptr);
            e.link = link;
            e.device = device->deviceNumber();
            e.command = command;
            e.fault = toString(out.fault);
            e.answered = out.replies;
            e.reply = out.text;
            if (out.fault == FaultKind::DropLink) {
                // Added before the Drop events, so the transcript shows the exchange ahead of the
                // loss it caused.
                transcript_.add(e);
                std::lock_guard lock(mutex_);
                for (Slot& s : slots_)
                    if (s.device == device && s.present) {
                        s.present = false;
                        s.handle = 0;
                        s.owner = 0;
                        s.ownerConnection = -1;
                        transcript_.add(event(EventKind::Drop, pid, &s));
                    }
                ok = respond(fd, 0, 0);
                break;
            }
            if (!out.replies) {
                // Nothing comes back: the caller's read time-out runs out.
                int wait = std::min(readTimeout, maxSilenceWaitMs_.load());
                std::this_thread::sleep_for(std::chrono::milliseconds(wait));
                transcript_.add(e);
                ok = respond(fd, 0, 0);
                break;
            }
            // The packet is still sent whole; a split reply shows here as a pause before it.
            if (out.fault == FaultKind::SplitReply || out.fault == FaultKind::Delay)
                std::this_thread::sleep_for(std::chrono::milliseconds(out.gapMs));
            // The answer has exactly the length asked for, filled up with zeros: 3 bytes of text
            // for a read of 64 leave 61 zeros, and longer text is cut. A negative length counts as
            // 0.
            std::string packet(static_cast<size_t>(std::max(rq.b, 0)), '\0');
            // These two faults count as a successful read of nothing but zeros.
            if (out.fault != FaultKind::ZeroPacket && out.fault != FaultKind::EmptyReply)
                std::memcpy(packet.data(), out.text.data(), std::min(packet.size(), out.text.size()));
            transcript_.add(e);
            ok = respond(fd, 1, 0, packet);
            break;
        }
        default:
            ok = respond(fd, 0, 0);
            break;
        }
        if (!ok)
            break;
    }
    // The process ended (or dropped its connection): its claims go with it.
    {
        std::lock_guard lock(mutex_);
        for (Slot& s : slots_) {
            if (s.ownerConnection != id || s.handle == 0)
                continue;
            // The handle stays set, so opens are still refused until someone closes that handle or
            // the slot is unplugged. Clearing the connection id only detaches the claim from the
            // ended connection.
            if (keepClaims_) {
                s.ownerConnection = -1;
                continue;
            }
            SimEvent e = event(EventKind::Close, pid, &s);
            e.note = "process ended, handle " + std::to_string(s.handle);
            transcript_.add(e);
            s.handle = 0;
            s.owner = 0;
            s.ownerConnection = -1;
        }
    }
    std::lock_guard lock(connectionsMutex_);
    // Taken off the list before it is closed; otherwise the destructor could shut down a
    // descriptor whose number has since been reused.
    std::erase(connectionFds_, fd);
    ::close(fd);
}

}  // namespace kinovar::sim
