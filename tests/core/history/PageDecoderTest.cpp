/*
 * Tests PageDecoder, which turns logger page replies into rows of a HistoryDataSet. Helpers build
 * raw records (six time bytes, then one word per enabled channel), wrap them in reply frames and
 * compute expected epoch seconds. The fixture loads channels from a DeviceParameters block, then
 * drives the decoder in a fixed order: Begin with the capacity and page count, one DecodePage per
 * page, then Finish. The cases cover which time bytes make a record, how sample words become
 * values and statistics, where break points fall, capacity and partial-record limits, memory
 * reservation, and a local-time step in the summer-time change.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "core/device/Frame.h"
#include "core/history/HistoryDataSet.h"
#include "core/history/PageDecoder.h"
#include "core/model/DeviceParameters.h"
#include "support/TimeZoneScope.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Time bytes are copied as given and each word is written high byte first, so words {0x0064,
// 0x00C8} append 00 64 00 C8, giving a ten-byte record for two channels.
Bytes Record(uint8_t y, uint8_t mo, uint8_t d, uint8_t h, uint8_t mi, uint8_t s,
             const std::vector<uint16_t>& words) {
    Bytes r{y, mo, d, h, mi, s};
    for (uint16_t w : words) {
        r.push_back(static_cast<uint8_t>(w >> 8));
        r.push_back(static_cast<uint8_t>(w));
    }
    return r;
}

// A page reply as the logger frames it: two data bytes, the records, one more byte, checksum, ')'.
Bytes Page(const std::vector<Bytes>& records, const Bytes& tail = {}) {
    // The tail goes straight after the whole records, so a test can place a record cut short
    // before the final data byte.
    Bytes data{0, 0};
    for (const Bytes& r : records) data.insert(data.end(), r.begin(), r.end());
    data.insert(data.end(), tail.begin(), tail.end());
    data.push_back(0);
    return ReplyFrame(0x1A, data);
}

// timegm reads the fields as UTC whatever the fixture's zone is, so callers apply the zone offset
// themselves, as the eight-hour subtraction further down does.
int64_t Utc(int y, int mo, int d, int h, int mi, int s) {
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    return static_cast<int64_t>(timegm(&t));
}

class PageDecoderTest : public ::testing::Test {
protected:
    // RebuildEnabledChannels follows SetByte so the block's enabled-channel list matches the new
    // mask before LoadChannels takes its channels from it.
    void Load(uint8_t mask, uint32_t interval = 60) {
        DeviceParameters p(6);
        p.SetByte(DeviceParameters::kChannelMask, mask);
        p.RebuildEnabledChannels();
        p.SetBigEndian32(DeviceParameters::kRecordInterval, interval);
        set.LoadChannels(p);
    }
    // The default capacity is far above any record count used here, so only the capacity test is
    // cut short by it.
    void Decode(const std::vector<Bytes>& pages, int64_t capacity = 60000) {
        decoder.Begin(capacity, static_cast<int>(pages.size()));
        for (const Bytes& page : pages)
            decoder.DecodePage(page.data(), static_cast<int>(page.size()), capacity);
        decoder.Finish();
    }
    // A record is either stored in the timestamps and in every channel or in none of them; any
    // length other than recordCount means a half-stored row.
    void ExpectConsistent() {
        ASSERT_EQ(set.timestamps.size(), static_cast<size_t>(set.recordCount));
        for (const ChannelSeries& c : set.channels)
            ASSERT_EQ(c.values.size(), static_cast<size_t>(set.recordCount));
    }

    // Declared before set and decoder, so the zone is in force for their whole life; with this
    // zone local record times convert with a fixed eight-hour offset.
    TimeZoneScope zone{"Asia/Shanghai"};
    HistoryDataSet set;
    PageDecoder decoder{set};
};

// Year byte 26 and 33 make a record, while 0 and 0x22 do not; month 0 or 13, day 0 or 32, hour 24,
// minute 60 and second 60 are each refused, and a refused record adds nothing to any channel.
TEST_F(PageDecoderTest, OnlyPossibleDatesMakeRecords) {
    struct Case {
        Bytes time;
        int records;
    } cases[] = {
        {{26, 3, 2, 8, 0, 0}, 1},  {{33, 12, 31, 23, 59, 59}, 1}, {{0x22, 3, 2, 8, 0, 0}, 0},
        {{0, 3, 2, 8, 0, 0}, 0},   {{26, 0, 2, 8, 0, 0}, 0},      {{26, 13, 2, 8, 0, 0}, 0},
        {{26, 3, 0, 8, 0, 0}, 0},  {{26, 3, 32, 8, 0, 0}, 0},     {{26, 3, 2, 24, 0, 0}, 0},
        {{26, 3, 2, 8, 60, 0}, 0}, {{26, 3, 2, 8, 0, 60}, 0},
    };
    // ClearData runs before Load in each case, so counts and statistics from the previous case
    // cannot carry over.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.time));
        set.ClearData();
        Load(0x03);
        const Bytes& t = c.time;
        Decode({Page({Record(t[0], t[1], t[2], t[3], t[4], t[5], {0x0064, 0x00C8})})});
        ExpectConsistent();
        EXPECT_EQ(set.recordCount, c.records);
        EXPECT_EQ(set.channels[0].validCount, c.records);
        if (c.records == 1) {
            // The year byte counts from 2000; the record is read as Shanghai local time, so the
            // stored epoch is the UTC reading minus eight hours. Words 100 and 200 give 10.0 and
            // 20.0, one tenth per unit.
            EXPECT_EQ(set.timestamps[0], Utc(2000 + t[0], t[1], t[2], t[3], t[4], t[5]) - 8 * 3600);
            EXPECT_DOUBLE_EQ(set.channels[0].values[0], 10.0);
            EXPECT_DOUBLE_EQ(set.channels[1].values[0], 20.0);
        }
    }
}

// Words are signed tenths: 0xFF9C is -100, giving -10.0; 0x8000 is -32768, giving -3276.8; 0x7FFF
// gives 3276.7; 0x00CB gives 20.3. Only 0x8001 is read as no value, and a channel with no valid
// sample reports 0 for maximum, minimum and average.
TEST_F(PageDecoderTest, SampleWordsAndTheNoValueWord) {
    struct Case {
        uint16_t word;
        double value;
        int valid;
    } cases[] = {{0x8001, InvalidSample, 0},
                 {0xFF9C, -10.0, 1},
                 {0x8000, -3276.8, 1},
                 {0x7FFF, 3276.7, 1},
                 {0x00CB, 20.3, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        set.ClearData();
        Load(0x01);
        Decode({Page({Record(26, 3, 2, 8, 0, 0, {c.word})})});
        ASSERT_EQ(set.recordCount, 1);
        const ChannelSeries& ch = set.channels[0];
        EXPECT_DOUBLE_EQ(ch.values[0], c.value);
        EXPECT_EQ(ch.validCount, c.valid);
        EXPECT_DOUBLE_EQ(ch.maximum, c.valid ? c.value : 0.0);
        EXPECT_DOUBLE_EQ(ch.minimum, c.valid ? c.value : 0.0);
        EXPECT_DOUBLE_EQ(ch.average, c.valid ? c.value : 0.0);
    }
}

// With a 60 s interval, 10:01 to 10:03 is a 120 s step, so record 2 starts a new segment; a step
// back also breaks, while a repeated second does not. Across pages the previous page's last time
// is still compared, and a dropped record is skipped over, so 10:00 to 10:02 breaks at the kept
// index 1. Index 0 is never a break point.
TEST_F(PageDecoderTest, BreakPointsForGapsAndStepsBackwards) {
    struct Case {
        const char* name;
        std::vector<std::vector<Bytes>> pages;
        std::vector<BreakPoint> breaks;
    } cases[] = {
        {"gap",
         {{Record(26, 3, 2, 10, 0, 0, {1}), Record(26, 3, 2, 10, 1, 0, {1}),
           Record(26, 3, 2, 10, 3, 0, {1})}},
         {2}},
        {"backwards", {{Record(26, 3, 2, 10, 0, 0, {1}), Record(26, 3, 2, 9, 59, 0, {1})}}, {1}},
        {"same second", {{Record(26, 3, 2, 10, 0, 0, {1}), Record(26, 3, 2, 10, 0, 0, {1})}}, {}},
        {"across pages",
         {{Record(26, 3, 2, 10, 0, 0, {1}), Record(26, 3, 2, 10, 1, 0, {1})},
          {Record(26, 3, 2, 11, 0, 0, {1})}},
         {2}},
        // The dropped record leaves no index behind: the gap is measured from the last kept record.
        {"after a dropped record",
         {{Record(26, 3, 2, 10, 0, 0, {1}), Record(34, 3, 2, 10, 1, 0, {1}),
           Record(26, 3, 2, 10, 2, 0, {1})}},
         {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set.ClearData();
        Load(0x01, 60);
        std::vector<Bytes> pages;
        for (const auto& records : c.pages) pages.push_back(Page(records));
        Decode(pages);
        ExpectConsistent();
        EXPECT_EQ(set.breakPoints, c.breaks);
        for (BreakPoint b : c.breaks) EXPECT_TRUE(set.IsBreakPoint(b));
        EXPECT_FALSE(set.IsBreakPoint(0));
    }
}

// Channel one holds 20.3, -10.0 and 10.0 across two pages, giving maximum 20.3, minimum -10.0 and
// average 20.3 / 3; channel two holds only no-value words, so it counts none and averages 0. After
// Finish the range covers records 0 to 2.
TEST_F(PageDecoderTest, StatisticsSpanPagesAndSkipInvalidSamples) {
    Load(0x03);
    Decode(
        {Page({Record(26, 3, 2, 10, 0, 0, {0x00CB, 0x8001}), Record(26, 3, 2, 10, 1, 0, {0xFF9C, 0x8001})}),
         Page({Record(26, 3, 2, 10, 2, 0, {0x0064, 0x8001})})});
    ASSERT_EQ(set.recordCount, 3);
    const ChannelSeries& a = set.channels[0];
    EXPECT_EQ(a.validCount, 3);
    EXPECT_DOUBLE_EQ(a.maximum, 20.3);
    EXPECT_DOUBLE_EQ(a.minimum, -10.0);
    EXPECT_DOUBLE_EQ(a.average, (20.3 - 10.0 + 10.0) / 3);
    const ChannelSeries& b = set.channels[1];
    EXPECT_EQ(b.validCount, 0);
    EXPECT_DOUBLE_EQ(b.average, 0.0);
    EXPECT_EQ(b.values, std::vector<double>(3, InvalidSample));
    EXPECT_EQ(set.rangeFirst, 0);
    EXPECT_EQ(set.rangeLast, 2);
}

// Five records are offered against a capacity of 3; maximum 0.3 comes from word 3, which shows the
// first three are kept and the later two dropped.
TEST_F(PageDecoderTest, RecordsBeyondTheCapacityAreIgnored) {
    Load(0x01);
    const Bytes page1 = Page({Record(26, 3, 2, 10, 0, 0, {1}), Record(26, 3, 2, 10, 1, 0, {2})});
    const Bytes page2 = Page({Record(26, 3, 2, 10, 2, 0, {3}), Record(26, 3, 2, 10, 3, 0, {4})});
    const Bytes page3 = Page({Record(26, 3, 2, 10, 4, 0, {5})});
    Decode({page1, page2, page3}, 3);
    ExpectConsistent();
    EXPECT_EQ(set.recordCount, 3);
    EXPECT_EQ(set.channels[0].validCount, 3);
    EXPECT_DOUBLE_EQ(set.channels[0].maximum, 0.3);
}

// With two channels a record takes ten bytes; the tail supplies only eight, so it is dropped while
// the whole record before it stays.
TEST_F(PageDecoderTest, PartialRecordAtTheEndOfTheRegionIsDropped) {
    Load(0x03);
    // One whole record, then a record cut off after its time and one value word.
    const Bytes page = Page({Record(26, 3, 2, 10, 0, 0, {0x0064, 0x00C8})}, {26, 3, 2, 10, 1, 0, 0x00, 0x32});
    Decode({page});
    ExpectConsistent();
    EXPECT_EQ(set.recordCount, 1);
    EXPECT_EQ(set.channels[0].validCount, 1);
    EXPECT_DOUBLE_EQ(set.channels[0].maximum, 10.0);
}

// An empty page has only its framing, five bytes hold no record, and a null pointer with length 0
// must be accepted; none of these adds a record even without Finish.
TEST_F(PageDecoderTest, RepliesTooShortForARecordAddNothing) {
    Load(0x01);
    const Bytes empty = Page({});
    const Bytes header(5, 0);
    decoder.Begin(100, 1);
    decoder.DecodePage(empty.data(), static_cast<int>(empty.size()), 100);
    decoder.DecodePage(header.data(), static_cast<int>(header.size()), 100);
    decoder.DecodePage(nullptr, 0, 100);
    EXPECT_EQ(set.recordCount, 0);
}

// A record for six channels is 6 time bytes plus 6 × 2 value bytes, 18 in all, so a page holds 590
// / 18 = 32 records. Reservation follows pages × records per page even when the capacity is nearly
// 2^29, keeping a short download from reserving for the whole storage.
TEST_F(PageDecoderTest, MemoryFollowsTheAnnouncedPagesNotTheStorageCapacity) {
    Load(0xFF);  // six channels in this block
    const int perPage = PageDecoder::RecordsPerPage(6);
    EXPECT_EQ(perPage, 590 / 18);
    decoder.Begin((int64_t{1} << 29) - 1, 2);
    EXPECT_LE(set.timestamps.capacity(), static_cast<size_t>(2 * perPage));
    for (const ChannelSeries& c : set.channels)
        EXPECT_LE(c.values.capacity(), static_cast<size_t>(2 * perPage));
    // A small capacity caps it even when many pages are announced.
    decoder.Begin(10, 1000);
    // With capacity 10 and 1000 pages announced, the smaller capacity sets the bound, so the
    // reservation still stays within two pages' worth.
    EXPECT_LE(set.timestamps.capacity(), static_cast<size_t>(2 * perPage));
}

// Uses its own zone rather than the fixture's. 01:59 local before the change is 00:59 UTC and
// 03:00 after it is 01:00 UTC, exactly one 60 s interval, so no break point is made although the
// wall-clock times are an hour apart.
TEST(PageDecoderZoneTest, DaylightSavingStepIsOneIntervalNotABreak) {
    TimeZoneScope zone("Europe/Berlin");
    HistoryDataSet set;
    DeviceParameters p(6);
    p.SetByte(DeviceParameters::kChannelMask, 0x01);
    p.RebuildEnabledChannels();
    p.SetBigEndian32(DeviceParameters::kRecordInterval, 60);
    set.LoadChannels(p);
    PageDecoder decoder(set);
    // Clocks jump from 02:00 CET to 03:00 CEST on 2026-03-29: 01:59 and 03:00 are a minute apart.
    const Bytes page = Page({Record(26, 3, 29, 1, 59, 0, {1}), Record(26, 3, 29, 3, 0, 0, {2})});
    decoder.Begin(100, 1);
    decoder.DecodePage(page.data(), static_cast<int>(page.size()), 100);
    ASSERT_EQ(set.recordCount, 2);
    EXPECT_EQ(set.timestamps[0], Utc(2026, 3, 29, 0, 59, 0));
    EXPECT_EQ(set.timestamps[1], Utc(2026, 3, 29, 1, 0, 0));
    EXPECT_TRUE(set.breakPoints.empty());
}

}  // namespace
