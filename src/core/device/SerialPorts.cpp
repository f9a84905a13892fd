/*
 * Turns port numbers into device paths, finds which ports are present, and describes a port's
 * device for the user. A non-empty Com_Devices entry decides a port's path; otherwise the number
 * falls into a fixed block of kernel tty names. Enumeration only checks that a configured path
 * exists, while a default path must also be a real serial device in sysfs. DescribeSerialPort
 * resolves symlinks first, so the by-id link and the USB product are matched against the real
 * device node.
 */
#include "core/device/SerialPorts.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/serial.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <fstream>
#include <memory>
#include <set>

namespace {

struct PortBlock {
    int first, last;
    const char* prefix;
};
// Port 40 lies in the second block: 40 - 33 = 7 gives /dev/ttyUSB7; numbers above 160 have no
// default path.
constexpr PortBlock kPortBlocks[] = {
    {1, 32, "/dev/ttyS"},
    {33, 96, "/dev/ttyUSB"},
    {97, 160, "/dev/ttyACM"},
};

std::string DefaultPathForPort(int port) {
    for (const auto& block : kPortBlocks) {
        if (port >= block.first && port <= block.last)
            return block.prefix + std::to_string(port - block.first);
    }
    return "";
}

bool PathExists(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

// A 16550-style port is registered for every ttyS whether or not a UART answers; only a known
// UART type means a port is really there.
bool UartPresent(const std::string& name, const std::string& path) {
    // When sysfs reports the UART type, that decides without opening the device.
    std::ifstream typeFile("/sys/class/tty/" + name + "/type");
    int type = -1;
    if (typeFile >> type) return type != PORT_UNKNOWN;
    // O_NONBLOCK keeps open from waiting for the line, and O_NOCTTY keeps the device from becoming
    // the controlling terminal.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // Any other open failure counts as no port.
    if (fd < 0) return errno == EBUSY;  // held exclusively by someone: it is there
    serial_struct info{};
    const bool present = ::ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type != PORT_UNKNOWN;
    ::close(fd);
    return present;
}

bool IsRealSerialPort(const std::string& path) {
    if (!PathExists(path)) return false;
    // With no '/' in the path, rfind gives npos and npos + 1 wraps to 0, so the whole string is
    // the name.
    const std::string name = path.substr(path.rfind('/') + 1);
    // A tty without a device link in sysfs is not counted as a serial port.
    if (!PathExists("/sys/class/tty/" + name + "/device")) return false;
    if (name.rfind("ttyS", 0) == 0) return UartPresent(name, path);
    return true;
}
constexpr char kSerialById[] = "/dev/serial/by-id";
// sysfs depth from a tty's device up to its USB device: interface, then device.
constexpr int kProductSearchDepth = 4;

std::string ResolvedPath(const std::string& path) {
    // realpath allocates the result itself, and unique_ptr frees it; a path that cannot be
    // resolved gives "".
    std::unique_ptr<char, decltype(&::free)> resolved(::realpath(path.c_str(), nullptr), &::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

std::string ByIdName(const std::string& target) {
    std::string found;
    if (target.empty()) return found;
    DIR* dir = ::opendir(kSerialById);
    if (dir == nullptr) return found;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        // The first entry in readdir order whose resolved target equals the device wins.
        if (ResolvedPath(std::string(kSerialById) + "/" + name) == target) {
            found = name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

std::string UsbProduct(const std::string& target) {
    if (target.empty()) return "";
    const std::string name = target.substr(target.rfind('/') + 1);
    std::string dir = ResolvedPath("/sys/class/tty/" + name + "/device");
    // Climbs at most four parent directories; size() > 1 stops the climb once the path is reduced
    // to "/" or "".
    for (int depth = 0; depth < kProductSearchDepth && dir.size() > 1; ++depth) {
        std::ifstream product(dir + "/product");
        std::string text;
        if (product && std::getline(product, text) && !text.empty()) return text;
        dir = dir.substr(0, dir.rfind('/'));
    }
    return "";
}
}  // namespace

SerialPortDetails DescribeSerialPort(const std::string& path) {
    const std::string target = ResolvedPath(path);
    SerialPortDetails details;
    details.byIdName = ByIdName(target);
    details.product = UsbProduct(target);
    details.accessible = !path.empty() && ::access(path.c_str(), R_OK | W_OK) == 0;
    return details;
}

std::string DevicePathForPort(const DeviceContext& context, int port) {
    return DevicePathForPort(context.comDevices, port);
}

std::string DevicePathForPort(const std::map<int, std::string>& comDevices, int port) {
    if (port < kLowestPort || port > kHighestPort) return "";
    const auto entry = comDevices.find(port);
    // An empty entry falls back to the default path.
    if (entry != comDevices.end() && !entry->second.empty()) return entry->second;
    return DefaultPathForPort(port);
}

void EnumerateSerialPorts(DeviceContext& context) {
    std::set<int> ports;
    for (int port = kLowestPort; port <= kHighestPort; ++port) {
        const auto entry = context.comDevices.find(port);
        if (entry != context.comDevices.end() && !entry->second.empty()) {
            // Configured paths skip the sysfs test and only have to exist.
            if (PathExists(entry->second)) ports.insert(port);
        } else if (IsRealSerialPort(DefaultPathForPort(port))) {
            ports.insert(port);
        }
    }
    // The set keeps the list ascending and free of duplicates; assign replaces the old list.
    context.portList.assign(ports.begin(), ports.end());
}

int PortNumberFromName(const std::string& name) {
    int64_t number = 0;
    int64_t weight = 1;
    for (auto it = name.rbegin(); it != name.rend(); ++it) {
        // A non-digit still advances the weight: "1A2" gives 2 + 0*10 + 1*100 = 102.
        const int digit = (*it >= '0' && *it <= '9') ? *it - '0' : 0;
        // A number that no longer fits is no port at all.
        if (digit != 0 && weight > INT_MAX) return 0;
        number += digit * weight;
        if (number > INT_MAX) return 0;
        // Weight stops growing once it first exceeds INT_MAX, so the int64 products never
        // overflow.
        if (weight <= INT_MAX) weight *= 10;
    }
    return static_cast<int>(number);
}
