#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "core/history/HistoryDataSet.h"
#include "core/model/CodePage.h"
#include "core/model/DateTimeField.h"
#include "core/model/Edition.h"
#include "core/reports/PdfReportLayout.h"
#include "core/reports/PrintLayout.h"
#include "core/reports/ReportData.h"
#include "core/reports/ReportSource.h"
#include "support/EditionScope.h"
#include "support/TimeZoneScope.h"

namespace {

// channels x records, one minute apart, display 0..100, alarms 80 / 20, values rising from 10.
struct History {
    TimeZoneScope zone{"Asia/Shanghai"};  // first, so the timestamps below are taken in it
    HistoryDataSet set;
    ReportSource source;

    History(int channels, int records) {
        set.channelCount = channels;
        set.channels.resize(static_cast<size_t>(channels));
        const int64_t t0 = LocalToEpoch(2024, 5, 6, 7, 8, 9);
        for (int i = 0; i < records; ++i) set.timestamps.push_back(t0 + 60 * i);
        for (int k = 0; k < channels; ++k) {
            ChannelSeries& c = set.channels[static_cast<size_t>(k)];
            c.channelNumber = k;
            c.displayTop = 100;
            c.displayBottom = 0;
            c.alarmUpper = 80;
            c.alarmLower = 20;
            c.validCount = records;
            for (int i = 0; i < records; ++i) c.values.push_back(10 + i % 50);
        }
        set.recordCount = records;
        set.rangeFirst = 0;
        set.rangeLast = records - 1;
        source.set = &set;
        for (int k = 0; k < channels; ++k) {
            ChannelListRow row;
            row[kColumnChannel] = "通道" + std::to_string(k + 1);
            row[kColumnUnit] = "℃";
            source.rows.push_back(row);
            source.units.push_back("℃");
        }
        source.deviceNumber = "ZV001234";
        source.now = t0;
    }
};

std::vector<const ReportItem*> ItemsOf(const ReportPage& page, ReportItem::Kind kind) {
    std::vector<const ReportItem*> items;
    for (const ReportItem& item : page)
        if (item.kind == kind) items.push_back(&item);
    return items;
}

const ReportItem* TextStarting(const ReportPage& page, const std::string& prefix) {
    for (const ReportItem& item : page)
        if ((item.kind == ReportItem::Text || item.kind == ReportItem::ClippedText) &&
            item.text.rfind(prefix, 0) == 0)
            return &item;
    return nullptr;
}

// The text item reading exactly text, or nullptr.
const ReportItem* TextEqual(const ReportPage& page, const std::string& text) {
    for (const ReportItem& item : page)
        if (item.kind == ReportItem::Text && item.text == text) return &item;
    return nullptr;
}

PrintMetrics Metrics() {
    PrintMetrics m;
    m.width = 9600;
    m.height = 13440;
    m.textHeight = 40;
    m.textWidth = [](const std::string& text) { return 20 * CharacterCount(text); };
    return m;
}

}  // namespace

TEST(ReportDataTest, PrintRangeFollowsTheDialogTimes) {
    History h(1, 10);
    const int64_t t0 = h.set.timestamps.front();
    struct Case {
        int64_t start, end;
        int first, last;
    } cases[] = {
        {t0 + 3600, t0 + 7200, 9, 9},  // after the last record: that record alone
        {t0 - 600, t0 - 60, 0, 0},     // before the first record: the first alone
        {t0 + 120, t0 + 120, 2, 2},    // equal times on a record
        {t0 + 130, t0 + 170, 3, 2},    // between two records: no record
        {t0 - 1, t0 + 540, 0, 9},
    };
    for (const Case& c : cases) {
        const PrintRange range = ComputePrintRange(h.set, c.start, c.end);
        EXPECT_EQ(range.first, c.first) << c.start - t0;
        EXPECT_EQ(range.last, c.last) << c.start - t0;
    }
    EXPECT_EQ(ComputePrintRange(h.set, t0 + 130, t0 + 170).Count(), 0);
}

