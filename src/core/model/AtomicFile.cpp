/*
 * Writes a file by way of a temporary file created in the folder of the target, with any symbolic
 * links followed first, and puts it in place by fsync, close, chmod and rename in Commit. The
 * destructor deletes the temporary file unless Commit succeeded. The calls go in this order:
 * construct, then Write or TakeFd (and Fail for the caller's own errors), then one Commit. A fixed
 * process-wide table, filled through atomic states, lets a signal handler unlink the listed files
 * and remove the listed folders without allocating, and then end the process by the same signal.
 * The temporary file is created, renamed and removed with the cleanup signals blocked, so the
 * table always matches the files that exist.
 */
#include "core/model/AtomicFile.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

namespace {
// The process's umask without changing it (umask() would race with other threads creating files).
mode_t CurrentUmask() {
    // Reads the octal "Umask:" line: for example "\t0022" after the prefix gives 022 (stoul skips
    // the whitespace). A missing file or line gives 022.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    }
    return 022;
}

constexpr int kMaxLinks = 40;
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

// The list the signal handler reads: fixed storage, so that neither side allocates; an entry is
// readable only while its state is kLive.
enum EntryState { kFree, kFilling, kLive };
// A slot goes from kFree to kFilling (claimed by Track), to kLive (a release store once the path
// is copied), and back to kFree on Untrack.
struct TrackedPath {
    std::atomic<int> state{kFree};
    bool folder = false;
    char path[PATH_MAX];
};
constexpr int kTrackedPaths = 32;
TrackedPath trackedPaths[kTrackedPaths];

// Holds the cleanup signals back while a temporary file comes into being or goes, so that the handler
// never misses a file that exists nor deletes a name after the rename gave it to the target.
class CleanupSignalsBlocked {
public:
    // Blocks the signals for the calling thread only and restores the exact earlier mask, so
    // nested blocks undo correctly.
    CleanupSignalsBlocked() {
        sigset_t blocked;
        sigemptyset(&blocked);
        for (int signal : kCleanupSignals) sigaddset(&blocked, signal);
        pthread_sigmask(SIG_BLOCK, &blocked, &previous_);
    }
    ~CleanupSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    CleanupSignalsBlocked(const CleanupSignalsBlocked&) = delete;
    CleanupSignalsBlocked& operator=(const CleanupSignalsBlocked&) = delete;

private:
    sigset_t previous_;
};

// Files come first because a listed folder can only be removed once it is empty. The acquire load
// pairs with the release store in Track, so a kLive path is always complete. errno is saved so the
// interrupted code sees it unchanged.
void RemoveTrackedAndRaise(int signal) {
    const int savedErrno = errno;
    for (bool folders : {false, true}) {
        for (TrackedPath& entry : trackedPaths) {
            if (entry.state.load(std::memory_order_acquire) != kLive || entry.folder != folders) continue;
            if (folders)
                ::rmdir(entry.path);
            else
                ::unlink(entry.path);
        }
    }
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    ::sigaction(signal, &defaultAction, nullptr);
    errno = savedErrno;
    // Delivered with the default action as soon as the handler returns and the signal is unblocked.
    ::raise(signal);
}
}  // namespace

// Returns the first path that is not a link or cannot be lstat'd, so a last name that does not
// exist comes back as it is. A relative target is joined to the link's folder: "dir/link" pointing
// to "x" gives "dir/x".
std::string AtomicFile::ResolveLinks(const std::string& path, int* error) {
    std::string current = path;
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        // Reached when 40 links have been followed and the 41st path is still a link. *error is
        // set only here, so the caller starts it at 0.
        if (hop == kMaxLinks) break;
        // The buffer is one byte more than the link's size (PATH_MAX where the size reads 0), so a
        // result that fills it means the target was cut off, and the path is returned unfollowed.
        std::vector<char> buffer(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
        const ssize_t n = ::readlink(current.c_str(), buffer.data(), buffer.size());
        if (n <= 0 || static_cast<size_t>(n) >= buffer.size()) return current;
        std::string target(buffer.data(), static_cast<size_t>(n));
        const size_t slash = current.rfind('/');
        if (target[0] != '/' && slash != std::string::npos) target = current.substr(0, slash + 1) + target;
        current = target;
    }
    if (error) *error = ELOOP;
    return current;
}

int AtomicFile::Track(const std::string& path, bool folder) {
    if (path.size() >= PATH_MAX) return -1;
    for (int i = 0; i < kTrackedPaths; ++i) {
        TrackedPath& entry = trackedPaths[i];
        int expected = kFree;
        // The compare-exchange lets only one caller claim a slot, and the handler skips kFilling
        // slots.
        if (!entry.state.compare_exchange_strong(expected, kFilling)) continue;
        std::memcpy(entry.path, path.c_str(), path.size() + 1);
        entry.folder = folder;
        entry.state.store(kLive, std::memory_order_release);
        return i;
    }
    return -1;
}

