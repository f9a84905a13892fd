#include "core/history/BlockSummary.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/history/ChannelSeries.h"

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

// Smallest and largest of v[a..b] folded into lo/hi, each step as std::min / std::max would take it
// (a NaN sample never replaces the running value). Independent lanes keep the chains short.
void ScanAll(const double* v, int64_t a, int64_t b, double* lo, double* hi) {
    int64_t i = a;
#if defined(__SSE2__)
    // minpd(x, l) is x < l ? x : l, the same choice as std::min(l, x).
    __m128d l0 = _mm_set1_pd(*lo), l1 = l0, h0 = _mm_set1_pd(*hi), h1 = h0;
    for (; i + 3 <= b; i += 4) {
        const __m128d x0 = _mm_loadu_pd(v + i), x1 = _mm_loadu_pd(v + i + 2);
        l0 = _mm_min_pd(x0, l0);
        l1 = _mm_min_pd(x1, l1);
        h0 = _mm_max_pd(x0, h0);
        h1 = _mm_max_pd(x1, h1);
    }
    double l[4], h[4];
    _mm_storeu_pd(l, l0);
    _mm_storeu_pd(l + 2, l1);
    _mm_storeu_pd(h, h0);
    _mm_storeu_pd(h + 2, h1);
#else
    double l[4] = {*lo, *lo, *lo, *lo}, h[4] = {*hi, *hi, *hi, *hi};
    for (; i + 3 <= b; i += 4)
        for (int k = 0; k < 4; ++k) {
            l[k] = std::min(l[k], v[i + k]);
            h[k] = std::max(h[k], v[i + k]);
        }
#endif
    for (; i <= b; ++i) {
        l[0] = std::min(l[0], v[i]);
        h[0] = std::max(h[0], v[i]);
    }
    *lo = std::min(std::min(l[0], l[1]), std::min(l[2], l[3]));
    *hi = std::max(std::max(h[0], h[1]), std::max(h[2], h[3]));
}

}  // namespace

// The valid samples of one whole block, without a branch per sample. The recording analysis repeats
// these operations for blocks without an invalid sample and its tests compare the sums to the bit:
// change both together.
BlockSummary::Block BlockSummary::SummarizeBlock(const double* v) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
#if defined(__SSE2__)
    const __m128d invalid = _mm_set1_pd(InvalidSample), pinf = _mm_set1_pd(kInf), ninf = _mm_set1_pd(-kInf);
    __m128d sum0 = _mm_setzero_pd(), sum1 = sum0, lo0 = pinf, lo1 = pinf, hi0 = ninf, hi1 = ninf;
    // A valid lane's mask is all ones, -1 as an integer: subtracting the masks counts without popcount,
    // which the baseline x86-64 lacks and would call out of line.
    __m128i count0 = _mm_setzero_si128(), count1 = count0;
    for (int i = 0; i < kBlock; i += 4) {
        const __m128d x0 = _mm_loadu_pd(v + i), x1 = _mm_loadu_pd(v + i + 2);
        const __m128d ok0 = _mm_cmpneq_pd(x0, invalid), ok1 = _mm_cmpneq_pd(x1, invalid);
        sum0 = _mm_add_pd(sum0, _mm_and_pd(ok0, x0));
        sum1 = _mm_add_pd(sum1, _mm_and_pd(ok1, x1));
        lo0 = _mm_min_pd(_mm_or_pd(_mm_and_pd(ok0, x0), _mm_andnot_pd(ok0, pinf)), lo0);
        lo1 = _mm_min_pd(_mm_or_pd(_mm_and_pd(ok1, x1), _mm_andnot_pd(ok1, pinf)), lo1);
        hi0 = _mm_max_pd(_mm_or_pd(_mm_and_pd(ok0, x0), _mm_andnot_pd(ok0, ninf)), hi0);
        hi1 = _mm_max_pd(_mm_or_pd(_mm_and_pd(ok1, x1), _mm_andnot_pd(ok1, ninf)), hi1);
        count0 = _mm_sub_epi64(count0, _mm_castpd_si128(ok0));
        count1 = _mm_sub_epi64(count1, _mm_castpd_si128(ok1));
    }
    double s[2], l[2], h[2];
    int64_t c[2];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(c), _mm_add_epi64(count0, count1));
    const int32_t count = static_cast<int32_t>(c[0] + c[1]);
    _mm_storeu_pd(s, _mm_add_pd(sum0, sum1));
    _mm_storeu_pd(l, _mm_min_pd(lo0, lo1));
    _mm_storeu_pd(h, _mm_max_pd(hi0, hi1));
    return {std::min(l[0], l[1]), std::max(h[0], h[1]), s[0] + s[1], count};
