/*
 * Exercises CSerialPort against a pseudo-terminal mapped to port 7, along with the free functions
 * that map port numbers to paths, list ports, describe a port and word an open failure. The
 * fixture stores the pty's slave path in DeviceContext::comDevices and hands that map to the port,
 * so Open(kPort, ...) reaches the pty. Tests write and read at the device end and inspect the
 * slave's termios and exclusive flag through ioctl. Counting /proc/self/fd entries shows whether
 * failed opens leave descriptors behind. Exclusive mode lasts until Close, so tests that reopen
 * the tty must close in order.
 */
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "core/device/LinkFailure.h"
#include "core/device/SerialPort.h"
#include "core/device/SerialPorts.h"
#include "core/device/Transaction.h"
#include "core/model/DeviceContext.h"
#include "core/model/Edition.h"
#include "support/PortHolder.h"
#include "support/PseudoTerminal.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr int kPort = 7;

// The count includes the directory's own descriptor and the dot entries, but only differences
// between two counts are compared, so these cancel out; it is 0 if the directory cannot be opened.
int OpenDescriptorCount() {
    int count = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (::readdir(dir) != nullptr) ++count;
        ::closedir(dir);
    }
    return count;
}

// Waits until the port has queued at least count bytes (the pty needs a moment to pass them on).
int WaitForQueued(CSerialPort& port, int count) {
    for (int i = 0; i < 200 && port.BytesAvailable() < count; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return port.BytesAvailable();
}

class SerialPortTest : public ::testing::Test {
protected:
    // A pty that failed to open aborts the test; each test gets a fresh pty, context and port.
    void SetUp() override {
        ASSERT_TRUE(pty.Valid());
        context.comDevices[kPort] = pty.SlavePath();
        port.SetComDevices(context.comDevices);
    }

    PseudoTerminal pty;
    DeviceContext context;
    CSerialPort port;
};

TEST_F(SerialPortTest, ControlBytesPassUntouchedBothWays) {
    ASSERT_TRUE(port.Open(kPort, 115200, 'n', 8, 1));
    EXPECT_EQ(port.PortNumber(), kPort);
    // Control bytes that a cooked tty would translate, swallow or act on.
    const Bytes bytes{0x0A, 0x0D, 0x11, 0x13, 0x03, 0x00, 0x7F, 0xFF, 0x04, 0x1A, 0x0A};

    EXPECT_EQ(port.Write(bytes.data(), static_cast<int>(bytes.size())), static_cast<int>(bytes.size()));
    // Asks for 8 more bytes than were sent, so anything added on the way would show up.
    EXPECT_EQ(pty.ReadAtDevice(bytes.size() + 8, 100), bytes);  // nothing added either

    ASSERT_TRUE(pty.WriteFromDevice(bytes));
    // The pty hands bytes on asynchronously and Read takes only what is already queued, so the
    // test waits first.
    ASSERT_EQ(WaitForQueued(port, static_cast<int>(bytes.size())), static_cast<int>(bytes.size()));
    Bytes received(bytes.size());
    EXPECT_EQ(port.Read(static_cast<int>(received.size()), received.data()), static_cast<int>(bytes.size()));
    EXPECT_EQ(received, bytes);
    // Nothing was echoed back towards the device.
    EXPECT_TRUE(pty.ReadAtDevice(1, 50).empty());
}

// Read returns just the 7 queued bytes, leaves the rest of the buffer untouched and returns 0
// instead of blocking once the queue is empty.
TEST_F(SerialPortTest, ReadTakesOnlyWhatIsQueued) {
    ASSERT_TRUE(port.Open(kPort, 115200, 'n', 8, 1));
    ASSERT_TRUE(pty.WriteFromDevice({1, 2, 3, 4, 5, 6, 7}));
    ASSERT_EQ(WaitForQueued(port, 7), 7);
    Bytes buffer(100, 0xEE);
    EXPECT_EQ(port.Read(100, buffer.data()), 7);
    EXPECT_EQ(buffer[7], 0xEE);
    EXPECT_EQ(port.BytesAvailable(), 0);
    EXPECT_EQ(port.Read(100, buffer.data()), 0);
}

// Each case reads the termios through the test's own slave descriptor and then closes, so the next
// Open starts from a closed port.
TEST_F(SerialPortTest, OpenMakesTheTtyRawAtTheRequestedSpeed) {
    // A pseudo-terminal keeps 8 bits without parity whatever is asked; speed and stop bits stick.
    const struct {
        int baud, stopBits;
        speed_t speed;
        bool twoStopBits;
    } cases[] = {{115200, 1, B115200, false}, {9600, 2, B9600, true}};
    for (const auto& c : cases) {
        ASSERT_TRUE(port.Open(kPort, c.baud, 'n', 8, c.stopBits));
        termios t{};
        ASSERT_EQ(::tcgetattr(pty.SlaveFd(), &t), 0);
        EXPECT_EQ(::cfgetospeed(&t), c.speed);
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStopBits);
        EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
        EXPECT_EQ(t.c_oflag & OPOST, 0u);
        EXPECT_EQ(t.c_iflag & (IXON | ICRNL | INLCR | ISTRIP), 0u);
        port.Close();
    }
}

