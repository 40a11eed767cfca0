// The link's wire forms, pause rules, setting files and small conversions.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "common/files/textfile.h"
#include "common/link/commsetup_file.h"
#include "common/link/linkpolicy.h"
#include "common/link/serial_frame.h"
#include "common/link/serial_port.h"
#include "common/link/usb_packet.h"
#include "common/link/usbhandle_file.h"
#include "common/engines/session/devicesession.h"

using namespace kinovar;

TEST(LinkUnits, UsbPacketIsTheCommandZeroFilled)
{
    // The longest command fills all 64 bytes and leaves no room for a closing zero. One byte more
    // is refused and not cut short.
    const std::string full(64, 'A');
    const auto packet = UsbCommandPacket(full);
    ASSERT_TRUE(packet);
    for (uint8_t b : *packet)
        EXPECT_EQ(b, 'A');
    EXPECT_FALSE(UsbCommandPacket(std::string(65, 'A')));

    const auto dn = UsbCommandPacket("DN");
    ASSERT_TRUE(dn);
    EXPECT_EQ((*dn)[0], 'D');
    EXPECT_EQ((*dn)[1], 'N');
    // The whole rest must be zero, not just the byte after the command.
    for (size_t i = 2; i < dn->size(); ++i)
        EXPECT_EQ((*dn)[i], 0) << i;
}

TEST(LinkUnits, UsbReplyEndsAtTheFirstZero)
{
    UsbPacket in{};
    // Without any zero the reply is the full packet, so its length is bounded by the packet and
    // not by a terminator.
    in.fill('7');
    EXPECT_EQ(UsbReplyText(in), std::string(64, '7'));
    // The 7s behind the zero remain in the packet but do not count.
    in[0] = 0;
    EXPECT_EQ(UsbReplyText(in), "");
    in.fill(0);
    in[0] = 'O';
    in[1] = 'K';
    in[5] = 'X';  // after the first 0: never part of the reply
    EXPECT_EQ(UsbReplyText(in), "OK");
}