TEST(ReportDataTest, StatisticsSkipInvalidSamplesAndNeverDivideByZero) {
    History h(2, 6);
    h.set.channels[0].values = {InvalidSample, 4, -2.5, InvalidSample, 7, 1};
    h.set.channels[1].values.assign(6, InvalidSample);
    h.set.channels[1].values[5] = 3;  // outside the range below
    ComputeReportStatistics(h.set, 0, 4);
    const ChannelSeries& a = h.set.channels[0];
    EXPECT_EQ(a.reportValidCount, 3);
    EXPECT_DOUBLE_EQ(a.reportMaximum, 7);
    EXPECT_DOUBLE_EQ(a.reportMinimum, -2.5);
    EXPECT_DOUBLE_EQ(a.reportAverage, 8.5 / 3);
    const ChannelSeries& b = h.set.channels[1];
    EXPECT_EQ(b.reportValidCount, 0);
    EXPECT_DOUBLE_EQ(b.reportAverage, 0);  // not NaN
    EXPECT_EQ(ReportFigureText(b, b.reportAverage), "");
    EXPECT_EQ(ReportFigureText(a, a.reportAverage), "2.8");

    // An empty range (first > last) leaves every channel without a sample.
    ComputeReportStatistics(h.set, 3, 2);
    EXPECT_EQ(h.set.channels[0].reportValidCount, 0);
}

TEST(ReportDataTest, PagesMiddleTimeAndReportPath) {
    struct Pages {
        int records, pages;
    } pages[] = {{-1, 0}, {0, 0}, {1, 1}, {50, 1}, {51, 2}, {120, 3}};
    for (const Pages& p : pages) EXPECT_EQ(DataPageCount(p.records), p.pages) << p.records;
    EXPECT_EQ(DataPageFirstRecord(7, 1), 7);
    EXPECT_EQ(DataPageFirstRecord(7, 3), 107);

    EXPECT_EQ(MiddleTime(100, 201), 150);
    EXPECT_EQ(MiddleTime(100, 100), 100);
    EXPECT_EQ(MiddleTime(100, 40), 100);  // never before the start
    EXPECT_EQ(MiddleTime(-101, 0), -51);  // truncated toward zero

    struct Path {
        const char* chosen;
        const char* written;
    } paths[] = {{"report.pdf", "report.pdf"},
                 {"report.PDF", "report.PDF.pdf"},
                 {"report", "report.pdf"},
                 {"a.pdf/report", "a.pdf/report.pdf"},
                 {"report.pdf.txt", "report.pdf.txt.pdf"}};
    for (const Path& p : paths) EXPECT_EQ(PdfReportPath(p.chosen), p.written);
}

TEST(PdfReportLayoutTest, TwoChartsAPageAndHeadingOnlyOnTheFirst) {
    History h(4, 20);
    h.set.channels[1].visible = 0;
    const ReportDocument doc = BuildPdfReport(h.source);
    ASSERT_EQ(doc.pages.size(), 2u);
    struct Frame {
        size_t page;
        double top, bottom;
    } frames[] = {{0, 730, 480}, {0, 420, 170}, {1, 800, 550}};
    std::vector<std::vector<const ReportItem*>> rects = {ItemsOf(doc.pages[0], ReportItem::Rect),
                                                         ItemsOf(doc.pages[1], ReportItem::Rect)};
    ASSERT_EQ(rects[0].size(), 2u);
    ASSERT_EQ(rects[1].size(), 1u);
    for (size_t k = 0; k < 3; ++k) {
        const ReportItem* rect = rects[frames[k].page][k == 2 ? 0 : k];
        EXPECT_EQ(rect->x1, 50);
        EXPECT_EQ(rect->x2, 545);
        EXPECT_EQ(rect->y1, frames[k].top);
        EXPECT_EQ(rect->y2, frames[k].bottom);
    }
    // Heading on page 1 from 812 down to 762; page 2 starts with the third shown channel (通道4).
    const ReportItem* heading = TextStarting(doc.pages[0], "打印时间：2024-05-06 07:08:09");
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->y1, 812);
    ASSERT_NE(TextStarting(doc.pages[0], "曲线结束时间：2024-05-06 07:27:09"), nullptr);
    EXPECT_EQ(TextStarting(doc.pages[0], "曲线结束时间")->y1, 762);
    EXPECT_EQ(TextStarting(doc.pages[0], "通道1,类型:")->y1, 742);
    EXPECT_EQ(TextStarting(doc.pages[0], "通道3,类型:")->y1, 432);
    EXPECT_EQ(TextStarting(doc.pages[0], "通道2"), nullptr);
    EXPECT_EQ(TextStarting(doc.pages[1], "打印时间"), nullptr);
    EXPECT_EQ(TextStarting(doc.pages[1], "通道4,类型:")->y1, 812);
}

