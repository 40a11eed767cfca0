// The production libKinovarCom.so (libusb-1.0) against USB devices emulated
// by umockdev. The test process runs with libumockdev-preload (it starts
// itself again under it when needed), so libusb finds the testbed's sysfs
// and device nodes. The usbdevfs ioctls of the emulated controller are
// answered here: interface claims, control transfers for the string
// descriptors, bulk OUT packets handed to the simulated controller's
// interpreter, bulk IN packets completed with its reply, reaping and
// discarding of URBs.
#include <linux/usbdevice_fs.h>
#include <spawn.h>
#include <sys/wait.h>
#include <sys/ioctl.h>
#include <umockdev.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/link/kinovarcom_api.h"
#include "sim/core/sim.h"

// Runs the production library against devices whose kernel side is played by EmulatedController.
// ProductionUsb creates the testbed, and add() attaches a controller to a device node before it
// adds the matching sysfs record. A bulk OUT URB is passed to SimDevice as a command and its reply
// is queued; a waiting bulk IN URB takes that reply and moves to the queue that reaping empties.
// Claims belong to a client, so the probe process competes with this one for the device. main puts
// the preload library in place before the tests start.
extern char** environ;

using namespace kinovar::sim;
using kinovar::KinovarComApi;
using namespace std::chrono_literals;

