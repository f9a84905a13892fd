#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "core/history/BlockSummary.h"
#include "core/history/BreakPoint.h"
#include "core/history/ChannelSeries.h"

class DeviceParameters;

// The history the user looks at: records of one download or one record file, per channel, with their
// time stamps, break points, the range chosen and its statistics. How the chart shows them (options,
// background, mouse mode) is the chart's own HistoryChartView.
//
// Thread rule: the download worker writes the set and the window thread reads it and changes the
// range; every non-const method takes Mutex() itself, so never call one while holding it. The const
// lookups and code that reads the fields directly (chart, lists, exports) hold Mutex() while they
// read, unless no worker runs.
//
// Statistics and the chart read per-block summaries of the samples, built on first use (a record
// file's load builds them as it reads) and rebuilt when a channel's buffer or size changes. Code that
// rewrites samples in place (same size) calls RecordsChanged or RecomputeRangeStatistics afterwards.
class HistoryDataSet {
public:
    HistoryDataSet() = default;
    HistoryDataSet(const HistoryDataSet&) = delete;
    HistoryDataSet& operator=(const HistoryDataSet&) = delete;

    std::mutex& Mutex() const { return mutex_; }

    // Builds the channels from the history parameters (enabled-channel list, type, unit, limits /10,
    // colours, display bounds = measuring range) and takes the record interval, also with no channel.
    void LoadChannels(const DeviceParameters& history);
    // Frees records, channels and break points; dataValid = 0. Interval and range stay.
    void ClearData();

    // Statistics of every channel over rangeFirst..rangeLast; invalid samples are skipped. A channel
    // without a valid sample there gets validCount 0 and average 0 and keeps maximum and minimum.
    // The samples may have changed since the last call: the summaries are rebuilt.
    void RecomputeRangeStatistics();
    // The samples changed in place: drop the summaries (rebuilt on next use).
    void RecordsChanged();
    // Statistics of the valid samples of channel k over records a..b (clamped to the records).
    BlockSummary::Stats RangeStats(int k, int a, int b) const;
    // The summaries of channel k, rebuilt first if stale. The caller holds Mutex() (or no worker runs).
    const BlockSummary& Summary(int k) const;
    // A load that summarised the new samples while reading them hands the summaries over, after moving
    // the samples in (the buffers summarised are the ones the channels now hold). Caller holds Mutex().
    void AdoptSummariesLocked(std::vector<BlockSummary> summaries) { summaries_ = std::move(summaries); }
    // Heap bytes of the summaries, for memory accounting.
    size_t SummaryBytes() const;
    // Heap bytes the records hold: time stamps, samples, break points and summaries.
    size_t HeldBytes() const;

    // Lowest index with a time stamp >= start, or recordCount - 1 when there is none.
    int FirstAtOrAfter(int64_t start) const;
    // Highest index with a time stamp <= end, or 0 when there is none.
    int LastAtOrBefore(int64_t end) const;
    // The time-range query after its dialog closed with OK: new range (rangeFirst > rangeLast when the
    // window holds no record), statistics, display bounds maximum + 5.0 / minimum - 0.5 clamped to the
    // measuring range. Returns false (and changes nothing) when the set holds no record.
    bool ApplyQuery(int64_t start, int64_t end);

    // The range 0..recordCount - 1 (0..0 when empty); statistics are not recomputed.
    void SetRangeAll();
    // After a record file replaced the set: its stored statistics and display bounds belong to the
    // range shown when it was saved, not to the records now shown. The range becomes all records, the
    // statistics are taken over them and the bounds fitted to them as a query fits them; a channel
    // without a valid sample gets the figures of a download (0) and its measuring range. Summaries that
    // still describe the samples (a load builds them) are used as they are.
    void FitToAllRecords();
    // Zoom to a rectangle in chart pixels (x1 <= x2, y1 <= y2) of a width x height chart, then recompute.
    void ZoomToRect(int width, int height, int x1, int y1, int x2, int y2);
    // Display bounds back to the measuring range, range to all records, then recompute.
    void ResetZoom();
    // One drag step: dx/dy are the pointer's moves since the last step (only their signs count).
    void PanByStep(int dx, int dy);

    // True when i is a break point (the list is ascending, so this is a binary search).
    bool IsBreakPoint(int i) const;
    // True when the range shown holds no record (empty set, or a query window between two records).
    bool RangeEmpty() const { return recordCount == 0 || rangeFirst > rangeLast; }

    // Fields, in the order the history window keeps them.
    int channelCount = 0;
    std::vector<ChannelSeries> channels;
    TimestampVector timestamps;  // seconds since 1970-01-01 UTC, one per record
    int recordCount = 0;         // == timestamps.size() == every channel's values.size()
    int rangeFirst = 0;
    int rangeLast = 0;  // inclusive
    int recordInterval = 1;
    std::vector<BreakPoint> breakPoints;  // ascending record indices
    // The statistics were recomputed for a chosen range (query, zoom, drag): a channel without a
    // valid sample there has no figures, where a whole download or file shows them as 0.0.
    bool rangeStatistics = false;

    // A download or file load completed and the chart may be drawn; cleared by ClearData.
    std::atomic<int> dataValid{0};

private:
    void RecomputeLocked();
    // Display bounds maximum + 5.0 / minimum - 0.5, within the measuring range.
    void FitBoundsLocked();
    BlockSummary::Stats RangeStatsLocked(int k, int a, int b) const;

    mutable std::mutex mutex_;
    mutable std::vector<BlockSummary> summaries_;  // per channel; guarded like the fields
};