TEST(PdfReportLayoutTest, NoShownChannelGivesTheHeadingOnly) {
    History h(2, 5);
    for (auto& c : h.set.channels) c.visible = 0;
    const ReportDocument doc = BuildPdfReport(h.source);
    ASSERT_EQ(doc.pages.size(), 1u);
    EXPECT_EQ(doc.pages[0].size(), 6u);
    EXPECT_NE(TextStarting(doc.pages[0], "数据总数：5"), nullptr);
}

TEST(PdfReportLayoutTest, EmptyRangeDrawsFrameTicksAndLabelsOnly) {
    History h(1, 10);
    h.set.rangeFirst = 4;
    h.set.rangeLast = 3;
    const ReportDocument doc = BuildPdfReport(h.source);
    const ReportPage& page = doc.pages[0];
    EXPECT_EQ(ItemsOf(page, ReportItem::Rect).size(), 1u);
    EXPECT_EQ(ItemsOf(page, ReportItem::Line).size(), 7u);  // 4 bottom ticks + 3 left ticks, no alarm line
    EXPECT_TRUE(ItemsOf(page, ReportItem::Path).empty());
    for (const char* label : {"100.0℃", "0.0℃", "50.0℃", "75.0℃", "25.0℃"})
        EXPECT_NE(TextStarting(page, label), nullptr) << label;
    EXPECT_NE(TextStarting(page, "数据总数：0"), nullptr);
    EXPECT_EQ(TextStarting(page, "80.0℃"), nullptr);
}