namespace {

// Gives two lowercase digits for each byte, high half first: 0xd0 becomes "d0". The testbed record
// takes the descriptors in this form.
std::string hexBytes(const std::vector<uint8_t>& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (uint8_t b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

// Device and configuration descriptors: one interface of class `itfClass`
// with a bulk OUT (0x01) and a bulk IN (0x81) endpoint of 64 bytes.
std::vector<uint8_t> descriptors(uint8_t itfClass)
{
    // itfClass is the one value that differs between devices; the other bytes are the same for
    // each.
    return {
        0x12, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x40, 0xd0, 0x16, 0x7a, 0x0c, 0x00, 0x01, 0x01, 0x02, 0x00, 0x01,
        0x09, 0x02, 0x20, 0x00, 0x01, 0x01, 0x00, 0x80, 0x32,
        0x09, 0x04, 0x00, 0x00, 0x02, itfClass, 0x00, 0x00, 0x00,
        0x07, 0x05, 0x01, 0x02, 0x40, 0x00, 0x00,
        0x07, 0x05, 0x81, 0x02, 0x40, 0x00, 0x00,
    };
}

// One emulated controller: answers the ioctls of its device node.
class EmulatedController {
public:
    EmulatedController(std::shared_ptr<SimDevice> device, std::string product)
        : device_(std::move(device)), product_(std::move(product))
    {
        handler_ = umockdev_ioctl_base_new();
        // The callbacks get a bare pointer to this object, so it must keep its address while the
        // handler is in use. The fixture therefore holds controllers by unique_ptr.
        g_signal_connect(handler_, "handle-ioctl", G_CALLBACK(&EmulatedController::onIoctl), this);
        g_signal_connect(handler_, "client-vanished", G_CALLBACK(&EmulatedController::onVanished), this);
    }
    ~EmulatedController()
    {
        std::lock_guard lock(mutex_);
        // Each queued pointer owns one reference. What was never completed or never reaped is
        // released here.
        for (UMockdevIoctlData* d : flyingIn_)
            umockdev_ioctl_data_unref(d);
        for (auto& r : reapable_)
            umockdev_ioctl_data_unref(r);
        g_object_unref(handler_);
    }
    UMockdevIoctlBase* handler() const { return handler_; }
    // Bulk IN URBs that were submitted and discarded (time-outs).
    int discarded() const
    {
        // The lock is needed because ioctls may be answered on another thread while the test asks
        // for the count.
        std::lock_guard lock(mutex_);
        return discarded_;
    }

private:
    static gboolean onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self)
    {
        return static_cast<EmulatedController*>(self)->handle(client);
    }

    // A process that ends loses its claim, as with the kernel.
    static void onVanished(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self)
    {
        auto* me = static_cast<EmulatedController*>(self);
        std::lock_guard lock(me->mutex_);
        // Only the holder's end frees the claim; a process that was refused can vanish without
        // disturbing it.
        if (me->claimant_ == client)
            me->claimant_ = nullptr;
    }

    // Answers one ioctl. A request handled here is completed once, with a result and an errno, and
    // TRUE is returned. The mutex is taken here for submit(), reap() and completeInbound() as
    // well; it is not recursive, so they must not lock it again.
    gboolean handle(UMockdevIoctlClient* client)
    {
        const unsigned long request = umockdev_ioctl_client_get_request(client);
        UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
        std::lock_guard lock(mutex_);
        switch (request) {
        case USBDEVFS_GET_CAPABILITIES: {
            UMockdevIoctlData* d = umockdev_ioctl_data_resolve(arg, 0, sizeof(uint32_t), nullptr);
            // libusb uses these bits to decide how it cuts bulk transfers into URBs. submit()
            // relies on a packet arriving whole, since it treats each OUT URB as one command.
            uint32_t caps = USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM |
                            USBDEVFS_CAP_REAP_AFTER_DISCONNECT;
            std::memcpy(d->data, &caps, sizeof caps);
            umockdev_ioctl_data_unref(d);
            umockdev_ioctl_client_complete(client, 0, 0);
            return TRUE;
        }
        case USBDEVFS_CLAIMINTERFACE:
        case USBDEVFS_DISCONNECT_CLAIM:
            // A repeated claim by the holder succeeds; another client gets EBUSY, which makes its
            // open fail.
            if (claimant_ && claimant_ != client) {
                umockdev_ioctl_client_complete(client, -1, EBUSY);
                return TRUE;
            }
            claimant_ = client;
            umockdev_ioctl_client_complete(client, 0, 0);
            return TRUE;
        case USBDEVFS_RELEASEINTERFACE:
            // A release by a client that holds nothing is answered with success but leaves the
            // other client's claim alone.
            if (claimant_ == client)
                claimant_ = nullptr;
            umockdev_ioctl_client_complete(client, 0, 0);
            return TRUE;
        case USBDEVFS_GETDRIVER:
            // ENODATA is the kernel's answer when no driver is bound to the interface, so there is
            // nothing to detach.
            umockdev_ioctl_client_complete(client, -1, ENODATA);
            return TRUE;
        case USBDEVFS_IOCTL:
        case USBDEVFS_CLEAR_HALT:
        case USBDEVFS_RESET:
        case USBDEVFS_RESETEP:
            // These requests are accepted without any effect on the queues or the claim.
            umockdev_ioctl_client_complete(client, 0, 0);
            return TRUE;
        case USBDEVFS_SUBMITURB:
            return submit(client, arg);
        case USBDEVFS_REAPURB:
        case USBDEVFS_REAPURBNDELAY:
            return reap(client, arg);
        case USBDEVFS_DISCARDURB: {
            // The argument is the URB's address in the client's memory, so the search compares
            // client_addr and not the local copy.
            void* addr = *reinterpret_cast<void**>(arg->data);
            // Only bulk IN URBs can be waiting. Control and OUT URBs are finished at submission,
            // so discarding one of those ends in the EINVAL below.
            for (auto it = flyingIn_.begin(); it != flyingIn_.end(); ++it) {
                if (reinterpret_cast<void*>((*it)->client_addr) != addr)
                    continue;
                // A discarded URB must still be reaped: it moves to the other queue, with its
                // reference, and -ENOENT tells the client that it was cancelled.
                reinterpret_cast<usbdevfs_urb*>((*it)->data)->status = -ENOENT;
                reapable_.push_back(*it);
                flyingIn_.erase(it);
                ++discarded_;
                umockdev_ioctl_client_complete(client, 0, 0);
                return TRUE;
            }
            umockdev_ioctl_client_complete(client, -1, EINVAL);
            return TRUE;
        }
        default:
            // FALSE tells umockdev that the request was not handled here.
            return FALSE;
        }
    }

    // The reply data of a GET_DESCRIPTOR request for a string, or empty.
    std::vector<uint8_t> stringDescriptor(const uint8_t* setup) const
    {
        // Accepts just a standard device-to-host GET_DESCRIPTOR request for type 3, a string. The
        // type is the high byte of wValue and the string index the low byte.
        if (setup[0] != 0x80 || setup[1] != 0x06 || setup[3] != 0x03)
            return {};
        // Index 0 asks for the supported languages, not for a text.
        if (setup[2] == 0)
            return {4, 3, 0x09, 0x04};
        std::string text = setup[2] == 2 ? product_ : setup[2] == 1 ? std::string("Kinovar") : std::string();
        // An index without a text gives an empty reply, which submit() turns into a stall.
        if (text.empty())
            return {};
        // The first byte is a placeholder for the length, which is known only after the text is
        // in.
        std::vector<uint8_t> d{0, 3};
        for (char c : text) {
            // Each character becomes a two-byte UTF-16LE unit with a zero high byte, which is
            // right for ASCII text.
            d.push_back(static_cast<uint8_t>(c));
            d.push_back(0);
        }
        // The length has to fit in one byte, and 254 keeps it even so that no character is cut in
        // half. "Kinovar KQ701" has 13 characters and gives 2 + 26 = 28; the cap is reached at 126
        // characters.
        d[0] = static_cast<uint8_t>(std::min<size_t>(d.size(), 254));
        d.resize(d[0]);
        return d;
    }

    // Takes one URB from the client. Control and bulk OUT URBs are finished at once and wait to be
    // reaped, while bulk IN URBs wait for a reply. The ioctl itself succeeds for these types, and
    // a transfer error shows only in the URB's status.
    gboolean submit(UMockdevIoctlClient* client, UMockdevIoctlData* arg)
    {
        UMockdevIoctlData* urbData = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), nullptr);
        auto* urb = reinterpret_cast<usbdevfs_urb*>(urbData->data);
        UMockdevIoctlData* buffer = umockdev_ioctl_data_resolve(
            urbData, offsetof(usbdevfs_urb, buffer), static_cast<gsize>(urb->buffer_length), nullptr);
        urb->status = 0;
        urb->actual_length = 0;
        if (urb->type == USBDEVFS_URB_TYPE_CONTROL) {
            // The buffer of a control URB starts with the 8-byte setup packet, and the data
            // follows it.
            std::vector<uint8_t> reply = stringDescriptor(buffer->data);
            if (reply.empty()) {
                // -EPIPE is how usbdevfs reports a stalled request.
                urb->status = -EPIPE;
            } else {
                // wLength is little-endian: bytes 0xFF and 0x00 ask for at most 255 bytes.
                uint16_t wLength = static_cast<uint16_t>(buffer->data[6] | (buffer->data[7] << 8));
                // Takes the least of what there is, what was asked for and what fits after the
                // setup packet. A 28-byte descriptor with wLength 255 gives 28, as long as the
                // buffer has that room.
                size_t n = std::min<size_t>({reply.size(), wLength, static_cast<size_t>(urb->buffer_length - 8)});
                umockdev_ioctl_data_update(buffer, 8, reply.data(), static_cast<gint>(n));
                // The actual length counts the data alone, without the 8 setup bytes.
                urb->actual_length = static_cast<int>(n);
            }
            reapable_.push_back(urbData);
        } else if (urb->type == USBDEVFS_URB_TYPE_BULK && !(urb->endpoint & 0x80)) {
            std::string packet(reinterpret_cast<char*>(buffer->data), static_cast<size_t>(urb->buffer_length));
            // The command ends at the first NUL. In a full packet without one, find gives npos and
            // substr keeps all 64 bytes.
            std::string command = packet.substr(0, packet.find('\0'));
            SimOutcome out = device_->exchange(command);
            // A silent controller queues nothing, so the client's IN URB stays in flight until its
            // time-out discards it.
            if (out.replies) {
                std::string reply(64, '\0');
                // Both of these faults send a packet of 64 zeros, which is still a reply and
                // completes the IN URB.
                if (out.fault != FaultKind::ZeroPacket && out.fault != FaultKind::EmptyReply)
                    std::memcpy(reply.data(), out.text.data(), std::min<size_t>(64, out.text.size()));
                replies_.push_back(reply);
            }
            // The packet counts as fully sent even if no reply will follow.
            urb->actual_length = urb->buffer_length;
            reapable_.push_back(urbData);
        } else if (urb->type == USBDEVFS_URB_TYPE_BULK) {
            flyingIn_.push_back(urbData);
        } else {
            // This branch puts the URB in no queue, so both references are dropped before the
            // early return.
            umockdev_ioctl_data_unref(buffer);
            umockdev_ioctl_data_unref(urbData);
            umockdev_ioctl_client_complete(client, -1, EINVAL);
            return TRUE;
        }
        // A reply may come before or after the IN URB that fetches it, so the pairing is tried
        // after each accepted submission.
        completeInbound();
        // Only the buffer is released; the reference to urbData now belongs to the queue it was
        // put in.
        umockdev_ioctl_data_unref(buffer);
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
    }

