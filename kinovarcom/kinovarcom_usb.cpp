// Production build of the USB layer over libusb-1.0.
//
// A device qualifies when one interface of its configuration is
// vendor-specific (class 0xFF) with exactly one bulk OUT and one bulk IN
// endpoint. Device indices refer to the list made by the last
// fnKinovarComGetNumDevices (made on demand when none exists yet). An open
// claims that interface, which holds the device exclusively (the kernel
// refuses a second claim, and this library refuses a second open of a
// device it already holds) until fnKinovarComClose or the end of the
// process.
#include "kinovarcom/kinovarcom.h"

#include <libusb.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace {

// Describes how to reach one qualifying device. Copies are plain and do not touch libusb's
// reference count, so each holder that outlives the list entry must take its own reference.
struct Candidate {
    libusb_device* device = nullptr;  // one reference held while listed
    int interfaceNumber = -1;
    unsigned char endpointOut = 0;
    unsigned char endpointIn = 0;
    int maxPacketIn = KINOVARCOM_PACKET;
};

// One entry per open handle. It carries a copy of the candidate, so rebuilding the device list
// leaves open devices and their endpoints untouched.
struct OpenDevice {
    Candidate where;  // holds its own device reference
    libusb_device_handle* handle = nullptr;
};

// Shared by all exported functions, which lock the mutex first; the helpers below assume it is
// already held. Transfers also run under the lock, so one slow exchange delays the calls of other
// threads.
struct State {
    std::mutex mutex;
    libusb_context* context = nullptr;
    bool initFailed = false;
    bool listed = false;
    std::vector<Candidate> devices;
    std::map<int32_t, OpenDevice> open;
    int32_t nextHandle = 0x4B31;  // any value; never 0, never the callers' initial 1
    unsigned readTimeout = 5000;
    unsigned writeTimeout = 5000;
};

State& state()
{
    static State s;
    return s;
}

// Creates the libusb context at first use. A failure is remembered, so later calls fail at once
// instead of trying again.
bool ensureContext(State& s)
{
    if (s.context)
        return true;
    if (s.initFailed)
        return false;
    if (libusb_init(&s.context) != 0) {
        s.context = nullptr;
        s.initFailed = true;
        return false;
    }
    return true;
}

// Finds the vendor-specific interface with one bulk OUT and one bulk IN
// endpoint in the device's active configuration (or its first one).
bool qualify(libusb_device* device, Candidate& out)
{
    libusb_config_descriptor* config = nullptr;
    // A device without a readable active configuration still gets a chance through its
    // configuration at index 0.
    if (libusb_get_active_config_descriptor(device, &config) != 0 || !config) {
        if (libusb_get_config_descriptor(device, 0, &config) != 0 || !config)
            return false;
    }
    bool found = false;
    for (int i = 0; i < config->bNumInterfaces && !found; ++i) {
        const libusb_interface& itf = config->interface[i];
        if (itf.num_altsetting < 1)
            continue;
        // Only the first alternate setting is looked at, the one in force after a claim unless
        // another is selected.
        const libusb_interface_descriptor& alt = itf.altsetting[0];
        if (alt.bInterfaceClass != LIBUSB_CLASS_VENDOR_SPEC)
            continue;
        int bulkIn = 0;
        int bulkOut = 0;
        Candidate c;
        c.device = device;
        c.interfaceNumber = alt.bInterfaceNumber;
        for (int e = 0; e < alt.bNumEndpoints; ++e) {
            const libusb_endpoint_descriptor& ep = alt.endpoint[e];
            // The low two bits of the attributes hold the transfer type; interrupt and isochronous
            // endpoints are passed over and do not spoil the match.
            if ((ep.bmAttributes & 0x03) != LIBUSB_TRANSFER_TYPE_BULK)
                continue;
            // The top bit of the address gives the direction: 0x81 is an IN endpoint, 0x02 an OUT
            // endpoint.
            if (ep.bEndpointAddress & LIBUSB_ENDPOINT_IN) {
                ++bulkIn;
                c.endpointIn = ep.bEndpointAddress;
                c.maxPacketIn = std::max<int>(ep.wMaxPacketSize, 1);
            } else {
                ++bulkOut;
                c.endpointOut = ep.bEndpointAddress;
            }
        }
        // The counts matter because a second endpoint of the same direction would have overwritten
        // the first in the candidate. The result is written only on a match, so a rejected device
        // leaves it unchanged.
        if (bulkIn == 1 && bulkOut == 1) {
            out = c;
            found = true;
        }
    }
    libusb_free_config_descriptor(config);
    return found;
}

