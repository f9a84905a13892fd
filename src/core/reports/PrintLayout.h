#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/reports/ReportData.h"
#include "core/reports/ReportPage.h"

struct ReportSource;

// The printer page a print is laid out for, in printer pixels (y downwards), and the measure of the
// print font on it. The layout unit is the printable size divided by the screen's pixels per inch.
struct PrintMetrics {
    int width = 0;   // printable width
    int height = 0;  // printable height
    int screenDpiX = 96;
    int screenDpiY = 96;
    std::function<int(const std::string&)> textWidth;
    int textHeight = 0;

    int XUnit() const { return screenDpiX > 0 ? width / screenDpiX : 0; }
    int YUnit() const { return screenDpiY > 0 ? height / screenDpiY : 0; }
};

// The curve pages of a print of range: the heading, then one chart per visible channel (two a page in
// the Chinese edition, all on one page in the English edition) or all channels in one chart.
// Texts are anchored at their top-left corner. Reads the channels' report statistics.
// The curves are traced from the source's set when drawn: the set must outlive the pages.
std::vector<ReportPage> BuildCurvePages(const ReportSource& source, const PrintRange& range, bool separate,
                                        const PrintMetrics& metrics);

// Data page p (from 1) of range: the header row and up to 50 records.
ReportPage BuildDataPage(const ReportSource& source, const PrintRange& range, int page,
                         const PrintMetrics& metrics);