    // Bulk IN URBs waiting for data take the replies in order.
    void completeInbound()
    {
        // Pairs the oldest URB with the oldest reply until one side runs out. What is left over
        // waits for a later submission.
        while (!flyingIn_.empty() && !replies_.empty()) {
            UMockdevIoctlData* urbData = flyingIn_.front();
            flyingIn_.pop_front();
            auto* urb = reinterpret_cast<usbdevfs_urb*>(urbData->data);
            UMockdevIoctlData* buffer = umockdev_ioctl_data_resolve(
                urbData, offsetof(usbdevfs_urb, buffer), static_cast<gsize>(urb->buffer_length), nullptr);
            std::string reply = replies_.front();
            replies_.pop_front();
            // A reply longer than the client's buffer is cut, and the rest is not kept for the
            // next URB.
            size_t n = std::min<size_t>(reply.size(), static_cast<size_t>(urb->buffer_length));
            umockdev_ioctl_data_update(buffer, 0, reinterpret_cast<guint8*>(reply.data()), static_cast<gint>(n));
            urb->actual_length = static_cast<int>(n);
            urb->status = 0;
            umockdev_ioctl_data_unref(buffer);
            reapable_.push_back(urbData);
        }
    }

    // Hands the oldest finished URB back to the client. With nothing finished it answers EAGAIN at
    // once, for the waiting form of the request too.
    gboolean reap(UMockdevIoctlClient* client, UMockdevIoctlData* arg)
    {
        if (reapable_.empty()) {
            umockdev_ioctl_client_complete(client, -1, EAGAIN);
            return TRUE;
        }
        UMockdevIoctlData* urbData = reapable_.front();
        reapable_.pop_front();
        UMockdevIoctlData* slot = umockdev_ioctl_data_resolve(arg, 0, sizeof(gpointer), nullptr);
        // The client passed the address of a pointer; it gets back the URB it submitted.
        umockdev_ioctl_data_set_ptr(slot, 0, urbData);
        umockdev_ioctl_data_unref(slot);
        // Gives up the queue's reference, after the slot has been filled from it.
        umockdev_ioctl_data_unref(urbData);
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
    }

