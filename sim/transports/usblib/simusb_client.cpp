// Simulated build of the USB layer: the same seven functions, carried over a
// Unix socket to the simulated USB bus of the test that set
// KINOVAR_SIM_USB_SOCKET. Each process holds one connection; the bus sees
// the process end when the connection closes.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "kinovarcom/kinovarcom.h"
#include "sim/transports/simusb_protocol.h"

namespace {
namespace wire = kinovar::sim::usbwire;

// Held by the exported functions for a whole request and response. Responses carry no request
// number, so two calls mixed on the one socket could not be told apart.
std::mutex g_mutex;
int g_fd = -1;
std::string g_path;

using wire::readAll;
using wire::writeAll;

// May be called when nothing is connected; g_fd is then already -1.
void disconnect()
{
    if (g_fd >= 0)
        ::close(g_fd);
    g_fd = -1;
}

bool connectBus()
{
    // Read again on each call, so a process that outlives one bus moves to the next when the
    // variable changes. With the variable unset or empty, the old connection is closed and the
    // call fails.
    const char* path = std::getenv(wire::kSocketVariable);
    if (!path || !*path) {
        disconnect();
        return false;
    }
    // The open connection is kept as long as the path is the same one it was made to.
    if (g_fd >= 0 && g_path == path)
        return true;
    disconnect();
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path, sizeof addr.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return false;
    }
    g_fd = fd;
    g_path = path;
    return true;
}

// One request; false when the bus cannot be reached.
bool call(uint32_t op, int32_t a, int32_t b, const void* data, uint32_t length, wire::Response& response,
          std::vector<unsigned char>* back = nullptr)
{
    if (!connectBus())
        return false;
    wire::Request request{op, a, b, length};
    if (!writeAll(g_fd, &request, sizeof request) || (length && !writeAll(g_fd, data, length)) ||
        !readAll(g_fd, &response, sizeof response)) {
        // After a partial exchange the position in the stream is unknown, so the connection is
        // given up. This call fails without a retry and the next one connects afresh; the bus
        // treats the closed connection as the end of its owner.
        disconnect();
        return false;
    }
    // The data is read even when the caller does not want it, as leftover bytes would be taken for
    // the next response header.
    std::vector<unsigned char> bytes(response.length);
    if (response.length && !readAll(g_fd, bytes.data(), bytes.size())) {
        disconnect();
        return false;
    }
    if (back)
        *back = std::move(bytes);
    return true;
}

}  // namespace

extern "C" {

int32_t fnKinovarComGetNumDevices(int32_t* count)
{
    std::lock_guard lock(g_mutex);
    wire::Response r{};
    if (!call(wire::Count, 0, 0, nullptr, 0, r) || r.result != 1)
        return 0;
    if (count)
        *count = r.value;
    return 1;
}

int32_t fnKinovarComGetProductString(int32_t index, unsigned char* buffer, int32_t /*option*/)
{
    if (!buffer)
        return 0;
    // The caller's buffer must hold KINOVARCOM_PRODUCT_BUFFER bytes. It is cleared first, so a
    // failed call leaves an empty string, and the copy below stops one byte short to keep the
    // closing NUL.
    std::memset(buffer, 0, KINOVARCOM_PRODUCT_BUFFER);
    std::lock_guard lock(g_mutex);
    wire::Response r{};
    std::vector<unsigned char> text;
    if (!call(wire::Product, index, 0, nullptr, 0, r, &text) || r.result == 0)
        return 0;
    std::memcpy(buffer, text.data(), std::min<size_t>(text.size(), KINOVARCOM_PRODUCT_BUFFER - 1));
    return 1;
}

int32_t fnKinovarComSetTimeouts(int32_t readTimeoutMs, int32_t writeTimeoutMs)
{
    std::lock_guard lock(g_mutex);
    wire::Response r{};
    // A failed connection and a refusal by the bus both come back as 0.
    return call(wire::Timeouts, readTimeoutMs, writeTimeoutMs, nullptr, 0, r) ? r.result : 0;
}

int32_t fnKinovarComOpen(int32_t index, int32_t* handle)
{
    std::lock_guard lock(g_mutex);
    wire::Response r{};
    if (!call(wire::Open, index, 0, nullptr, 0, r) || r.result == 0)
        return 0;
    if (handle)
        *handle = r.value;
    return r.result;
}

int32_t fnKinovarComClose(int32_t handle)
{
    std::lock_guard lock(g_mutex);
    wire::Response r{};
    return call(wire::Close, handle, 0, nullptr, 0, r) ? r.result : 0;
}

int32_t fnKinovarComSendRecv(int32_t handle, const unsigned char* out, int32_t writeLength,
                             int32_t readLength, unsigned char* in)
{
    if (!out || !in || writeLength < 0 || readLength < 0)
        return 0;
    // Cleared before the call, so a failed exchange leaves zeros instead of an earlier reply.
    std::memset(in, 0, static_cast<size_t>(readLength));
    std::lock_guard lock(g_mutex);
    wire::Response r{};
    std::vector<unsigned char> reply;
    if (!call(wire::SendRecv, handle, readLength, out, static_cast<uint32_t>(writeLength), r, &reply) ||
        r.result == 0)
        return 0;
    // Copies no more than the caller's buffer holds, whatever length came back.
    std::memcpy(in, reply.data(), std::min<size_t>(reply.size(), static_cast<size_t>(readLength)));
    return r.result;
}

int32_t fnKinovarComFlush(int32_t handle)
{
    std::lock_guard lock(g_mutex);
    wire::Response r{};
    return call(wire::Flush, handle, 0, nullptr, 0, r) ? r.result : 0;
}

}  // extern "C"
