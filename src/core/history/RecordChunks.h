#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/history/BlockSummary.h"

// Reads the records of a record file (the time stamps, then each channel's samples) in chunks, on
// both cores when there is enough to read. Each chunk is checked and summarised right after it is
// read, while it is still in the cache, so the load touches every byte once: the time stamps' earliest
// and latest, each channel's first sample that is no finite number, and the channel's block summaries.
class RecordChunks {
public:
    // Records per chunk: whole summary groups, so a chunk's blocks and groups are its own, and small
    // enough for two chunks in flight to stay in the caches.
    static constexpr int64_t kRecords = int64_t{BlockSummary::kBlock} * BlockSummary::kGroup * 16;
    // Records of at least this many bytes are read on two threads. Below, a second thread costs more
    // than it saves: on a busy machine it may wait for a core while holding the last chunk.
    static constexpr int64_t kTwoThreadsFrom = int64_t{16} << 20;

    // Reads exactly bytes at a file offset into out; called from several threads at once.
    using Reader = std::function<bool(int64_t offset, void* out, size_t bytes)>;

    struct Layout {
        int64_t records = 0;
        int64_t timesOffset = 0;             // file offset of the first time stamp
        std::vector<int64_t> valuesOffsets;  // per channel: file offset of its first sample
    };

    struct Result {
        bool readOk = true;
        int64_t earliest = 0;  // of the time stamps; meaningful when there are records
        int64_t latest = 0;
        std::vector<int64_t> firstNonFinite;  // per channel: the first record whose sample is NaN or
                                              // infinite, or -1
    };

    // Fills times and values[j] (records long each) and builds summaries[j], prepared for values[j].
    static Result Read(const Reader& read, const Layout& layout, int64_t* times,
                       const std::vector<double*>& values, std::vector<BlockSummary>& summaries);
};