    std::shared_ptr<SimDevice> device_;
    std::string product_;
    UMockdevIoctlBase* handler_ = nullptr;
    // Mutable so that discarded(), which is const, can lock it.
    mutable std::mutex mutex_;
    UMockdevIoctlClient* claimant_ = nullptr;  // only compared, never used
    int discarded_ = 0;
    // Bulk IN URBs still without data, oldest first; each entry owns a reference.
    std::deque<UMockdevIoctlData*> flyingIn_;
    // Finished or discarded URBs that the client has yet to collect, in order of completion; each
    // entry owns a reference.
    std::deque<UMockdevIoctlData*> reapable_;
    std::deque<std::string> replies_;
};

// libusb keeps its device list for the life of the process, so each case
// needs a process of its own (CTest runs them so).
class ProductionUsb : public ::testing::Test {
protected:
    // Uses an object of its own with the production library's path, not the shared instance.
    ProductionUsb() : api(KINOVARCOM_PRODUCTION) { testbed = umockdev_testbed_new(); }
    ~ProductionUsb() override
    {
        // Members are destroyed only after this body has run, so the controllers are cleared by
        // hand to go before the testbed.
        controllers.clear();
        g_object_unref(testbed);
    }

    // Adds a device on bus 1 at `devnum`; class 0xFF makes it a candidate.
    EmulatedController& add(int devnum, std::shared_ptr<SimDevice> device, const std::string& product,
                            uint8_t itfClass = 0xFF)
    {
        char node[64];
        // Three digits with leading zeros: devnum 2 gives /dev/bus/usb/001/002. The record below
        // cuts this text at fixed offsets.
        std::snprintf(node, sizeof node, "/dev/bus/usb/001/%03d", devnum);
        controllers.push_back(std::make_unique<EmulatedController>(std::move(device), product));
        GError* error = nullptr;
        EXPECT_TRUE(umockdev_testbed_attach_ioctl(testbed, node, controllers.back()->handler(), &error))
            << (error ? error->message : "");
        // node + 5 skips "/dev/" and leaves "bus/usb/001/002"; node + 17 leaves just "002". The
        // minor number is one below devnum, so device 2 is 189:1. A change to the node path must
        // keep these offsets in step.
        std::string record = std::string("P: /devices/pci0000:00/usb1/1-") + std::to_string(devnum) + "\n" +
                             "N: " + (node + 5) + "\n" +
                             "E: SUBSYSTEM=usb\nE: DRIVER=usb\nE: DEVTYPE=usb_device\n" +
                             "E: BUSNUM=001\nE: DEVNUM=" + (node + 17) + "\nE: DEVNAME=" + node + "\n" +
                             "A: busnum=1\\n\nA: devnum=" + std::to_string(devnum) + "\\n\n" +
                             "A: dev=189:" + std::to_string(devnum - 1) + "\\n\n" +
                             "A: speed=480\\n\nA: bConfigurationValue=1\\n\nA: bNumConfigurations=1\\n\n" +
                             "H: descriptors=" + hexBytes(descriptors(itfClass)) + "\n";
        EXPECT_TRUE(umockdev_testbed_add_from_string(testbed, record.c_str(), &error))
            << (error ? error->message : "");
        return *controllers.back();
    }

