#pragma once

#include "core/reports/ReportPage.h"

struct ReportSource;

// The PDF report's page: A4 portrait in points, origin at the lower-left corner, y upwards.
inline constexpr double kPdfPageWidth = 595;
inline constexpr double kPdfPageHeight = 842;
inline constexpr double kPdfFontSize = 10;
inline constexpr double kPdfLineWidth = 0.5;

// The one conversion from report points (y up from the bottom edge) to the page's y down from the top.
inline double PdfToPageY(double y) {
    return kPdfPageHeight - y;
}

// The pages of the PDF report of the set's selected range (rangeFirst..rangeLast): the heading on the
// first page, then a statistics line and a chart for every visible channel, two charts per page.
// Coordinates are report points; texts are anchored at their baseline's left end.
// The curves are traced from the source's set when drawn: the set must outlive the document.
ReportDocument BuildPdfReport(const ReportSource& source);
