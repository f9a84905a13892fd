#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/device/Frame.h"
#include "core/history/ChannelSeries.h"
#include "core/model/DateTimeField.h"
#include "core/model/DeviceParameters.h"
#include "core/realtime/RealtimeCurve.h"
#include "core/realtime/RealtimeData.h"
#include "core/realtime/RealtimePoll.h"
#include "support/EditionScope.h"
#include "support/FakeSerialPort.h"
#include "support/TimeZoneScope.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The two-channel reply: 25.1, no value, record count 300.
const Bytes kTwoChannelReply = [] {
    Bytes reply{0x28, 0x00, 0x05, 0x00, 0x0B, 0x00, 0x00, 0xFB, 0x80, 0x01, 0x00, 0x00, 0x01, 0x2C};
    reply.push_back(FrameChecksum(reply.data(), reply.size()));
    reply.push_back(0x29);
    return reply;
}();

TEST(RealtimeReply, TwoChannelExampleGivesValuesAndRecordCount) {
    ASSERT_EQ(kTwoChannelReply.size(), 16u);
    RealtimeReading reading;
    ASSERT_TRUE(DecodeRealtimeReply(kTwoChannelReply.data(), kTwoChannelReply.size(), 2, reading));
    EXPECT_EQ(reading.values, (std::vector<double>{25.1, InvalidSample}));
    DeviceParameters block(6);
    StoreRecordCount(block, reading);
    EXPECT_EQ(block.RecordCount(), 300u);
    EXPECT_EQ(block.Byte(DeviceParameters::kRecordCount + 2), 0x01);  // big-endian as received
}

TEST(RealtimeReply, RepliesThatCannotBePlacedAreRefused) {
    struct Case {
        const char* name;
        Bytes reply;
        int channels;
    };
    Bytes lyingLength = kTwoChannelReply;
    lyingLength[4] = 0xFF;  // announces far more values than the frame holds
    Bytes highLengthByte = kTwoChannelReply;
    highLengthByte[3] = 0x01;
    const Case cases[] = {
        {"length byte past the frame", lyingLength, 2},
        {"high length byte set", highLengthByte, 2},
        {"reply for another channel count", kTwoChannelReply, 3},
        {"short reply", Bytes(kTwoChannelReply.begin(), kTwoChannelReply.end() - 1), 2},
    };
    for (const Case& c : cases) {
        RealtimeReading reading;
        EXPECT_FALSE(DecodeRealtimeReply(c.reply.data(), c.reply.size(), c.channels, reading)) << c.name;
        EXPECT_FALSE(reading.ok) << c.name;
        EXPECT_TRUE(reading.values.empty()) << c.name;
    }
}

TEST(RealtimePoll, PollDecodesNegativeTenthsAndFailedPollKeepsNoValues) {
    FakeSerialPort port;
    LinkSettings settings;
    settings.retries = 3;
    const LoggerLink link = port.Link(settings);
    port.SetResponder(FakeSerialPort::Always(ReplyFrame(0x05, {0x00, 0xFF, 0x9C, 0x01, 0x2C, 0, 0, 0, 7})));
    RealtimeReading good = PollRealtimeValues(link, 2, 1234);
    EXPECT_TRUE(good.ok);
    EXPECT_EQ(good.values, (std::vector<double>{-10.0, 30.0}));
    EXPECT_EQ(good.pollTime, 1234);
    EXPECT_EQ(port.requests.front(), (Bytes{0x3C, 0x00, 0x05, 0x00, 0x03, 0x00, 0x44, 0x3E}));

    port.SetResponder(FakeSerialPort::Silent());
    DeviceParameters block(6);
    block.SetBigEndian32(DeviceParameters::kRecordCount, 42);
    const RealtimeReading failed = PollRealtimeValues(link, 2, 99);
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.values, (std::vector<double>{InvalidSample, InvalidSample}));
    StoreRecordCount(block, failed);
    EXPECT_EQ(block.RecordCount(), 42u);  // a failed poll leaves the logger's count alone
}