    std::string product(int32_t index)
    {
        unsigned char buf[257];
        // The filler makes sure that an empty result for a bad index was written by the call.
        std::memset(buf, 0x7F, sizeof buf);
        api.getProductString(index, buf, 0);
        return reinterpret_cast<char*>(buf);
    }

    std::string exchange(int32_t handle, const std::string& command, int32_t* result = nullptr)
    {
        std::array<unsigned char, 64> out{};
        std::array<unsigned char, 64> in{};
        // Prefilled, so that "" after a failed exchange means the call cleared the buffer.
        in.fill(0x55);
        std::memcpy(out.data(), command.data(), std::min<size_t>(command.size(), 64));
        int32_t r = api.sendRecv(handle, out.data(), 64, 64, in.data());
        if (result)
            *result = r;
        return std::string(reinterpret_cast<char*>(in.data()), strnlen(reinterpret_cast<char*>(in.data()), 64));
    }

    UMockdevTestbed* testbed = nullptr;
    std::vector<std::unique_ptr<EmulatedController>> controllers;
    KinovarComApi api;
};

TEST_F(ProductionUsb, ListsOnlyVendorDevicesWithTheirProductStrings)
{
    add(2, std::make_shared<SimDevice>(kq7Model(), "01"), "Kinovar KQ701 Motion Controller");
    // Class 0x03 keeps this device off the list, so two devices on the bus give a count of 1.
    add(3, std::make_shared<SimDevice>(kq7Model(), "02"), "Some keyboard", 0x03);
    ASSERT_TRUE(api.load()) << api.loadError();
    int32_t count = -1;
    ASSERT_EQ(api.getNumDevices(count), 1);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(product(0), "Kinovar KQ701 Motion Controller");
    EXPECT_EQ(product(1), "");
}

