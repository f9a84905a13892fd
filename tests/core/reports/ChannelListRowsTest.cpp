/*
 * Checks the channel-list rows built from a ChannelSeries and a UnitTable. It covers each row's
 * cells in both editions, how missing statistics read under each NoValidStatistics mode, and what
 * unknown codes give. It also checks the cursor cells and the one-decimal and record-time texts
 * those cells use. The fixture fills one channel before every test and pins the local time zone so
 * record times are reproducible. The edition is global state set through SetEdition, so TearDown
 * returns it to Chinese for the next test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "core/history/ChannelListRows.h"
#include "core/history/HistoryDataSet.h"
#include "core/model/DateTimeField.h"
#include "core/model/DeviceContext.h"
#include "core/model/Edition.h"
#include "core/model/UnitTable.h"
#include "support/TimeZoneScope.h"

namespace {

class ChannelListRowsTest : public ::testing::Test {
protected:
    // Holds the process time zone for the fixture's lifetime, so LocalToEpoch and RecordTimeText
    // work on the same local clock.
    TimeZoneScope zone_{"Asia/Shanghai"};
    void SetUp() override {
        // Channel numbers are zero-based: 2 shows as channel 3 in the expected rows.
        channel_.channelNumber = 2;
        channel_.typeCode = 1;
        channel_.unitCode = 1;
        channel_.alarmUpper = 30.0;
        channel_.alarmLower = -10.5;
        channel_.rangeUpper = 80.0;
        channel_.rangeLower = -40.0;
        // These figures expose printf-style rounding of the stored binary value. 25.25 is exact
        // and ties to even as 25.2, -3.05 is stored just above itself and gives -3.0, and 11.04
        // gives 11.0.
        channel_.maximum = 25.25;
        channel_.minimum = -3.05;
        channel_.average = 11.04;
        channel_.validCount = 7;
    }
    void TearDown() override { SetEdition(Edition::Chinese); }

    ChannelSeries channel_;
    UnitTable units_;
};

TEST_F(ChannelListRowsTest, CellsOfBothEditions) {
    struct Case {
        Edition edition;
        ChannelListRow row;
    };
    // The two editions differ only in the channel and type texts; the unit and every figure read
    // the same.
    const Case cases[] = {
        {Edition::Chinese,
         {"通道3", "温度", "", "℃", "", "25.2", "-3.0", "11.0", "30.0", "-10.5", "80.0", "-40.0"}},
        {Edition::English,
         {"Channel3", "Temperature", "", "℃", "", "25.2", "-3.0", "11.0", "30.0", "-10.5", "80.0", "-40.0"}},
    };
    for (const Case& c : cases) {
        SetEdition(c.edition);
        // Both modes must give the same row here, because validCount is 7 and the mode matters
        // only when no sample is valid.
        for (NoValidStatistics mode : {NoValidStatistics::ShowZero, NoValidStatistics::ShowEmpty})
            EXPECT_EQ(MakeChannelListRow(channel_, units_, mode), c.row);
    }
}

TEST_F(ChannelListRowsTest, NoValidSampleReadsZeroAfterDownloadAndEmptyAfterRecompute) {
    // A zero and a negative count are both treated as having no valid sample.
    for (int validCount : {0, -1}) {
        channel_.validCount = validCount;
        ChannelListRow zero = MakeChannelListRow(channel_, units_, NoValidStatistics::ShowZero);
        ChannelListRow empty = MakeChannelListRow(channel_, units_, NoValidStatistics::ShowEmpty);
        for (int column : {kColumnMaximum, kColumnMinimum, kColumnAverage}) {
            EXPECT_EQ(zero[column], "0.0");
            EXPECT_EQ(empty[column], "");
        }
        EXPECT_EQ(empty[kColumnAlarmUpper], "30.0");  // the limits stay
    }
}

TEST_F(ChannelListRowsTest, UnknownTypeAndUnitGiveEmptyCells) {
    // Codes with no matching entry leave the type and unit cells empty rather than failing.
    channel_.typeCode = 99;
    channel_.unitCode = 77;
    ChannelListRow row = MakeChannelListRow(channel_, units_, NoValidStatistics::ShowZero);
    EXPECT_EQ(row[kColumnType], "");
    EXPECT_EQ(row[kColumnUnit], "");
}

TEST_F(ChannelListRowsTest, RowsFollowChannelOrderAndCursorCells) {
    HistoryDataSet set;
    set.channelCount = 2;
    set.channels.resize(2);
    set.channels[0].channelNumber = 5;
    set.channels[1].channelNumber = 0;
    // Rows follow the order of set.channels, not the channel numbers: number 5 comes first and
    // reads as channel 6.
    std::vector<ChannelListRow> rows = MakeChannelListRows(set, units_, NoValidStatistics::ShowZero);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][kColumnChannel], "通道6");
    EXPECT_EQ(rows[1][kColumnChannel], "通道1");

    const int64_t t = LocalToEpoch(2015, 3, 1, 9, 5, 7);
    // -1000.0 is the invalid-sample value, so the value cell reads ERR while the record time is
    // still written.
    SetCursorCells(rows[0], -1000.0, t);
    EXPECT_EQ(rows[0][kColumnSelectedValue], "ERR");
    EXPECT_EQ(rows[0][kColumnRecordTime], "2015-03-01 09:05:07");
    SetCursorCells(rows[0], 12.34, t);
    EXPECT_EQ(rows[0][kColumnSelectedValue], "12.3");
    ClearCursorCells(rows[0]);
    EXPECT_EQ(rows[0][kColumnSelectedValue], "");
    EXPECT_EQ(rows[0][kColumnRecordTime], "");
}

// One decimal exactly as printf("%.1f") rounds, for the ties and signs the logger's tenths produce.
TEST_F(ChannelListRowsTest, OneDecimalMatchesPrintf) {
    // Steps of 7 walk the signed 16-bit tenths range in about 9,400 steps. Each step is also tried
    // as hundredths and shifted by 0.05 to reach halfway cases.
    for (int tenths = -32768; tenths <= 32767; tenths += 7) {
        for (double value : {tenths / 10.0, tenths / 100.0, tenths / 10.0 + 0.05}) {
            char expected[64];
            std::snprintf(expected, sizeof expected, "%.1f", value);
            ASSERT_EQ(OneDecimalText(value), expected) << value;
        }
    }
    // Very large values are printed in full without an exponent, as %.1f does.
    EXPECT_EQ(OneDecimalText(1e20), "100000000000000000000.0");
}

TEST_F(ChannelListRowsTest, RecordTimeUnpaddedYearAndUnconvertibleTime) {
    EXPECT_EQ(RecordTimeText(LocalToEpoch(2015, 12, 31, 23, 59, 59)), "2015-12-31 23:59:59");
    // A time that cannot be converted still yields text, and the test fixes its exact form.
    EXPECT_EQ(RecordTimeText(INT64_MAX), "0-00-00 -1:-1:-1");
}

}  // namespace