TEST(PdfReportLayoutTest, ChartGeometryTicksLabelsAlarmsAndCurve) {
    History h(1, 5);
    ChannelSeries& c = h.set.channels[0];
    c.values = {150, -20, InvalidSample, 50, 100};
    c.alarmUpper = 100;  // equal to the top: no line
    c.alarmLower = 30.3;
    h.set.breakPoints = {3};
    const ReportDocument doc = BuildPdfReport(h.source);
    const ReportPage& page = doc.pages[0];
    const double T = 730, B = 480;

    std::vector<const ReportItem*> lines = ItemsOf(page, ReportItem::Line);
    ASSERT_EQ(lines.size(), 8u);
    const double tickTops[] = {B + 2, B + 2, B + 5, B + 2};
    for (int k = 0; k < 4; ++k) {
        EXPECT_DOUBLE_EQ(lines[k]->x1, 50 + k * 123.75);
        EXPECT_DOUBLE_EQ(lines[k]->y2, tickTops[k]);
    }
    EXPECT_EQ(lines[4]->y1, T - 62);
    EXPECT_EQ(lines[5]->y1, T - 125);
    EXPECT_EQ(lines[6]->y1, T - 187);
    // The lower alarm line at the truncated y of 30.3 and its value right of the frame.
    EXPECT_EQ(lines[7]->y1, static_cast<int>(B + 75.75));
    EXPECT_EQ(lines[7]->x2, 545);
    const ReportItem* alarm = TextStarting(page, "30.3℃");
    ASSERT_NE(alarm, nullptr);
    EXPECT_EQ(alarm->x1, 547);
    EXPECT_EQ(alarm->y1, lines[7]->y1 - 2);
    EXPECT_EQ(alarm->maxWidth, 595 - 547 - 2);  // narrowed rather than run off the page
    // Axis labels: five points a character left of the frame.
    const ReportItem* top = TextStarting(page, "100.0℃");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->x1, 50 - 5 * 6 - 5);
    EXPECT_EQ(top->y1, T - 5);
    EXPECT_EQ(top->maxWidth, 5 * 6 + 5 - 2);  // ends at least two points left of the frame
    EXPECT_EQ(TextStarting(page, "75.0℃")->y1, T - 62 - 2);

    // Curve: above the top on the top edge, below the bottom and invalid on the bottom edge; the
    // break at record 3 drops to the bottom and restarts at the previous height.
    const std::vector<const ReportItem*> paths = ItemsOf(page, ReportItem::Path);
    ASSERT_EQ(paths.size(), 1u);
    const auto& polylines = paths[0]->Polylines();
    ASSERT_EQ(polylines.size(), 2u);
    const double step = 495.0 / 5;
    const std::vector<ReportPoint> first = {
        {50, T}, {50 + step, T}, {50 + step, B}, {50 + 2 * step, B}, {50 + 3 * step, B}};
    ASSERT_EQ(polylines[0].size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_DOUBLE_EQ(polylines[0][i].x, first[i].x) << i;
        EXPECT_DOUBLE_EQ(polylines[0][i].y, first[i].y) << i;
    }
    ASSERT_EQ(polylines[1].size(), 3u);
    EXPECT_DOUBLE_EQ(polylines[1][0].y, B);
    EXPECT_DOUBLE_EQ(polylines[1][1].y, B + 125);
    EXPECT_DOUBLE_EQ(polylines[1][2].x, 545);
    EXPECT_DOUBLE_EQ(polylines[1][2].y, T);
    // Time labels: start, middle, end.
    EXPECT_EQ(TextStarting(page, "2024-05-06 07:08:09")->x1, 50);
    EXPECT_EQ(TextStarting(page, "2024-05-06 07:12:09")->x1, 545 - 5 * 19);
    EXPECT_EQ(TextStarting(page, "2024-05-06 07:10:09")->x1, 50 + 247 - 95 / 2);
    EXPECT_EQ(TextStarting(page, "2024-05-06 07:10:09")->y1, B - 9);
    for (const char* label : {"2024-05-06 07:08:09", "2024-05-06 07:10:09", "2024-05-06 07:12:09"})
        EXPECT_EQ(TextStarting(page, label)->maxWidth, 5 * 19) << label;
}

TEST(PrintLayoutTest, SeparateChartsTwoAPageInChineseAllOnOnePageInEnglish) {
    for (Edition edition : {Edition::Chinese, Edition::English}) {
        EditionScope scope(edition);
        History h(4, 30);
        h.set.channels[2].visible = 0;
        ComputeReportStatistics(h.set, 0, 29);
        const auto pages = BuildCurvePages(h.source, {0, 29}, true, Metrics());
        size_t charts = 0;
        for (const ReportPage& page : pages) charts += ItemsOf(page, ReportItem::Rect).size();
        EXPECT_EQ(charts, 3u);
        const int xUnit = 100, yUnit = 140;
        if (edition == Edition::Chinese) {
            ASSERT_EQ(pages.size(), 2u);
            // Second page: the chart at the top (L = 12 for its statistics), no heading.
            EXPECT_EQ(TextStarting(pages[1], "通道4,类型:")->y1, 12 * yUnit);
            EXPECT_EQ(ItemsOf(pages[1], ReportItem::Rect)[0]->y1, 14 * yUnit);
            EXPECT_EQ(TextStarting(pages[1], "打印时间"), nullptr);
            EXPECT_EQ(TextStarting(pages[0], "通道1,类型:")->x1, 2 * xUnit);
        } else {
            ASSERT_EQ(pages.size(), 1u);
            EXPECT_EQ(TextStarting(pages[0], "通道1,Type:")->x1, xUnit);
            EXPECT_NE(TextStarting(pages[0], "time："), nullptr);
        }
        EXPECT_EQ(TextStarting(pages[0], "通道3"), nullptr);
    }
}