TEST_F(ProductionUsb, ExchangesPacketsWithTheSimulatedController)
{
    auto dev = std::make_shared<SimDevice>(kq7Model(1785), "05");
    add(2, dev, "Kinovar KQ705");
    int32_t count = 0;
    ASSERT_EQ(api.getNumDevices(count), 1);
    ASSERT_EQ(count, 1);
    api.setTimeouts(1000, 1000);
    int32_t handle = 1;
    ASSERT_NE(api.open(0, handle), 0);
    int32_t second = 1;
    EXPECT_EQ(api.open(0, second), 0);  // held until closed
    int32_t r = 0;
    EXPECT_EQ(exchange(handle, "DN", &r), "KQ705");
    EXPECT_EQ(r, 1);
    // "SA12=" and 59 letters fill the 64-byte packet exactly, leaving no room for a NUL.
    EXPECT_EQ(exchange(handle, "SA12=" + std::string(59, 'Q')), "OK");
    EXPECT_EQ(exchange(handle, "SA12"), std::string(59, 'Q'));
    EXPECT_EQ(exchange(handle, "SA1784", &r), "");
    EXPECT_EQ(r, 1);
    dev->addFault(SimFault::rawReply("ID", std::string(64, 'R')));
    EXPECT_EQ(exchange(handle, "ID"), std::string(64, 'R'));
    dev->addFault(SimFault::zeroPacket("VER"));
    EXPECT_EQ(exchange(handle, "VER", &r), "");
    EXPECT_EQ(r, 1);
    EXPECT_EQ(product(0), "Kinovar KQ705");  // read through the open handle
    EXPECT_NE(api.close(handle), 0);
    EXPECT_EQ(exchange(handle, "DN", &r), "");
    EXPECT_EQ(r, 0);
    EXPECT_NE(api.open(0, handle), 0);
    EXPECT_EQ(exchange(handle, "DN"), "KQ705");
    api.close(handle);
    // Seven exchanges reached the device: DN, the write and read of SA12, SA1784, ID, VER and the
    // DN after reopening. The DN sent on the closed handle is not among them.
    EXPECT_EQ(dev->withState([](SimState& s) { return s.exchanges; }), 7u);
}

// Runs the probe program on the production library (it shares this
// process's testbed through the environment); its output.
std::string probe(std::vector<std::string> args)
{
    std::string dir = KINOVARCOM_PRODUCTION;
    dir = dir.substr(0, dir.rfind('/'));
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (!std::string(*e).starts_with("LD_LIBRARY_PATH="))
            env.emplace_back(*e);
    // Points the probe's loader at the production build. The inherited value was left out above,
    // so this is the only entry of that name.
    env.push_back("LD_LIBRARY_PATH=" + dir);
    std::vector<char*> envp;
    for (auto& v : env)
        envp.push_back(v.data());
    // env must not grow after this, since the pointers lead into its strings.
    envp.push_back(nullptr);
    args.insert(args.begin(), KINOVARCOM_PROBE);
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0)
        return "no pipe";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, KINOVARCOM_PROBE, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // Without this the loop below would wait for ever, as end of file comes only when no write end
    // is open.
    close(fds[1]);
    std::string out;
    char buf[512];
    ssize_t n;
    // If the spawn failed there is no child, so reading and waiting are both skipped and the
    // output is empty.
    while (rc == 0 && (n = read(fds[0], buf, sizeof buf)) > 0)
        out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    if (rc == 0)
        waitpid(pid, &status, 0);
    return out;
}

