/*
 * Runs HistoryDownload against a fake serial port whose replies come from LoggerPages, a scripted
 * logger history that answers page-count and page requests from records built in the test. Each
 * test shapes the history or the logger's behaviour: silent pages, a missing count, or a hook run
 * on each page request. It then runs the download with callbacks that log events as strings. It
 * compares the events, the outcome, the records and statistics left in the set, the rates the port
 * opened at and the context's baud rate. The expected records are computed from the served ones by
 * the rules the download must apply.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/device/Frame.h"
#include "core/device/Transaction.h"
#include "core/history/HistoryDataSet.h"
#include "core/history/HistoryDownload.h"
#include "core/history/PageDecoder.h"
#include "core/model/DateTimeField.h"
#include "core/model/DeviceContext.h"
#include "core/model/DeviceParameters.h"
#include "support/FakeSerialPort.h"
#include "support/TimeZoneScope.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One served record: its time and the raw 16-bit channel words, written high byte first after the
// six time bytes.
struct ServedRecord {
    DateTimeField time;
    std::vector<uint16_t> words;
};

// A logger's history behind the fake port: answers the page-count and page requests from a list of
// records.
class LoggerPages {
public:
    std::vector<Bytes> pages;  // record bytes of each page
    bool answerPageCount = true;
    int reportedPages = -1;     // overrides pages.size() when >= 0
    std::set<int> silentPages;  // never answered
    // Runs on each page request before the reply is built, so a test can act while a page is in
    // progress.
    std::function<void(int page)> onPageRequest;
    // Every requested page number in order, repeats included, which lets tests count retries.
    std::vector<int> pageRequests;

    // Puts every field back to its default; table-driven tests call it between cases because the
    // fixture is shared across the loop.
    void Reset() {
        pages.clear();
        answerPageCount = true;
        reportedPages = -1;
        silentPages.clear();
        onPageRequest = nullptr;
        pageRequests.clear();
    }

    FakeSerialPort::Responder Responder() {
        return [this](const Bytes& request) {
            std::vector<FakeSerialPort::Arrival> arrivals;
            // Requests shorter than seven bytes cannot hold a command and page number, and are not
            // answered.
            if (request.size() < 7) return arrivals;
            // Byte 2 is the command. 0x19 asks for the page count, answered with a two-byte
            // big-endian count; 0x1A asks for a page.
            if (request[2] == 0x19 && answerPageCount) {
                const int n = reportedPages >= 0 ? reportedPages : static_cast<int>(pages.size());
                arrivals.push_back(
                    {0, ReplyFrame(0x19, {static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)})});
            } else if (request[2] == 0x1A) {
                // The page number is big-endian in bytes 5 and 6 and counts from 1.
                const int page = request[5] << 8 | request[6];
                pageRequests.push_back(page);
                if (onPageRequest) onPageRequest(page);
                // A silent page, page 0 or a page past the end gets no arrival, so the download
                // sees no reply to that request.
                if (!silentPages.count(page) && page >= 1 && page <= static_cast<int>(pages.size())) {
                    // Two leading data bytes, the records, one trailing byte.
                    const Bytes& records = pages[static_cast<size_t>(page - 1)];
                    // The buffer is zero-filled, so the two leading bytes and the trailing one are
                    // zero.
                    Bytes data(records.size() + 3, 0);
                    std::copy(records.begin(), records.end(), data.begin() + 2);
                    arrivals.push_back({0, ReplyFrame(0x1A, data)});
                }
            }
            return arrivals;
        };
    }

    // Spreads the records over pages of at most perPage records.
    void Serve(const std::vector<ServedRecord>& records, int perPage) {
        pages.clear();
        for (size_t i = 0; i < records.size(); ++i) {
            // Every perPage-th record starts a new page, so only the last page can be short.
            if (i % static_cast<size_t>(perPage) == 0) pages.emplace_back();
            Bytes& page = pages.back();
            uint8_t t[6];
            records[i].time.ToBytes(t);
            page.insert(page.end(), t, t + 6);
            for (uint16_t w : records[i].words) {
                page.push_back(static_cast<uint8_t>(w >> 8));
                page.push_back(static_cast<uint8_t>(w));
            }
        }
    }
};

class HistoryDownloadTest : public ::testing::Test {
public:
    void SetUp() override {
        port.SetResponder(logger.Responder());
        context.baudRate = 9600;
        context.retryCount = 3;
        context.portNumber = 1;
        history.SetByte(DeviceParameters::kChannelMask, 0x0B);  // channels 1, 2 and 4
        history.RebuildEnabledChannels();
        history.SetBigEndian32(DeviceParameters::kRecordInterval, 60);
        // A capacity of 60000 lies far above the 200 records most tests serve, so no record is
        // left out unless a test lowers it.
        SetCapacity(60000);
        set.LoadChannels(history);
    }
    // The capacity lives in the device-info part of the block, at the offset the block reports.
    void SetCapacity(uint32_t capacity) {
        history.SetBigEndian32(history.Offsets().deviceInfo + DeviceParameters::kInfoCapacity, capacity);
    }

    // count records a minute apart from 2026-03-02 08:00:00, with a 10-minute gap after record 50, a step
    // back at record 120, channel 2 without values at records 10..19 and an impossible date at record 30.
    static std::vector<ServedRecord> History(int count) {
        std::vector<ServedRecord> records;
        int64_t t = LocalToEpoch(2026, 3, 2, 8, 0, 0);
        for (int i = 0; i < count; ++i) {
            ServedRecord r;
            r.time = FieldFromEpoch(t);
            // Year 34 is the impossible date; the expected reading below drops any record with a
            // year above 33.
            if (i == 30) r.time.year = 34;
            // Word 0 runs 200..236, reading 20.0..23.6. Word 1 is 0x8001, read as an invalid
            // sample, at records 10..19 and 500 - i elsewhere. Word 2 wraps -5 - i into 16 bits,
            // so it reads back negative.
            r.words = {static_cast<uint16_t>(200 + i % 37),
                       static_cast<uint16_t>(i >= 10 && i < 20 ? 0x8001 : 500 - i),
                       static_cast<uint16_t>(-5 - i)};
            records.push_back(r);
            // After record 50 the clock jumps 600 s. After record 120 it moves on 60 s and then
            // back 3600 s, so record 121 is 3540 s before record 120.
            t += (i == 50 ? 600 : 60);
            if (i == 120) t -= 3600;
        }
        return records;
    }

    DownloadOutcome Run() {
        HistoryDownload::Callbacks callbacks;
        callbacks.started = [this](int n) { events.push_back("start " + std::to_string(n)); };
        callbacks.pageDone = [this](int p) { events.push_back("page " + std::to_string(p)); };
        callbacks.failed = [this](bool cancelled) { events.push_back(cancelled ? "cancelled" : "failed"); };
        // Every callback appends a line, so tests compare the whole sequence: "start n", then
        // "page p" for each page, then "cancelled" or "failed".
        return HistoryDownload::Run(set, history, Link(), context.downloadWait, workerRunning, callbacks);
    }

    // The fake port on the context's line settings, as the window's download takes them.
    LoggerLink Link() { return port.Link(LinkSettingsOf(context)); }

    // The events of a clean run over the given number of pages.
    static std::vector<std::string> PageEvents(int pages) {
        std::vector<std::string> e{"start " + std::to_string(pages)};
        for (int p = 1; p <= pages; ++p) e.push_back("page " + std::to_string(p));
        return e;
    }

    TimeZoneScope zone_{"Asia/Shanghai"};
    LoggerPages logger;
    FakeSerialPort port;
    DeviceContext context;
    DeviceParameters history{6};
    HistoryDataSet set;
    std::atomic<int> workerRunning{1};
    std::vector<std::string> events;
};

TEST_F(HistoryDownloadTest, FullDownloadHoldsWhatTheLoggerServed) {
    const std::vector<ServedRecord> served = History(200);
    logger.Serve(served, PageDecoder::RecordsPerPage(3));
    const int pages = static_cast<int>(logger.pages.size());
    ASSERT_EQ(pages, 5);
    // Pages run on their own line settings: the shared context keeps its rate throughout.
    std::vector<int> contextRates;
    // Reads the shared context's rate while each page is being served.
    logger.onPageRequest = [this, &contextRates](int) { contextRates.push_back(context.baudRate); };

    ASSERT_EQ(Run(), DownloadOutcome::Complete);
    EXPECT_EQ(events, PageEvents(pages));
    EXPECT_EQ(contextRates, std::vector<int>(static_cast<size_t>(pages), 9600));

    // What a correct reading of the served records gives.
    std::vector<int64_t> times;
    std::vector<BreakPoint> breaks;
    std::vector<std::vector<double>> values(3);
    for (const ServedRecord& r : served) {
        // Records with a year above 33 are dropped. A break goes at the index of a kept record
        // that is earlier than, or more than 60 s after, the one before. 0x8001 becomes the
        // invalid marker, and other words are signed tenths.
        if (r.time.year > 33) continue;
        const int64_t t = LocalToEpoch(r.time);
        if (!times.empty() && (t < times.back() || t - times.back() > 60))
            breaks.push_back(static_cast<int>(times.size()));
        times.push_back(t);
        for (int j = 0; j < 3; ++j)
            values[j].push_back(r.words[j] == 0x8001 ? InvalidSample
                                                     : static_cast<int16_t>(r.words[j]) / 10.0);
    }
    // 200 served less the dropped record 30 leaves 199.
    ASSERT_EQ(set.recordCount, 199);
    EXPECT_EQ(set.timestamps, times);
    EXPECT_EQ(set.breakPoints, breaks);
    EXPECT_EQ(breaks.size(), 3u);  // the dropped record, the gap and the step back
    for (int j = 0; j < 3; ++j) {
        SCOPED_TRACE(j);
        const ChannelSeries& c = set.channels[j];
        EXPECT_EQ(c.values, values[j]);
        double sum = 0, high = -1e9, low = 1e9;
        int valid = 0;
        for (double v : values[j]) {
            if (v == InvalidSample) continue;
            sum += v, ++valid, high = std::max(high, v), low = std::min(low, v);
        }
        EXPECT_EQ(c.validCount, valid);
        EXPECT_DOUBLE_EQ(c.maximum, high);
        EXPECT_DOUBLE_EQ(c.minimum, low);
        EXPECT_NEAR(c.average, sum / valid, 1e-9);
    }
    // Channel 1 loses its ten invalid samples at records 10..19: 199 - 10 = 189.
    EXPECT_EQ(set.channels[1].validCount, 189);
    EXPECT_EQ(set.rangeFirst, 0);
    EXPECT_EQ(set.rangeLast, 198);

    // The page count goes at the configured rate, every page at 115200, and the rate comes back.
    ASSERT_FALSE(port.openBaudRates.empty());
    EXPECT_EQ(port.openBaudRates.front(), 9600);
    EXPECT_EQ(std::count(port.openBaudRates.begin(), port.openBaudRates.end(), 115200), pages);
    EXPECT_EQ(context.baudRate, 9600);
}

TEST_F(HistoryDownloadTest, CancelDuringAPageEmptiesTheSet) {
    logger.Serve(History(10 * PageDecoder::RecordsPerPage(3)), PageDecoder::RecordsPerPage(3));
    ASSERT_EQ(logger.pages.size(), 10u);
    // The window's cancel: clear the flag, then end the exchange in progress.
    logger.onPageRequest = [this](int page) {
        if (page == 3) {
            workerRunning = 0;
            CancelTransaction(port);
        }
    };
    EXPECT_EQ(Run(), DownloadOutcome::Cancelled);
    // There is no "page 3" event: cancelling while page 3 is in progress ends the download there.
    EXPECT_EQ(events, (std::vector<std::string>{"start 10", "page 1", "page 2", "cancelled"}));
    EXPECT_EQ(set.recordCount, 0);
    EXPECT_TRUE(set.channels.empty());
    EXPECT_TRUE(set.timestamps.empty());
    EXPECT_EQ(context.baudRate, 9600);
    // Page 3 is the last page requested; nothing is asked for after the cancel.
    EXPECT_EQ(logger.pageRequests.back(), 3);
}

TEST_F(HistoryDownloadTest, PageFailingAfterItsRetriesEmptiesTheSetAndReportsFailure) {
    logger.Serve(History(200), PageDecoder::RecordsPerPage(3));
    // Page 4 never answers; with the retry count of 3 set in SetUp, it is requested three times
    // before the download gives up.
    logger.silentPages = {4};
    EXPECT_EQ(Run(), DownloadOutcome::Failed);
    EXPECT_EQ(events, (std::vector<std::string>{"start 5", "page 1", "page 2", "page 3", "failed"}));
    EXPECT_EQ(std::count(logger.pageRequests.begin(), logger.pageRequests.end(), 4), 3);
    EXPECT_EQ(set.recordCount, 0);
    EXPECT_TRUE(set.channels.empty());
    EXPECT_EQ(context.baudRate, 9600);
}

TEST_F(HistoryDownloadTest, OutcomesBeforeThePages) {
    struct Case {
        const char* name;
        std::function<void(HistoryDownloadTest&)> arrange;
        DownloadOutcome outcome;
        std::vector<std::string> events;
    } cases[] = {
        {"page count unanswered",
         [](HistoryDownloadTest& t) { t.logger.answerPageCount = false; },
         DownloadOutcome::Failed,
         {"failed"}},
        {"no pages",
         [](HistoryDownloadTest& t) { t.logger.reportedPages = 0; },
         DownloadOutcome::NoPages,
         {}},
        {"no storage capacity",
         [](HistoryDownloadTest& t) { t.SetCapacity(0); },
         DownloadOutcome::Failed,
         {"start 5", "failed"}},
        {"storage capacity of 2^29",
         [](HistoryDownloadTest& t) { t.SetCapacity(uint32_t{1} << 29); },
         DownloadOutcome::Failed,
         {"start 5", "failed"}},
        {"storage capacity beyond 2^29",
         [](HistoryDownloadTest& t) { t.SetCapacity(0xFFFFFFFFu); },
         DownloadOutcome::Failed,
         {"start 5", "failed"}},
        {"stopped before start",
         [](HistoryDownloadTest& t) { t.workerRunning = 0; },
         DownloadOutcome::Cancelled,
         {}},
    };
    // Each case starts from the same state: logger, recorded rates, history, capacity, flag,
    // events and set are reset before the case's change is applied.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logger.Reset();
        port.openBaudRates.clear();
        logger.Serve(History(200), PageDecoder::RecordsPerPage(3));
        SetCapacity(60000);
        workerRunning = 1;
        events.clear();
        set.ClearData();
        set.LoadChannels(history);
        c.arrange(*this);
        // Every case ends before any page is requested. A missing count and the two early outcomes
        // log no event, while the capacity failures log the start first. Only failures are checked
        // for emptied channels.
        EXPECT_EQ(Run(), c.outcome);
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(set.recordCount, 0);
        if (c.outcome == DownloadOutcome::Failed) {
            EXPECT_TRUE(set.channels.empty());
        }
        EXPECT_TRUE(logger.pageRequests.empty());
        EXPECT_EQ(context.baudRate, 9600);
    }
}

TEST_F(HistoryDownloadTest, RecordsBeyondTheStorageCapacityAreLeftOutAndCounted) {
    struct Case {
        uint32_t capacity;
        int kept;
        int64_t beyond;  // -1: no call
    } cases[] = {
        // 200 served, one of them (record 30) with an impossible date, which is not a record.
        {25, 25, 174},
        {198, 198, 1},
        {199, 199, -1},
        {60000, 199, -1},
    };
    // The set keeps as many records as the capacity allows, and the rest are reported to
    // beyondCapacity together with the capacity. 25 keeps 25 and reports 199 - 25 = 174, 198
    // reports 1, and 199 or more makes no call.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capacity);
        logger.Reset();
        logger.Serve(History(200), PageDecoder::RecordsPerPage(3));
        set.ClearData();
        set.LoadChannels(history);
        SetCapacity(c.capacity);
        int64_t reportedCapacity = -1, beyond = -1;
        HistoryDownload::Callbacks callbacks;
        callbacks.beyondCapacity = [&](int64_t capacity, int64_t count) {
            reportedCapacity = capacity;
            beyond = count;
        };
        EXPECT_EQ(HistoryDownload::Run(set, history, Link(), context.downloadWait, workerRunning, callbacks),
                  DownloadOutcome::Complete);
        EXPECT_EQ(set.recordCount, c.kept);
        EXPECT_EQ(set.timestamps.size(), static_cast<size_t>(c.kept));
        EXPECT_EQ(set.rangeLast, c.kept - 1);
        EXPECT_EQ(beyond, c.beyond);
        EXPECT_EQ(reportedCapacity, c.beyond < 0 ? -1 : int64_t{c.capacity});
    }
}

TEST_F(HistoryDownloadTest, LoggerWithMoreChannelsThanTheEditionDecodesAtItsOwnRecordWidth) {
    // An eight-channel logger read by the six-slot edition: channels 0, 2, 6 and 7 enabled, so every
    // record carries four values; the set keeps channels 0 and 2.
    history.SetByte(DeviceParameters::kChannelMask, 0xC5);
    history.RebuildEnabledChannels();
    set.ClearData();
    set.LoadChannels(history);
    ASSERT_EQ(set.channelCount, 2);

    std::vector<ServedRecord> served;
    int64_t t = LocalToEpoch(2026, 3, 2, 8, 0, 0);
    for (int i = 0; i < 1500; ++i, t += 60) {
        ServedRecord r;
        r.time = FieldFromEpoch(t);
        // Channel 0 gets 100..149, reading 10.0..14.9. Channel 1 is invalid at every seventh
        // record from 0, which is 215 of the 1500. The last two words belong to channels the set
        // drops.
        r.words = {static_cast<uint16_t>(100 + i % 50), static_cast<uint16_t>(i % 7 == 0 ? 0x8001 : 300),
                   static_cast<uint16_t>(0x7FFF), static_cast<uint16_t>(0x1234)};
        served.push_back(r);
    }
    // Pages are cut at the four-word record width. Decoding at that width keeps each record
    // aligned, which the unbroken minute timestamps and the last time, 1499 minutes on, confirm.
    logger.Serve(served, PageDecoder::RecordsPerPage(4));
    ASSERT_EQ(Run(), DownloadOutcome::Complete);

    ASSERT_EQ(set.recordCount, 1500);
    EXPECT_TRUE(set.breakPoints.empty());
    EXPECT_EQ(set.timestamps.front(), LocalToEpoch(2026, 3, 2, 8, 0, 0));
    EXPECT_EQ(set.timestamps.back(), LocalToEpoch(2026, 3, 2, 8, 0, 0) + 1499 * 60);
    EXPECT_EQ(set.channels[0].channelNumber, 0);
    EXPECT_EQ(set.channels[1].channelNumber, 2);
    EXPECT_DOUBLE_EQ(set.channels[0].maximum, 14.9);
    EXPECT_DOUBLE_EQ(set.channels[0].minimum, 10.0);
    EXPECT_EQ(set.channels[0].validCount, 1500);
    EXPECT_DOUBLE_EQ(set.channels[1].maximum, 30.0);
    EXPECT_DOUBLE_EQ(set.channels[1].minimum, 30.0);
    EXPECT_EQ(set.channels[1].validCount, 1500 - 215);
    EXPECT_EQ(set.channels[1].values[7], InvalidSample);
}

}  // namespace