TEST(PrintLayoutTest, CombinedChartDrawsHiddenChannelsAndOneScaleForOneChannel) {
    History h(3, 10);
    h.set.channels[1].visible = 0;
    h.set.channels[1].displayTop = 200;
    ComputeReportStatistics(h.set, 0, 9);
    auto pages = BuildCurvePages(h.source, {0, 9}, false, Metrics());
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(ItemsOf(pages[0], ReportItem::Path).size(), 3u);
    EXPECT_NE(TextStarting(pages[0], "通道2,类型:"), nullptr);
    EXPECT_NE(TextStarting(pages[0], "100.0℃/200.0℃"), nullptr);
    for (const char* label : {"通道1", "通道2", "通道3"}) EXPECT_NE(TextStarting(pages[0], label), nullptr);

    History single(1, 10);
    ComputeReportStatistics(single.set, 0, 9);
    pages = BuildCurvePages(single.source, {0, 9}, false, Metrics());
    const ReportItem* top = TextStarting(pages[0], "100.0℃");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->text, "100.0℃");
}

TEST(PrintLayoutTest, LabelsLeftOfTheFrameStayOnThePrintableArea) {
    History h(2, 10);
    h.source.units = {"m3/h", "%RH"};
    ComputeReportStatistics(h.set, 0, 9);
    // "100.0m3/h/100.0%RH" is 18 characters, 360 pixels with the test metrics.
    struct Case {
        int width;  // printable width: xUnit = width / 96, the combined frame's left = 14 xUnit
        double x, maxWidth;
    } cases[] = {
        {9600, 1400 - 2 - 360, 0},  // room enough: right-aligned two pixels left of the frame
        {1920, 0, 280 - 2},         // too narrow: from the left edge, narrowed to the room
    };
    for (const Case& c : cases) {
        PrintMetrics metrics = Metrics();
        metrics.width = c.width;
        const auto pages = BuildCurvePages(h.source, {0, 9}, false, metrics);
        const ReportItem* top = TextStarting(pages[0], "100.0m3/h/100.0%RH");
        ASSERT_NE(top, nullptr) << c.width;
        EXPECT_EQ(top->x1, c.x) << c.width;
        EXPECT_EQ(top->maxWidth, c.maxWidth) << c.width;
    }
}

TEST(PrintLayoutTest, NoValidSampleLeavesTheFiguresEmpty) {
    History h(1, 10);
    h.set.channels[0].values.assign(10, InvalidSample);
    ComputeReportStatistics(h.set, 0, 9);
    const auto pages = BuildCurvePages(h.source, {0, 9}, true, Metrics());
    const ReportItem* line = TextStarting(pages[0], "通道1,");
    ASSERT_NE(line, nullptr);
    EXPECT_NE(line->text.find(",最大值:,最小值:,平均值:,报警上限:"), std::string::npos) << line->text;
}