// Gives back the reference of each listed device. Pointers obtained from candidate() are invalid
// afterwards.
void releaseList(State& s)
{
    for (Candidate& c : s.devices)
        libusb_unref_device(c.device);
    s.devices.clear();
    s.listed = false;
}

bool makeList(State& s)
{
    if (!ensureContext(s))
        return false;
    // The old list goes before the new one is fetched, so a failed fetch leaves nothing listed and
    // the next lookup by index tries again.
    releaseList(s);
    libusb_device** list = nullptr;
    ssize_t n = libusb_get_device_list(s.context, &list);
    if (n < 0)
        return false;
    for (ssize_t i = 0; i < n; ++i) {
        Candidate c;
        if (qualify(list[i], c)) {
            // This reference must be taken before the libusb list is freed, since freeing it with
            // 1 drops the reference that list holds on each device.
            libusb_ref_device(c.device);
            s.devices.push_back(c);
        }
    }
    libusb_free_device_list(list, 1);
    s.listed = true;
    return true;
}

// The returned pointer points into the device list and is good only until the list is rebuilt,
// hence only while the lock is held.
const Candidate* candidate(State& s, int32_t index)
{
    if (!s.listed && !makeList(s))
        return nullptr;
    if (index < 0 || index >= static_cast<int32_t>(s.devices.size()))
        return nullptr;
    return &s.devices[static_cast<size_t>(index)];
}

// Compares device pointers. The reference kept by each open entry stops such a pointer from being
// freed and reused for another device.
libusb_device_handle* heldHandle(State& s, libusb_device* device)
{
    for (auto& [h, od] : s.open)
        if (od.where.device == device)
            return od.handle;
    return nullptr;
}

// libusb takes a time-out of 0 as no limit, so zero and negative values become 5000 ms; otherwise
// a silent device could block the call, and the lock with it, forever.
unsigned timeoutOf(int32_t ms)
{
    return ms > 0 ? static_cast<unsigned>(ms) : 5000u;
}

}  // namespace

extern "C" {

int32_t fnKinovarComGetNumDevices(int32_t* count)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (!makeList(s))
        return 0;
    if (count)
        *count = static_cast<int32_t>(s.devices.size());
    return 1;
}

int32_t fnKinovarComGetProductString(int32_t index, unsigned char* buffer, int32_t /*option*/)
{
    if (!buffer)
        return 0;
    std::memset(buffer, 0, KINOVARCOM_PRODUCT_BUFFER);
    State& s = state();
    std::lock_guard lock(s.mutex);
    const Candidate* c = candidate(s, index);
    if (!c)
        return 0;
    libusb_device_descriptor desc{};
    if (libusb_get_device_descriptor(c->device, &desc) != 0 || desc.iProduct == 0)
        return 0;
    // A device this library already holds is read through its existing handle; otherwise one is
    // opened just for this read and closed again without claiming the interface.
    libusb_device_handle* h = heldHandle(s, c->device);
    bool temporary = false;
    if (!h) {
        if (libusb_open(c->device, &h) != 0)
            return 0;
        temporary = true;
    }
    int n = libusb_get_string_descriptor_ascii(h, desc.iProduct, buffer, KINOVARCOM_PRODUCT_BUFFER - 1);
    if (temporary)
        libusb_close(h);
    if (n < 0) {
        std::memset(buffer, 0, KINOVARCOM_PRODUCT_BUFFER);
        return 0;
    }
    // With n = 12 the zero goes to index 12; the cap of 256 is the last index of the 257-byte
    // buffer.
    buffer[std::min(n, KINOVARCOM_PRODUCT_BUFFER - 1)] = 0;
    return 1;
}

int32_t fnKinovarComSetTimeouts(int32_t readTimeoutMs, int32_t writeTimeoutMs)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.readTimeout = timeoutOf(readTimeoutMs);
    s.writeTimeout = timeoutOf(writeTimeoutMs);
    return 1;
}

