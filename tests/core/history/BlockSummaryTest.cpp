#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "core/history/BlockSummary.h"
#include "core/history/ChannelSeries.h"
#include "core/history/HistoryDataSet.h"

namespace {

constexpr int B = BlockSummary::kBlock;
constexpr int G = BlockSummary::kGroup * B;  // records per group

// The plain scan the summaries must agree with.
BlockSummary::Stats Scan(std::span<const double> v, int a, int b) {
    BlockSummary::Stats s;
    for (int i = a; i <= b; ++i) {
        if (IsInvalidSample(v[i])) continue;
        if (s.count == 0) s.maximum = s.minimum = v[i];
        s.maximum = std::max(s.maximum, v[i]);
        s.minimum = std::min(s.minimum, v[i]);
        s.sum += v[i];
        ++s.count;
    }
    return s;
}

// Noise in tenths with runs of invalid samples, one block and one group wholly invalid and one valid
// value below the invalid marker.
std::vector<double> Samples(int n) {
    std::vector<double> v(n);
    uint32_t seed = 42;
    for (int i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        v[i] = static_cast<int>(seed >> 16) % 2001 / 10.0 - 50.0;
        if ((seed >> 8) % 97 == 0) v[i] = InvalidSample;
    }
    for (int i = 3 * B; i < 4 * B && i < n; ++i) v[i] = InvalidSample;          // a whole block
    for (int i = 6 * B - 5; i < 8 * B + 3 && i < n; ++i) v[i] = InvalidSample;  // two blocks and their edges
    for (int i = 2 * G; i < 3 * G && i < n; ++i) v[i] = InvalidSample;          // a whole group
    if (11 * B + 7 < n) v[11 * B + 7] = -1200.0;
    return v;
}

void ExpectSame(const std::vector<double>& v, const BlockSummary& summary, int a, int b) {
    SCOPED_TRACE(testing::Message() << "range " << a << ".." << b);
    const BlockSummary::Stats want = Scan(v, a, b);
    const BlockSummary::Stats got = summary.ValidStats(a, b);
    ASSERT_EQ(got.count, want.count);
    if (want.count > 0) {
        EXPECT_EQ(got.maximum, want.maximum);
        EXPECT_EQ(got.minimum, want.minimum);
        // Blocks add their sums in another order than one pass does: equal up to rounding.
        EXPECT_NEAR(got.sum, want.sum, 1e-12 * std::max(1.0, std::abs(want.sum)) * want.count);
    }
    if (a <= b) {
        double lo = 0, hi = 0;
        summary.Extent(a, b, &lo, &hi);
        EXPECT_EQ(lo, *std::min_element(v.begin() + a, v.begin() + b + 1));
        EXPECT_EQ(hi, *std::max_element(v.begin() + a, v.begin() + b + 1));
    }
}

TEST(BlockSummaryTest, RangesEqualTheFullScan) {
    const int n = 4 * G + 40 * B + 77;  // whole groups, then blocks, then a partial block
    const std::vector<double> v = Samples(n);
    BlockSummary summary;
    summary.Build(v);
    const int table[][2] = {
        {0, 0},
        {0, n - 1},
        {n - 1, n - 1},
        {B - 1, B},
        {B, 2 * B - 1},
        {3 * B, 4 * B - 1},  // all invalid
        {3 * B - 1, 4 * B},
        {6 * B - 5, 8 * B + 2},  // all invalid across blocks
        {6 * B - 6, 8 * B + 3},
        {11 * B, 12 * B},
        {5, 4},  // empty
        {40 * B - 1, n - 1},
        {17, 17 + 3 * B},
    };
    for (const auto& r : table) ExpectSame(v, summary, r[0], r[1]);
    uint32_t seed = 7;
    for (int t = 0; t < 500; ++t) {
        seed = seed * 1664525u + 1013904223u;
        const int a = static_cast<int>(seed >> 8) % n;
        seed = seed * 1664525u + 1013904223u;
        const int b = a + static_cast<int>(seed >> 8) % (n - a);
        ExpectSame(v, summary, a, b);
    }
}

TEST(BlockSummaryTest, AnEmptyOrShortChannelHasNoWholeBlock) {
    for (int n : {0, 1, B - 1, B}) {
        const std::vector<double> v = Samples(std::max(n, 1));
        std::vector<double> w(v.begin(), v.begin() + n);
        BlockSummary summary;
        summary.Build(w);
        EXPECT_TRUE(summary.Matches(w));
        if (n > 0) ExpectSame(w, summary, 0, n - 1);
    }
}

// A summary built in pieces, as a file is read chunk by chunk on several threads, is the summary
// Build gives, to the last bit; each piece names its first block whose samples add up to no finite
// number.
TEST(BlockSummaryTest, PiecesBuiltInAnyOrderEqualTheWholeBuild) {
    const int n = 5 * G + 3 * B + 11;
    std::vector<double> v = Samples(n);
    BlockSummary whole;
    whole.Build(v);
    BlockSummary pieces;
    pieces.Prepare(v);
    const size_t blocks = pieces.BlockCount();
    ASSERT_EQ(blocks, static_cast<size_t>(n / B));
    constexpr size_t kPiece = 2 * BlockSummary::kGroup;
    for (size_t end = blocks; end > 0;) {  // the last piece first
        const size_t first = (end - 1) / kPiece * kPiece;
        EXPECT_EQ(pieces.BuildBlocks(first, end), end);
        end = first;
    }
    const int table[][2] = {{0, n - 1},         {0, G - 1},         {G - 3, 3 * G + 5},
                            {2 * G, 4 * G - 1}, {4 * G + 1, n - 1}, {B, n - B - 1}};
    for (const auto& r : table) {
        SCOPED_TRACE(testing::Message() << "range " << r[0] << ".." << r[1]);
        const BlockSummary::Stats a = whole.ValidStats(r[0], r[1]), b = pieces.ValidStats(r[0], r[1]);
        EXPECT_EQ(a.count, b.count);
        EXPECT_EQ(a.sum, b.sum);
        EXPECT_EQ(a.maximum, b.maximum);
        EXPECT_EQ(a.minimum, b.minimum);
        double lo[2], hi[2];
        whole.Extent(r[0], r[1], &lo[0], &hi[0]);
        pieces.Extent(r[0], r[1], &lo[1], &hi[1]);
        EXPECT_EQ(lo[0], lo[1]);
        EXPECT_EQ(hi[0], hi[1]);
    }

    v[2 * G + 5 * B + 3] = std::numeric_limits<double>::quiet_NaN();
    v[2 * G + 7 * B] = std::numeric_limits<double>::infinity();
    v[4 * G + 1] = v[4 * G + 2] = 1e308;  // finite, but their sum is not
    BlockSummary damaged;
    damaged.Prepare(v);
    EXPECT_EQ(damaged.BuildBlocks(0, kPiece), kPiece);
    EXPECT_EQ(damaged.BuildBlocks(kPiece, 2 * kPiece), kPiece + 5);
    EXPECT_EQ(damaged.BuildBlocks(2 * kPiece, blocks), 2 * kPiece);
}

// The set's statistics after range changes come from the summaries; after samples change in place
// they must not come from the old ones.
TEST(BlockSummaryTest, SetStatisticsFollowRangeAndInPlaceChanges) {
    const int n = 20 * B + 3;
    HistoryDataSet set;
    set.channels.assign(2, ChannelSeries{});
    const std::vector<double> samples = Samples(n);
    for (ChannelSeries& c : set.channels) {
        c.values.assign(samples.begin(), samples.end());
        c.rangeUpper = c.displayTop = 200;
        c.rangeLower = c.displayBottom = -100;
    }
    std::fill(set.channels[1].values.begin(), set.channels[1].values.end(), InvalidSample);
    set.channelCount = 2;
    set.recordCount = n;
    set.timestamps.assign(n, 0);
    set.ResetZoom();
    set.ZoomToRect(1000, 100, 137, 0, 801, 100);
    for (int step = 0; step < 3; ++step) set.PanByStep(-1, 0);
    const BlockSummary::Stats want = Scan(set.channels[0].values, set.rangeFirst, set.rangeLast);
    EXPECT_EQ(set.channels[0].validCount, want.count);
    EXPECT_EQ(set.channels[0].maximum, want.maximum);
    EXPECT_EQ(set.channels[0].minimum, want.minimum);
    EXPECT_NEAR(set.channels[0].average, want.sum / want.count, 1e-9);
    EXPECT_EQ(set.channels[1].validCount, 0);
    EXPECT_EQ(set.channels[1].average, 0.0);

    std::fill(set.channels[0].values.begin(), set.channels[0].values.end(), 12.5);
    set.RecordsChanged();
    set.ResetZoom();
    EXPECT_EQ(set.channels[0].maximum, 12.5);
    EXPECT_EQ(set.channels[0].validCount, n);
    EXPECT_EQ(set.RangeStats(0, -5, n + 10).count, n);  // clamped to the records
}

}  // namespace