TEST(PrintLayoutTest, DataPagesHoldFiftyRowsNumberedInTheWholeSet) {
    History h(2, 130);
    h.set.channels[1].values[61] = InvalidSample;
    const PrintRange range{10, 129};  // 120 records
    ASSERT_EQ(DataPageCount(range.Count()), 3);
    const int rowsPerPage[] = {50, 50, 20};
    for (int p = 1; p <= 3; ++p) {
        const ReportPage page = BuildDataPage(h.source, range, p, Metrics());
        // Index, time and two values per row after the header's four cells.
        EXPECT_EQ(page.size(), 4u + 4u * rowsPerPage[p - 1]) << p;
        EXPECT_EQ(page[0].text, "序号");
        EXPECT_EQ(page[2].text, "通道1℃");
        EXPECT_EQ(page[4].text, std::to_string(10 + (p - 1) * 50 + 1));
    }
    const ReportPage second = BuildDataPage(h.source, range, 2, Metrics());
    const ReportItem* err = TextStarting(second, "ERR");
    ASSERT_NE(err, nullptr);
    // Record 61 is row 2 of page 2: rows are H / 51 high, the header is row 0.
    EXPECT_EQ(err->y1, 2 * (13440 / 51));
    // Cells: index from c, value cells W / 60 into their column.
    const int c = 9600 / 12;
    EXPECT_EQ(second[4].x1, c);
    EXPECT_EQ(second[6].x1, c + c + 3 * c / 5 + 9600 / 60 + 2 * 9600 / 12 + 9600 / 60);
}

// Channels 1, 2 and 4 enabled: the combined chart names each curve by its channel's number, not by
// its position among the enabled channels.
TEST(PrintLayoutTest, CombinedChartLabelsCurvesByChannelNumber) {
    for (Edition edition : {Edition::Chinese, Edition::English}) {
        EditionScope scope(edition);
        History h(3, 10);
        h.set.channels[2].channelNumber = 3;
        ComputeReportStatistics(h.set, 0, 9);
        const auto pages = BuildCurvePages(h.source, {0, 9}, false, Metrics());
        ASSERT_EQ(pages.size(), 1u);
        const ReportPage& page = pages[0];
        const bool chinese = edition == Edition::Chinese;
        const std::string prefix = chinese ? "通道" : "CH_";
        std::vector<const ReportItem*> labels;
        for (int number : {1, 2, 4}) {
            labels.push_back(TextEqual(page, prefix + std::to_string(number)));
            EXPECT_NE(labels.back(), nullptr) << prefix << number;
        }
        EXPECT_EQ(TextEqual(page, prefix + "3"), nullptr) << prefix;
        // Every curve ends in a leader line to its own label.
        const auto curves = ItemsOf(page, ReportItem::Path);
        ASSERT_EQ(curves.size(), 3u);
        for (size_t k = 0; k < 3; ++k) {
            if (!labels[k]) continue;
            const ReportPoint end = curves[k]->Polylines().back().back();
            bool led = false;
            for (const ReportItem* line : ItemsOf(page, ReportItem::Line))
                led = led || (!line->dotted && line->x1 == end.x && line->y1 == end.y &&
                              line->x2 == labels[k]->x1 && line->y2 == labels[k]->y1);
            EXPECT_TRUE(led) << labels[k]->text;
        }
    }
}

// A data page's headings must stay apart: a channel's name and unit fill its column, so without a
// gap they read as one run of text. Each heading's cell ends a clear gap before the next begins.
TEST(PrintLayoutTest, DataPageHeadingsKeepApart) {
    for (Edition edition : {Edition::Chinese, Edition::English}) {
        EditionScope scope(edition);
        for (int channels : {1, 3, edition == Edition::Chinese ? 6 : 8}) {
            History h(channels, 3);
            const PrintMetrics metrics = Metrics();
            const ReportPage page = BuildDataPage(h.source, {0, 2}, 1, metrics);
            std::vector<const ReportItem*> headings;
            for (const ReportItem& item : page)
                if (item.kind == ReportItem::ClippedText && item.y1 == 0) headings.push_back(&item);
            ASSERT_EQ(headings.size(), static_cast<size_t>(2 + channels));
            for (size_t i = 0; i + 1 < headings.size(); ++i)
                EXPECT_GE(headings[i + 1]->x1 - headings[i]->x2, metrics.width / 120)
                    << channels << ": " << headings[i]->text << " / " << headings[i + 1]->text;
            // A channel's heading stands over its values.
            const int firstValue = 2 + channels + 2;  // header cells, then the row's index and time
            EXPECT_EQ(headings[2]->x1, page[firstValue].x1) << channels;
            for (const ReportItem& cell : page) EXPECT_LE(cell.x2, metrics.width) << cell.text;
        }
    }
}

