/*
 * Plays the device end of a serial line on a pseudo-terminal: what the program writes to the slave
 * side arrives on the master, is cut into frames, and goes to the attached device whose number the
 * frame carries. One thread does the reading, the answering and the bookkeeping of opens and
 * closes, so buffer_, holder_ and holders_ have no lock. The device list has a mutex and the
 * shared flags and counters are atomic, because callers reach them from other threads. Replies are
 * written on that same thread, so a slow or delayed one holds back the next frame.
 */
#include "sim/transports/simserial.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

#include "sim/transports/simprocfs.h"

namespace kinovar::sim {

namespace {
// A rate outside the five listed becomes B9600: with 4800 the line is set to 9600, and
// baudMatches() then expects 9600 too.
speed_t speedOf(int baud)
{
    switch (baud) {
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B9600;
    }
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
}  // namespace

SimSerialLine::SimSerialLine(SimTranscript& transcript, int baud) : transcript_(transcript), baud_(baud)
{
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
        throw std::runtime_error("no pseudo-terminal");
    char name[128];
    if (ptsname_r(master_, name, sizeof name) != 0)
        throw std::runtime_error("no pseudo-terminal name");
    path_ = name;
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0)
        throw std::runtime_error("cannot open " + path_);
    // Raw mode turns off echo and character translation. With echo on, replies would come back to
    // us as input, and the CR ending a reply would reach the program as a newline.
    termios t{};
    tcgetattr(slave_, &t);
    cfmakeraw(&t);
    cfsetispeed(&t, speedOf(baud));
    cfsetospeed(&t, speedOf(baud));
    tcsetattr(slave_, TCSANOW, &t);
    // handleBytes() reads until nothing is left, which would block the thread on a blocking
    // master.
    int flags = fcntl(master_, F_GETFL);
    fcntl(master_, F_SETFL, flags | O_NONBLOCK);
    notify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // Added after our own open above, so that open does not count in opens_ or holders_.
    if (notify_ >= 0)
        inotify_add_watch(notify_, path_.c_str(), IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE);
    if (pipe2(stopPipe_, O_CLOEXEC) != 0)
        throw std::runtime_error("no pipe");
    // Started last, since run() uses the descriptors and the pipe from its first pass.
    thread_ = std::thread([this] { run(); });
}

SimSerialLine::~SimSerialLine()
{
    if (stopPipe_[1] >= 0) {
        char c = 'x';
        (void)!::write(stopPipe_[1], &c, 1);
    }
    // Joined before anything is closed, so the thread does not poll a descriptor number that has
    // been freed.
    if (thread_.joinable())
        thread_.join();
    for (int fd : {master_, slave_, notify_, stopPipe_[0], stopPipe_[1]})
        if (fd >= 0)
            ::close(fd);
}

void SimSerialLine::attach(std::shared_ptr<SimDevice> device)
{
    std::lock_guard lock(devicesMutex_);
    devices_.push_back(std::move(device));
}

void SimSerialLine::detach(const std::shared_ptr<SimDevice>& device)
{
    std::lock_guard lock(devicesMutex_);
    std::erase(devices_, device);
}

// Only sets a flag; run() closes the descriptors itself, so they do not vanish while it is using
// them.
void SimSerialLine::dropLine()
{
    dropped_ = true;
}

// Returns a shared pointer, so a device detached during an exchange lives until the exchange ends.
// If two devices have the same number, the one attached first answers.
std::shared_ptr<SimDevice> SimSerialLine::deviceFor(const std::string& id) const
{
    std::lock_guard lock(devicesMutex_);
    for (const auto& d : devices_)
        if (d->deviceNumber() == id)
            return d;
    return nullptr;
}

// Speed belongs to the terminal and not to one descriptor, so slave_ shows what the program set on
// its own. Settings that cannot be read count as a match.
bool SimSerialLine::baudMatches() const
{
    termios t{};
    if (tcgetattr(slave_, &t) != 0)
        return true;
    return cfgetospeed(&t) == speedOf(baud_);
}

pid_t SimSerialLine::findHolder() const
{
    // Passing slave_ leaves out only our own descriptor: a test that opens the port within this
    // process is still found.
    return processHoldingPath(path_, slave_);
}

void SimSerialLine::writeAll(const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            // The terminal is full or the call was interrupted: wait up to 10 ms for room, then go
            // on from done. Other errors drop the rest of the bytes.
            pollfd p{master_, POLLOUT, 0};
            poll(&p, 1, 10);
        } else {
            return;
        }
    }
}