#else
    Stats s;
    ScanValid(v, 0, kBlock - 1, s);
    return {s.count ? s.minimum : kInf, s.count ? s.maximum : -kInf, s.sum, static_cast<int32_t>(s.count)};
#endif
}

void BlockSummary::Build(std::span<const double> values) {
    Prepare(values);
    BuildBlocks(0, blocks_.size());
}

void BlockSummary::Prepare(std::span<const double> values) {
    data_ = values.data();
    size_ = values.size();
    built_ = true;
    const size_t blocks = size_ / kBlock;  // the last partial block is always scanned
    blocks_.resize(blocks);
    blocks_.shrink_to_fit();
    groups_.resize(blocks / kGroup);
    groups_.shrink_to_fit();
}

size_t BlockSummary::BuildBlocks(size_t first, size_t end) {
    size_t notFinite = end;
    for (size_t b = first; b < end; ++b) {
        blocks_[b] = SummarizeBlock(data_ + b * kBlock);
        if (notFinite == end && !std::isfinite(blocks_[b].sum)) notFinite = b;
    }
    for (size_t g = first / kGroup; g < groups_.size() && (g + 1) * kGroup <= end; ++g) {
        Block sum{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), 0, 0};
        for (size_t b = g * kGroup; b < (g + 1) * kGroup; ++b) {
            const Block& blk = blocks_[b];
            sum.lo = std::min(sum.lo, blk.lo);
            sum.hi = std::max(sum.hi, blk.hi);
            sum.sum += blk.sum;
            sum.count += blk.count;
        }
        groups_[g] = sum;
    }
    return notFinite;
}

template <typename F>
void BlockSummary::ForBlocks(int64_t b0, int64_t b1, F&& f) const {
    const int64_t g0 = (b0 + kGroup - 1) / kGroup;
    const int64_t g1 = b1 / kGroup;
    if (g0 >= g1) {
        for (int64_t b = b0; b < b1; ++b) f(blocks_[static_cast<size_t>(b)], kBlock);
        return;
    }
    for (int64_t b = b0; b < g0 * kGroup; ++b) f(blocks_[static_cast<size_t>(b)], kBlock);
    for (int64_t g = g0; g < g1; ++g) f(groups_[static_cast<size_t>(g)], kBlock * kGroup);
    for (int64_t b = g1 * kGroup; b < b1; ++b) f(blocks_[static_cast<size_t>(b)], kBlock);
}

void BlockSummary::Clear() {
    decltype(blocks_)().swap(blocks_);
    decltype(groups_)().swap(groups_);
    data_ = nullptr;
    size_ = 0;
    built_ = false;
}

BlockSummary::Stats BlockSummary::ValidStats(int64_t a, int64_t b) const {
    Stats s;
    if (a > b) return s;
    const int64_t firstBlock = (a + kBlock - 1) / kBlock;
    const int64_t endBlock = (b + 1) / kBlock;  // blocks firstBlock..endBlock-1 lie wholly in a..b
    if (firstBlock >= endBlock) {
        ScanValid(data_, a, b, s);
        return s;
    }
    ScanValid(data_, a, firstBlock * kBlock - 1, s);
    ForBlocks(firstBlock, endBlock, [&s](const Block& blk, int) {
        if (blk.count == 0) return;
        s.sum += blk.sum;
        if (s.count == 0) {
            s.maximum = blk.hi;
            s.minimum = blk.lo;
        } else {
            if (blk.hi > s.maximum) s.maximum = blk.hi;
            if (blk.lo < s.minimum) s.minimum = blk.lo;
        }
        s.count += blk.count;
    });
    ScanValid(data_, endBlock * kBlock, b, s);
    return s;
}

void BlockSummary::Extent(int64_t a, int64_t b, double* lo, double* hi) const {
    double mn = data_[a], mx = data_[a];
    const int64_t firstBlock = (a + kBlock - 1) / kBlock;
    const int64_t endBlock = (b + 1) / kBlock;
    if (firstBlock >= endBlock) {
        ScanAll(data_, a, b, &mn, &mx);
    } else {
        ScanAll(data_, a, firstBlock * kBlock - 1, &mn, &mx);
        ForBlocks(firstBlock, endBlock, [&mn, &mx](const Block& blk, int records) {
            // A block with an invalid sample reaches down (or up) to the stored invalid value.
            if (blk.count < records) {
                mn = std::min(mn, InvalidSample);
                mx = std::max(mx, InvalidSample);
            }
            if (blk.count > 0) {
                mn = std::min(mn, blk.lo);
                mx = std::max(mx, blk.hi);
            }
        });
        ScanAll(data_, endBlock * kBlock, b, &mn, &mx);
    }
    *lo = mn;
    *hi = mx;
}
