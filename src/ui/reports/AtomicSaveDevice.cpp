/*
 * Collects what a Qt writer passes to writeData and sends it to the AtomicFile's descriptor in
 * chunks of about 1 MiB. The first write error is kept in error_ and makes every later write fail.
 * Commit closes the device, writes the rest, marks the file failed when that went wrong, and
 * leaves placing it to AtomicFile.
 */
#include "ui/reports/AtomicSaveDevice.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/model/Texts.h"

namespace {
// A writer's many small pieces leave in chunks of about this size.
constexpr size_t kChunkBytes = 1 << 20;
}  // namespace

AtomicSaveDevice::AtomicSaveDevice(const std::string& path) : path_(path), file_(path) {
    // Unbuffered keeps QIODevice from holding a buffer of its own, so buffer_ alone decides when
    // bytes reach the file.
    if (Created()) QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

AtomicSaveDevice::~AtomicSaveDevice() {
    QIODevice::close();
}

qint64 AtomicSaveDevice::readData(char*, qint64) {
    return -1;
}

qint64 AtomicSaveDevice::writeData(const char* data, qint64 size) {
    if (error_ != 0 || !Created()) return -1;
    buffer_.append(data, static_cast<size_t>(size));
    if (buffer_.size() >= kChunkBytes && !Flush()) return -1;
    return size;
}

bool AtomicSaveDevice::Flush() {
    const char* data = buffer_.data();
    size_t left = buffer_.size();
    while (left > 0 && error_ == 0) {
        const ssize_t n = ::write(file_.Fd(), data, left);
        if (n < 0) {
            // EINTR retries the write; any other errno ends the loop and is kept.
            if (errno != EINTR) error_ = errno;
            continue;
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    buffer_.clear();
    return error_ == 0;
}

bool AtomicSaveDevice::Commit() {
    if (!Created()) return false;
    QIODevice::close();
    if (!Flush()) file_.Fail(error_);
    return file_.Commit();
}

std::string AtomicSaveDevice::CreateFailure() const {
    return path_ + ": " + std::strerror(Error() != 0 ? Error() : EIO);
}

std::string AtomicSaveDevice::WriteFailure() const {
    return FormatText(
        Tx(file_.TargetExisted() ? TextId::SaveFailedExistingKept : TextId::SaveFailedNothingSaved),
        std::strerror(Error() != 0 ? Error() : EIO));
}
