/*
 * Writes a file through a hidden temporary file created beside the target, which Commit flushes,
 * closes and renames over the target. The constructor chooses the mode: the existing target's
 * permission bits, or else 0666 less the umask. It also records the first failure in error_, and
 * Fail lets callers record their own. After TakeFd, Commit only renames. The destructor closes any
 * descriptor still held and unlinks the temporary file unless Commit succeeded.
 */
#include "model/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {
// The process's umask without changing it (umask() would race with other threads creating files).
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // A line such as "Umask:\t0022" leaves "\t0022" after the prefix; stoul skips the tab and
        // reads it as octal 022.
        if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    }
    // Without the file or the line, the usual default is assumed.
    return 022;
}
}  // namespace

AtomicFile::AtomicFile(const std::string& path) : path_(path) {
    struct stat st {};
    mode_t mode = 0666 & ~CurrentUmask();
    if (::stat(path.c_str(), &st) == 0) {
        targetExisted_ = true;
        // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type bits.
        mode = st.st_mode & 07777;
    }
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // For "/data/log.csv" the pattern is "/data/.log.csv.XXXXXX". Keeping it in the same folder
    // keeps the rename on one filesystem.
    std::string pattern = folder + "." + name + ".XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // mkostemp rewrites the six X's in place, so it needs a writable copy.
    fd_ = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (fd_ < 0) {
        error_ = errno;
        return;
    }
    temporary_ = buffer.data();
    // mkostemp creates the file as 0600, so the chosen mode is set explicitly.
    if (::fchmod(fd_, mode) != 0) error_ = errno;
}

AtomicFile::~AtomicFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
}

int AtomicFile::TakeFd() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void AtomicFile::Fail(int error) {
    // Only the first error is kept. A zero becomes EIO, so any call makes Commit refuse.
    if (error_ == 0) error_ = error != 0 ? error : EIO;
}

bool AtomicFile::Commit() {
    if (temporary_.empty()) return false;
    if (error_ == 0 && fd_ >= 0 && ::fsync(fd_) != 0) error_ = errno;
    if (fd_ >= 0 && ::close(fd_) != 0 && error_ == 0) error_ = errno;
    fd_ = -1;
    // The rename replaces the target in one step, so readers see the old file or the whole new
    // one.
    if (error_ == 0 && std::rename(temporary_.c_str(), path_.c_str()) != 0) error_ = errno;
    if (error_ != 0) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
        return false;
    }
    committed_ = true;
    return true;
}
