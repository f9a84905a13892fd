#include "core/history/RecordFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "core/history/HistoryDataSet.h"
#include "core/history/RecordChunks.h"
#include "core/model/AtomicFile.h"
#include "core/model/DateTimeField.h"
#include "core/model/DeviceParameters.h"
#include "core/model/Edition.h"

// The file is little-endian and is written and read straight from memory.
static_assert(std::endian::native == std::endian::little, "record file I/O assumes a little-endian host");

namespace {
constexpr int kSectionHeader = 44;  // five doubles and the valid count

// Writes to a stdio stream, or appends to bytes in memory.
class FileWriter {
public:
    explicit FileWriter(FILE* f) : f_(f) {}
    explicit FileWriter(std::vector<uint8_t>& bytes) : bytes_(&bytes) {}
    void Put(const void* data, size_t bytes) {
        if (!ok_ || bytes == 0) return;
        if (bytes_) {
            const auto* p = static_cast<const uint8_t*>(data);
            bytes_->insert(bytes_->end(), p, p + bytes);
        } else if (std::fwrite(data, 1, bytes, f_) != bytes) {
            ok_ = false;
            error_ = errno;
        }
    }
    template <typename T>
    void Value(T v) {
        Put(&v, sizeof v);
    }
    // Bytes in memory grow once to their final size instead of doubling their way there.
    void Reserve(int64_t size) {
        if (bytes_ && size > 0) bytes_->reserve(bytes_->size() + static_cast<size_t>(size));
    }
    bool Ok() const { return ok_; }
    int Error() const { return error_; }

private:
    FILE* f_ = nullptr;
    std::vector<uint8_t>* bytes_ = nullptr;
    bool ok_ = true;
    int error_ = 0;
};

// Where a file is read from: an open descriptor, or bytes in memory.
struct Source {
    int fd = -1;
    const uint8_t* bytes = nullptr;
    int64_t size = 0;
};

// Reads exactly bytes at offset; every field is read at its computed offset.
bool ReadAt(const Source& source, int64_t offset, void* out, size_t bytes) {
    if (source.fd < 0) {
        if (offset < 0 || offset > source.size || static_cast<int64_t>(bytes) > source.size - offset)
            return false;
        if (bytes) std::memcpy(out, source.bytes + offset, bytes);
        return true;
    }
    auto* p = static_cast<uint8_t*>(out);
    while (bytes > 0) {
        const ssize_t n = pread(source.fd, p, bytes, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        offset += n;
        bytes -= static_cast<size_t>(n);
    }
    return true;
}

template <typename T>
bool ReadValue(const Source& source, int64_t offset, T& out) {
    return ReadAt(source, offset, &out, sizeof out);
}

struct FdCloser {
    int fd;
    ~FdCloser() {
        if (fd >= 0) close(fd);
    }
};

struct StoredChannel {
    double maximum, minimum, average, displayTop, displayBottom;
    int32_t validCount;
    SampleVector values;
};

struct Counts {
    int channels = 0;
    int32_t records = 0;
    int32_t breakPoints = 0;
};

// Reads the block and checks every count against the file's length and the record count, for a block
// of block.Capacity() channel slots. Nothing is allocated here, so a count that a crafted file makes
// huge is refused before it can cost memory. More enabled channels than slots is TooManyChannels only
// when the rest of the file is laid out consistently for that many; otherwise the file is Damaged.
RecordFileStatus ReadLayout(const Source& source, int64_t length, DeviceParameters& block, Counts& counts) {
    const int b = static_cast<int>(block.Size());
    if (length < b + 4) return RecordFileStatus::Damaged;
    if (!ReadAt(source, 0, block.Data(), block.Size())) return RecordFileStatus::CannotOpen;

    const auto& layout = block.Offsets();
    const int channels = block.Byte(layout.enabledCount);
    const bool tooMany = channels > block.Capacity();
    for (int j = 0; j < channels && !tooMany; ++j)
        if (block.Byte(layout.enabledList + j) >= block.Capacity()) return RecordFileStatus::Damaged;

    int32_t n = 0;
    if (!ReadValue(source, b, n)) return RecordFileStatus::CannotOpen;
    if (n < 0) return RecordFileStatus::Damaged;
    const int64_t breakOffset = RecordFile::FileLength(b, n, channels, 0) - 4;
    if (breakOffset + 4 > length) return RecordFileStatus::Damaged;
    int32_t k = 0;
    if (!ReadValue(source, breakOffset, k)) return RecordFileStatus::CannotOpen;
    // Break points are distinct record indices 1..n-1: there are fewer of them than records.
    if (k < 0 || k > std::max(n - 1, 0) || RecordFile::FileLength(b, n, channels, k) != length)
        return RecordFileStatus::Damaged;
    if (tooMany) return RecordFileStatus::TooManyChannels;
    counts = {channels, n, k};
    return RecordFileStatus::Ok;
}

// A time stamp the program can show: localtime_r turns it into a date with a year the exports and
// the time pickers hold.
bool ShowableTime(int64_t seconds) {
    const LocalDateTime local = LocalDateTimeOf(seconds);
    return local.ok && local.year >= RecordFile::kEarliestYear && local.year <= RecordFile::kLatestYear;
}

// The first record whose time stamp cannot be shown, or -1. The local year never falls as time goes
// on, so the earliest and the latest stamp decide; only a file that fails is scanned record by record.
int FirstUnshowableTime(const TimestampVector& timestamps, int64_t earliest, int64_t latest) {
    if (timestamps.empty()) return -1;
    if (ShowableTime(earliest) && ShowableTime(latest)) return -1;
    for (size_t i = 0; i < timestamps.size(); ++i)
        if (!ShowableTime(timestamps[i])) return static_cast<int>(i);
    return -1;
}

// The whole file: block, time stamps, channel sections, break points. Takes the set's lock.
// Collects the pieces of an image: a large run is borrowed from the set, small fields are copied.
class PieceWriter {
public:
    explicit PieceWriter(RecordFile::Image& image) : image_(image) {}
    void Reserve(int64_t) {}
    void Put(const void* data, size_t bytes) {
        if (bytes == 0) return;
        image_.size += static_cast<int64_t>(bytes);
        const auto* p = static_cast<const uint8_t*>(data);
        if (bytes >= kBorrowFrom) {
            image_.pieces.push_back({p, bytes});
            ownedIndex_.push_back(-1);
            return;
        }
        if (ownedIndex_.empty() || ownedIndex_.back() < 0) {
            image_.owned.emplace_back();
            image_.pieces.push_back({nullptr, 0});
            ownedIndex_.push_back(static_cast<int>(image_.owned.size()) - 1);
        }
        image_.owned.back().insert(image_.owned.back().end(), p, p + bytes);
        image_.pieces.back().size += bytes;
    }
    template <typename T>
    void Value(T v) {
        Put(&v, sizeof v);
    }
    // The copied runs stop growing here, so their addresses hold from now on.
    void Finish() {
        for (size_t i = 0; i < ownedIndex_.size(); ++i)
            if (ownedIndex_[i] >= 0)
                image_.pieces[i].data = image_.owned[static_cast<size_t>(ownedIndex_[i])].data();
    }

private:
    static constexpr size_t kBorrowFrom = 4096;
    RecordFile::Image& image_;
    std::vector<int> ownedIndex_;  // per piece: the copied run it is, or -1 when borrowed
};

template <typename Writer>
void WriteRecordFileLocked(Writer& w, const HistoryDataSet& set, const DeviceParameters& history) {
    const int32_t n = set.recordCount;
    w.Reserve(RecordFile::FileLength(static_cast<int>(history.Size()), n,
                                     static_cast<int64_t>(set.channels.size()),
                                     static_cast<int64_t>(set.breakPoints.size())));
    w.Put(history.Data(), history.Size());
    w.Value(n);
    w.Put(set.timestamps.data(), sizeof(int64_t) * std::min<size_t>(set.timestamps.size(), n));
    for (const ChannelSeries& c : set.channels) {
        w.Value(c.maximum);
        w.Value(c.minimum);
        w.Value(c.average);
        w.Value(c.displayTop);
        w.Value(c.displayBottom);
        w.Value(static_cast<int32_t>(c.validCount));
        const size_t have = std::min<size_t>(c.values.size(), n);
        w.Put(c.values.data(), sizeof(double) * have);
        for (size_t i = have; i < static_cast<size_t>(n); ++i) w.Value(InvalidSample);
    }
    w.Value(static_cast<int32_t>(set.breakPoints.size()));
    w.Put(set.breakPoints.data(), sizeof(BreakPoint) * set.breakPoints.size());
}

void WriteRecordFile(FileWriter& w, const HistoryDataSet& set, const DeviceParameters& history) {
    std::lock_guard<std::mutex> lock(set.Mutex());
    WriteRecordFileLocked(w, set, history);
}

int64_t PhysicalMemory() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long size = sysconf(_SC_PAGE_SIZE);
    return pages > 0 && size > 0 ? static_cast<int64_t>(pages) * size : INT64_MAX;
}
}  // namespace

