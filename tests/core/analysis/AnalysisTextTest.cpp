/*
 * Checks the text lines made from a recording analysis, in both editions. The fixture builds a
 * six-record, two-channel history in the Shanghai zone. Each call to Lines analyses the whole set
 * again. The expected MKT line takes its figure from AnalysisFigureText on the same analysis, so
 * these tests check where and how the MKT appears, not its value. Further tests cover an empty
 * range, how trip durations are written and the one-decimal figure format.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/analysis/AnalysisText.h"
#include "core/history/HistoryDataSet.h"
#include "core/model/DeviceParameters.h"
#include "core/model/UnitTable.h"
#include "support/EditionScope.h"
#include "support/SampleHistory.h"
#include "support/TimeZoneScope.h"

namespace {

constexpr int64_t kT0 = 1772409600;  // 2026-03-02 08:00 in Shanghai

class AnalysisTextTest : public ::testing::Test {
protected:
    // Channel 1: ℃, alarm 30.0 / 10.0 on, one run above and one below; channel 2: %RH, alarm off, no
    // valid sample. Six records five minutes apart.
    void SetUp() override {
        // Worked: channel 1 averages (20.0 + 31.0 + 32.5 + 20.0 + 5.0) / 5 = 21.7. Records 1..2
        // lie above 30.0, giving 2 × 5 min = 10 min, and record 4 lies below 10.0, giving 5 min.
        // The trip spans 5 intervals, 25 min, while the recording counts all 6 records, 30 min.
        SampleHistory sample;
        // Both channels carry type code 1, so the second is named Temperature in the expected
        // lines even though its unit is %RH.
        sample.channels = {{0, ChannelConfig{1, 1, 1, 300, 100, 800, -400}},
                           {1, ChannelConfig{1, 4, 0, 900, 100, 1000, 0}}};
        sample.records = 6;
        sample.intervalSeconds = 300;
        sample.time = [](int i) { return kT0 + 300 * i; };
        // The invalid last sample is counted in the invalid samples and left out of every figure.
        const std::vector<double> first = {20.0, 31.0, 32.5, 20.0, 5.0, InvalidSample};
        sample.value = [first](int k, int i) {
            return k == 0 ? first[static_cast<size_t>(i)] : InvalidSample;
        };
        DeviceParameters history;
        sample.Build(history, set_);
    }

    std::vector<std::string> Lines() { return AnalysisTextLines(AnalyseRecording(set_), units_); }
    // The expected MKT is formatted by the same function the text uses, so the lines only have to
    // agree on its place and unit.
    std::string Mkt() { return AnalysisFigureText(AnalyseRecording(set_).channels[0].mkt); }

    TimeZoneScope zone_{"Asia/Shanghai"};
    HistoryDataSet set_;
    UnitTable units_;
};

TEST_F(AnalysisTextTest, EnglishLines) {
    EditionScope edition(Edition::English);
    const std::vector<std::string> expected = {
        "Recording analysis",
        "Range: 2026-03-02 08:00:00 to 2026-03-02 08:25:00",
        "Records: 6, record interval: 5 min",
        "Trip length: 25 min, recording duration: 30 min",
        "",
        "Channel1 (Temperature, ℃)",
        "Valid samples: 5, invalid samples: 1",
        "Maximum: 32.5℃ (2026-03-02 08:10:00)",
        "Minimum: 5.0℃ (2026-03-02 08:20:00)",
        "Average: 21.7℃",
        "Mean kinetic temperature (MKT): " + Mkt() + "℃",
        "Alarm up: 30.0℃, alarm down: 10.0℃",
        "Above the upper limit: count 1, total 10 min, longest 10 min (2026-03-02 08:05:00 to 2026-03-02 "
        "08:10:00), first 2026-03-02 08:05:00",
        "Below the lower limit: count 1, total 5 min, longest 5 min (2026-03-02 08:20:00 to 2026-03-02 "
        "08:20:00), first 2026-03-02 08:20:00",
        "  2026-03-02 08:05:00 to 2026-03-02 08:10:00, above, 10 min, peak 32.5℃",
        "  2026-03-02 08:20:00 to 2026-03-02 08:20:00, below, 5 min, peak 5.0℃",
        "",
        "Channel2 (Temperature, %RH)",
        "Valid samples: 0, invalid samples: 6",
        "No valid sample",
        "Alarm off",
    };
    EXPECT_EQ(Lines(), expected);
}

TEST_F(AnalysisTextTest, ChineseLines) {
    EditionScope edition(Edition::Chinese);
    const std::vector<std::string> expected = {
        "记录分析",
        "分析范围：2026-03-02 08:00:00 至 2026-03-02 08:25:00",
        "记录数：6，记录间隔：5分",
        "行程时长：25分，记录时长：30分",
        "",
        "通道1（温度，℃）",
        "有效数据：5，无效数据：1",
        "最大值：32.5℃（2026-03-02 08:10:00）",
        "最小值：5.0℃（2026-03-02 08:20:00）",
        "平均值：21.7℃",
        "平均动力学温度（MKT）：" + Mkt() + "℃",
        "报警上限：30.0℃，报警下限：10.0℃",
        "超上限：1次，共10分，最长10分（2026-03-02 08:05:00 至 2026-03-02 08:10:00），首次2026-03-02 "
        "08:05:00",
        "超下限：1次，共5分，最长5分（2026-03-02 08:20:00 至 2026-03-02 08:20:00），首次2026-03-02 08:20:00",
        "  2026-03-02 08:05:00 至 2026-03-02 08:10:00，超上限，10分，峰值32.5℃",
        "  2026-03-02 08:20:00 至 2026-03-02 08:20:00，超下限，5分，峰值5.0℃",
        "",
        "通道2（温度，%RH）",
        "有效数据：0，无效数据：6",
        "无有效数据",
        "报警未开启",
    };
    EXPECT_EQ(Lines(), expected);
}

TEST_F(AnalysisTextTest, EmptyRangeSaysSo) {
    EditionScope edition(Edition::English);
    // First 4 after last 3 is an empty range. The title, the no-record line and a blank line come
    // before the first channel, which then shows zero samples of either kind.
    const std::vector<std::string> lines = AnalysisTextLines(AnalyseRecording(set_, 4, 3), units_);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[1], "No record in the range");
    EXPECT_EQ(lines[3], "Channel1 (Temperature, ℃)");
    EXPECT_EQ(lines[4], "Valid samples: 0, invalid samples: 0");
}

TEST(AnalysisDurationText, LargestPartAsItIsSmallerOnesWithTwoDigits) {
    struct Case {
        int64_t seconds;
        const char* english;
        const char* chinese;
    };
    const Case cases[] = {
        {0, "0 s", "0秒"},
        {30, "30 s", "30秒"},
        {60, "1 min", "1分"},
        {65, "1 min 05 s", "1分05秒"},
        {3900, "1 h 05 min", "1小时05分"},
        {86400, "1 d 00 h 00 min", "1天00小时00分"},
        {90061, "1 d 01 h 01 min 01 s", "1天01小时01分01秒"},
        {100 * 86400 + 7200, "100 d 02 h 00 min", "100天02小时00分"},
        {-120, "-2 min", "-2分"},
    };
    UnitTable units;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        // A hand-made analysis with no channels is enough, because only lines[3], the trip line,
        // is compared.
        RecordingAnalysis a;
        a.first = a.last = 0;
        a.recordCount = 1;
        a.recordInterval = 60;
        a.tripSeconds = c.seconds;
        a.recordingSeconds = 60;
        {
            EditionScope edition(Edition::English);
            // The cases show the largest part unpadded and smaller parts with two digits. For
            // example, 65 s is 1 min 05 s and 86400 s is 1 d 00 h 00 min. Seconds are left out
            // when they are zero once a whole minute is reached, and a negative length keeps its
            // sign.
            EXPECT_EQ(AnalysisTextLines(a, units)[3],
                      std::string("Trip length: ") + c.english + ", recording duration: 1 min");
        }
        // The English scope ended with its block, so this scope sets the Chinese edition for the
        // rest of the iteration.
        EditionScope edition(Edition::Chinese);
        EXPECT_EQ(AnalysisTextLines(a, units)[3], std::string("行程时长：") + c.chinese + "，记录时长：1分");
    }
}

TEST(AnalysisFigureText, OneDecimal) {
    EXPECT_EQ(AnalysisFigureText(25.0), "25.0");
    // -3276.8 is the lowest value a signed 16-bit count of tenths can hold, and 21.66 rounds to
    // 21.7.
    EXPECT_EQ(AnalysisFigureText(-3276.8), "-3276.8");
    EXPECT_EQ(AnalysisFigureText(21.66), "21.7");
}

}  // namespace
