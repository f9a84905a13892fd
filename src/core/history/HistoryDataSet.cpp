/*
 * Holds the records of one history and derives ranges, display bounds and statistics from them.
 * Every public mutator locks mutex_ and then calls the Locked helpers, which must never lock again
 * because std::mutex is not recursive. ApplyQuery, ZoomToRect, PanByStep, ResetZoom and
 * FitToAllRecords move rangeFirst..rangeLast or the display bounds and then call RecomputeLocked.
 * RecomputeLocked reads each channel through RangeStatsLocked, which clamps the range and asks
 * Summary. Summary lazily rebuilds a channel's BlockSummary when it no longer matches the samples;
 * RecordsChanged and RecomputeRangeStatistics drop all summaries.
 */
#include "core/history/HistoryDataSet.h"

#include <algorithm>

#include "core/model/DeviceParameters.h"

void HistoryDataSet::LoadChannels(const DeviceParameters& history) {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::vector<int> enabled = history.EnabledChannels();
    // With no enabled channel the previous channels and channelCount stay, but the record interval
    // is still taken.
    if (!enabled.empty()) {
        channels.assign(enabled.size(), ChannelSeries{});
        for (size_t j = 0; j < enabled.size(); ++j) {
            const int a = enabled[j];
            ChannelSeries& c = channels[j];
            // j is the position in the set and a is the device channel. With enabled {0, 3},
            // channels[1] gets channel 3's description and colour.
            DescribeChannel(history, a, c);
            c.displayTop = c.rangeUpper;
            c.displayBottom = c.rangeLower;
            c.colour = ChannelColour(a);
        }
        channelCount = static_cast<int>(channels.size());
    }
    recordInterval = static_cast<int>(history.RecordInterval());
}

void HistoryDataSet::ClearData() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Swap with empties so the memory is really returned, not only the sizes reset.
    std::vector<ChannelSeries>().swap(channels);
    TimestampVector().swap(timestamps);
    std::vector<BreakPoint>().swap(breakPoints);
    std::vector<BlockSummary>().swap(summaries_);
    recordCount = 0;
    channelCount = 0;
    dataValid = 0;
}

void HistoryDataSet::RecomputeRangeStatistics() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Clearing forces samples rewritten in place to be summarised again.
    summaries_.clear();
    RecomputeLocked();
}

void HistoryDataSet::RecordsChanged() {
    std::lock_guard<std::mutex> lock(mutex_);
    summaries_.clear();
}

const BlockSummary& HistoryDataSet::Summary(int k) const {
    // Summary takes no lock, so its caller holds the mutex. A change in channel count resizes the
    // cache to one summary per channel.
    if (summaries_.size() != channels.size()) summaries_.resize(channels.size());
    BlockSummary& s = summaries_[static_cast<size_t>(k)];
    const SampleVector& v = channels[static_cast<size_t>(k)].values;
    if (!s.Matches(v)) s.Build(v);
    return s;
}

size_t HistoryDataSet::SummaryBytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t bytes = summaries_.capacity() * sizeof(BlockSummary);
    for (const BlockSummary& s : summaries_) bytes += s.HeapBytes();
    return bytes;
}

size_t HistoryDataSet::HeldBytes() const {
    // SummaryBytes locks on its own, so it runs before this lock is taken; inside it would
    // deadlock.
    size_t bytes = SummaryBytes();
    std::lock_guard<std::mutex> lock(mutex_);
    bytes += timestamps.capacity() * sizeof(int64_t) + breakPoints.capacity() * sizeof(BreakPoint);
    for (const ChannelSeries& c : channels) bytes += c.values.capacity() * sizeof(double);
    return bytes;
}

BlockSummary::Stats HistoryDataSet::RangeStats(int k, int a, int b) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return RangeStatsLocked(k, a, b);
}

BlockSummary::Stats HistoryDataSet::RangeStatsLocked(int k, int a, int b) const {
    // Indices outside the records are never read, whatever the range says.
    if (k < 0 || k >= static_cast<int>(channels.size())) return {};
    const int first = std::max(a, 0);
    // With b = 500 and 300 records, last = 299; a = -5 gives first = 0.
    const int last = std::min({b, recordCount - 1, static_cast<int>(channels[k].values.size()) - 1});
    if (first > last) return {};
    return Summary(k).ValidStats(first, last);
}

void HistoryDataSet::RecomputeLocked() {
    for (int k = 0; k < static_cast<int>(channels.size()); ++k) {
        ChannelSeries& c = channels[static_cast<size_t>(k)];
        const BlockSummary::Stats s = RangeStatsLocked(k, rangeFirst, rangeLast);
        // With no valid sample, maximum and minimum keep their old figures, while count and
        // average are reset.
        if (s.count > 0) {
            c.maximum = s.maximum;
            c.minimum = s.minimum;
        }
        c.validCount = static_cast<int>(s.count);
        c.average = s.count ? s.sum / static_cast<double>(s.count) : 0.0;
    }
}

int HistoryDataSet::FirstAtOrAfter(int64_t start) const {
    // Time stamps may step backwards at a break point, so this scans instead of bisecting.
    for (int i = 0; i < recordCount; ++i)
        if (timestamps[i] >= start) return i;
    // Stamps 10, 20, 30 and a query 12..18 give first 1 and last 0, so the range is empty
    // (rangeFirst > rangeLast).
    return recordCount - 1;
}