TEST(PrintLayoutTest, EnglishCombinedChartLabelsTheFirstTwoChannelsInARow) {
    EditionScope scope(Edition::English);
    History h(3, 10);
    h.set.channels[1].alarmUpper = 70;
    ComputeReportStatistics(h.set, 0, 9);
    const PrintMetrics metrics = Metrics();
    const auto pages = BuildCurvePages(h.source, {0, 9}, false, metrics);
    ASSERT_EQ(pages.size(), 1u);
    const ReportPage& page = pages[0];
    const ReportItem* rect = ItemsOf(page, ReportItem::Rect)[0];
    const double fifth = (rect->x2 - rect->x1) / 5;
    const ReportItem* first = TextStarting(page, "CH_1");
    const ReportItem* second = TextStarting(page, "CH_2");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->x1, rect->x1);
    EXPECT_EQ(second->x1, rect->x1 + 5 * fifth);
    EXPECT_GT(first->y1, rect->y2);
    EXPECT_EQ(TextStarting(page, "70.0℃")->x1, rect->x1 + 3 * fifth);
    EXPECT_NE(TextStarting(page, "通道2,Type:"), nullptr);
    EXPECT_NE(TextStarting(page, "通道1,Type:")->text.find(",Alarm down:"), std::string::npos);
    // Three curves; the first two end in a leader line to their name in the row, the third to its
    // own name in a second row below; every alarm line is dotted.
    EXPECT_EQ(ItemsOf(page, ReportItem::Path).size(), 3u);
    const ReportItem* third = TextEqual(page, "CH_3");
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->x1, rect->x1);
    EXPECT_GT(third->y1, first->y1);
    int leaders = 0, thirdLeaders = 0, alarmLines = 0;
    for (const ReportItem* line : ItemsOf(page, ReportItem::Line)) {
        if (!line->dotted && line->y2 == first->y1) ++leaders;
        if (!line->dotted && line->y2 == third->y1) ++thirdLeaders;
        if (line->dotted && line->x1 == rect->x1 && line->x2 == rect->x2) ++alarmLines;
    }
    EXPECT_EQ(leaders, 2);
    EXPECT_EQ(thirdLeaders, 1);
    EXPECT_EQ(alarmLines, 6);
}

TEST(PrintLayoutTest, EnglishDataTableFitsThePageForEveryChannelCount) {
    EditionScope scope(Edition::English);
    for (int channels : {1, 2, 8}) {
        History h(channels, 3);
        h.set.channels[0].values[1] = InvalidSample;
        const PrintMetrics metrics = Metrics();
        const ReportPage page = BuildDataPage(h.source, {0, 2}, 1, metrics);
        ASSERT_EQ(page.size(), static_cast<size_t>(2 + channels + 3 * (2 + channels))) << channels;
        EXPECT_EQ(page[0].text, "Index");
        EXPECT_EQ(page[1].text, "Time");
        EXPECT_EQ(page[2].text, "通道1(℃)");
        for (const ReportItem& cell : page) {
            EXPECT_GE(cell.x1, 0) << cell.text;
            EXPECT_LE(cell.x2, metrics.width) << channels << " " << cell.text;
        }
        // An invalid sample reads "ERR" in the printed table of both editions.
        const ReportItem* err = TextStarting(page, "ERR");
        ASSERT_NE(err, nullptr);
        EXPECT_EQ(err->text, "ERR");
    }
}