TEST(RealtimePoll, LoggerWithMoreChannelsThanTheEditionIsReadAtItsOwnWidth) {
    FakeSerialPort port;
    LinkSettings settings;
    settings.retries = 3;
    const LoggerLink link = port.Link(settings);
    // Mask C5: channels 1, 3, 7 and 8 (0-based 0, 2, 6, 7); a six-slot edition shows 0 and 2 only.
    port.SetResponder(FakeSerialPort::Always(
        ReplyFrame(0x05, {0x00, 0x00, 0x0A, 0x00, 0x14, 0x00, 0x1E, 0x80, 0x01, 0, 0, 0x01, 0x2C})));
    const RealtimeLayout layout = MakeRealtimeLayout(0xC5, {0, 2});
    EXPECT_EQ(layout.loggerChannels, 4);
    EXPECT_EQ(layout.valueIndex, (std::vector<int>{0, 1}));
    const RealtimeReading reading = PollRealtimeValues(link, layout, 5);
    ASSERT_TRUE(reading.ok);
    EXPECT_EQ(reading.values, (std::vector<double>{1.0, 2.0}));
    DeviceParameters block(6);
    StoreRecordCount(block, reading);
    EXPECT_EQ(block.RecordCount(), 300u);
    // Read at the edition's width instead, the same reply cannot be placed: the poll fails.
    EXPECT_FALSE(PollRealtimeValues(link, 2, 5).ok);
    // A shown channel after a skipped one takes its own value, not its neighbour's.
    EXPECT_EQ(PollRealtimeValues(link, MakeRealtimeLayout(0xC5, {7}), 5).values,
              (std::vector<double>{InvalidSample}));
    EXPECT_EQ(PollRealtimeValues(link, MakeRealtimeLayout(0xC5, {6}), 5).values, (std::vector<double>{3.0}));
}

// A data set with n channels of recognisable samples: the k-th poll stores k + channel / 10.
RealtimeData Polled(int channels, int polls, int64_t firstTime = 1000, int interval = 60) {
    RealtimeData data;
    data.channels.resize(static_cast<size_t>(channels));
    data.pollInterval = interval;
    for (int k = 0; k < polls; ++k) {
        RealtimeReading reading;
        reading.ok = true;
        reading.pollTime = firstTime + int64_t(k) * interval;
        for (int c = 0; c < channels; ++c) reading.values.push_back(k + c / 10.0);
        data.TakeReading(reading);
        data.StoreSample();
    }
    return data;
}

TEST(RealtimeRing, FiveHundredAndFirstSampleOverwritesTheFirstAndMovesTheAxisStart) {
    RealtimeData data = Polled(2, 500);
    EXPECT_EQ(data.sampleCount, 500);
    EXPECT_EQ(data.writeIndex, 0);
    EXPECT_EQ(data.oldestIndex, 0);
    EXPECT_EQ(data.AxisLabelTimes()[0], 1000);

    RealtimeReading next;
    next.ok = true;
    next.pollTime = 1000 + 500 * 60;
    next.values = {777.0, 778.0};
    data.TakeReading(next);
    data.StoreSample();
    EXPECT_EQ(data.sampleCount, 500);
    EXPECT_EQ(data.channels[1].samples[0], 778.0);
    EXPECT_EQ(data.sampleTimes[0], next.pollTime);
    EXPECT_EQ(data.oldestIndex, 1);
    EXPECT_EQ(data.AxisLabelTimes()[0], 1060);  // the second sample's time
    EXPECT_EQ(data.SlotOfSample(0), 1);
    EXPECT_EQ(data.SlotOfSample(499), 0);
    EXPECT_EQ(data.cursorIndex, 0);
    EXPECT_EQ(data.cursorX, -1);
}

TEST(RealtimeRing, FailedPollStoresNoValueSampleShownAsErrInEitherEdition) {
    RealtimeData data = Polled(2, 3);
    data.TakeReading(RealtimeReading{});  // failed: no values at all
    data.StoreSample();
    EXPECT_EQ(data.channels[0].samples[3], InvalidSample);
    EXPECT_EQ(data.channels[1].samples[3], InvalidSample);
    const struct {
        Edition edition;
        const char* text;
    } cases[] = {{Edition::Chinese, "ERR"}, {Edition::English, "ERROR"}};
    for (const auto& c : cases) {
        EditionScope edition(c.edition);
        EXPECT_EQ(RealtimeValueText(data.channels[0].samples[3]), c.text);
        EXPECT_EQ(RealtimeValueText(-999.9), "-999.9");
        EXPECT_EQ(RealtimeValueText(25.1), "25.1");
    }
}

TEST(RealtimeRing, CursorSlotFollowsThePointerAndStopsAtTheNewestSample) {
    const int width = 1000;  // two pixels per ring slot
    RealtimeData partial = Polled(1, 10);
    RealtimeData full = Polled(1, 503);  // writeIndex 3
    const struct {
        const RealtimeData* data;
        double x;
        int slot;
    } cases[] = {
        {&partial, 0, 0}, {&partial, 5.9, 2}, {&partial, 900, 9},  // past the newest: the newest
        {&full, 0, 3},    {&full, 999, 2},    {&full, 2 * 497, 0}, {&full, -5, 3},
    };
    for (const auto& c : cases) EXPECT_EQ(c.data->CursorSlot(c.x, width), c.slot) << c.x;
    EXPECT_EQ(RealtimeData{}.CursorSlot(10, width), -1);
}