void AtomicFile::Untrack(int entry) {
    if (entry >= 0 && entry < kTrackedPaths)
        trackedPaths[entry].state.store(kFree, std::memory_order_release);
}

void AtomicFile::RemoveTemporariesOnSignals() {
    for (int signal : kCleanupSignals) {
        struct sigaction current {};
        // A signal that is ignored or cannot be queried keeps its current action.
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = RemoveTrackedAndRaise;
        sigemptyset(&action.sa_mask);
        // Blocks every cleanup signal while the handler runs, so a second signal cannot interrupt
        // the removal loop.
        for (int other : kCleanupSignals) sigaddset(&action.sa_mask, other);
        ::sigaction(signal, &action, nullptr);
    }
}

AtomicFile::AtomicFile(const std::string& path) {
    target_ = ResolveLinks(path, &error_);
    if (error_ != 0) return;
    struct stat st {};
    // Without an existing file: for example, umask 022 gives 0644. An existing file passes on all
    // its permission bits, setuid included.
    mode_t mode = 0666 & ~CurrentUmask();
    if (::stat(target_.c_str(), &st) == 0) {
        targetExisted_ = true;
        mode = st.st_mode & 07777;
    }
    const size_t slash = target_.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : target_.substr(0, slash + 1);
    // The temporary file is in the target's folder so that the rename stays on one file system.
    std::string pattern = folder + ".zorva-XXXXXX";
    // Covers mkostemp through Track, so no temporary file exists unlisted while a handler could
    // run.
    CleanupSignalsBlocked blocked;
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) {
        error_ = errno;
        return;
    }
    temporary_ = pattern;
    // -1 when the table is full: the handler then misses this file, but Commit and the destructor
    // still remove it.
    entry_ = Track(temporary_, false);
    // The final mode comes with Commit: until then the owner may reopen the file by its name.
    mode_ = mode;
    // The owner can read and write until Commit: for example, mode 0444 makes the temporary file
    // 0644.
    if (::fchmod(fd_, mode | S_IRUSR | S_IWUSR) != 0) error_ = errno;
}

AtomicFile::~AtomicFile() {
    if (fd_ >= 0) ::close(fd_);
    // There is nothing to delete when creation failed, or when a failed Commit has already removed
    // the file and cleared the name.
    if (committed_ || temporary_.empty()) return;
    CleanupSignalsBlocked blocked;
    ::unlink(temporary_.c_str());
    Untrack(entry_);
}

// After this call, Commit and the destructor no longer close the descriptor.
int AtomicFile::TakeFd() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void AtomicFile::Fail(int error) {
    // The first error wins; 0 becomes EIO so that a call to Fail always counts as a failure.
    if (error_ == 0) error_ = error != 0 ? error : EIO;
}

bool AtomicFile::Write(const void* data, size_t size) {
    if (fd_ < 0) Fail(EBADF);
    const char* bytes = static_cast<const char*>(data);
    // Partial writes continue from where they stopped and EINTR retries. Once error_ is set (here
    // or earlier), nothing more is written.
    while (size > 0 && error_ == 0) {
        const ssize_t n = ::write(fd_, bytes, size);
        if (n < 0) {
            if (errno != EINTR) error_ = errno;
            continue;
        }
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return error_ == 0;
}

bool AtomicFile::Commit() {
    // False when no temporary file was ever made or an earlier Commit failed.
    if (temporary_.empty()) return false;
    if (error_ == 0 && fd_ >= 0 && ::fsync(fd_) != 0) error_ = errno;
    if (fd_ >= 0 && ::close(fd_) != 0 && error_ == 0) error_ = errno;
    fd_ = -1;
    // chmod is needed only when the final mode lacks owner read or write; otherwise the mode set
    // in the constructor is already final.
    if (error_ == 0 && (mode_ & (S_IRUSR | S_IWUSR)) != (S_IRUSR | S_IWUSR) &&
        ::chmod(temporary_.c_str(), mode_) != 0)
        error_ = errno;
    // Rename, unlink and Untrack run with the signals held, so the handler sees the entry only
    // while the temporary name still exists.
    CleanupSignalsBlocked blocked;
    if (error_ == 0 && std::rename(temporary_.c_str(), target_.c_str()) != 0) error_ = errno;
    // On any failure the temporary file goes and the target keeps its old contents.
    if (error_ != 0) ::unlink(temporary_.c_str());
    Untrack(entry_);
    entry_ = -1;
    if (error_ != 0) {
        temporary_.clear();
        return false;
    }
    committed_ = true;
    return true;
}