TEST(LinkUnits, SerialFrameAndPauses)
{
    // A command goes out as "@", the device number, the command and a closing CR.
    EXPECT_EQ(SerialCommandFrame("05", "DN"), "@05DN\r");
    // The pauses add up: "ZSR" gets 200 for its leading Z and 300 for containing SR, which makes
    // 500. STORE counts just as the whole command, so "STOREX" gets none, and DN needs its "=".
    // Lower case matches nothing.
    struct Case {
        const char* command;
        int ms;
    } cases[] = {{"STORE", 200}, {"STOREX", 0}, {"DN=03", 200}, {"DN", 0},  {"Z", 200},
                 {"ZX", 200},    {"SR0=0", 300}, {"SASTAT", 0},  {"ZSR", 500}, {"XSR=1", 300},
                 {"store", 0},   {"z", 0},       {"sr0=0", 0},   {"", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(serialCommandPauseMs(c.command, LinkPolicy{}), c.ms) << c.command;
    // The first two letters decide, in upper case, whatever follows them.
    EXPECT_TRUE(emptyReplyAllowed("SA12"));
    EXPECT_TRUE(emptyReplyAllowed("SASTAT"));
    EXPECT_FALSE(emptyReplyAllowed("sa12"));
    EXPECT_FALSE(emptyReplyAllowed("PP"));
}

TEST(LinkUnits, BytesToStringStopsAtZeroOr256)
{
    std::array<uint8_t, kProductStringBufferSize> buffer{};
    EXPECT_EQ(BytesToString(buffer), "");
    // Now the buffer has no zero at all, so just the limit of 256 ends the text.
    buffer.fill('k');
    EXPECT_EQ(BytesToString(buffer).size(), 256);
    // The zero at index 3 leaves the three characters before it.
    buffer[3] = 0;
    EXPECT_EQ(BytesToString(buffer), "kkk");
}

TEST(LinkUnits, PortNumberOfEntry)
{
    EXPECT_EQ(portNumberOfEntry("COM12"), 12);
    EXPECT_EQ(portNumberOfEntry("COM9"), 9);
    EXPECT_EQ(portNumberOfEntry("COM1"), 1);
    EXPECT_EQ(portNumberOfEntry("COM15"), 15);
}

TEST(LinkUnits, CommSetupFileReadsGoodLinesAndDefaultsTheRest)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("commsetup.ini").toStdString();
    // The file does not exist yet, and reading it gives the defaults instead of an error.
    EXPECT_EQ(readCommSetup(path), (CommSetup{"COM1", "9600", "01"}));

    ASSERT_TRUE(writeCommSetup(path, {"COM12", "38400", "05"}));
    EXPECT_EQ(*readFileBytes(path), "COM12\r\n38400\r\n05\r\n");
    EXPECT_EQ(readCommSetup(path), (CommSetup{"COM12", "38400", "05"}));

    // Each line is judged for itself, so one bad line costs just its own value: "COM3" alone keeps
    // the port and takes the other two defaults. "COM16", "1234", "100", lower case, a leading
    // blank and a single digit are refused. A last line without an end and plain LF ends are
    // accepted.
    struct Case {
        // A std::string and not a char pointer, because one case begins with a zero byte, at which
        // a C string would already end.
        std::string bytes;
        CommSetup expected;
    } cases[] = {
        {"", {"COM1", "9600", "01"}},
        {"COM3\r\n", {"COM3", "9600", "01"}},
        {"COM3\r\n19200", {"COM3", "19200", "01"}},
        {"COM16\r\n1234\r\n100\r\n", {"COM1", "9600", "01"}},
        {"com3\r\n 9600\r\n5\r\n", {"COM1", "9600", "01"}},
        {std::string("\0\xff\x01junk\r\n\x80\x81", 10), {"COM1", "9600", "01"}},
        {"COM2\n57600\n99\n", {"COM2", "57600", "99"}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(writeFileBytes(path, c.bytes));
        EXPECT_EQ(readCommSetup(path), c.expected) << c.bytes;
    }
}

TEST(LinkUnits, UsbHandleRecordsOneLinePerDevice)
{
    std::vector<std::string> lines;
    // Recording replaces the line of the same device and appends one for a new device. The result
    // must be assigned, as the test does before each next step.
    lines = recordUsbHandle(lines, 0, 1001);
    EXPECT_EQ(lines, (std::vector<std::string>{"0,1001"}));
    lines = recordUsbHandle(lines, 0, 1002);
    EXPECT_EQ(lines, (std::vector<std::string>{"0,1002"}));
    lines = recordUsbHandle(lines, 1, 1003);
    EXPECT_EQ(lines, (std::vector<std::string>{"0,1002", "1,1003"}));

    // "1" is not "11": the line of device 11 stays untouched.
    lines = {"11,5", "1,6"};
    EXPECT_EQ(recordedUsbHandle(lines, 1), 6);
    EXPECT_EQ(recordUsbHandle(lines, 1, 7), (std::vector<std::string>{"11,5", "1,7"}));
    // Device 11 alone is no match for device 1, so a line is added and none replaced.
    EXPECT_EQ(recordUsbHandle({"11,5"}, 1, 7), (std::vector<std::string>{"11,5", "1,7"}));
    EXPECT_EQ(recordedUsbHandle({"11,5"}, 1), std::nullopt);

    // Lines the reader cannot use are skipped and kept as they are.
    const std::vector<std::string> junk = {"garbage", "0,", "0,abc", "\x01\xff", "0,42", "0,43"};
    // "0," and "0,abc" name the right device but hold no number, so the search goes on. Of the two
    // usable lines the first wins, 42 before 43.
    EXPECT_EQ(recordedUsbHandle(junk, 0), 42);
    EXPECT_EQ(recordedUsbHandle(junk, 2), std::nullopt);
    EXPECT_EQ(recordUsbHandle({"garbage", "2,9"}, 0, 5),
              (std::vector<std::string>{"garbage", "2,9", "0,5"}));
}

TEST(LinkUnits, PortNumbersMapToDevices)
{
    // An empty directory of its own, so the result does not depend on a ports/ map on the machine.
    QTemporaryDir dir;
    // Without a ports/ map, port N is the N-th USB serial adapter.
    EXPECT_EQ(serialPortLocation(1, dir.path()), "/dev/ttyUSB0");
    EXPECT_EQ(serialPortLocation(12, dir.path()), "/dev/ttyUSB11");
    // With one, only its entries: a number without an entry cannot be opened.
    ASSERT_TRUE(QDir(dir.path()).mkdir("ports"));
    // The location is given although the entry does not exist. The missing device shows up later,
    // when the port is opened.
    EXPECT_EQ(serialPortLocation(3, dir.path()), dir.path() + "/ports/COM3");
    QSerialPort port;
    configureSerialPort(port, 3, 9600, dir.path());
    EXPECT_FALSE(openSerialPort(port));
}
