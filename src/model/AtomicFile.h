#pragma once

#include <string>

// Writes a file through a temporary file beside it, which replaces the target only once everything
// is written and flushed: a failure part-way (a full disk) leaves an existing file as it was and no
// partial file behind. The new file takes the mode of the file it replaces, else 0666 less the umask.
// One writer per object; not shared between threads.
class AtomicFile {
public:
    explicit AtomicFile(const std::string& path);
    ~AtomicFile();  // removes the temporary file unless committed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // The temporary file's descriptor, or -1 when it could not be created (Error() says why).
    int Fd() const { return fd_; }
    // Hands the descriptor over (for a stdio stream); the caller closes it before Commit.
    int TakeFd();
    // True when the target existed before this object was made (a failure then keeps it).
    bool TargetExisted() const { return targetExisted_; }

    // Flushes the data to the disk, closes the descriptor if still held and renames the temporary file
    // onto the target. False (temporary file removed, Error() set) when any step fails.
    bool Commit();
    // errno of the first failure, 0 when none.
    int Error() const { return error_; }
    // Notes a failure of the caller's own writes: Commit then refuses and the target stays.
    void Fail(int error);

private:
    std::string path_;
    std::string temporary_;
    int fd_ = -1;
    int error_ = 0;
    bool targetExisted_ = false;
    bool committed_ = false;
};