int HistoryDataSet::LastAtOrBefore(int64_t end) const {
    for (int i = recordCount - 1; i >= 0; --i)
        if (timestamps[i] <= end) return i;
    return 0;
}

void HistoryDataSet::FitBoundsLocked() {
    for (ChannelSeries& c : channels) {
        // With maximum 20 and rangeUpper 100 the top is 25; with minimum 3 and rangeLower 0 the
        // bottom is 2.5.
        c.displayTop = std::min(c.maximum + 5.0, c.rangeUpper);
        c.displayBottom = std::max(c.minimum - 0.5, c.rangeLower);
    }
}

bool HistoryDataSet::ApplyQuery(int64_t start, int64_t end) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (recordCount <= 0) return false;
    const int f = FirstAtOrAfter(start);
    const int l = LastAtOrBefore(end);
    rangeLast = std::min(l, recordCount - 1);
    rangeFirst = std::max(f, 0);
    RecomputeLocked();
    FitBoundsLocked();
    return true;
}

void HistoryDataSet::SetRangeAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    rangeFirst = 0;
    rangeLast = std::max(recordCount - 1, 0);
}

void HistoryDataSet::FitToAllRecords() {
    std::lock_guard<std::mutex> lock(mutex_);
    rangeFirst = 0;
    rangeLast = std::max(recordCount - 1, 0);
    RecomputeLocked();
    FitBoundsLocked();
    for (ChannelSeries& c : channels) {
        // Channels with valid samples keep the bounds FitBoundsLocked just set.
        if (c.validCount > 0) continue;
        // The stored figures describe another range; with nothing to show, show what a download shows.
        c.maximum = c.minimum = c.average = 0;
        c.displayTop = c.rangeUpper;
        c.displayBottom = c.rangeLower;
    }
}

void HistoryDataSet::ZoomToRect(int width, int height, int x1, int y1, int x2, int y2) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (RangeEmpty() || width <= 0 || height <= 0) return;
    // Example: width 600 and range 100..399 give px 2, so x1 50 and x2 300 select records
    // 125..250.
    const double px = static_cast<double>(width) / (rangeLast - rangeFirst + 1);
    const int i1 = static_cast<int>(x1 / px);
    const int i2 = static_cast<int>(x2 / px);
    const double h = height;
    for (ChannelSeries& c : channels) {
        const double span = c.displayTop - c.displayBottom;
        if (span == 0) continue;  // a flat scale has no value per pixel to zoom into
        const double s = h / span;
        const double bottom = c.displayBottom;
        // Pixel y maps to the value bottom + (h - y) / s, so the rectangle's top edge y1 becomes
        // the new top. With h 200, span 100 and bottom 0, y1 = 50 gives a top of 75.
        c.displayTop = bottom + (h - y1) / s;
        c.displayBottom = bottom + (h - y2) / s;
    }
    // Both new ends are measured from the old first record, so it is saved before rangeFirst
    // changes.
    const int oldFirst = rangeFirst;
    rangeLast = std::min(oldFirst + i2, rangeLast);
    rangeFirst = oldFirst + i1;
    RecomputeLocked();
}

void HistoryDataSet::ResetZoom() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (ChannelSeries& c : channels) {
        c.displayBottom = c.rangeLower;
        c.displayTop = c.rangeUpper;
    }
    rangeFirst = 0;
    rangeLast = std::max(recordCount - 1, 0);
    RecomputeLocked();
}

void HistoryDataSet::PanByStep(int dx, int dy) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Each step moves the window by 0.05 in value units, whatever distance the pointer moved.
    constexpr double kStep = 0.05;
    for (ChannelSeries& c : channels) {
        if (dy > 0) {
            // At the upper limit the top is pinned and the bottom moves by the same remaining
            // distance d. Top 99.98, bottom 50, upper 100 become top 100, bottom 50.02.
            if (c.displayTop + kStep > c.rangeUpper) {
                const double d = c.rangeUpper - c.displayTop;
                c.displayTop = c.rangeUpper;
                c.displayBottom = std::min(c.displayBottom + d, c.rangeUpper);
            } else {
                c.displayTop += kStep;
                c.displayBottom += kStep;
            }
        } else {
            if (c.displayBottom - kStep < c.rangeLower) {
                const double d = c.displayBottom - c.rangeLower;
                c.displayBottom = c.rangeLower;
                c.displayTop = std::max(c.displayTop - d, c.rangeLower);
            } else {
                c.displayTop -= kStep;
                c.displayBottom -= kStep;
            }
        }
    }
    if (recordCount > 0) {
        if (dx > 0) {
            // At the first record the window keeps its width: a range of 0..49 stays 0..49.
            if (rangeFirst - 1 < 0) {
                rangeLast = std::max(rangeLast - rangeFirst, 0);
                rangeFirst = 0;
            } else {
                --rangeFirst;
                --rangeLast;
            }
        } else {
            if (rangeLast + 1 > recordCount - 1) {
                // At the last record the width is kept as well: with 100 records, 60..99 stays
                // 60..99.
                rangeFirst = std::min(recordCount - 1, rangeFirst + (recordCount - 1 - rangeLast));
                rangeLast = recordCount - 1;
            } else {
                ++rangeFirst;
                ++rangeLast;
            }
        }
    }
    RecomputeLocked();
}

bool HistoryDataSet::IsBreakPoint(int i) const {
    // A binary search is valid only while breakPoints stays ascending.
    return std::binary_search(breakPoints.begin(), breakPoints.end(), i);
}
