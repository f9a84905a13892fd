/*
 * Speeds up range statistics over one channel's samples by keeping, for each whole block of kBlock
 * records, the minimum, maximum, sum and count of its valid samples. Build keeps a raw pointer
 * into the vector, so the vector must stay unchanged while the summary is queried. ValidStats and
 * Extent scan a range's partial head and tail directly and read its whole blocks from the table.
 * ValidStats skips invalid samples, while Extent includes them.
 */
#include "history/BlockSummary.h"

#include <algorithm>
#include <limits>

#include "history/ChannelSeries.h"

namespace {

// Folds the valid samples of v[a..b] into s, in record order.
void ScanValid(const double* v, int64_t a, int64_t b, BlockSummary::Stats& s) {
    for (int64_t i = a; i <= b; ++i) {
        const double x = v[i];
        if (IsInvalidSample(x)) continue;
        s.sum += x;
        if (s.count == 0) {
            s.maximum = s.minimum = x;
        } else {
            if (x > s.maximum) s.maximum = x;
            if (x < s.minimum) s.minimum = x;
        }
        ++s.count;
    }
}

// Smallest and largest of v[a..b] folded into lo/hi; four lanes keep the min/max chains independent.
void ScanAll(const double* v, int64_t a, int64_t b, double* lo, double* hi) {
    double l[4] = {*lo, *lo, *lo, *lo}, h[4] = {*hi, *hi, *hi, *hi};
    int64_t i = a;
    // Each step feeds four samples into four lanes; the remainder goes to lane 0.
    for (; i + 3 <= b; i += 4)
        for (int k = 0; k < 4; ++k) {
            l[k] = std::min(l[k], v[i + k]);
            h[k] = std::max(h[k], v[i + k]);
        }
    for (; i <= b; ++i) {
        l[0] = std::min(l[0], v[i]);
        h[0] = std::max(h[0], v[i]);
    }
    *lo = std::min(std::min(l[0], l[1]), std::min(l[2], l[3]));
    *hi = std::max(std::max(h[0], h[1]), std::max(h[2], h[3]));
}

}  // namespace

void BlockSummary::Build(const std::vector<double>& values) {
    data_ = values.data();
    size_ = values.size();
    built_ = true;
    const size_t blocks = size_ / kBlock;  // the last partial block is always scanned
    blocks_.resize(blocks);
    // shrink_to_fit can return memory when a rebuild has fewer blocks.
    blocks_.shrink_to_fit();
    for (size_t b = 0; b < blocks; ++b) {
        Stats s;
        const int64_t first = static_cast<int64_t>(b) * kBlock;
        ScanValid(data_, first, first + kBlock - 1, s);
        // A block with no valid sample stores +inf and -inf, so folding in its bounds changes
        // nothing.
        blocks_[b] = {s.count ? s.minimum : std::numeric_limits<double>::infinity(),
                      s.count ? s.maximum : -std::numeric_limits<double>::infinity(), s.sum,
                      static_cast<int32_t>(s.count)};
    }
}

void BlockSummary::Clear() {
    // Swapping with an empty vector frees the table's memory, which clear would keep.
    std::vector<Block>().swap(blocks_);
    data_ = nullptr;
    size_ = 0;
    built_ = false;
}

BlockSummary::Stats BlockSummary::ValidStats(int64_t a, int64_t b) const {
    Stats s;
    if (a > b) return s;
    // a rounds up and b + 1 rounds down to block boundaries. With blocks of 4, a = 2 and b = 13
    // give whole blocks 1 and 2 (records 4..11), and records 2..3 and 12..13 are scanned directly.
    const int64_t firstBlock = (a + kBlock - 1) / kBlock;
    const int64_t endBlock = (b + 1) / kBlock;  // blocks firstBlock..endBlock-1 lie wholly in a..b
    if (firstBlock >= endBlock) {
        ScanValid(data_, a, b, s);
        return s;
    }
    ScanValid(data_, a, firstBlock * kBlock - 1, s);
    for (int64_t k = firstBlock; k < endBlock; ++k) {
        const Block& blk = blocks_[static_cast<size_t>(k)];
        // A block without valid samples adds nothing to the merged figures.
        if (blk.count == 0) continue;
        s.sum += blk.sum;
        if (s.count == 0) {
            s.maximum = blk.hi;
            s.minimum = blk.lo;
        } else {
            if (blk.hi > s.maximum) s.maximum = blk.hi;
            if (blk.lo < s.minimum) s.minimum = blk.lo;
        }
        s.count += blk.count;
    }
    ScanValid(data_, endBlock * kBlock, b, s);
    return s;
}

void BlockSummary::Extent(int64_t a, int64_t b, double* lo, double* hi) const {
    // Needs a <= b within the data, since data_[a] seeds both extremes before anything else is
    // read.
    double mn = data_[a], mx = data_[a];
    const int64_t firstBlock = (a + kBlock - 1) / kBlock;
    const int64_t endBlock = (b + 1) / kBlock;
    if (firstBlock >= endBlock) {
        ScanAll(data_, a, b, &mn, &mx);
    } else {
        ScanAll(data_, a, firstBlock * kBlock - 1, &mn, &mx);
        for (int64_t k = firstBlock; k < endBlock; ++k) {
            const Block& blk = blocks_[static_cast<size_t>(k)];
            // A block with an invalid sample reaches down (or up) to the stored invalid value.
            if (blk.count < kBlock) {
                mn = std::min(mn, InvalidSample);
                mx = std::max(mx, InvalidSample);
            }
            if (blk.count > 0) {
                mn = std::min(mn, blk.lo);
                mx = std::max(mx, blk.hi);
            }
        }
        ScanAll(data_, endBlock * kBlock, b, &mn, &mx);
    }
    *lo = mn;
    *hi = mx;
}
