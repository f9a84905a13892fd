/*
 * Checks the history data set's own logic without a device: channel setup from a parameter block,
 * clearing, time queries, range statistics, zoom and pan. A fixture builds one channel with a
 * minute between records and fills its samples directly. Each test then sets records, ranges or
 * bounds by hand and checks the range, the statistics and the display bounds the set derives.
 * Several tests refill inside their case loop because queries, zoom and pan change the range the
 * next case would start from.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/history/HistoryDataSet.h"
#include "core/model/DeviceParameters.h"

namespace {

// A set of one channel (range -40..80) with records a minute apart from t0.
class HistoryDataSetTest : public ::testing::Test {
protected:
    static constexpr int64_t t0 = 1772409600;

    // Builds the set from a six-slot parameter block with only bit 0 of the mask set, so channel 0
    // is the single channel; the range limits are stored in tenths, so 800 and -400 give 80 and
    // -40. ClearData comes first to drop the records of an earlier fill, and LoadChannels must run
    // before values are pushed because the series they go into come from it. The range is then set
    // over all records and the statistics recomputed, so each test starts with figures for every
    // record.
    void Fill(const std::vector<double>& values) {
        DeviceParameters p(6);
        p.SetByte(DeviceParameters::kChannelMask, 0x01);
        p.RebuildEnabledChannels();
        ChannelConfig c;
        c.rangeUpper = 800;
        c.rangeLower = -400;
        p.SetChannel(0, c);
        p.SetBigEndian32(DeviceParameters::kRecordInterval, 60);
        set.ClearData();
        set.LoadChannels(p);
        for (size_t i = 0; i < values.size(); ++i) {
            set.timestamps.push_back(t0 + 60 * static_cast<int64_t>(i));
            set.channels[0].values.push_back(values[i]);
        }
        set.recordCount = static_cast<int>(values.size());
        set.SetRangeAll();
        set.RecomputeRangeStatistics();
    }

    HistoryDataSet set;
};

TEST_F(HistoryDataSetTest, ChannelsComeFromTheEnabledListByChannelNumber) {
    DeviceParameters p(6);
    // Mask 0x05 enables channels 0 and 2, so the set holds two series and the second carries
    // channel 2's number and configuration, not channel 1's.
    p.SetByte(DeviceParameters::kChannelMask, 0x05);
    p.RebuildEnabledChannels();
    ChannelConfig c2;
    c2.type = 2;
    c2.unit = 4;
    c2.alarmUpper = 855;
    c2.alarmLower = -15;
    c2.rangeUpper = 1000;
    c2.rangeLower = -200;
    p.SetChannel(2, c2);
    p.SetBigEndian32(DeviceParameters::kRecordInterval, 300);
    set.LoadChannels(p);
    ASSERT_EQ(set.channelCount, 2);
    ASSERT_EQ(set.channels.size(), 2u);
    EXPECT_EQ(set.channels[0].channelNumber, 0);
    EXPECT_EQ(set.channels[0].colour, 0xFF0000u);
    const ChannelSeries& s = set.channels[1];
    EXPECT_EQ(s.channelNumber, 2);
    EXPECT_EQ(s.colour, 0x00FF00u);
    EXPECT_EQ(s.typeCode, 2);
    EXPECT_EQ(s.unitCode, 4);
    // Stored figures are tenths: an alarm of 855 reads 85.5, and a range of 1000..-200 gives
    // display bounds of 100 and -20.
    EXPECT_DOUBLE_EQ(s.alarmUpper, 85.5);
    EXPECT_DOUBLE_EQ(s.alarmLower, -1.5);
    EXPECT_DOUBLE_EQ(s.displayTop, 100.0);
    EXPECT_DOUBLE_EQ(s.displayBottom, -20.0);
    EXPECT_EQ(set.recordInterval, 300);
}

TEST_F(HistoryDataSetTest, ClearDataKeepsIntervalAndRange) {
    Fill({1, 2, 3});
    // The range start, dataValid and the breaks are changed by hand so the check can tell which
    // survive the clear: records, channels and breaks go, while the interval and the range start
    // stay.
    set.rangeFirst = 1;
    set.dataValid = 1;
    set.breakPoints = {2};
    set.ClearData();
    EXPECT_EQ(set.recordCount, 0);
    EXPECT_EQ(set.channelCount, 0);
    EXPECT_TRUE(set.channels.empty());
    EXPECT_TRUE(set.timestamps.empty());
    EXPECT_TRUE(set.breakPoints.empty());
    EXPECT_EQ(set.dataValid, 0);
    EXPECT_EQ(set.recordInterval, 60);
    EXPECT_EQ(set.rangeFirst, 1);
    // With no channels in the block the interval is still taken.
    DeviceParameters none(6);
    none.SetBigEndian32(DeviceParameters::kRecordInterval, 5);
    set.LoadChannels(none);
    EXPECT_EQ(set.channelCount, 0);
    EXPECT_EQ(set.recordInterval, 5);
}

TEST_F(HistoryDataSetTest, QueryWindowsGiveTheirRange) {
    struct Case {
        const char* name;
        int64_t start, end;
        int first, last;
    } cases[] = {
        {"wider than the set", t0 - 1000, t0 + 1000, 0, 3},
        {"exact record times", t0 + 60, t0 + 120, 1, 2},
        {"between two records", t0 + 61, t0 + 119, 2, 1},
        {"start after the last record", t0 + 200, t0 + 300, 3, 3},
        {"both before the first record", t0 - 100, t0 - 50, 0, 0},
        {"single instant", t0 + 120, t0 + 120, 2, 2},
    };
    // Records sit at t0, t0+60, t0+120 and t0+180. The range runs from the first record at or
    // after the start to the last record at or before the end. A window between two records gives
    // 2..1, an empty range. Windows wholly past either end are expected to clamp to the nearest
    // record instead, giving 3..3 and 0..0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The set is refilled for each case because ApplyQuery moves the range.
        Fill({1.0, 2.0, 3.0, 4.0});
        ASSERT_TRUE(set.ApplyQuery(c.start, c.end));
        EXPECT_EQ(set.rangeFirst, c.first);
        EXPECT_EQ(set.rangeLast, c.last);
        EXPECT_EQ(set.RangeEmpty(), c.first > c.last);
    }
}

TEST_F(HistoryDataSetTest, QueryOnAnEmptySetChangesNothing) {
    // Nothing is filled, so ApplyQuery is expected to return false, and RangeEmpty to report empty
    // even though first equals last.
    set.rangeFirst = 0;
    set.rangeLast = 0;
    EXPECT_FALSE(set.ApplyQuery(0, 100));
    EXPECT_TRUE(set.RangeEmpty());
}

TEST_F(HistoryDataSetTest, QuerySetsStatisticsAndDisplayBounds) {
    struct Case {
        std::vector<double> values;
        double top, bottom;
    } cases[] = {
        {{99.0, 20.3, 18.0, 19.0}, 25.3, 17.5},   // record 0 lies outside the query
        {{99.0, 78.0, 18.0, 19.0}, 80.0, 17.5},   // top clamped to the range's upper limit
        {{99.0, 10.0, -39.9, 0.0}, 15.0, -40.0},  // bottom clamped to the range's lower limit
    };
    // The query covers records 1..3, leaving out the 99 of record 0. The expected bounds lie 5
    // above the maximum and 0.5 below the minimum, clamped to -40..80. So 20.3 and 18 give 25.3
    // and 17.5, 78 would give 83 and is held at 80, and -39.9 would give -40.4 and is held at -40.
    for (const Case& c : cases) {
        Fill(c.values);
        ASSERT_TRUE(set.ApplyQuery(t0 + 60, t0 + 180));
        const ChannelSeries& s = set.channels[0];
        EXPECT_EQ(s.validCount, 3);
        EXPECT_DOUBLE_EQ(s.displayTop, c.top);
        EXPECT_DOUBLE_EQ(s.displayBottom, c.bottom);
    }
}

// A record file's stored figures and bounds are those of the range shown at saving (here a query
// of records 1..2); after loading, all records are shown and the figures must describe them all.
TEST_F(HistoryDataSetTest, FitToAllRecordsReplacesTheStoredRangeFigures) {
    struct Case {
        std::vector<double> values;
        int validCount;
        double maximum, minimum, average, top, bottom;
    } cases[] = {
        {{30.0, 20.0, 21.0, 10.0}, 4, 30.0, 10.0, 20.25, 35.0, 9.5},
        {{99.0, 20.0, 21.0, -39.9}, 4, 99.0, -39.9, 25.025, 80.0, -40.0},  // clamped to the range
        // No valid sample anywhere: the stale figures go, as after a download that delivered none.
        {{InvalidSample, InvalidSample, InvalidSample}, 0, 0.0, 0.0, 0.0, 80.0, -40.0},
    };
    // Averages are the plain mean of valid samples: (99 + 20 + 21 - 39.9) / 4 = 25.025. With no
    // valid sample the count and figures are zero, and the bounds fall back to the whole channel
    // range, 80 and -40.
    for (const Case& c : cases) {
        Fill(c.values);
        ChannelSeries& s = set.channels[0];
        // What a file saved after a query holds, with the range a load starts from.
        s.maximum = 21.0;
        s.minimum = 20.0;
        s.average = 20.5;
        s.displayTop = 26.0;
        s.displayBottom = 19.5;
        s.validCount = 2;
        set.rangeFirst = 1;
        set.rangeLast = 2;
        // FitToAllRecords must widen the range to every record and recompute the figures and
        // bounds, replacing the stale values written just above.
        set.FitToAllRecords();
        EXPECT_EQ(set.rangeFirst, 0);
        EXPECT_EQ(set.rangeLast, static_cast<int>(c.values.size()) - 1);
        EXPECT_EQ(s.validCount, c.validCount);
        EXPECT_DOUBLE_EQ(s.maximum, c.maximum);
        EXPECT_DOUBLE_EQ(s.minimum, c.minimum);
        EXPECT_DOUBLE_EQ(s.average, c.average);
        EXPECT_DOUBLE_EQ(s.displayTop, c.top);
        EXPECT_DOUBLE_EQ(s.displayBottom, c.bottom);
    }
}

TEST_F(HistoryDataSetTest, RangeWithoutValidSamplesKeepsExtremesAndZeroesAverage) {
    Fill({5.0, InvalidSample, InvalidSample, 7.0});
    ASSERT_EQ(set.channels[0].validCount, 2);
    EXPECT_DOUBLE_EQ(set.channels[0].average, 6.0);
    set.rangeFirst = 1;
    set.rangeLast = 2;
    // Records 1..2 hold only invalid samples. The count and average drop to zero, while the
    // maximum and minimum are expected to keep the 7 and 5 of the full range rather than be
    // zeroed.
    set.RecomputeRangeStatistics();
    EXPECT_EQ(set.channels[0].validCount, 0);
    EXPECT_DOUBLE_EQ(set.channels[0].average, 0.0);
    EXPECT_DOUBLE_EQ(set.channels[0].maximum, 7.0);
    EXPECT_DOUBLE_EQ(set.channels[0].minimum, 5.0);
    // An empty query range behaves the same.
    ASSERT_TRUE(set.ApplyQuery(t0 + 61, t0 + 119));
    EXPECT_EQ(set.channels[0].validCount, 0);
}

TEST_F(HistoryDataSetTest, RecomputeNeverReadsOutsideTheRecords) {
    Fill({1.0, 2.0, 3.0});
    // A range reaching past both ends is clamped to records 0..2 before the statistics are taken,
    // so all 3 samples count.
    set.rangeFirst = -5;
    set.rangeLast = 50;
    set.RecomputeRangeStatistics();
    EXPECT_EQ(set.channels[0].validCount, 3);
    EXPECT_DOUBLE_EQ(set.channels[0].maximum, 3.0);
}

TEST_F(HistoryDataSetTest, ZoomToRectangleNarrowsRangeAndBounds) {
    Fill(std::vector<double>(400, 1.0));
    // Chart 400 x 120 over -40..80: one unit per pixel.
    set.ZoomToRect(400, 120, 100, 20, 300, 100);
    // Pixels 100..300 across the 400-pixel chart map one to one onto records 100..300. Pixels 20
    // and 100 down from the top give 80 - 20 = 60 and 80 - 100 = -20. The count of 201 is records
    // 100..300 inclusive.
    EXPECT_EQ(set.rangeFirst, 100);
    EXPECT_EQ(set.rangeLast, 300);
    EXPECT_DOUBLE_EQ(set.channels[0].displayTop, 60.0);
    EXPECT_DOUBLE_EQ(set.channels[0].displayBottom, -20.0);
    EXPECT_EQ(set.channels[0].validCount, 201);
    // ResetZoom restores all 400 records and the full -40..80 bounds.
    set.ResetZoom();
    EXPECT_EQ(set.rangeFirst, 0);
    EXPECT_EQ(set.rangeLast, 399);
    EXPECT_DOUBLE_EQ(set.channels[0].displayTop, 80.0);
    EXPECT_DOUBLE_EQ(set.channels[0].displayBottom, -40.0);
    EXPECT_EQ(set.channels[0].validCount, 400);
}

TEST_F(HistoryDataSetTest, ZoomOnAnEmptyRangeChangesNothing) {
    // An empty query range has no width per record; zooming into it must not invent a range.
    Fill({1.0, 2.0, 3.0, 4.0});
    // The query leaves the empty range 2..1.
    ASSERT_TRUE(set.ApplyQuery(t0 + 61, t0 + 119));
    const double top = set.channels[0].displayTop;
    // The zoom must leave both the range and the bounds as they were.
    set.ZoomToRect(400, 120, 100, 20, 300, 100);
    EXPECT_EQ(set.rangeFirst, 2);
    EXPECT_EQ(set.rangeLast, 1);
    EXPECT_EQ(set.channels[0].displayTop, top);
}

TEST_F(HistoryDataSetTest, DragStepsMoveRangeAndBounds) {
    struct Case {
        const char* name;
        int first, last;     // range before
        double top, bottom;  // bounds before
        int dx, dy;
        int newFirst, newLast;
        double newTop, newBottom;
    } cases[] = {
        {"right", 5, 8, 50, 10, 1, 0, 4, 7, 49.95, 9.95},
        {"down", 5, 8, 50, 10, 0, 1, 6, 9, 50.05, 10.05},
        {"right at the first record", 0, 3, 50, 10, 1, 0, 0, 3, 49.95, 9.95},
        {"left at the last record", 6, 9, 50, 10, -1, 0, 6, 9, 49.95, 9.95},
        {"down at the range's top", 5, 8, 79.98, 10, 0, 1, 6, 9, 80.0, 10.02},
        {"up at the range's bottom", 5, 8, 50, -39.98, 0, -1, 6, 9, 49.98, -40.0},
    };
    // A step moves the range by one record and both bounds by 0.05, but never past the first or
    // last record or the channel's -40..80. At a limit the bounds move only as far as the limit:
    // 79.98 goes to 80 and 10 goes to 10.02, so their span of 70 is kept.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Ten records, so the last is record 9 and a range of 6..9 cannot move further on.
        Fill(std::vector<double>(10, 1.0));
        set.rangeFirst = c.first;
        set.rangeLast = c.last;
        set.channels[0].displayTop = c.top;
        set.channels[0].displayBottom = c.bottom;
        set.PanByStep(c.dx, c.dy);
        EXPECT_EQ(set.rangeFirst, c.newFirst);
        EXPECT_EQ(set.rangeLast, c.newLast);
        EXPECT_NEAR(set.channels[0].displayTop, c.newTop, 1e-9);
        EXPECT_NEAR(set.channels[0].displayBottom, c.newBottom, 1e-9);
    }
}

}  // namespace