namespace {
RecordFileStatus LoadFrom(const Source& source, int64_t length, HistoryDataSet& set,
                          DeviceParameters& history, int64_t memoryLimit, RecordFile::LoadFailure* failure);
}  // namespace

std::string RecordFile::SavePath(const std::string& chosen) {
    const size_t slash = chosen.rfind('/');
    const size_t dot = chosen.rfind('.');
    const bool hasDot = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    if (hasDot && chosen.compare(dot + 1, std::string::npos, "jc") == 0) return chosen;
    return chosen + ".jc";
}

bool RecordFile::HasExtension(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    const std::string ext = path.substr(dot + 1);
    return ext.size() == 2 && (ext[0] == 'j' || ext[0] == 'J') && (ext[1] == 'c' || ext[1] == 'C');
}

int64_t RecordFile::FileLength(int blockSize, int64_t n, int64_t c, int64_t k) {
    return blockSize + 8 + 8 * n + (kSectionHeader + 8 * n) * c + 4 * k;
}

RecordFileStatus RecordFile::Save(const std::string& chosenPath, const HistoryDataSet& set,
                                  const DeviceParameters& history, std::string* writtenPath,
                                  SaveFailure* failure) {
    const std::string path = SavePath(chosenPath);
    if (writtenPath) *writtenPath = path;
    AtomicFile file(path);
    if (failure) *failure = {file.Error(), file.TargetExisted()};
    if (file.Fd() < 0) return RecordFileStatus::CannotCreate;
    FILE* f = fdopen(file.TakeFd(), "wb");
    if (!f) {
        file.Fail(errno);
        if (failure) failure->systemError = file.Error();
        return RecordFileStatus::CannotCreate;
    }
    std::vector<char> buffer(1 << 20);
    std::setvbuf(f, buffer.data(), _IOFBF, buffer.size());

    FileWriter w(f);
    WriteRecordFile(w, set, history);
    // The data must be on the disk before the new file takes the old one's name.
    if (!w.Ok()) file.Fail(w.Error());
    if (std::fflush(f) != 0 || fsync(fileno(f)) != 0) file.Fail(errno);
    if (std::fclose(f) != 0) file.Fail(errno);
    if (file.Error() != 0 || !file.Commit()) {
        if (failure) failure->systemError = file.Error();
        return RecordFileStatus::WriteFailed;
    }
    return RecordFileStatus::Ok;
}

