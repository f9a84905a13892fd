#pragma once

#include <cstddef>
#include <string>

// Writes a file through a temporary file beside it, which replaces the target only once everything
// is written and flushed: a failure part-way (a full disk) leaves an existing file as it was and no
// partial file behind. The new file takes the mode of the file it replaces, else 0666 less the umask.
// A symbolic link is written through: the file it finally names is replaced and the link stays. The
// temporary file has a short hidden name (".zorva-XXXXXX"), so every name the folder takes can be
// written. One writer per object; not shared between threads.
//
// Every live temporary file is listed process-wide, so that RemoveTemporariesOnSignals can delete
// them when the process is ended by a signal.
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
    // The file Commit replaces: the path with its symbolic links followed.
    const std::string& Target() const { return target_; }
    // The temporary file's name, for writers that open a file by name; "" when none was created.
    const std::string& TemporaryPath() const { return temporary_; }

    // Writes all of the bytes to the descriptor; false (Error() set) on the first failure.
    bool Write(const void* data, size_t size);
    // Flushes the data to the disk, closes the descriptor if still held and renames the temporary file
    // onto the target. False (temporary file removed, Error() set) when any step fails.
    bool Commit();
    // errno of the first failure, 0 when none.
    int Error() const { return error_; }
    // Notes a failure of the caller's own writes: Commit then refuses and the target stays.
    void Fail(int error);

    // The file a path finally names: symbolic links followed (a relative target from the link's
    // folder); the last name need not exist. Sets *error to ELOOP after 40 links.
    static std::string ResolveLinks(const std::string& path, int* error = nullptr);

    // Adds a path of the caller's own (a private folder, a file in it) to the list the signal handlers
    // remove: files first, then folders (which must be empty by then). Returns the entry for Untrack,
    // or -1 when the list is full or the path too long.
    static int Track(const std::string& path, bool folder);
    static void Untrack(int entry);
    // For a program that has no handlers of its own for these: on SIGINT, SIGTERM, SIGHUP, SIGQUIT or
    // SIGPIPE every listed path is removed (async-signal-safe calls only), then the signal is raised
    // again with its default action. A signal the process ignores stays ignored.
    static void RemoveTemporariesOnSignals();

private:
    std::string target_;
    std::string temporary_;
    int entry_ = -1;  // the temporary file's place in the list
    unsigned mode_ = 0;
    int fd_ = -1;
    int error_ = 0;
    bool targetExisted_ = false;
    bool committed_ = false;
};