// Open puts the tty in exclusive mode. A second CSerialPort is then refused without leaking a
// descriptor or clearing the flag, and Close clears it so either object can open again.
TEST_F(SerialPortTest, PortIsExclusiveUntilClosed) {
    ASSERT_TRUE(port.Open(kPort, 115200, 'n', 8, 1));
    int exclusive = 0;
    ASSERT_EQ(::ioctl(pty.SlaveFd(), TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 1);

    // Shares the same device map, so kPort resolves to the same pty.
    CSerialPort second;
    second.SetComDevices(context.comDevices);
    const int before = OpenDescriptorCount();
    EXPECT_FALSE(second.Open(kPort, 115200, 'n', 8, 1));  // refused even for root
    EXPECT_FALSE(second.IsOpen());
    EXPECT_EQ(OpenDescriptorCount(), before);
    // The refused open left the holder's exclusive mode alone.
    ASSERT_EQ(::ioctl(pty.SlaveFd(), TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 1);

    port.Close();
    ASSERT_EQ(::ioctl(pty.SlaveFd(), TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0);
    EXPECT_TRUE(second.Open(kPort, 115200, 'n', 8, 1));
    second.Close();
    EXPECT_TRUE(port.Open(kPort, 115200, 'n', 8, 1));
}

// Exclusive mode set by someone else makes Open fail with EBUSY and record the path. Close on the
// unopened port must not clear that flag, and once the flag is cleared, Open succeeds and
// OpenError returns to 0.
TEST_F(SerialPortTest, TtyInExclusiveModeIsRefusedAndItsFlagKept) {
    // Another program set TIOCEXCL without a lock; root could open the tty all the same.
    ASSERT_EQ(::ioctl(pty.SlaveFd(), TIOCEXCL), 0);
    EXPECT_FALSE(port.Open(kPort, 115200, 'n', 8, 1));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.OpenError(), EBUSY);
    EXPECT_EQ(port.OpenErrorPath(), pty.SlavePath());
    port.Close();
    int exclusive = 0;
    ASSERT_EQ(::ioctl(pty.SlaveFd(), TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 1);  // the other program's flag is still set

    ASSERT_EQ(::ioctl(pty.SlaveFd(), TIOCNXCL), 0);
    EXPECT_TRUE(port.Open(kPort, 115200, 'n', 8, 1));
    EXPECT_EQ(port.OpenError(), 0);
}

TEST_F(SerialPortTest, FailedOpenKeepsItsCause) {
    char folder[] = "/tmp/zorva-open-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    // A regular file inside a fresh temporary folder; both are removed at the end of the test.
    const std::string regular = std::string(folder) + "/history.jc";
    ::close(::open(regular.c_str(), O_CREAT | O_WRONLY, 0644));
    const struct {
        std::string path;
        int error;
    } cases[] = {
        {std::string(folder) + "/absent", ENOENT},
        {regular, ENOTTY},
        {folder, EISDIR},
        {"/dev/null", ENOTTY},
    };
    // A missing path gives ENOENT, a regular file or /dev/null gives ENOTTY and a directory gives
    // EISDIR; OpenErrorPath keeps the path that was asked for.
    for (const auto& c : cases) {
        EXPECT_FALSE(port.OpenPath(c.path, 115200, 'n', 8, 1)) << c.path;
        EXPECT_EQ(port.OpenError(), c.error) << c.path;
        EXPECT_EQ(port.OpenErrorPath(), c.path);
    }
    // A port held by another program's lock reads as busy.
    PortHolder holder(context, kPort);
    ASSERT_TRUE(holder.Holds());
    EXPECT_FALSE(port.Open(kPort, 115200, 'n', 8, 1));
    EXPECT_EQ(port.OpenError(), EBUSY);
    holder.Release();
    ::unlink(regular.c_str());
    ::rmdir(folder);
}

// The pty is reported accessible, while a missing path and an empty string are not.
TEST_F(SerialPortTest, DescriptionSaysWhetherThisUserMayOpenThePort) {
    const SerialPortDetails present = DescribeSerialPort(pty.SlavePath());
    EXPECT_TRUE(present.accessible);
    EXPECT_EQ(present.byIdName, "");  // a pseudo-terminal has no USB identity
    EXPECT_EQ(present.product, "");
    EXPECT_FALSE(DescribeSerialPort("/nonexistent/ttyUSB9").accessible);
    EXPECT_FALSE(DescribeSerialPort("").accessible);
}

// Checks the exact English text for each errno. EIO falls back to the system's error text after
// the path, and a failure without a path names the port as COM plus its number. Under the Chinese
// edition, the permission advice still contains the shell command.
TEST(LinkFailureText, EachCauseSaysWhatToDo) {
    SetEdition(Edition::English);
    const struct {
        int error;
        const char* expected;
    } cases[] = {
        {EACCES,
         "/dev/ttyUSB0: permission denied. Join the dialout group: sudo usermod -aG dialout $USER, "
         "then log in again"},
        {EBUSY, "/dev/ttyUSB0: the port is held by another program"},
        {ENOENT, "/dev/ttyUSB0: no such device (not plugged in, or a wrong path)"},
        {ENOTTY, "/dev/ttyUSB0: not a serial port"},
        {EIO, "/dev/ttyUSB0: Input/output error"},
    };
    for (const auto& c : cases) {
        LinkFailure failure;
        failure.kind = LinkFailureKindOf(c.error);
        failure.error = c.error;
        // The port number does not appear in these lines, which begin with the path.
        failure.port = 33;
        failure.path = "/dev/ttyUSB0";
        EXPECT_EQ(LinkFailureLine(failure), c.expected);
    }
    LinkFailure unmapped;
    unmapped.kind = LinkFailureKind::NoDevicePath;
    unmapped.port = 200;
    EXPECT_EQ(LinkFailureLine(unmapped), "COM200: no device for this port number");
    SetEdition(Edition::Chinese);
    LinkFailure denied;
    denied.kind = LinkFailureKind::NoPermission;
    denied.path = "/dev/ttyS0";
    EXPECT_NE(LinkFailureLine(denied).find("sudo usermod -aG dialout $USER"), std::string::npos);
}

// Ports 0, 257 and -1, a mapped path that does not exist, an unsupported speed and 9 data bits
// must all fail. None may leave a descriptor or an open port.
TEST_F(SerialPortTest, FailedOpensLeaveNoDescriptorAndTouchNoDevice) {
    context.comDevices[8] = "/nonexistent/ttyZ";
    port.SetComDevices(context.comDevices);
    const int before = OpenDescriptorCount();
    const struct {
        int port, baud, dataBits;
    } cases[] = {{0, 115200, 8}, {257, 115200, 8},  {-1, 115200, 8},
                 {8, 115200, 8}, {kPort, 12345, 8}, {kPort, 115200, 9}};
    for (const auto& c : cases) {
        EXPECT_FALSE(port.Open(c.port, c.baud, 'n', c.dataBits, 1))
            << c.port << " " << c.baud << " " << c.dataBits;
        EXPECT_FALSE(port.IsOpen());
        EXPECT_EQ(OpenDescriptorCount(), before);
    }
    // A refused configuration does not leave the tty in exclusive mode either.
    int exclusive = 1;
    ASSERT_EQ(::ioctl(pty.SlaveFd(), TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0);
}

// A port that was never opened writes, queues and reads nothing, returning 0 each time.
TEST_F(SerialPortTest, ClosedPortReadsAndWritesNothing) {
    Bytes buffer(8, 0);
    EXPECT_EQ(port.Write(buffer.data(), 8), 0);
    EXPECT_EQ(port.BytesAvailable(), 0);
    EXPECT_EQ(port.Read(8, buffer.data()), 0);
    port.Close();  // harmless when closed
    EXPECT_FALSE(port.IsOpen());
}

// While another holder has kPort, SendCommand must end with -2 and write nothing to the device.
TEST_F(SerialPortTest, TransactionOnAPortHeldByAnotherProcessEndsWithMinusTwo) {
    PortHolder holder(context, kPort);
    ASSERT_TRUE(holder.Holds());

    // The link settings are built from context, so the port number is set here first.
    context.portNumber = kPort;
    const Bytes request{0x3C, 0x00, 0x1D, 0x00, 0x02, 0x5B, 0x3E};
    Bytes reply(7);
    EXPECT_EQ(SendCommand(LoggerLink(port, LinkSettingsOf(context)), request.data(), 7, reply.data(), 7), -2);
    EXPECT_TRUE(pty.ReadAtDevice(1, 50).empty());  // nothing was sent

    holder.Release();
}

// Each name must give the number in the table; a name without digits gives 0, and so does a digit
// run too large for an int.
TEST(SerialPorts, PortNumberFromNameWalksTheDigitsFromTheEnd) {
    const struct {
        const char* name;
        int number;
    } cases[] = {{"COM3", 3}, {"COM12", 12}, {"COM256", 256}, {"COM", 0},           {"", 0},
                 {"COM0", 0}, {"1A", 10},    {"C1O2", 102},   {"COM99999999999", 0}};
    for (const auto& c : cases) EXPECT_EQ(PortNumberFromName(c.name), c.number) << c.name;
}

// Defaults: 1–32 map to /dev/ttyS0–31, 33–96 to /dev/ttyUSB0–63, 97–160 to /dev/ttyACM0–63, and
// anything else to an empty path. A non-empty comDevices entry replaces the default (port 7), an
// empty entry is ignored (port 40 keeps ttyUSB7), and an entry outside 1–256 gives nothing (port
// 300).
TEST(SerialPorts, PortNumbersMapToDevicePathsAndSettingsEntriesWin) {
    DeviceContext context;
    context.comDevices[7] = "/dev/serial/by-id/usb-logger";
    context.comDevices[300] = "/dev/ttyS9";
    context.comDevices[40] = "";
    const struct {
        int port;
        const char* path;
    } cases[] = {{1, "/dev/ttyS0"},
                 {9, "/dev/ttyS8"},
                 {32, "/dev/ttyS31"},
                 {33, "/dev/ttyUSB0"},
                 {40, "/dev/ttyUSB7"},
                 {96, "/dev/ttyUSB63"},
                 {97, "/dev/ttyACM0"},
                 {160, "/dev/ttyACM63"},
                 {161, ""},
                 {256, ""},
                 {0, ""},
                 {257, ""},
                 {300, ""},
                 {7, "/dev/serial/by-id/usb-logger"}};
    for (const auto& c : cases) EXPECT_EQ(DevicePathForPort(context, c.port), c.path) << c.port;
}

// The list is rebuilt: the stale 99s are gone, the result is sorted, port 200 appears once, and a
// mapped path that does not exist is left out. A mapping for port 1 hides the default device.
// Every other listed port must be a real tty with a device entry under /sys/class/tty on the
// machine running the test.
TEST(SerialPorts, EnumerationListsPresentPortsInAscendingOrder) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Valid());
    DeviceContext context;
    context.portList = {99, 99};
    context.comDevices[200] = pty.SlavePath();
    context.comDevices[150] = "/nonexistent/ttyZ";
    context.comDevices[1] = "/nonexistent/ttyS0";  // the entry wins over /dev/ttyS0 even when that exists
    EnumerateSerialPorts(context);

    EXPECT_TRUE(std::is_sorted(context.portList.begin(), context.portList.end()));
    EXPECT_EQ(std::count(context.portList.begin(), context.portList.end(), 200), 1);
    EXPECT_EQ(std::count(context.portList.begin(), context.portList.end(), 150), 0);
    EXPECT_EQ(std::count(context.portList.begin(), context.portList.end(), 1), 0);
    EXPECT_EQ(std::count(context.portList.begin(), context.portList.end(), 99), 0);
    for (int port : context.portList) {
        if (port == 200) continue;
        const std::string path = DevicePathForPort(context, port);
        // The last path component is the tty's name under /sys/class/tty.
        const std::string name = path.substr(path.rfind('/') + 1);
        EXPECT_EQ(::access(("/sys/class/tty/" + name + "/device").c_str(), F_OK), 0) << path;
    }
}

}  // namespace