int32_t fnKinovarComOpen(int32_t index, int32_t* handle)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    const Candidate* c = candidate(s, index);
    if (!c || heldHandle(s, c->device))
        return 0;
    libusb_device_handle* h = nullptr;
    if (libusb_open(c->device, &h) != 0)
        return 0;
    // Lets libusb detach a kernel driver during the claim and reattach it on release. The result
    // is ignored: where this is unsupported, the claim below decides.
    libusb_set_auto_detach_kernel_driver(h, 1);
    if (libusb_claim_interface(h, c->interfaceNumber) != 0) {
        libusb_close(h);
        return 0;
    }
    OpenDevice od;
    od.where = *c;
    od.handle = h;
    // Keeps the device alive independently of the list; fnKinovarComClose drops this reference.
    libusb_ref_device(od.where.device);
    int32_t id = s.nextHandle++;
    if (s.nextHandle <= 1)
        s.nextHandle = 2;
    s.open[id] = od;
    if (handle)
        *handle = id;
    return 1;
}

int32_t fnKinovarComClose(int32_t handle)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    auto it = s.open.find(handle);
    if (it == s.open.end())
        return 0;
    // Order matters: the interface is released through the handle before the handle is closed, and
    // the entry is erased last because the iterator supplies all three values.
    libusb_release_interface(it->second.handle, it->second.where.interfaceNumber);
    libusb_close(it->second.handle);
    libusb_unref_device(it->second.where.device);
    s.open.erase(it);
    return 1;
}

int32_t fnKinovarComSendRecv(int32_t handle, const unsigned char* out, int32_t writeLength,
                             int32_t readLength, unsigned char* in)
{
    if (!out || !in || writeLength < 0 || readLength < 0)
        return 0;
    std::memset(in, 0, static_cast<size_t>(readLength));
    State& s = state();
    std::lock_guard lock(s.mutex);
    auto it = s.open.find(handle);
    if (it == s.open.end())
        return 0;
    OpenDevice& od = it->second;
    std::vector<unsigned char> packet(out, out + writeLength);
    int sent = 0;
    int rc = libusb_bulk_transfer(od.handle, od.where.endpointOut, packet.data(), writeLength, &sent,
                                  s.writeTimeout);
    // A stalled endpoint refuses further transfers until the halt is cleared. This exchange still
    // fails, but a later one can succeed.
    if (rc == LIBUSB_ERROR_PIPE)
        libusb_clear_halt(od.handle, od.where.endpointOut);
    // A partial write counts as failure, and no reply is read then.
    if (rc != 0 || sent != writeLength)
        return 0;
    // Read a whole packet even when the caller wants fewer bytes, so that a
    // full-size reply never overflows the transfer.
    int want = std::max(readLength, od.where.maxPacketIn);
    std::vector<unsigned char> reply(static_cast<size_t>(want), 0);
    int got = 0;
    rc = libusb_bulk_transfer(od.handle, od.where.endpointIn, reply.data(), want, &got, s.readTimeout);
    if (rc == LIBUSB_ERROR_PIPE)
        libusb_clear_halt(od.handle, od.where.endpointIn);
    if (rc != 0)
        return 0;
    // Copies what both sides allow: 64 bytes received for a readLength of 8 gives 8, while 10
    // received for 64 gives 10 and leaves the other 54 zero.
    std::memcpy(in, reply.data(), static_cast<size_t>(std::min(got, readLength)));
    return 1;
}

int32_t fnKinovarComFlush(int32_t handle)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    auto it = s.open.find(handle);
    if (it == s.open.end())
        return 0;
    OpenDevice& od = it->second;
    std::vector<unsigned char> junk(static_cast<size_t>(std::max(od.where.maxPacketIn, KINOVARCOM_PACKET)));
    // A few short reads drop replies still queued by the device.
    for (int i = 0; i < 8; ++i) {
        int got = 0;
        int rc = libusb_bulk_transfer(od.handle, od.where.endpointIn, junk.data(),
                                      static_cast<int>(junk.size()), &got, 2);
        // A time-out after 2 ms, any other error or an empty packet ends the draining; for a known
        // handle the result is 1 regardless.
        if (rc != 0 || got == 0)
            break;
    }
    return 1;
}

}  // extern "C"
