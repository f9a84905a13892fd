/*
 * Keeps recording bytes as files named by their SHA-256, in a folder beside the database. A write
 * first goes to a temporary file, which Place then renames to its hash path or Discard removes. A
 * deletion moves the file aside, then either puts it back or removes it, so a failed step can be
 * undone. Errors come back as errno values, with 0 for success.
 */
#include "store/RecordingFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <thread>

#include "core/model/AtomicFile.h"
#include "store/AuditChain.h"

namespace {

std::string Local(const QString& path) {
    return path.toLocal8Bit().toStdString();
}

int MakeFolder(const std::string& path) {
    // A folder that already exists counts as success. Only one level is made, so the parent must
    // already exist.
    if (mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) return 0;
    return errno;
}

// A rename or an unlink is on the disk once the folder that holds the name is flushed.
int SyncFolder(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    // The fsync error is kept before close runs, because close can overwrite errno.
    const int error = fsync(fd) == 0 ? 0 : errno;
    close(fd);
    return error;
}

int WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        // A write interrupted by a signal is retried. A short write moves the pointer forward and
        // continues.
        if (n < 0 && errno == EINTR) continue;
        // A zero-byte write with bytes left would loop forever, so it is reported as EIO.
        if (n <= 0) return n < 0 ? errno : EIO;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return 0;
}

}  // namespace

RecordingFiles::RecordingFiles(const QString& databasePath)
    : folder_(databasePath + QStringLiteral("-recordings")) {}

QString RecordingFiles::PathOf(const QString& sha256) const {
    // Two hex digits of sub-folder keep each folder to a few hundred names in a large archive.
    return folder_ + QLatin1Char('/') + sha256.left(2) + QLatin1Char('/') + sha256 + QStringLiteral(".jc");
}

QString RecordingFiles::AsidePathOf(const QString& sha256) const {
    return PathOf(sha256) + QStringLiteral(".deleting");
}

bool RecordingFiles::Exists(const QString& sha256) const {
    struct stat st {};
    // Only a regular file counts; a folder or a missing path gives false.
    return stat(Local(PathOf(sha256)).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

RecordingFiles::Written RecordingFiles::WriteTemporary(const RecordFile::Image& image) const {
    Written written;
    const std::string folder = Local(folder_);
    if ((written.error = MakeFolder(folder)) != 0) return written;
    std::string name = folder + "/.incoming-XXXXXX";
    // mkostemp replaces the six X characters in place with a unique suffix, which is why the
    // string's own buffer is passed.
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        written.error = errno;
        return written;
    }
    written.temporaryPath = QString::fromLocal8Bit(name.c_str());
    // A program ended by a signal leaves no temporary file behind.
    const int tracked = AtomicFile::Track(name, false);
    // mkostemp creates the file readable by its owner only; this lets others read it too.
    fchmod(fd, 0644);
    // The hash reads the same memory the writes read, on the other core.
    std::thread hasher([&] { written.sha256 = AuditChain::Sha256Hex(image); });
    int error = 0;
    for (const RecordFile::Image::Piece& piece : image.pieces)
        if (error == 0) error = WriteAll(fd, piece.data, piece.size);
    // The bytes are flushed before close, so they are on disk before Place renames the file.
    if (error == 0 && fsync(fd) != 0) error = errno;
    if (close(fd) != 0 && error == 0) error = errno;
    hasher.join();
    AtomicFile::Untrack(tracked);
    if (error != 0) {
        written.error = error;
        // Discard needs the temporary path, so it runs before the path is cleared.
        Discard(written);
        written.temporaryPath.clear();
    }
    return written;
}

int RecordingFiles::Place(const Written& written) const {
    const QString target = PathOf(written.sha256);
    const std::string sub = Local(folder_ + QLatin1Char('/') + written.sha256.left(2));
    if (int error = MakeFolder(sub); error != 0) return error;
    // rename replaces any file already at the target in one step. The two folder flushes then make
    // the new name and the sub-folder last.
    if (rename(Local(written.temporaryPath).c_str(), Local(target).c_str()) != 0) return errno;
    if (int error = SyncFolder(sub); error != 0) return error;
    return SyncFolder(Local(folder_));
}

void RecordingFiles::Discard(const Written& written) {
    if (!written.temporaryPath.isEmpty()) unlink(Local(written.temporaryPath).c_str());
}

int RecordingFiles::Read(const QString& sha256, QByteArray* out) const {
    QFile file(PathOf(sha256));
    // An open failure is reported as EACCES when the file exists, else as ENOENT.
    if (!file.open(QIODevice::ReadOnly)) return file.exists() ? EACCES : ENOENT;
    *out = file.readAll();
    // A read shorter than the file's size is reported as EIO.
    return out->size() == file.size() ? 0 : EIO;
}

int RecordingFiles::MoveAside(const QString& sha256) const {
    if (rename(Local(PathOf(sha256)).c_str(), Local(AsidePathOf(sha256)).c_str()) != 0)
        return errno == ENOENT ? 0 : errno;
    return 0;
}

int RecordingFiles::PutBack(const QString& sha256) const {
    if (rename(Local(AsidePathOf(sha256)).c_str(), Local(PathOf(sha256)).c_str()) != 0)
        return errno == ENOENT ? 0 : errno;
    return 0;
}

void RecordingFiles::RemoveAside(const QString& sha256) const {
    // The sub-folder is flushed only after an actual removal; neither result is returned.
    if (unlink(Local(AsidePathOf(sha256)).c_str()) == 0)
        SyncFolder(Local(folder_ + QLatin1Char('/') + sha256.left(2)));
}