TEST(RealtimeAxis, SixtySecondIntervalLabelsEveryHundredPolls) {
    TimeZoneScope zone("Asia/Shanghai");
    RealtimeData data = Polled(1, 1, LocalToEpoch(2026, 3, 5, 8, 0, 0));
    std::vector<std::string> labels;
    for (int64_t t : data.AxisLabelTimes()) labels.push_back(AxisLabelText(t));
    // Controls 1042, 1044 (right end), 1046, 1048, 1050, 1052.
    EXPECT_EQ(labels, (std::vector<std::string>{"08:00:00", "16:20:00", "09:40:00", "11:20:00", "13:00:00",
                                                "14:40:00"}));
}

TEST(RealtimeChannels, LoadedFromTheEnabledChannelListWithLimitsAndColours) {
    EditionScope edition(Edition::English);
    DeviceParameters block;
    block.SetByte(DeviceParameters::kChannelMask, 0x8B);  // channels 0, 1, 3, 7
    block.RebuildEnabledChannels();
    ChannelConfig config;
    config.type = 5;
    config.unit = 8;
    config.rangeUpper = 1200;
    config.rangeLower = -400;
    config.alarmUpper = 1050;
    config.alarmLower = 950;
    block.SetChannel(3, config);
    RealtimeData data;
    data.LoadChannels(block);
    ASSERT_EQ(data.ChannelCount(), 4);
    const RealtimeChannel& c = data.channels[2];
    EXPECT_EQ(c.channelNumber, 3);
    EXPECT_EQ(c.typeCode, 5);
    EXPECT_EQ(c.unitCode, 8);
    EXPECT_DOUBLE_EQ(c.rangeUpper, 120.0);
    EXPECT_DOUBLE_EQ(c.rangeLower, -40.0);
    EXPECT_DOUBLE_EQ(c.alarmUpper, 105.0);
    EXPECT_DOUBLE_EQ(c.alarmLower, 95.0);
    const uint32_t colours[] = {0xFF0000, 0x0000FF, 0x008080, 0xFF0000};  // channel 7 has no own colour
    for (int i = 0; i < 4; ++i) EXPECT_EQ(data.channels[i].colour, colours[i]) << i;
    EXPECT_EQ(data.currentValues.size(), 4u);
}

TEST(RealtimeCurve, SegmentsFollowTheGapRules) {
    const double X = InvalidSample;
    const int W = 1000, H = 100;  // 2 pixels per slot; range 0..100 puts value v at y = 100 - v
    struct Case {
        const char* name;
        std::vector<double> values;
        bool full;
        std::vector<CurveSegment> lines;
    } cases[] = {
        {"single sample: one short segment", {40}, false, {{0, 60, 2, 60, false}}},
        {"single missing sample: nothing", {X}, false, {}},
        {"joined samples",
         {40, 50, 60},
         false,
         {{0, 60, 2, 60, false}, {2, 60, 4, 50, false}, {4, 50, 6, 40, false}}},
        {"gap: dashed drops on both edges",
         {40, X, X, 70},
         false,
         {{0, 60, 2, 60, false}, {2, 60, 2, 100, true}, {6, 30, 8, 30, false}, {6, 30, 6, 100, true}}},
        {"missing start: step in from the last missing sample",
         {X, 20, 30},
         false,
         {{2, 80, 4, 80, false}, {2, 80, 2, 100, true}, {4, 80, 6, 70, false}}},
        {"values below the no-value level are missing too",
         {10, -3276.8},
         false,
         {{0, 90, 2, 90, false}, {2, 90, 2, 100, true}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RealtimeCurveSegments(c.values, c.full, W, H, 100, 0), c.lines) << c.name;

    // A full ring draws its newest sample on the right edge.
    std::vector<double> ring(500, 50.0);
    const auto lines = RealtimeCurveSegments(ring, true, 999, H, 100, 0);
    ASSERT_EQ(lines.size(), 500u);
    EXPECT_EQ(lines.back().x2, 999);
    EXPECT_EQ(lines[498].x2, static_cast<int>(499 * (999 / 500.0)));
    // An empty range has no scale: no lines instead of a division by zero.
    EXPECT_TRUE(RealtimeCurveSegments({1, 2}, false, W, H, 5, 5).empty());
}

TEST(RealtimeCurve, CursorTextsStayInsideTheChart) {
    const struct {
        double x, y;
        int bx, by;
    } cases[] = {
        {100, 50, 100, 50},    // beside and below the pointer
        {900, 50, 762, 50},    // too close to the right edge: to the left of the cursor
        {100, 380, 100, 320},  // too close to the bottom: 60 pixels up
        {100, -1, 100, 160},   // no pointer height: middle of the chart less 40
    };
    for (const auto& c : cases) {
        const CursorTextOrigin at = RealtimeCursorTextOrigin(c.x, c.y, 1000, 400);
        EXPECT_EQ(at.x, c.bx) << c.x << "," << c.y;
        EXPECT_EQ(at.y, c.by) << c.x << "," << c.y;
    }
}

}  // namespace
