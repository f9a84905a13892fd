/*
 * Builds the PDF report as pages of drawing items in report points, y upwards. BuildPdfReport
 * writes six heading lines on the first page, picks the visible channels, and gives each a
 * statistics line and a chart from AddChart, opening a new page after every second chart. AddChart
 * adds the frame, ticks, value labels, alarm lines, time labels and one path item. That path item
 * keeps a function that walks the channel's values only when the curve is drawn.
 */
#include "core/reports/PdfReportLayout.h"

#include <algorithm>

#include "core/history/HistoryDataSet.h"
#include "core/model/CodePage.h"
#include "core/model/DateTimeField.h"
#include "core/model/Texts.h"
#include "core/reports/ReportData.h"
#include "core/reports/ReportSource.h"

namespace {

constexpr double kLeft = 50;
constexpr double kRight = 545;
constexpr double kWidth = kRight - kLeft;
constexpr double kChartHeight = 250;
constexpr double kTextX = 10;
constexpr double kFirstPageY = 742;
constexpr double kPageTopY = 812;
constexpr double kLineStep = 10;
constexpr double kChartStep = 300;
constexpr double kAlarmValueX = 547;
// Label widths are estimated at this many points per character rather than measured with the font.
constexpr int kPointsPerCharacter = 5;
constexpr int kChartsPerPage = 2;
// Least room between an axis label and the frame, and between an alarm value and the page edge.
constexpr double kLabelClearance = 2;

// Gives an empty text for an index outside the timestamps, so an empty set's heading shows no
// time.
std::string TimeText(const HistoryDataSet& set, int index) {
    if (index < 0 || index >= static_cast<int>(set.timestamps.size())) return "";
    return FormatLocalDateTime(set.timestamps[static_cast<size_t>(index)]);
}

std::string HeadingTime(int64_t now) {
    return FormatText(Tx(TextId::PdfPrintTime), FormatLocalDateTime(now, true).c_str());
}

// index names the same channel in the set's channels and in the source's rows.
std::string StatisticsLine(const ReportSource& source, int index) {
    const ChannelSeries& channel = source.set->channels[static_cast<size_t>(index)];
    const ChannelListRow& row = source.rows[static_cast<size_t>(index)];
    // Without a valid sample in the range the figures stay empty, as in the channel list.
    auto figure = [&](double value) {
        return channel.validCount > 0 ? FormatText("%.1f", value) : std::string();
    };
    return row[kColumnChannel] + Tx(TextId::PdfStatType) + row[kColumnType] + Tx(TextId::PdfStatUnit) +
           row[kColumnUnit] + Tx(TextId::PdfStatMaximum) + figure(channel.maximum) +
           Tx(TextId::PdfStatMinimum) + figure(channel.minimum) + Tx(TextId::PdfStatAverage) +
           figure(channel.average) + Tx(TextId::PdfStatAlarmUp) + row[kColumnAlarmUpper] +
           Tx(TextId::PdfStatAlarmDown) + row[kColumnAlarmLower];
}

// The chart of one channel whose frame top is T; labels are the three time texts.
void AddChart(ReportPage& page, const ReportSource& source, int index, double T, int n,
              const std::string (&labels)[3]) {
    const HistoryDataSet& set = *source.set;
    const ChannelSeries& channel = set.channels[static_cast<size_t>(index)];
    const std::string& unit = source.units[static_cast<size_t>(index)];
    const double B = T - kChartHeight;

    ReportItem frame;
    frame.kind = ReportItem::Rect;
    frame.x1 = kLeft;
    frame.y1 = T;
    frame.x2 = kRight;
    frame.y2 = B;
    page.push_back(frame);
    for (int k = 0; k < 4; ++k) {
        // 123.75 is a quarter of kWidth (495): ticks at 50, 173.75, 297.5 and 421.25, rising into
        // the frame; the third is 5 points high, the others 2.
        const double x = kLeft + k * 123.75;
        page.push_back(LineItem(x, B, x, B + (k == 2 ? 5 : 2)));
    }
    // Quarter lines of the frame in whole points (integer division truncates toward zero).
    const int span = static_cast<int>(B - T);
    // span is negative since B lies below T: with span = -250, quarter = T - 62, half = T - 125
    // and threeQuarters = T - 187.
    const double quarter = T + span / 4, half = T + span / 2, threeQuarters = T + 3 * span / 4;
    if (source.view.showAxes)
        for (double y : {quarter, half, threeQuarters}) page.push_back(LineItem(kLeft, y, kLeft + 5, y));

    // The quarter line at T - 62 carries three quarters of the scale, because y grows upwards and
    // the frame's top is the display top.
    const double top = channel.displayTop, bottom = channel.displayBottom;
    const struct {
        double value;
        double y;
    } axisLabels[] = {{top, T - 5},
                      {bottom, B - 2},
                      {bottom + (top - bottom) / 2, half - 2},
                      {bottom + 3 * (top - bottom) / 4, quarter - 2},
                      {bottom + (top - bottom) / 4, threeQuarters - 2}};
    for (const auto& label : axisLabels) {
        const std::string text = ValueWithUnit(label.value, unit);
        // A 5-character label is assumed 25 points wide, starts at x = 20 and is fitted to 28
        // points, so it ends 2 points short of the frame at 50.
        const int assumed = kPointsPerCharacter * CharacterCount(text);
        page.push_back(FittedTextItem(kLeft - assumed - 5, label.y, text, assumed + 5 - kLabelClearance));
    }

    if (n >= 1) {
        // With n = 5 records, each step is 99 points.
        const double step = kWidth / n;
        const bool flat = top == bottom;  // no scale: every value lies on the bottom edge
        // Maps displayBottom to B and displayTop to B + 250, which is T.
        auto yOf = [=](double v) { return flat ? B : B + kChartHeight * (v - bottom) / (top - bottom); };
        if (source.view.showAlarmLines) {
            for (double limit : {channel.alarmUpper, channel.alarmLower}) {
                // A limit on or outside the display range gets no line; a NaN limit also fails
                // both comparisons.
                if (!(limit > bottom && limit < top)) continue;
                const double y = static_cast<int>(yOf(limit));
                page.push_back(LineItem(kLeft, y, kRight, y));
                // The value starts 2 points right of the frame and is fitted to the 46 points left
                // before the page edge.
                page.push_back(FittedTextItem(kAlarmValueX, y - 2, ValueWithUnit(limit, unit),
                                              kPdfPageWidth - kAlarmValueX - kLabelClearance));
            }
        }
        ReportItem curve;
        curve.kind = ReportItem::Path;
        curve.trace = [&set, &channel, B, T, step, yOf,
                       breaks = source.view.showBreakLines != 0](const CurvePointSink& point) {
            double x = kLeft, previousY = B;
            for (int i = set.rangeFirst; i <= set.rangeLast; ++i) {
                const double v = channel.values[static_cast<size_t>(i)];
                // Invalid samples drop to the bottom edge; the others are clamped into the frame.
                const double y = IsInvalidSample(v) ? B : std::clamp(yOf(v), B, T);
                const bool isFirst = i == set.rangeFirst, isLast = i == set.rangeLast;
                // The first record draws a flat segment one step long, or across the whole frame
                // when the range holds one record.
                if (isFirst) {
                    point(x, y, true);
                    point(isLast ? kRight : x + step, y, false);
                } else {
                    // The last point is set to the right edge so that summed steps cannot stop
                    // short of it.
                    x = isLast ? kRight : x + step;
                    // At a break the line drops to the bottom edge, and a new subpath starts at
                    // the previous height, so the break shows as a vertical drop.
                    if (!isLast && breaks && set.IsBreakPoint(i)) {
                        point(x, B, false);
                        point(x, previousY, true);
                    }
                    point(x, y, false);
                }
                previousY = y;
            }
        };
        page.push_back(std::move(curve));
    }

    // Time labels sit 9 points below the frame.
    const double labelY = B - 9;
    const int endLength = CharacterCount(labels[2]) * kPointsPerCharacter;
    const int middleLength = CharacterCount(labels[1]) * kPointsPerCharacter;
    // Each time label keeps to the width its position was counted with, so the end label ends at
    // the frame's right edge and the middle one is centred.
    const int startLength = CharacterCount(labels[0]) * kPointsPerCharacter;
    page.push_back(FittedTextItem(kLeft, labelY, labels[0], startLength));
    page.push_back(FittedTextItem(kRight - endLength, labelY, labels[2], endLength));
    // 247 is about half of kWidth (495), so the middle label is centred near x = 297.
    page.push_back(FittedTextItem(kLeft + 247 - middleLength / 2, labelY, labels[1], middleLength));
}

}  // namespace

