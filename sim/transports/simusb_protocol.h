#pragma once
// The wire between the simulated build of libKinovarCom.so (in any process)
// and the simulated USB bus (in the test process): a Unix stream socket
// whose path is in the environment variable below. Each call is one request
// and one response, both a fixed header followed by `length` bytes.
#include <sys/socket.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace kinovar::sim::usbwire {

inline constexpr const char* kSocketVariable = "KINOVAR_SIM_USB_SOCKET";

enum Op : uint32_t {
    Count = 1,
    Product = 2,     // a = index
    Timeouts = 3,    // a = read ms, b = write ms
    Open = 4,        // a = index; value = handle
    Close = 5,       // a = handle
    SendRecv = 6,    // a = handle, b = read length, data = out packet; data back = reply
    Flush = 7,       // a = handle
};

struct Request {
    uint32_t op;
    int32_t a;
    int32_t b;
    uint32_t length;
};

struct Response {
    int32_t result;
    int32_t value;
    uint32_t length;
};

// Whole writes and reads on the socket; false when the other end is gone.
inline bool writeAll(int fd, const void* data, size_t size)
{
    auto* p = static_cast<const char*>(data);
    while (size) {
        ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

inline bool readAll(int fd, void* data, size_t size)
{
    auto* p = static_cast<char*>(data);
    while (size) {
        ssize_t n = ::recv(fd, p, size, 0);
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace kinovar::sim::usbwire
