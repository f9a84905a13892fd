#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/history/SampleAllocator.h"

// Per-block summaries of one channel's samples: for every block of kBlock records the count, sum,
// smallest and largest of its valid samples, and the same for every group of kGroup blocks. The
// statistics of a range and the chart's min/max per pixel column read whole groups and blocks from
// here and scan only the partial blocks at the two ends, so their cost follows the number of blocks,
// not of records.
//
// A summary remembers which buffer it was built from (address and size); Matches tells whether it
// still describes a vector. Changing samples in place without a new size must be followed by Build.
class BlockSummary {
public:
    static constexpr int kBlock = 128;
    static constexpr int kGroup = 64;  // blocks per group

    // Statistics of the valid samples of a range; maximum and minimum are meaningful when count > 0.
    struct Stats {
        double maximum = 0;
        double minimum = 0;
        double sum = 0;
        int64_t count = 0;
    };

    void Build(std::span<const double> values);
    void Clear();
    bool Matches(std::span<const double> values) const {
        return built_ && data_ == values.data() && size_ == values.size();
    }

    // Building in pieces while the samples arrive (a file read in chunks on several threads): Prepare
    // sizes the summary for values without summarising anything, then BuildBlocks summarises the whole
    // blocks first..end-1 once their samples are in place, with the groups they complete. first starts
    // a group, and end does too unless it is BlockCount(). Distinct pieces may be built at once; all of
    // them together give what Build gives. Returns the first of the blocks whose valid samples add up
    // to no finite number (a NaN or an infinite sample among them, or a sum beyond a double), or end.
    void Prepare(std::span<const double> values);
    size_t BuildBlocks(size_t first, size_t end);
    // Whole blocks of the samples (the samples after them, fewer than kBlock, are scanned when read).
    size_t BlockCount() const { return blocks_.size(); }

    // Valid samples of values[a..b] (0 <= a, b < size; empty when a > b).
    Stats ValidStats(int64_t a, int64_t b) const;
    // The valid samples of the kBlock values at v, summed as a block's summary sums them, so that a
    // pass of its own can add up a range to the same last bit as ValidStats (maximum and minimum are
    // meaningful when count > 0).
    static Stats WholeBlockStats(const double* v) {
        const Block b = SummarizeBlock(v);
        return {b.hi, b.lo, b.sum, b.count};
    }
    // Smallest and largest of values[a..b] with invalid samples counted as their stored value, as the
    // chart draws them (a <= b required).
    void Extent(int64_t a, int64_t b, double* lo, double* hi) const;

    size_t HeapBytes() const { return (blocks_.capacity() + groups_.capacity()) * sizeof(Block); }

private:
    struct Block {
        double lo, hi, sum;  // of the valid samples
        int32_t count;       // valid samples in the block
    };

    static Block SummarizeBlock(const double* v);
    // Calls f(block, records in it) for the whole blocks b0..b1-1, whole groups taken at once.
    template <typename F>
    void ForBlocks(int64_t b0, int64_t b1, F&& f) const;

    const double* data_ = nullptr;
    size_t size_ = 0;
    bool built_ = false;
    // Not zero-filled when sized: every block is written by the build.
    std::vector<Block, SampleAllocator<Block>> blocks_;
    std::vector<Block, SampleAllocator<Block>> groups_;
};