TEST_F(ProductionUsb, OpenHoldsTheDeviceAgainstOtherProcessesUntilClosed)
{
    add(2, std::make_shared<SimDevice>(kq7Model(), "01"), "Kinovar KQ701");
    int32_t count = 0;
    ASSERT_EQ(api.getNumDevices(count), 1);
    int32_t handle = 1;
    ASSERT_NE(api.open(0, handle), 0);
    // While the device is held here, the other process can still list it and read its product
    // string, but not open it.
    std::string out = probe({"list", "open", "0"});
    EXPECT_NE(out.find("count=1,1\nproduct 0=Kinovar KQ701\n"), std::string::npos) << out;
    EXPECT_NE(out.find("open=0 handle=1"), std::string::npos) << out;
    api.close(handle);
    out = probe({"open", "0", "send", "DN"});
    EXPECT_NE(out.find("open=1"), std::string::npos) << out;
    EXPECT_NE(out.find("send=1 reply=KQ701"), std::string::npos) << out;
    // The probe ended without closing; its claim ends with it (the emulation
    // learns of that a moment later).
    bool reopened = false;
    // The open is tried before the clock is checked, so it runs at least once; then it is repeated
    // every 10 ms for up to 20 seconds.
    for (const auto giveUp = std::chrono::steady_clock::now() + 20s;
         !(reopened = api.open(0, handle) != 0) && std::chrono::steady_clock::now() < giveUp;)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(reopened);
    EXPECT_EQ(exchange(handle, "DN"), "KQ701");
    api.close(handle);
}

TEST_F(ProductionUsb, ReadTimeOutIsAFailedExchange)
{
    auto dev = std::make_shared<SimDevice>(kq7Model(), "01");
    // The reference stays valid because the fixture owns the controller; it is needed for the
    // discard count.
    EmulatedController& ctl = add(2, dev, "Kinovar KQ701");
    int32_t count = 0;
    ASSERT_EQ(api.getNumDevices(count), 1);
    api.setTimeouts(100, 100);
    int32_t handle = 1;
    ASSERT_NE(api.open(0, handle), 0);
    dev->addFault(SimFault::silence("DN"));
    int32_t r = -1;
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(exchange(handle, "DN", &r), "");
    EXPECT_EQ(r, 0);
    // The bound is a little under the 100 ms that were set, so a slightly early wake-up does not
    // fail the test.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, 90ms);
    // The time-out must cancel the one waiting IN URB. Left in flight, it would take the reply
    // meant for the next exchange.
    EXPECT_EQ(ctl.discarded(), 1);
    // The short time-out was for the silent controller only: an answer
    // gets seconds, however busy the machine.
    api.setTimeouts(5000, 5000);
    EXPECT_EQ(exchange(handle, "DN", &r), "KQ701");  // the link goes on
    EXPECT_EQ(r, 1);
    EXPECT_NE(api.flush(handle), 0);
    EXPECT_EQ(exchange(handle, "ID"), "Kinovar-KQ7-SA");
    api.close(handle);
}

TEST_F(ProductionUsb, NoDeviceMeansNoneListedAndNothingOpens)
{
    // The call must overwrite this with 0: an empty bus is a successful listing, not an error.
    int32_t count = 42;
    EXPECT_EQ(api.getNumDevices(count), 1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(product(0), "");
    int32_t handle = 1;
    EXPECT_EQ(api.open(0, handle), 0);
    // A failed open leaves the handle as it was, and the calls below must all fail with that
    // value.
    EXPECT_EQ(handle, 1);
    EXPECT_EQ(exchange(handle, "DN"), "");
    EXPECT_EQ(api.close(handle), 0);
    EXPECT_EQ(api.flush(handle), 0);
}

}  // namespace

int main(int argc, char** argv)
{
    // libusb must see the testbed: run under the umockdev preload library.
    const char* old = getenv("LD_PRELOAD");
    // A preload takes effect only when a program starts, so the process replaces itself. The new
    // copy finds the name in LD_PRELOAD and goes on to the tests, which ends the cycle.
    if (!old || !std::strstr(old, "libumockdev-preload")) {
        std::string preload = "libumockdev-preload.so.0";
        // Libraries that were already preloaded are kept, behind this one.
        if (old && *old)
            preload += std::string(":") + old;
        setenv("LD_PRELOAD", preload.c_str(), 1);
        // Passing argv on keeps the test filter and other options. execv returns only if it fails.
        execv("/proc/self/exe", argv);
        std::perror("execv");
        return 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
