/*
 * Turns a history set and the print dialog's choices into report figures: record ranges,
 * per-channel statistics, data-page arithmetic, label times and output texts.
 * ComputeReportStatistics fills the channels' report fields under the set's lock. ReportFigureText
 * later reads the count it left to decide whether a figure is shown. The page helpers share
 * kRowsPerDataPage.
 */
#include "core/reports/ReportData.h"

#include <algorithm>
#include <mutex>

#include "core/history/HistoryDataSet.h"
#include "core/model/Texts.h"

PrintRange ComputePrintRange(const HistoryDataSet& set, int64_t start, int64_t end) {
    return {set.FirstAtOrAfter(start), set.LastAtOrBefore(end)};
}

void ComputeReportStatistics(HistoryDataSet& set, int first, int last) {
    std::lock_guard<std::mutex> lock(set.Mutex());
    // Clamping keeps the indices inside the set. A first index above the last leaves every channel
    // at count 0.
    first = std::max(first, 0);
    last = std::min(last, set.recordCount - 1);
    for (ChannelSeries& channel : set.channels) {
        int count = 0;
        double sum = 0, maximum = 0, minimum = 0;
        const int end = std::min(last, static_cast<int>(channel.values.size()) - 1);
        for (int i = first; i <= end; ++i) {
            const double value = channel.values[static_cast<size_t>(i)];
            if (IsInvalidSample(value)) continue;
            // The first valid sample seeds both extremes, so an all-negative channel never keeps
            // the starting maximum of 0.
            if (count == 0 || value > maximum) maximum = value;
            if (count == 0 || value < minimum) minimum = value;
            sum += value;
            ++count;
        }
        channel.reportValidCount = count;
        channel.reportMaximum = maximum;
        channel.reportMinimum = minimum;
        // No valid sample: nothing to average, and nothing is divided by zero.
        channel.reportAverage = count > 0 ? sum / count : 0.0;
    }
}

std::string ReportFigureText(const ChannelSeries& channel, double figure) {
    if (channel.reportValidCount < 1) return "";
    return FormatText("%.1f", figure);
}

int DataPageCount(int records) {
    if (records < 1) return 0;
    // Ceiling division: 120 records give (120 + 49) / 50 = 3 pages.
    return (records + kRowsPerDataPage - 1) / kRowsPerDataPage;
}

int DataPageFirstRecord(int printFirst, int page) {
    // Page 3 of a range starting at record 10 begins at 10 + 2 * 50 = 110.
    return printFirst + (page - 1) * kRowsPerDataPage;
}

int64_t MiddleTime(int64_t start, int64_t end) {
    // Halve the difference in unsigned arithmetic so that extreme stamps cannot overflow.
    const int64_t middle =
        end >= start
            ? start + static_cast<int64_t>((static_cast<uint64_t>(end) - static_cast<uint64_t>(start)) / 2)
            : start;
    return std::max(middle, start);
}

std::string ValueWithUnit(double value, const std::string& unit) {
    return FormatText("%.1f%s", value, unit.c_str());
}

std::string PdfReportPath(const std::string& chosenPath) {
    const size_t slash = chosenPath.find_last_of('/');
    const size_t point = chosenPath.find_last_of('.');
    const bool hasPdf = point != std::string::npos && (slash == std::string::npos || point > slash) &&
                        chosenPath.compare(point + 1, std::string::npos, "pdf") == 0;
    return hasPdf ? chosenPath : chosenPath + ".pdf";
}
