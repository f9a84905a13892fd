#include "core/device/SerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/device/LineSettings.h"
#include "core/device/SerialPorts.h"
#include "core/model/DeviceContext.h"

namespace {
// A request is at most 67 bytes; a driver that takes none of it for this long is gone.
constexpr int kWriteStallMs = 2000;

// 0 when the port took the settings, else the errno of the step that failed (EINVAL for settings
// the port cannot take).
int Configure(int fd, int baudRate, char parity, int dataBits, int stopBits) {
    termios settings{};
    if (::tcgetattr(fd, &settings) != 0) return errno;
    if (!ApplyLineSettings(settings, baudRate, parity, dataBits, stopBits)) return EINVAL;
    if (::tcsetattr(fd, TCSANOW, &settings) != 0) return errno;
    // RTS is held on for the logger; a pseudo-terminal has no modem lines, so failure is fine.
    int rts = TIOCM_RTS;
    (void)::ioctl(fd, TIOCMBIS, &rts);
    return ::tcflush(fd, TCIOFLUSH) == 0 ? 0 : errno;
}
}  // namespace

CSerialPort::~CSerialPort() {
    Close();
}

bool CSerialPort::Open(int port, int baudRate, char parity, int dataBits, int stopBits) {
    Close();
    if (port < kLowestPort || port > kHighestPort) {
        Fail(ENODEV, "");
        return false;
    }
    const std::string path = DevicePathForPort(comDevices_, port);
    if (!OpenPath(path, baudRate, parity, dataBits, stopBits)) return false;
    portNumber_ = port;
    return true;
}

bool CSerialPort::OpenLink(const LinkSettings& link) {
    Close();
    if (link.port < kLowestPort || link.port > kHighestPort) {
        Fail(ENODEV, "");
        return false;
    }
    // Settings made by hand name no device: the port's own map resolves the number then.
    const std::string path =
        link.devicePath.empty() ? DevicePathForPort(comDevices_, link.port) : link.devicePath;
    if (!OpenPath(path, link.baudRate, link.parity, link.dataBits, link.stopBits)) return false;
    portNumber_ = link.port;
    return true;
}

bool CSerialPort::OpenPath(const std::string& path, int baudRate, char parity, int dataBits, int stopBits) {
    Close();
    portNumber_ = 0;
    if (path.empty()) return Fail(ENODEV, path);
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Fail(errno, path);
    // Root passes another program's TIOCEXCL, so look for it: taking the port anyway would steal it,
    // and clearing the flag on close would leave that program unprotected.
    int exclusive = 0;
    if (::ioctl(fd, TIOCGEXCL, &exclusive) != 0) {
        const int error = errno;
        ::close(fd);
        return Fail(error == ENOTTY || error == EINVAL ? ENOTTY : error, path);
    }
    if (exclusive != 0) {
        ::close(fd);
        return Fail(EBUSY, path);
    }
    // TIOCEXCL does not stop root either, so a lock decides; losing it must not touch the holder's flag.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        return Fail(error == EWOULDBLOCK ? EBUSY : error, path);
    }
    if (::ioctl(fd, TIOCEXCL) != 0) {
        const int error = errno;
        ::close(fd);
        return Fail(error, path);
    }
    if (const int error = Configure(fd, baudRate, parity, dataBits, stopBits); error != 0) {
        (void)::ioctl(fd, TIOCNXCL);
        ::close(fd);
        return Fail(error, path);
    }
    fd_ = fd;
    openError_ = 0;
    openErrorPath_.clear();
    return true;
}

bool CSerialPort::Fail(int error, const std::string& path) {
    openError_ = error;
    openErrorPath_ = path;
    return false;
}

void CSerialPort::Close() {
    if (fd_ < 0) return;
    // TIOCEXCL outlives this descriptor while another one holds the tty: clear it for the next open.
    // It is ours: Open refuses a tty whose flag was already set.
    (void)::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    fd_ = -1;
}

int CSerialPort::Write(const uint8_t* bytes, int count) {
    if (fd_ < 0 || bytes == nullptr || count <= 0) return 0;
    int written = 0;
    while (written < count) {
        const ssize_t n = ::write(fd_, bytes + written, static_cast<size_t>(count - written));
        if (n > 0) {
            written += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) break;
        pollfd waiting{fd_, POLLOUT, 0};
        if (::poll(&waiting, 1, kWriteStallMs) <= 0) break;
    }
    return written;
}

int CSerialPort::BytesAvailable() {
    if (fd_ < 0) return 0;
    int queued = 0;
    if (::ioctl(fd_, FIONREAD, &queued) != 0 || queued < 0) return 0;
    return queued;
}

int CSerialPort::Read(int count, uint8_t* destination) {
    if (fd_ < 0 || destination == nullptr || count <= 0) return 0;
    const int wanted = std::min(count, BytesAvailable());
    if (wanted <= 0) return 0;
    ssize_t n;
    do {
        n = ::read(fd_, destination, static_cast<size_t>(wanted));
    } while (n < 0 && errno == EINTR);
    return n > 0 ? static_cast<int>(n) : 0;
}

bool CSerialPort::WaitReadable(int timeoutMs) {
    if (fd_ < 0) return false;
    if (BytesAvailable() > 0) return true;
    pollfd waiting{fd_, POLLIN, 0};
    const int ready = ::poll(&waiting, 1, std::max(0, timeoutMs));
    // EINTR counts as a wake-up: the caller looks at its deadline and waits again.
    return ready > 0;
}