RecordFileStatus RecordFile::Load(const std::string& path, HistoryDataSet& set, DeviceParameters& history,
                                  int64_t memoryLimit, LoadFailure* failure) {
    if (failure) *failure = {};
    // Opening a FIFO or some devices for reading waits for a writer: look at the type first, and open
    // without blocking in case the name changes in between.
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return RecordFileStatus::CannotOpen;
    FdCloser file{open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
    if (file.fd < 0 || fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) return RecordFileStatus::CannotOpen;
    return LoadFrom(Source{file.fd, nullptr, 0}, st.st_size, set, history, memoryLimit, failure);
}

RecordFileStatus RecordFile::LoadBytes(const uint8_t* bytes, size_t size, HistoryDataSet& set,
                                       DeviceParameters& history, LoadFailure* failure) {
    if (failure) *failure = {};
    return LoadFrom(Source{-1, bytes, static_cast<int64_t>(size)}, static_cast<int64_t>(size), set, history,
                    0, failure);
}

namespace {
RecordFileStatus LoadFrom(const Source& source, int64_t length, HistoryDataSet& set,
                          DeviceParameters& history, int64_t memoryLimit, RecordFile::LoadFailure* failure) {
    DeviceParameters block(history.Capacity());
    Counts counts;
    const RecordFileStatus layout = ReadLayout(source, length, block, counts);
    if (layout == RecordFileStatus::Damaged || layout == RecordFileStatus::TooManyChannels) {
        // A file of the other edition has a longer or shorter block: say so rather than "damaged" when
        // the whole layout reads consistently with that edition's block.
        const int own = history.Capacity();
        for (Edition edition : {Edition::Chinese, Edition::English}) {
            const int other = ChannelCapacityOf(edition);
            if (other == own) continue;
            DeviceParameters otherBlock(other);
            Counts otherCounts;
            if (ReadLayout(source, length, otherBlock, otherCounts) == RecordFileStatus::Ok)
                return RecordFileStatus::OtherEdition;
        }
    }
    if (layout != RecordFileStatus::Ok) return layout;
    const int b = static_cast<int>(block.Size());
    const int channels = counts.channels;
    const int32_t n = counts.records;
    const int32_t k = counts.breakPoints;

    // Refuse what cannot be held rather than letting the system kill the program half-way. The old
    // records stay held until the new ones are read, so both count.
    const int64_t needed = 8 * static_cast<int64_t>(n) * (channels + 1) + 4 * static_cast<int64_t>(k) +
                           static_cast<int64_t>(set.HeldBytes());
    if (needed > (memoryLimit > 0 ? memoryLimit : PhysicalMemory() / 2)) return RecordFileStatus::TooLarge;

    // The buffers are not zero-filled: the chunks below write every record.
    TimestampVector timestamps;
    std::vector<StoredChannel> stored(static_cast<size_t>(channels));
    std::vector<BlockSummary> summaries(static_cast<size_t>(channels));
    std::vector<BreakPoint> breakPoints;
    try {
        timestamps.resize(static_cast<size_t>(n));
        for (size_t j = 0; j < stored.size(); ++j) {
            stored[j].values.resize(static_cast<size_t>(n));
            summaries[j].Prepare(stored[j].values);
        }
        breakPoints.resize(static_cast<size_t>(k));
    } catch (const std::bad_alloc&) {
        return RecordFileStatus::TooLarge;
    }

    RecordChunks::Layout chunkLayout;
    chunkLayout.records = n;
    chunkLayout.timesOffset = b + 4;
    std::vector<double*> values;
    int64_t offset = b + 4 + 8 * static_cast<int64_t>(n);
    for (StoredChannel& c : stored) {
        if (!ReadValue(source, offset, c.maximum) || !ReadValue(source, offset + 8, c.minimum) ||
            !ReadValue(source, offset + 16, c.average) || !ReadValue(source, offset + 24, c.displayTop) ||
            !ReadValue(source, offset + 32, c.displayBottom) || !ReadValue(source, offset + 40, c.validCount))
            return RecordFileStatus::CannotOpen;
        chunkLayout.valuesOffsets.push_back(offset + kSectionHeader);
        values.push_back(c.values.data());
        offset += kSectionHeader + 8 * static_cast<int64_t>(n);
    }
    const RecordChunks::Result read = RecordChunks::Read(
        [&source](int64_t at, void* out, size_t bytes) { return ReadAt(source, at, out, bytes); },
        chunkLayout, timestamps.data(), values, summaries);
    if (!read.readOk) return RecordFileStatus::CannotOpen;
    if (k > 0 && !ReadAt(source, offset + 4, breakPoints.data(), 4 * static_cast<size_t>(k)))
        return RecordFileStatus::CannotOpen;
    // The chart finds break points by bisection: they must be ascending record indices 1..n-1.
    for (size_t i = 0; i < breakPoints.size(); ++i) {
        const BreakPoint p = breakPoints[i];
        if (p < 1 || p >= n || (i > 0 && p <= breakPoints[i - 1])) return RecordFileStatus::Damaged;
    }
    // A record without a date or a number would be shown and exported as garbage ("0-00-00 -1:-1:-1",
    // "nan"): the whole file is refused, naming the first such record.
    auto damagedRecord = [&](int record, int channel) {
        if (failure) *failure = {record, channel};
        return RecordFileStatus::Damaged;
    };
    if (const int record = FirstUnshowableTime(timestamps, read.earliest, read.latest); record >= 0)
        return damagedRecord(record, -1);
    for (size_t j = 0; j < stored.size(); ++j) {
        const StoredChannel& c = stored[j];
        const int channel = block.Byte(block.Offsets().enabledList + static_cast<int>(j));
        if (const int64_t record = read.firstNonFinite[j]; record >= 0)
            return damagedRecord(static_cast<int>(record), channel);
        const bool finite = std::isfinite(c.maximum) && std::isfinite(c.minimum) &&
                            std::isfinite(c.average) && std::isfinite(c.displayTop) &&
                            std::isfinite(c.displayBottom);
        if (!finite || c.validCount < 0 || c.validCount > n) return RecordFileStatus::Damaged;
    }

    // Everything is read and checked: only now replace the current history.
    set.ClearData();
    set.LoadChannels(block);
    {
        std::lock_guard<std::mutex> lock(set.Mutex());
        set.timestamps = std::move(timestamps);
        set.recordCount = n;
        for (size_t j = 0; j < set.channels.size() && j < stored.size(); ++j) {
            ChannelSeries& c = set.channels[j];
            StoredChannel& s = stored[j];
            c.maximum = s.maximum;
            c.minimum = s.minimum;
            c.average = s.average;
            c.displayTop = s.displayTop;
            c.displayBottom = s.displayBottom;
            c.validCount = s.validCount;
            c.values = std::move(s.values);
        }
        set.breakPoints = std::move(breakPoints);
        // The summaries describe the buffers just moved in: the statistics of the window's first view
        // need no pass over the samples.
        set.AdoptSummariesLocked(std::move(summaries));
        set.rangeFirst = 0;
        set.rangeLast = std::max(n - 1, 0);
    }
    std::memcpy(history.Data(), block.Data(), block.Size());
    return RecordFileStatus::Ok;
}

}  // namespace

TextId RecordFile::Message(RecordFileStatus status) {
    switch (status) {
        case RecordFileStatus::CannotCreate:
            return TextId::RecordFileCreateFailed;
        case RecordFileStatus::WriteFailed:
            return TextId::RecordFileWriteFailed;
        case RecordFileStatus::Damaged:
            return TextId::RecordFileDamaged;
        case RecordFileStatus::TooManyChannels:
            return TextId::RecordFileTooManyChannels;
        case RecordFileStatus::OtherEdition:
            return TextId::RecordFileOtherEdition;
        case RecordFileStatus::TooLarge:
            return TextId::RecordFileTooLarge;
        case RecordFileStatus::Ok:
        case RecordFileStatus::CannotOpen:
            break;
    }
    return TextId::RecordFileCannotOpen;
}

std::string RecordFile::LoadMessage(RecordFileStatus status, const LoadFailure& failure) {
    if (status != RecordFileStatus::Damaged || failure.record < 0) return Tx(Message(status));
    if (failure.channel < 0) return FormatText(Tx(TextId::RecordFileBadTime), failure.record + 1);
    return FormatText(Tx(TextId::RecordFileBadValue), failure.record + 1, failure.channel + 1);
}

std::string RecordFile::SaveMessage(RecordFileStatus status, const SaveFailure& failure) {
    if (status != RecordFileStatus::WriteFailed) return Tx(Message(status));
    const char* reason = std::strerror(failure.systemError != 0 ? failure.systemError : EIO);
    return FormatText(
        Tx(failure.existingKept ? TextId::SaveFailedExistingKept : TextId::SaveFailedNothingSaved), reason);
}

std::vector<uint8_t> RecordFile::Bytes(const HistoryDataSet& set, const DeviceParameters& history) {
    std::vector<uint8_t> bytes;
    FileWriter w(bytes);
    WriteRecordFile(w, set, history);
    return bytes;
}

RecordFile::Image RecordFile::ImageLocked(const HistoryDataSet& set, const DeviceParameters& history) {
    Image image;
    PieceWriter w(image);
    WriteRecordFileLocked(w, set, history);
    w.Finish();
    return image;
}
