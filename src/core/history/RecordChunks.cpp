/*
 * Reads a record file's time stamps and channel samples chunk by chunk, on this thread and, for
 * large files, on a second one. Work items are numbered in file order: all time-stamp chunks
 * first, then each channel's chunks. Both threads take items from a shared atomic counter, and
 * each item writes only its own chunk's slots, which are merged after the join. The first failed
 * read stops both threads.
 */
#include "core/history/RecordChunks.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <system_error>
#include <thread>

namespace {
int64_t FirstNonFinite(const double* v, int64_t a, int64_t b) {
    for (int64_t i = a; i < b; ++i)
        if (!std::isfinite(v[i])) return i;
    return -1;
}
}  // namespace

RecordChunks::Result RecordChunks::Read(const Reader& read, const Layout& layout, int64_t* times,
                                        const std::vector<double*>& values,
                                        std::vector<BlockSummary>& summaries) {
    const int64_t n = layout.records;
    const size_t channels = values.size();
    // Rounded up, so a partial last chunk is counted; 0 records give 0 chunks and no work.
    const int64_t chunks = (n + kRecords - 1) / kRecords;
    // Example: 3 chunks and 2 channels give 9 items; item 5 is chunk 5 % 3 = 2 of channel 5 / 3 -
    // 1 = 0.
    const int64_t items = chunks * static_cast<int64_t>(channels + 1);  // in file order

    std::vector<int64_t> chunkLow(static_cast<size_t>(chunks)), chunkHigh(static_cast<size_t>(chunks));
    // -1 per chunk and channel means that chunk has no sample that is not finite.
    std::vector<int64_t> chunkBad(static_cast<size_t>(chunks) * channels, -1);
    std::atomic<int64_t> next{0};
    std::atomic<bool> failed{false};

    auto readTimes = [&](int64_t c, int64_t r0, int64_t r1) {
        if (!read(layout.timesOffset + 8 * r0, times + r0, static_cast<size_t>(8 * (r1 - r0)))) return false;
        int64_t lo = times[r0], hi = times[r0];
        for (int64_t i = r0 + 1; i < r1; ++i) {
            lo = std::min(lo, times[i]);
            hi = std::max(hi, times[i]);
        }
        chunkLow[static_cast<size_t>(c)] = lo;
        chunkHigh[static_cast<size_t>(c)] = hi;
        return true;
    };
    auto readValues = [&](size_t j, int64_t c, int64_t r0, int64_t r1) {
        double* v = values[j];
        if (!read(layout.valuesOffsets[j] + 8 * r0, v + r0, static_cast<size_t>(8 * (r1 - r0)))) return false;
        BlockSummary& summary = summaries[j];
        const size_t b0 = static_cast<size_t>(r0 / BlockSummary::kBlock);
        // The last chunk also takes the partial block at the end of the samples.
        const size_t b1 = r1 == n ? summary.BlockCount() : static_cast<size_t>(r1 / BlockSummary::kBlock);
        // Every block before the first whose sum is not finite holds only finite samples; the samples
        // after the last whole block are checked one by one.
        const size_t suspect = summary.BuildBlocks(b0, b1);
        chunkBad[static_cast<size_t>(c) * channels + j] =
            FirstNonFinite(v, static_cast<int64_t>(suspect) * BlockSummary::kBlock, r1);
        return true;
    };
    auto work = [&] {
        // The atomic increment hands each item to exactly one thread.
        for (int64_t item = next++; item < items && !failed; item = next++) {
            const int64_t c = item % chunks;
            const int64_t r0 = c * kRecords, r1 = std::min(n, r0 + kRecords);
            const bool ok = item < chunks ? readTimes(c, r0, r1)
                                          : readValues(static_cast<size_t>(item / chunks - 1), c, r0, r1);
            if (!ok) failed = true;
        }
    };

    std::thread helper;
    // Bytes to read: 8 per time stamp or sample, over channels + 1 series.
    if (8 * n * static_cast<int64_t>(channels + 1) >= kTwoThreadsFrom) {
        try {
            helper = std::thread(work);
        } catch (const std::system_error&) {
            // No thread to be had: this one reads everything.
        }
    }
    work();
    // Joining before the merge makes the per-chunk results of both threads visible.
    if (helper.joinable()) helper.join();

    Result result;
    result.readOk = !failed;
    result.firstNonFinite.assign(channels, -1);
    // With no records the chunk vectors are empty and min_element would return an end iterator.
    if (failed || n == 0) return result;
    result.earliest = *std::min_element(chunkLow.begin(), chunkLow.end());
    result.latest = *std::max_element(chunkHigh.begin(), chunkHigh.end());
    // Chunks are scanned in ascending order, so the first bad chunk holds the channel's earliest
    // bad record.
    for (size_t j = 0; j < channels; ++j)
        for (int64_t c = 0; c < chunks; ++c)
            if (const int64_t bad = chunkBad[static_cast<size_t>(c) * channels + j]; bad >= 0) {
                result.firstNonFinite[j] = bad;
                break;
            }
    return result;
}