void SimSerialLine::trickle(const std::string& text, int gapMs)
{
    // Ends when the program sends again, opens or closes the port, or the
    // line is stopped (run() then sees each of them), and after a minute in
    // any case.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    for (size_t i = 0; std::chrono::steady_clock::now() < giveUp; ++i) {
        // Goes round the text and adds no CR, so the reply has no end: "AB" goes out as A, B, A, B
        // and so on.
        writeAll(text.substr(i % text.size(), 1));
        pollfd fds[3] = {{master_, POLLIN, 0}, {notify_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        // The wait is also the gap between characters. A result of 0 means the gap passed quietly;
        // otherwise the input is left unread for run() to handle.
        const int n = poll(fds, 3, std::max(gapMs, 1));
        if (n != 0 && !(n < 0 && errno == EINTR))
            return;
    }
    ++tricklesRanOut_;
}

void SimSerialLine::slowly(const std::string& bytes, int gapMs)
{
    // Only stopping the line cuts the reply short.
    for (size_t i = 0; i < bytes.size(); ++i) {
        // The first byte goes at once, so five bytes with a gap of 20 ms take four waits, about 80
        // ms.
        if (i > 0) {
            pollfd p{stopPipe_[0], POLLIN, 0};
            if (poll(&p, 1, std::max(gapMs, 1)) > 0)
                return;
        }
        writeAll(bytes.substr(i, 1));
    }
}

void SimSerialLine::run()
{
    while (true) {
        if (dropped_) {
            // Closing both ends hangs the line up for the program.
            ::close(master_);
            ::close(slave_);
            // Keeps the destructor from closing these numbers again, when they may already belong
            // to other files.
            master_ = slave_ = -1;
            SimEvent e;
            e.transport = Transport::Serial;
            e.kind = EventKind::Drop;
            e.link = path_;
            e.pid = holder_;
            transcript_.add(e);
            char c;
            pollfd p{stopPipe_[0], POLLIN, 0};
            poll(&p, 1, -1);
            (void)!::read(stopPipe_[0], &c, 1);
            return;
        }
        pollfd fds[3] = {{master_, POLLIN, 0}, {notify_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        // dropLine() does not wake this poll, so the timeout bounds how long an idle line takes to
        // notice the flag.
        int n = poll(fds, 3, 50);
        if (n < 0 && errno != EINTR)
            return;
        if (fds[2].revents)
            return;
        // Opens are handled before bytes, so that holder_ is already set when the first command is
        // recorded.
        if (fds[1].revents & POLLIN)
            handleNotify();
        if (fds[0].revents & POLLIN)
            handleBytes();
    }
}

void SimSerialLine::handleNotify()
{
    alignas(inotify_event) char buf[4096];
    while (true) {
        ssize_t n = ::read(notify_, buf, sizeof buf);
        if (n <= 0)
            return;
        for (char* p = buf; p < buf + n;) {
            auto* ev = reinterpret_cast<inotify_event*>(p);
            // Records vary in length: each header is followed by len bytes of name.
            p += sizeof(inotify_event) + ev->len;
            SimEvent e;
            e.transport = Transport::Serial;
            e.link = path_;
            if (ev->mask & IN_OPEN) {
                ++holders_;
                ++opens_;
                pid_t pid = findHolder();
                // The opener may be gone by the time we look. The event then carries 0, while
                // holder_ keeps the last process found.
                if (pid)
                    holder_ = pid;
                e.kind = EventKind::Open;
                e.pid = pid;
                transcript_.add(e);
            } else if (ev->mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE)) {
                if (holders_ > 0)
                    --holders_;
                e.kind = EventKind::Close;
                e.pid = holder_;
                transcript_.add(e);
                // With two opens outstanding, the first close leaves holders_ at 1 and the port's
                // state untouched.
                if (holders_ == 0) {
                    // A closed port keeps nothing: drop what the program did
                    // not read, and lift the exclusive mode it may have set.
                    tcflush(slave_, TCIFLUSH);
                    ioctl(slave_, TIOCNXCL);
                    holder_ = 0;
                }
            }
        }
    }
}

void SimSerialLine::handleBytes()
{
    char chunk[512];
    while (true) {
        ssize_t n = ::read(master_, chunk, sizeof chunk);
        if (n <= 0)
            break;
        buffer_.append(chunk, static_cast<size_t>(n));
    }
    while (true) {
        // Bytes before "@" belong to no frame and are thrown away.
        size_t at = buffer_.find('@');
        if (at == std::string::npos) {
            buffer_.clear();
            return;
        }
        buffer_.erase(0, at);
        // The device number is not complete yet; what has arrived stays in buffer_ for the next
        // call.
        if (buffer_.size() < 3)
            return;
        std::string id = buffer_.substr(1, 2);
        std::shared_ptr<SimDevice> device = deviceFor(id);
        size_t end = std::string::npos;
        if (device && device->model().binaryRecords && buffer_.compare(3, 2, "SA") == 0) {
            // A record write carries six raw bytes after "SA" n "=", which
            // may include CR; a complete one is followed by CR.
            size_t i = 5;
            while (i < buffer_.size() && isDigit(buffer_[i]))
                ++i;
            if (i == buffer_.size())
                return;  // wait for more
            if (i > 5 && buffer_[i] == '=') {
                // In "@01SA12=" the "=" is at i = 7, the six raw bytes take 8 to 13 and the CR is
                // at 14, so 15 bytes (i + 8) are needed before deciding.
                if (buffer_.size() < i + 8)
                    return;
                if (buffer_[i + 7] == '\r')
                    end = i + 7;
            }
        }
        // Ordinary commands, and record writes that do not have the expected form, end at the
        // first CR after the number.
        if (end == std::string::npos) {
            end = buffer_.find('\r', 3);
            if (end == std::string::npos)
                return;
        }
        // "@01MV" and CR gives the command "MV"; the frame is then removed and the loop looks for
        // another one behind it.
        std::string command = buffer_.substr(3, end - 3);
        buffer_.erase(0, end + 1);
        answer(id, command);
    }
}

void SimSerialLine::answer(const std::string& id, const std::string& command)
{
    SimEvent e;
    e.transport = Transport::Serial;
    e.link = path_;
    e.pid = holder_;
    e.command = command;
    bool rightSpeed = baudMatches();
    // The two bytes after "@" can be anything, so they are checked to be digits before a device is
    // looked up.
    std::shared_ptr<SimDevice> device = rightSpeed && isDigit(id[0]) && isDigit(id[1]) ? deviceFor(id) : nullptr;
    if (!device) {
        e.kind = EventKind::Unanswered;
        e.answered = false;
        e.device = id;
        e.note = rightSpeed ? "no device with this number" : "wrong baud rate";
        transcript_.add(e);
        return;
    }
    SimOutcome out = device->exchange(command);
    e.kind = EventKind::Exchange;
    e.device = id;
    e.fault = toString(out.fault);
    e.answered = out.replies;
    e.reply = out.text;
    // Record before answering, so a test that has its reply finds the entry.
    if (out.fault != FaultKind::SplitReply && out.fault != FaultKind::Delay)
        transcript_.add(e);
    switch (out.fault) {
    case FaultKind::DropLink:
        dropped_ = true;
        break;
    case FaultKind::Silence:
        break;
    case FaultKind::RawReply:
        writeAll(out.text);
        break;
    case FaultKind::CrOnlyReply:
        writeAll("\r");
        break;
    case FaultKind::SplitReply: {
        // A split point beyond the text is brought back to its end; substr would throw otherwise.
        size_t cut = std::min(out.splitAt, out.text.size());
        writeAll(out.text.substr(0, cut));
        std::this_thread::sleep_for(std::chrono::milliseconds(out.gapMs));
        // Recorded after the gap but before the rest goes out, so the entry is there once the
        // reply is complete.
        transcript_.add(e);
        writeAll(out.text.substr(cut) + "\r");
        break;
    }
    case FaultKind::Delay:
        std::this_thread::sleep_for(std::chrono::milliseconds(out.gapMs));
        transcript_.add(e);
        writeAll(out.text + "\r");
        break;
    case FaultKind::Trickle:
        trickle(out.text, out.gapMs);
        break;
    case FaultKind::SlowReply:
        slowly(out.text + "\r", out.gapMs);
        break;
    default:
        writeAll(out.text + "\r");
        break;
    }
}

}  // namespace kinovar::sim
