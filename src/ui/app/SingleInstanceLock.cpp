#include "ui/app/SingleInstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {
constexpr int kBacklog = 16;
// Room left in a socket address for "/<name>.socket" after the folder.
constexpr std::size_t kNameRoom = 40;

bool ValidName(const std::string& name) {
    return !name.empty() && name.size() < kNameRoom - 8 && name.find('/') == std::string::npos &&
           name != "." && name != "..";
}

std::string Describe(const std::string& path, const char* what) {
    return path + ": " + what;
}

// Creates the folder 0700 or takes the existing one, if it is a folder (not a link to one) of
// this user that nobody else can enter. In /tmp another user may have made the name first: then
// the folder is refused, never used.
bool PrivateFolder(const std::string& path, std::string* problem) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        *problem = Describe(path, std::strerror(errno));
        return false;
    }
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        *problem = Describe(path, std::strerror(errno));
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        *problem = Describe(path, "not a folder");
        return false;
    }
    if (info.st_uid != ::geteuid()) {
        *problem = Describe(path, "belongs to another user");
        return false;
    }
    if ((info.st_mode & 077) != 0) {
        *problem = Describe(path, "other users can enter it");
        return false;
    }
    return true;
}

// $XDG_RUNTIME_DIR counts only when it is the user's own and nobody else can change it; a sudo'ed
// or otherwise inherited one of another user is passed over.
bool OwnRuntimeFolder(const char* path) {
    if (!path || path[0] != '/') return false;
    struct stat info {};
    return ::stat(path, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & 022) == 0;
}

bool FitsSocketAddress(const std::string& folder) {
    return folder.size() + kNameRoom < sizeof(sockaddr_un{}.sun_path);
}

int OpenLockFile(const std::string& folder, const std::string& name, int flags) {
    return ::open((folder + "/" + name + ".lock").c_str(), flags | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
}
}  // namespace

CSingleInstanceLock::~CSingleInstanceLock() {
    Release();
}

std::string CSingleInstanceLock::UserFolder(std::string* problem) {
    std::string ignored;
    std::string& why = problem ? *problem : ignored;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (OwnRuntimeFolder(runtime)) {
        const std::string folder = std::string(runtime) + "/zorva-record";
        if (FitsSocketAddress(folder) && PrivateFolder(folder, &why)) return folder;
    }
    const std::string folder = "/tmp/zorva-record-" + std::to_string(::geteuid());
    if (PrivateFolder(folder, &why)) return folder;
    return std::string();
}

std::string CSingleInstanceLock::SocketPath(const std::string& name) {
    if (!ValidName(name)) return std::string();
    const std::string folder = UserFolder();
    return folder.empty() ? std::string() : folder + "/" + name + ".socket";
}

bool CSingleInstanceLock::IsHeld(const std::string& name) {
    if (!ValidName(name)) return false;
    const std::string folder = UserFolder();
    const int fd = folder.empty() ? -1 : OpenLockFile(folder, name, 0);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);  // drops the probe's own lock, if it got one
    return held;
}

bool CSingleInstanceLock::Acquire(const std::string& name) {
    Release();
    heldElsewhere_ = false;
    problem_.clear();
    if (!ValidName(name)) {
        problem_ = "invalid lock name";
        return false;
    }
    const std::string folder = UserFolder(&problem_);
    if (folder.empty()) return false;
    lockFile_ = OpenLockFile(folder, name, O_CREAT);
    struct stat info {};
    if (lockFile_ < 0 || ::fstat(lockFile_, &info) != 0 || !S_ISREG(info.st_mode)) {
        problem_ =
            Describe(folder + "/" + name + ".lock", lockFile_ < 0 ? std::strerror(errno) : "not a file");
        Release();
        return false;
    }
    if (::flock(lockFile_, LOCK_EX | LOCK_NB) != 0) {
        heldElsewhere_ = errno == EWOULDBLOCK;
        if (!heldElsewhere_) problem_ = Describe(folder + "/" + name + ".lock", std::strerror(errno));
        Release();
        return false;
    }
    // Holding the lock makes any socket file left here stale: its program has died.
    const std::string socketPath = folder + "/" + name + ".socket";
    ::unlink(socketPath.c_str());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(fd, kBacklog) != 0) {
        problem_ = Describe(socketPath, std::strerror(errno));
        if (fd >= 0) ::close(fd);
        Release();
        return false;
    }
    ::chmod(socketPath.c_str(), 0600);
    listener_ = fd;
    socketPath_ = socketPath;
    return true;
}

void CSingleInstanceLock::Release() {
    // The socket file goes while the lock is still ours: never another holder's socket.
    if (listener_ >= 0) {
        ::unlink(socketPath_.c_str());
        ::close(listener_);
    }
    listener_ = -1;
    socketPath_.clear();
    if (lockFile_ >= 0) ::close(lockFile_);
    lockFile_ = -1;
}
