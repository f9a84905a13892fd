/*
 * Tests AnalyseRecording, its MKT helpers and RecordRangeOfTimes on histories built by Records.
 * Records turns per-channel sample lists, channel configs and break points into a HistoryDataSet
 * through SampleHistory. The cases fix how excursions are cut into runs strictly beyond a limit
 * and what each side's summary holds. They also fix which time a maximum or minimum gets, when and
 * how MKT is computed, how a range is clamped and how times map to records. Many inputs span
 * several blocks of 128 records. RandomRecords compares the analysis with a plain per-sample loop
 * and with the set's own range statistics.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "core/analysis/RecordingAnalysis.h"
#include "core/history/HistoryDataSet.h"
#include "core/model/DeviceParameters.h"
#include "support/SampleHistory.h"

namespace {

// Marks a sample without a value in the value lists below; the tests compare against it with ==
// and !=.
constexpr double X = InvalidSample;
constexpr int64_t kT0 = 1772409600;  // 2026-03-02 00:00 UTC
constexpr int kCelsius = 1;
constexpr int kFahrenheit = 32;
constexpr int kHumidity = 4;

// A channel's configuration in tenths: alarm switch and limits, measuring range -40..80.
ChannelConfig Config(int upperTenths, int lowerTenths, bool alarm = true, int unit = kCelsius) {
    // Type code 1 for every channel. The casts mean limits must fit a signed 16-bit count of
    // tenths, so 300 is 30.0 and -32768 is -3276.8.
    return ChannelConfig{1,
                         static_cast<uint8_t>(unit),
                         static_cast<uint8_t>(alarm ? 1 : 0),
                         static_cast<int16_t>(upperTenths),
                         static_cast<int16_t>(lowerTenths),
                         800,
                         -400};
}

struct Records {
    std::vector<std::vector<double>> channels;  // samples of each channel, device channels 0, 1, ...
    std::vector<ChannelConfig> configs;         // one per channel
    // Record indices in ascending order, as Time's upper_bound requires.
    std::vector<BreakPoint> breaks;
    int interval = 60;

    // One interval apart, and an hour more across every break point.
    int64_t Time(int i) const {
        // Counts the break points at or before i, so a break at b puts record b an hour after
        // record b - 1. With interval 300 and a break at 15, Time(15) - Time(14) is 300 + 3600 =
        // 3900.
        const auto before = std::upper_bound(breaks.begin(), breaks.end(), i) - breaks.begin();
        return kT0 + static_cast<int64_t>(interval) * i + 3600 * before;
    }

    std::unique_ptr<HistoryDataSet> Make() const {
        SampleHistory sample;
        for (size_t k = 0; k < configs.size(); ++k)
            sample.channels.push_back({static_cast<int>(k), configs[k]});
        // The record count is taken from the first channel, so every channel must hold that many
        // samples.
        sample.records = channels.empty() ? 0 : static_cast<int>(channels[0].size());
        sample.time = [this](int i) { return Time(i); };
        sample.value = [this](int k, int i) {
            return channels[static_cast<size_t>(k)][static_cast<size_t>(i)];
        };
        sample.breakPoints = breaks;
        sample.intervalSeconds = interval;
        auto set = std::make_unique<HistoryDataSet>();
        DeviceParameters history;
        sample.Build(history, *set);
        return set;
    }
};

Records OneChannel(std::vector<double> values, ChannelConfig config = Config(300, 100),
                   std::vector<BreakPoint> breaks = {}) {
    Records r;
    r.channels = {std::move(values)};
    r.configs = {config};
    r.breaks = std::move(breaks);
    return r;
}

// The formula as written: dH = 83.14472 kJ/mol, R = 8.3144 J/(mol K), in Celsius.
double MktByHand(const std::vector<double>& celsius) {
    const double dH = 83144.72, R = 8.3144;
    double sum = 0;
    for (double c : celsius) sum += std::exp(-dH / (R * (c + 273.15)));
    const double mean = sum / static_cast<double>(celsius.size());
    return dH / R / -std::log(mean) - 273.15;
}

struct Span {
    ExcursionSide side;
    int first, last;
    double peak;
    // The defaulted comparison lets whole run lists be checked with one EXPECT_EQ.
    bool operator==(const Span&) const = default;
};

// Keeps side, first and last record index and peak of each excursion, dropping its times.
std::vector<Span> RunsOf(const ChannelAnalysis& c) {
    std::vector<Span> runs;
    for (const Excursion& e : c.excursions) runs.push_back({e.side, e.first, e.last, e.peak});
    return runs;
}

// Googletest finds this by name, so a failing run list prints each run as side, indices and peak.
void PrintTo(const Span& r, std::ostream* os) {
    *os << (r.side == ExcursionSide::Above ? "above " : "below ") << r.first << ".." << r.last << " peak "
        << r.peak;
}

constexpr ExcursionSide A = ExcursionSide::Above;
constexpr ExcursionSide B = ExcursionSide::Below;

// 400 records at 20.0 with 31.0 from 100 to 300 and a peak of 33.3 at 200: whole blocks of 128 beyond the
// limit, and runs crossing block edges.
std::vector<double> LongRun() {
    // Records 100..300, 201 samples, lie above 30.0. With blocks of 128, block 1 (128..255) is
    // wholly above, while the run starts inside block 0 and ends inside block 2.
    std::vector<double> v(400, 20.0);
    for (int i = 100; i <= 300; ++i) v[static_cast<size_t>(i)] = 31.0;
    v[200] = 33.3;
    return v;
}

TEST(RecordingAnalysisTest, ExcursionsAreRunsStrictlyBeyondALimitEndedByBreaksAndInvalidSamples) {
    std::vector<double> invalidAtBlockEdge = LongRun();
    // An invalid sample at 128, the first record of block 1, cuts the long run there.
    invalidAtBlockEdge[128] = X;
    // A run up to the last sample of a block, then a block wholly within the limits, or wholly invalid.
    std::vector<double> endsAtBlockEdge(400, 20.0);
    // Records 200..255 are above, ending on the last sample of block 1; the next block starts at
    // 256.
    std::fill(endsAtBlockEdge.begin() + 200, endsAtBlockEdge.begin() + 256, 31.0);
    std::vector<double> invalidBlockAfter = endsAtBlockEdge;
    // Block 2, records 256..383, is wholly invalid in this variant.
    std::fill(invalidBlockAfter.begin() + 256, invalidBlockAfter.begin() + 384, X);
    struct Case {
        const char* name;
        std::vector<double> values;
        std::vector<BreakPoint> breaks;
        std::vector<Span> runs;  // limits 30.0 / 10.0
    };
    const Case cases[] = {
        {"touching both limits", {30.0, 30.0, 10.0, 10.0, 20.0, 30.0}, {}, {}},
        {"one run above", {20.0, 30.1, 31.5, 30.2, 20.0}, {}, {{A, 1, 3, 31.5}}},
        {"one run below", {20.0, 9.9, 3.5, 3.4, 3.5, 10.0}, {}, {{B, 1, 4, 3.4}}},
        {"split by a break point",
         {20.0, 31.0, 32.0, 33.0, 34.0, 20.0},
         {3},
         {{A, 1, 2, 32.0}, {A, 3, 4, 34.0}}},
        {"split by an invalid sample", {31.0, X, 32.0, 33.0}, {}, {{A, 0, 0, 31.0}, {A, 2, 3, 33.0}}},
        {"break point right after a run", {31.0, 20.0, 20.0}, {1}, {{A, 0, 0, 31.0}}},
        {"break point outside a run changes nothing", {20.0, 31.0, 32.0}, {1}, {{A, 1, 2, 32.0}}},
        {"one side straight after the other",
         {31.0, 5.0, 6.0, 32.0},
         {},
         {{A, 0, 0, 31.0}, {B, 1, 2, 5.0}, {A, 3, 3, 32.0}}},
        {"runs at both ends of the records", {35.0, 36.0, 20.0, 4.0}, {}, {{A, 0, 1, 36.0}, {B, 3, 3, 4.0}}},
        {"invalid samples only between runs", {X, 31.0, X, X, 9.0, X}, {}, {{A, 1, 1, 31.0}, {B, 4, 4, 9.0}}},
        {"a run over whole blocks", LongRun(), {}, {{A, 100, 300, 33.3}}},
        {"split by a break point at a block edge",
         LongRun(),
         {256},
         {{A, 100, 255, 33.3}, {A, 256, 300, 31.0}}},
        {"split by an invalid sample at a block edge",
         invalidAtBlockEdge,
         {},
         {{A, 100, 127, 31.0}, {A, 129, 300, 33.3}}},
        {"a run ending at a block edge", endsAtBlockEdge, {}, {{A, 200, 255, 31.0}}},
        {"a run before an invalid block", invalidBlockAfter, {}, {{A, 200, 255, 31.0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Records r = OneChannel(c.values, Config(300, 100), c.breaks);
        const auto set = r.Make();
        const RecordingAnalysis a = AnalyseRecording(*set);
        ASSERT_EQ(a.channels.size(), 1u);
        // Worked: a break at 3 splits the above run 1..4 into 1..2 and 3..4, because the break
        // falls before record 3. A break at 1, where a run begins, changes nothing, since a break
        // only ends a run that is already open.
        EXPECT_EQ(RunsOf(a.channels[0]), c.runs);
        for (const Excursion& e : a.channels[0].excursions) {
            // Excursion times are the times of their first and last records, so they include the
            // extra hour of any break point before them.
            EXPECT_EQ(e.start, r.Time(e.first));
            EXPECT_EQ(e.end, r.Time(e.last));
        }
        // AnyExcursion must be true exactly when some run exists.
        EXPECT_EQ(a.AnyExcursion(), !c.runs.empty());
    }
}

TEST(RecordingAnalysisTest, NoExcursionWhereTheAlarmIsOff) {
    const std::vector<double> values = {20.0, 31.0, 32.0, 5.0, 20.0};
    // The same samples with the alarm off, then on. Limits and figures are reported either way;
    // runs and side counts appear only with the alarm on.
    for (const bool alarm : {false, true}) {
        SCOPED_TRACE(alarm);
        const auto set = OneChannel(values, Config(300, 100, alarm)).Make();
        const RecordingAnalysis a = AnalyseRecording(*set);
        const ChannelAnalysis& c = a.channels[0];
        EXPECT_EQ(c.alarmEnabled, alarm);
        EXPECT_EQ(c.alarmUpper, 30.0);
        EXPECT_EQ(c.alarmLower, 10.0);
        EXPECT_EQ(c.excursions.size(), alarm ? 2u : 0u);
        EXPECT_EQ(c.above.count, alarm ? 1 : 0);
        EXPECT_EQ(c.below.count, alarm ? 1 : 0);
        EXPECT_EQ(a.AnyExcursion(), alarm);
        // The figures do not depend on the alarm.
        EXPECT_EQ(c.maximum, 32.0);
        EXPECT_EQ(c.validCount, 5);
    }
}

TEST(RecordingAnalysisTest, SidesCountTotalLongestAndFirst) {
    // Above: 2 samples at 2, 3 at 6 (the first longest), 3 at 12, 1 at 15 after a break point;
    // below: 1 sample at 10. Interval 300 s.
    Records r = OneChannel(
        {20.0, 20.0, 31.0, 30.5, 20.0, 20.0, 33.0, 34.0, 35.0, 20.0, 2.0, 20.0, 40.0, 30.1, 31.0, 30.1},
        Config(300, 100), {15});
    r.interval = 300;
    const auto set = r.Make();
    const ChannelAnalysis c = AnalyseRecording(*set).channels[0];
    const std::vector<Span> runs = {
        {A, 2, 3, 31.0}, {A, 6, 8, 35.0}, {B, 10, 10, 2.0}, {A, 12, 14, 40.0}, {A, 15, 15, 30.1}};
    ASSERT_EQ(RunsOf(c), runs);
    // Four runs above hold 2 + 3 + 3 + 1 samples. Durations count samples times the interval, so
    // the run after the break adds 300 s, not the 3900 s gap in time.
    EXPECT_EQ(c.above.count, 4);
    EXPECT_EQ(c.above.durationSeconds, (2 + 3 + 3 + 1) * 300);
    // longest is an index into the channel's excursion list. Runs 6..8 and 12..14 both have 3
    // samples, and the earlier one, excursions[1], is chosen.
    EXPECT_EQ(c.above.longest, 1);
    EXPECT_EQ(c.above.firstStart, r.Time(2));
    EXPECT_EQ(c.below.count, 1);
    EXPECT_EQ(c.below.durationSeconds, 300);
    // Index 2 is the only run below, record 10 alone.
    EXPECT_EQ(c.below.longest, 2);
    EXPECT_EQ(c.below.firstStart, r.Time(10));
    EXPECT_EQ(c.excursions[1].Samples(), 3);
    EXPECT_EQ(c.excursions[4].start, r.Time(15));
    EXPECT_EQ(r.Time(15) - r.Time(14), 300 + 3600);
}

TEST(RecordingAnalysisTest, NoSideSummaryWithoutExcursions) {
    const auto set = OneChannel({20.0, 25.0}).Make();
    const ChannelAnalysis c = AnalyseRecording(*set).channels[0];
    for (const SideSummary& s : {c.above, c.below}) {
        EXPECT_EQ(s.count, 0);
        EXPECT_EQ(s.durationSeconds, 0);
        // -1 marks a side with no run to point at.
        EXPECT_EQ(s.longest, -1);
    }
}

TEST(RecordingAnalysisTest, FiguresWithTheTimeOfTheirFirstOccurrence) {
    // Worked: 25.0 occurs at 2 and 4 and 18.0 at 3 and 6, so the earlier records are reported. The
    // average is (20.5 + 25.0 + 18.0 + 25.0 + 18.0) / 5 = 21.3.
    const Records r = OneChannel({X, 20.5, 25.0, 18.0, 25.0, X, 18.0});
    const auto set = r.Make();
    const ChannelAnalysis c = AnalyseRecording(*set).channels[0];
    ASSERT_TRUE(c.hasFigures);
    EXPECT_EQ(c.maximum, 25.0);
    EXPECT_EQ(c.maximumTime, r.Time(2));
    EXPECT_EQ(c.minimum, 18.0);
    EXPECT_EQ(c.minimumTime, r.Time(3));
    EXPECT_NEAR(c.average, 21.3, 1e-12);
    EXPECT_EQ(c.validCount, 5);
    EXPECT_EQ(c.invalidCount, 2);
}

TEST(RecordingAnalysisTest, FirstOccurrenceAcrossBlocksAndWithinTheRange) {
    std::vector<double> v(20000);
    // A sawtooth from 0.0 to 4.9 repeating every 50 records. It carries 60.0 at 5000, 15000 and
    // 15001, and -30.0 at 130 and 9000.
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<double>(i % 50) / 10.0;
    v[5000] = v[15000] = v[15001] = 60.0;
    v[130] = v[9000] = -30.0;
    const Records r = OneChannel(v);
    const auto set = r.Make();
    struct Case {
        int first, last;
        int maximumAt, minimumAt;
    };
    const Case cases[] = {{0, 19999, 5000, 130},
                          {131, 19999, 5000, 9000},
                          {5001, 15000, 15000, 9000},
                          {15001, 19999, 15001, 15050},
                          {9001, 9300, 9049, 9050}};
    for (const Case& c : cases) {
        // Worked: from 15001, the 60.0 at 15000 is outside, so the maximum is at 15001 and the
        // minimum is the first 0.0 in range, at 15050. In 9001..9300, 4.9 first occurs at 9049 and
        // 0.0 at 9050, since 9000 is excluded.
        SCOPED_TRACE(c.first);
        const ChannelAnalysis a = AnalyseRecording(*set, c.first, c.last).channels[0];
        EXPECT_EQ(a.maximumTime, r.Time(c.maximumAt));
        EXPECT_EQ(a.minimumTime, r.Time(c.minimumAt));
    }
}

TEST(RecordingAnalysisTest, AllInvalidChannelHasNoFigures) {
    Records r;
    r.channels = {{X, X, X, X}, {20.0, 31.0, X, 5.0}};
    r.configs = {Config(300, 100), Config(300, 100)};
    const auto set = r.Make();
    const RecordingAnalysis a = AnalyseRecording(*set);
    ASSERT_EQ(a.channels.size(), 2u);
    const ChannelAnalysis& none = a.channels[0];
    // A channel without one valid sample gets no figures, no MKT, average 0.0 and no runs, even
    // though its alarm is on.
    EXPECT_FALSE(none.hasFigures);
    EXPECT_FALSE(none.hasMkt);
    EXPECT_EQ(none.validCount, 0);
    EXPECT_EQ(none.invalidCount, 4);
    EXPECT_EQ(none.average, 0.0);
    EXPECT_TRUE(none.excursions.empty());
    const ChannelAnalysis& some = a.channels[1];
    EXPECT_TRUE(some.hasFigures);
    EXPECT_EQ(some.invalidCount, 1);
    EXPECT_EQ(some.excursions.size(), 2u);
}

TEST(RecordingAnalysisTest, MktOfAConstantIsThatConstant) {
    // Exact equality is demanded here. That includes the Fahrenheit channel, whose MKT is taken in
    // Celsius and converted back.
    for (const auto& [unit, value] : {std::pair{kCelsius, 25.0}, {kCelsius, -18.5}, {kFahrenheit, 77.0}}) {
        SCOPED_TRACE(value);
        const auto set = OneChannel(std::vector<double>(1000, value), Config(300, 100, true, unit)).Make();
        const ChannelAnalysis c = AnalyseRecording(*set).channels[0];
        ASSERT_TRUE(c.hasMkt);
        EXPECT_EQ(c.mkt, value);
    }
}

TEST(RecordingAnalysisTest, MktOfAWorkedExample) {
    // A cold room's week: a defrost peak, one sample lost.
    const std::vector<double> week = {2.0, 4.5, 8.0, 3.2, 12.5, X, 5.0, 6.1, 2.0, 25.3, 4.0};
    std::vector<double> valid;
    for (double x : week)
        if (x != X) valid.push_back(x);
    // The lost sample is dropped, so MKT is taken over the 10 valid values only.
    const double expected = MktByHand(valid);
    const auto set = OneChannel(week).Make();
    const ChannelAnalysis c = AnalyseRecording(*set).channels[0];
    ASSERT_TRUE(c.hasMkt);
    EXPECT_NEAR(c.mkt, expected, 1e-9);
    // The peak pulls the kinetic mean above the plain one.
    EXPECT_GT(c.mkt, c.average + 1.0);
    EXPECT_NEAR(MeanKineticTemperatureCelsius(valid), expected, 1e-9);
    // An empty list of temperatures gives 0.0.
    EXPECT_EQ(MeanKineticTemperatureCelsius({}), 0.0);
}

TEST(RecordingAnalysisTest, MktOfLongSeriesOnAndOffTheTenthsGrid) {
    // Long enough for whole blocks; values off the grid (a record file may hold any double) among them.
    std::vector<double> v(5000);
    for (size_t i = 0; i < v.size(); ++i) {
        // Tenths from -5.0 to 15.0 following a slow sine. Every 7th value is moved off the tenths
        // grid by 0.0371, and every 501st, record 0 included, is made invalid.
        v[i] = std::round(100 * std::sin(static_cast<double>(i) * 0.01)) / 10.0 + 5.0;
        if (i % 7 == 0) v[i] += 0.0371;
        if (i % 501 == 0) v[i] = X;
    }
    std::vector<double> valid;
    for (double x : v)
        if (x != X) valid.push_back(x);
    const auto set = OneChannel(v).Make();
    const ChannelAnalysis c = AnalyseRecording(*set).channels[0];
    ASSERT_TRUE(c.hasMkt);
    EXPECT_NEAR(c.mkt, MktByHand(valid), 1e-9);
}

TEST(RecordingAnalysisTest, FahrenheitMktIsTakenInKelvinAndShownInFahrenheit) {
    const std::vector<double> fahrenheit = {32.0, 50.0, 68.0, 86.0, 104.0, 41.9};
    std::vector<double> celsius;
    // The expected value converts each sample to Celsius, applies the formula, then converts the
    // result back to Fahrenheit.
    for (double f : fahrenheit) celsius.push_back((f - 32.0) * 5.0 / 9.0);
    const auto set = OneChannel(fahrenheit, Config(300, 100, true, kFahrenheit)).Make();
    const ChannelAnalysis c = AnalyseRecording(*set).channels[0];
    ASSERT_TRUE(c.hasMkt);
    EXPECT_NEAR(c.mkt, MktByHand(celsius) * 9.0 / 5.0 + 32.0, 1e-9);
}

TEST(RecordingAnalysisTest, MktOnlyForTemperatureAboveAbsoluteZero) {
    struct Case {
        int unit;
        double low;
        bool hasMkt;
    };
    const Case cases[] = {{kCelsius, -273.1, true},     {kCelsius, -273.2, false},
                          {kCelsius, -3276.8, false},   {kFahrenheit, -459.6, true},
                          {kFahrenheit, -459.7, false}, {kHumidity, 20.0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.low);
        // Worked: -273.1 ℃ stays above -273.15 and keeps MKT, while -273.2 loses it. In Fahrenheit
        // the cut falls between -459.6 and -459.7. A single such sample removes MKT for the whole
        // channel, and a %RH channel never has one.
        const auto set = OneChannel({20.0, c.low, 25.0}, Config(300, 100, true, c.unit)).Make();
        EXPECT_EQ(AnalyseRecording(*set).channels[0].hasMkt, c.hasMkt);
    }
    EXPECT_TRUE(IsTemperatureUnit(kCelsius));
    EXPECT_TRUE(IsTemperatureUnit(kFahrenheit));
    EXPECT_FALSE(IsTemperatureUnit(kHumidity));
    EXPECT_TRUE(IsFahrenheitUnit(kFahrenheit));
    EXPECT_FALSE(IsFahrenheitUnit(kCelsius));
}

TEST(RecordingAnalysisTest, SixteenBitLimitsAtTheirExtremes) {
    // Samples at the 16-bit extremes. A limit equal to a sample is no excursion. Upper 32767
    // (3276.7) leaves both 3276.7 samples inside, while 32766 puts them above; lower -32767 puts
    // -3276.8 below.
    const std::vector<double> v = {3276.7, 0.0, -3276.8, 3276.7};
    struct Case {
        int upper, lower;
        std::vector<Span> runs;
    };
    const Case cases[] = {
        {32767, -32768, {}},
        {32766, -32768, {{A, 0, 0, 3276.7}, {A, 3, 3, 3276.7}}},
        {32767, -32767, {{B, 2, 2, -3276.8}}},
        // Swapped limits: above is looked at first.
        {-32768, 32767, {{A, 0, 1, 3276.7}, {B, 2, 2, -3276.8}, {A, 3, 3, 3276.7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.upper);
        const auto set = OneChannel(v, Config(c.upper, c.lower, true, kHumidity)).Make();
        const ChannelAnalysis a = AnalyseRecording(*set).channels[0];
        EXPECT_EQ(a.alarmUpper, c.upper / 10.0);
        EXPECT_EQ(a.alarmLower, c.lower / 10.0);
        // With swapped limits, 0.0 is both above -3276.8 and below 3276.7 and is counted above, so
        // it joins the first 3276.7 in run 0..1.
        EXPECT_EQ(RunsOf(a), c.runs);
        EXPECT_EQ(a.maximum, 3276.7);
        EXPECT_EQ(a.minimum, -3276.8);
    }
}

TEST(RecordingAnalysisTest, RangeIsClampedToTheRecords) {
    // The run is 2..4, with a break at 5 and 120 s between records, so the break moves only the
    // times after it.
    Records r =
        OneChannel({20.0, 20.0, 31.0, 32.0, 33.0, 20.0, 20.0, 20.0, 20.0, 20.0}, Config(300, 100), {5});
    r.interval = 120;
    const auto set = r.Make();
    struct Case {
        int first, last;
        int analysedFirst, analysedLast;
        std::vector<Span> runs;
    };
    const Case cases[] = {
        {-5, 1000, 0, 9, {{A, 2, 4, 33.0}}},
        {3, 6, 3, 6, {{A, 3, 4, 33.0}}},
        {0, 3, 0, 3, {{A, 2, 3, 32.0}}},
    };
    // Out-of-range ends are clamped to 0..9. A range that cuts a run keeps only its part inside,
    // with that part's peak: 0..3 gives run 2..3 peaking at 32.0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        const RecordingAnalysis a = AnalyseRecording(*set, c.first, c.last);
        EXPECT_EQ(a.first, c.analysedFirst);
        EXPECT_EQ(a.last, c.analysedLast);
        const int count = c.analysedLast - c.analysedFirst + 1;
        EXPECT_EQ(a.recordCount, count);
        EXPECT_EQ(a.recordInterval, 120);
        EXPECT_EQ(a.firstTime, r.Time(c.analysedFirst));
        EXPECT_EQ(a.lastTime, r.Time(c.analysedLast));
        EXPECT_EQ(a.tripSeconds, r.Time(c.analysedLast) - r.Time(c.analysedFirst));
        EXPECT_EQ(a.recordingSeconds, int64_t{count} * 120);
        EXPECT_EQ(a.channels[0].validCount, count);
        EXPECT_EQ(RunsOf(a.channels[0]), c.runs);
    }
    // The break point's hour counts in the trip, not in the recording.
    const RecordingAnalysis all = AnalyseRecording(*set);
    // Worked: 9 intervals of 120 s plus the hour at the break is 4680 s, against 10 × 120 = 1200 s
    // of recording.
    EXPECT_EQ(all.tripSeconds, 9 * 120 + 3600);
    EXPECT_EQ(all.recordingSeconds, 10 * 120);
}

TEST(RecordingAnalysisTest, EmptyRangeListsTheChannelsWithoutFigures) {
    const auto set = OneChannel({20.0, 31.0, 20.0}).Make();
    // A reversed range, one lying past the records and one lying before them.
    for (const auto& [first, last] : {std::pair{2, 1}, {5, 9}, {-3, -1}}) {
        const RecordingAnalysis a = AnalyseRecording(*set, first, last);
        EXPECT_EQ(a.recordCount, 0);
        // An empty range is reported with last below first and with zero lengths.
        EXPECT_LT(a.last, a.first);
        EXPECT_EQ(a.tripSeconds, 0);
        EXPECT_EQ(a.recordingSeconds, 0);
        ASSERT_EQ(a.channels.size(), 1u);
        EXPECT_FALSE(a.channels[0].hasFigures);
        EXPECT_EQ(a.channels[0].validCount + a.channels[0].invalidCount, 0);
        EXPECT_FALSE(a.AnyExcursion());
    }
    HistoryDataSet empty;
    // A set with no records at all also reports zero records.
    EXPECT_EQ(AnalyseRecording(empty).recordCount, 0);
}

TEST(RecordingAnalysisTest, ChannelsKeepTheirOrderAndDescription) {
    Records r;
    r.channels = {{1.0, 2.0}, {3.0, 4.0}, {5.0, 6.0}};
    r.configs = {Config(300, 100, true, kCelsius), Config(555, -15, false, kHumidity),
                 Config(900, 320, true, kFahrenheit)};
    const auto set = r.Make();
    const RecordingAnalysis a = AnalyseRecording(*set);
    ASSERT_EQ(a.channels.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        // channelNumber is the device channel key, here 0, 1 and 2 in the order given.
        EXPECT_EQ(a.channels[k].channelNumber, k);
        EXPECT_EQ(a.channels[k].unitCode, r.configs[k].unit);
        EXPECT_EQ(a.channels[k].typeCode, 1);
        EXPECT_EQ(a.channels[k].maximum, r.channels[k][1]);
    }
    // Config(555, -15) shows the tenths conversion: 55.5 and -1.5.
    EXPECT_EQ(a.channels[1].alarmUpper, 55.5);
    EXPECT_EQ(a.channels[1].alarmLower, -1.5);
    EXPECT_FALSE(a.channels[1].alarmEnabled);
    EXPECT_TRUE(a.channels[2].alarmEnabled);
    EXPECT_FALSE(a.channels[1].hasMkt);
    EXPECT_TRUE(a.channels[2].hasMkt);
}

TEST(RecordingAnalysisTest, RecordRangeOfTimes) {
    // Ten records a minute apart; the clock steps back before record 7.
    std::vector<int64_t> times;
    for (int i = 0; i < 7; ++i) times.push_back(kT0 + 60 * i);
    // Records 7..9 lie at t0 + 90, 150 and 210 s, earlier than record 6 at t0 + 360.
    for (int i = 0; i < 3; ++i) times.push_back(kT0 + 90 + 60 * i);
    Records r = OneChannel(std::vector<double>(10, 20.0), Config(300, 100), {7});
    const auto set = r.Make();
    // These times replace the ones Make built, so the break at 7 only marks where the clock steps
    // back.
    set->timestamps.assign(times.begin(), times.end());
    struct Case {
        int64_t from, to;
        bool found;
        int first, last;
    };
    const Case cases[] = {
        {kT0, kT0 + 360, true, 0, 9},        // all
        {kT0 + 60, kT0 + 120, true, 1, 7},   // a stepped-back record lies in it too
        {kT0 + 300, kT0 + 360, true, 5, 6},  // exact ends
        {kT0 + 299, kT0 + 361, true, 5, 6},  {kT0 + 361, kT0 + 900, false, 0, 0},  // after all
        {kT0 - 100, kT0 - 1, false, 0, 0},                                         // before all
        {kT0 + 241, kT0 + 299, false, 0, 0},                                       // between two records
        {kT0 + 200, kT0 + 100, false, 0, 0},                                       // from after to
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from - kT0);
        // first and last are looked at only when a record was found.
        int first = -1, last = -1;
        // The result spans the first and last record whose time lies in from..to. For 60..120
        // these are record 1 (60 s) and record 7 (90 s), so records 3..6 at 180..360 s fall inside
        // the index range as well. For 241..299, no record time lies in the window, so nothing is
        // found even though records lie on both sides.
        EXPECT_EQ(RecordRangeOfTimes(*set, c.from, c.to, &first, &last), c.found);
        if (!c.found) continue;
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
    }
}

// A plain per-sample reference over pseudo-random records, against the pass that takes whole blocks.
class RandomRecords : public ::testing::Test {
protected:
    static constexpr int kRecords = 50000;

    void SetUp() override {
        // A fixed seed for a xorshift generator, so every run of the test sees the same records.
        uint64_t s = 12345;
        auto next = [&s] {
            s ^= s << 13;
            s ^= s >> 7;
            s ^= s << 17;
            return s;
        };
        r_.channels.assign(3, std::vector<double>(kRecords));
        for (int k = 0; k < 3; ++k) {
            int tenths = 200;
            for (int i = 0; i < kRecords; ++i) {
                // A random walk of -5..+5 tenths per record, kept within -40.0..80.0.
                tenths = std::clamp(tenths + static_cast<int>(next() % 11) - 5, -400, 800);
                r_.channels[k][i] = tenths / 10.0;
            }
            // Each channel gets 30 runs of up to 299 invalid samples at random places; runs may
            // overlap or be cut short at the end.
            for (int run = 0; run < 30; ++run) {
                const int at = static_cast<int>(next() % kRecords);
                for (int i = at; i < std::min(kRecords, at + static_cast<int>(next() % 300)); ++i)
                    r_.channels[k][i] = X;
            }
        }
        // Break points at increasing positions, 1..5000 records apart, so the list stays sorted as
        // Time and binary_search need.
        for (int i = 1 + static_cast<int>(next() % 3000); i < kRecords;
             i += 1 + static_cast<int>(next() % 5000))
            r_.breaks.push_back(i);
        // Channel 1 is in ℉ with limits 25.0 / 15.0; channel 2 has its alarm off, so it must yield
        // no runs.
        r_.configs = {Config(300, 100), Config(250, 150, true, kFahrenheit), Config(300, 100, false)};
        set_ = r_.Make();
    }

    // One step per record. An open run ends on a break at i, on an invalid or within-limits
    // sample, or on a change of side. The sample then opens a new run if it lies beyond a limit.
    // The peak is the largest value above or the smallest below.
    std::vector<Span> Reference(int k, int first, int last) const {
        const std::vector<double>& v = r_.channels[k];
        const double upper = r_.configs[k].alarmUpper / 10.0, lower = r_.configs[k].alarmLower / 10.0;
        std::vector<Span> runs;
        bool open = false;
        for (int i = first; i <= last; ++i) {
            const bool brk = std::binary_search(r_.breaks.begin(), r_.breaks.end(), i);
            const double x = v[i];
            // Invalid samples count as within the limits; above is tested before below.
            const int side = x == X ? 0 : x > upper ? 1 : x < lower ? 2 : 0;
            const ExcursionSide s = side == 1 ? A : B;
            if (open && (brk || side == 0 || runs.back().side != s)) open = false;
            if (side == 0) continue;
            if (open) {
                runs.back().last = i;
                runs.back().peak = s == A ? std::max(runs.back().peak, x) : std::min(runs.back().peak, x);
            } else {
                runs.push_back({s, i, i, x});
                open = true;
            }
        }
        return runs;
    }

    Records r_;
    std::unique_ptr<HistoryDataSet> set_;
};

TEST_F(RandomRecords, AgreeWithAPlainPassAndWithTheSetsStatistics) {
    // The ranges include the whole set, one aligned to 128-record blocks, the same range one
    // record wider at each end, a pair straddling the block edge at 128, and short and long spans.
    const std::pair<int, int> ranges[] = {{0, kRecords - 1}, {77, 41000}, {8192, 16383}, {8191, 16384},
                                          {5, 100},          {127, 128},  {30000, 39999}};
    for (const auto& [first, last] : ranges) {
        SCOPED_TRACE(first);
        const RecordingAnalysis a = AnalyseRecording(*set_, first, last);
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(k);
            const ChannelAnalysis& c = a.channels[static_cast<size_t>(k)];
            EXPECT_EQ(RunsOf(c),
                      r_.configs[k].alarmEnabled ? Reference(k, first, last) : std::vector<Span>{});
            // The same sum in the same order as the history window's list: the same average to the bit.
            const BlockSummary::Stats s = set_->RangeStats(k, first, last);
            ASSERT_EQ(c.validCount, s.count);
            EXPECT_EQ(c.invalidCount, last - first + 1 - s.count);
            // Compared exactly, not with a tolerance.
            EXPECT_EQ(c.average, s.sum / static_cast<double>(s.count));
            EXPECT_EQ(c.maximum, s.maximum);
            EXPECT_EQ(c.minimum, s.minimum);
            std::vector<double> celsius;
            const std::vector<double>& v = r_.channels[k];
            int maximumAt = -1;
            // The reference maximum time is the first record holding the set's maximum. MKT input
            // is in Celsius, with channel 1 converted from ℉.
            for (int i = first; i <= last; ++i) {
                if (v[i] == X) continue;
                celsius.push_back(k == 1 ? (v[i] - 32.0) * 5.0 / 9.0 : v[i]);
                if (maximumAt < 0 && v[i] == s.maximum) maximumAt = i;
            }
            EXPECT_EQ(c.maximumTime, r_.Time(maximumAt));
            // Channel 1's reference MKT is converted back to ℉ before the comparison.
            const double mkt = k == 1 ? MktByHand(celsius) * 9.0 / 5.0 + 32.0 : MktByHand(celsius);
            EXPECT_NEAR(c.mkt, mkt, 1e-9);
        }
    }
}

}  // namespace