ReportDocument BuildPdfReport(const ReportSource& source) {
    const HistoryDataSet& set = *source.set;
    ReportDocument document;
    document.pages.emplace_back();
    // The number of records in the selected range; 0 when the set holds none.
    const int n = set.recordCount > 0 ? set.rangeLast - set.rangeFirst + 1 : 0;

    const std::string heading[] = {
        HeadingTime(source.now),
        FormatText(Tx(TextId::PdfDeviceNumber), source.deviceNumber.c_str()),
        FormatText(Tx(TextId::PdfUserName), source.userName.c_str()),
        FormatText(Tx(TextId::PdfRecordCount), n),
        FormatText(Tx(TextId::PdfCurveStart), TimeText(set, set.rangeFirst).c_str()),
        FormatText(Tx(TextId::PdfCurveEnd), TimeText(set, set.rangeLast).c_str()),
    };
    // Heading lines go from y = 812 down in steps of 10, the sixth at 762.
    double y = kPageTopY;
    for (const std::string& line : heading) {
        document.pages.back().push_back(TextItem(kTextX, y, line));
        y -= kLineStep;
    }

    std::string labels[3];
    if (set.recordCount > 0) {
        // Clamped so that a range end outside the records still reads a real timestamp.
        const auto stamp = [&](int i) {
            return set.timestamps[static_cast<size_t>(std::clamp(i, 0, set.recordCount - 1))];
        };
        const int64_t start = stamp(set.rangeFirst), end = stamp(set.rangeLast);
        labels[0] = FormatLocalDateTime(start);
        labels[1] = FormatLocalDateTime(MiddleTime(start, end));
        labels[2] = FormatLocalDateTime(end);
    }

    // Only channels within both channelCount and the channels vector are considered.
    std::vector<int> shown;
    for (int i = 0; i < set.channelCount && i < static_cast<int>(set.channels.size()); ++i)
        if (set.channels[static_cast<size_t>(i)].visible) shown.push_back(i);

    // The first page's charts start below the heading; later pages start at the top.
    double Y = kFirstPageY;
    int onPage = 0;
    for (size_t k = 0; k < shown.size(); ++k) {
        if (onPage == kChartsPerPage) {
            document.pages.emplace_back();
            Y = kPageTopY;
            onPage = 0;
        }
        ReportPage& page = document.pages.back();
        // On the first page the statistics line is at 742 and the frame spans 730 to 480; the
        // second chart's line is at 432, with its frame from 420 to 170.
        page.push_back(TextItem(kTextX, Y, StatisticsLine(source, shown[k])));
        Y -= kLineStep;
        AddChart(page, source, shown[k], Y - 2, n, labels);
        Y -= kChartStep;
        ++onPage;
    }
    return document;
}
