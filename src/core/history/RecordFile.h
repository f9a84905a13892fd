#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/model/Texts.h"

class DeviceParameters;
class HistoryDataSet;

// Outcome of writing or reading a record file (".jc").
enum class RecordFileStatus {
    Ok,
    CannotCreate,     // save: the file could not be created; nothing was written
    WriteFailed,      // save: a write failed part-way; no partial file, an existing file is kept
    CannotOpen,       // load: the file could not be opened or read
    Damaged,          // load: its counts do not fit its length or each other, or a record holds no date or
                      // no number (a time stamp or value that cannot be shown or exported)
    TooManyChannels,  // load: laid out consistently for more enabled channels than this edition has slots
    OtherEdition,     // load: the file reads consistently with the other edition's layout, not this one
    TooLarge,         // load: the records do not fit in memory
};

// The program's own file for a history: the history parameter block, all time stamps, per channel its
// current statistics, display bounds and values, and the break points. Little-endian, no header.
// Layout: block (B bytes) | N int32 | N x int64 | per channel: max, min, avg, top, bottom (double),
// validCount int32, N x double | K int32 | K x int32.
class RecordFile {
public:
    // Extension "jc"; saving appends ".jc" unless the name ends in exactly ".jc".
    static std::string SavePath(const std::string& chosenPath);
    // Opening accepts "jc" in any case.
    static bool HasExtension(const std::string& path);
    // Exact file length for the counts.
    static int64_t FileLength(int blockSize, int64_t records, int64_t channels, int64_t breakPoints);

    // A time stamp must give a local date with a four-digit year (what the exports and the time
    // pickers can show).
    static constexpr int kEarliestYear = 1;
    static constexpr int kLatestYear = 9999;

    // Which record made a load refuse the file as damaged; -1 where the fault lies elsewhere.
    struct LoadFailure {
        int record = -1;   // 0-based record index
        int channel = -1;  // 0-based device channel number of a value that is no number; -1: the time
    };

    // Why a save failed: the system's error and whether a file of that name was there (and is kept).
    struct SaveFailure {
        int systemError = 0;
        bool existingKept = false;
    };

    // Writes every record of the set (whatever range is shown) with the current statistics, to
    // SavePath(chosenPath); writtenPath receives that path. The file is written beside the target and
    // replaces it only when complete. Takes the set's lock.
    static RecordFileStatus Save(const std::string& chosenPath, const HistoryDataSet& set,
                                 const DeviceParameters& history, std::string* writtenPath = nullptr,
                                 SaveFailure* failure = nullptr);

    // Reads a file into the history parameters and the set (channels rebuilt from the block, stored
    // statistics and display bounds, range = all records). Every check runs before anything is
    // changed: on any status but Ok, set and history are untouched. Only a regular file is read; a
    // FIFO or a device is refused without blocking. Every count is checked against the file's length
    // and the record count before anything is allocated; break points must be ascending record
    // indices. The new records are read while the set still holds the old ones, so both must fit in
    // memoryLimit bytes (0: half the physical memory) or the file is refused as TooLarge. A record
    // whose time stamp gives no date in kEarliestYear..kLatestYear, or whose value is not a finite
    // number, makes the whole file Damaged; failure then names the record (the first with a bad time
    // stamp, else the first with a bad value).
    static RecordFileStatus Load(const std::string& path, HistoryDataSet& set, DeviceParameters& history,
                                 int64_t memoryLimit = 0, LoadFailure* failure = nullptr);

    // The same for a file held in memory, and the bytes Save writes (for checks of the layout).
    static RecordFileStatus LoadBytes(const uint8_t* bytes, size_t size, HistoryDataSet& set,
                                      DeviceParameters& history, LoadFailure* failure = nullptr);
    static std::vector<uint8_t> Bytes(const HistoryDataSet& set, const DeviceParameters& history);

    // The same bytes as consecutive pieces, for writers that hash and write at once: the records are
    // not copied, the large pieces point into the set (only the small fields are held here).
    struct Image {
        struct Piece {
            const uint8_t* data;
            size_t size;
        };
        std::vector<Piece> pieces;
        int64_t size = 0;
        std::vector<std::vector<uint8_t>> owned;
    };
    // The caller holds the set's mutex for as long as it uses the image.
    static Image ImageLocked(const HistoryDataSet& set, const DeviceParameters& history);

    // The user message for a failure status (not meaningful for Ok).
    static TextId Message(RecordFileStatus status);
    // The message of a failed load, naming the damaged record where there is one.
    static std::string LoadMessage(RecordFileStatus status, const LoadFailure& failure);
    // The message of a failed save, with the system's reason for a failed write.
    static std::string SaveMessage(RecordFileStatus status, const SaveFailure& failure);
};
