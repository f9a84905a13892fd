#pragma once

#include "core/reports/ReportPage.h"

class QFont;
class QPainter;

// Draws the items of a report page with the painter's current font, in black: PDF report pages are
// in report points (y upwards, converted to the page here and nowhere else) with 0.5-point solid
// lines; print pages are in device pixels with one-pixel pens.
class ReportPainter {
public:
    enum class Units { PdfPoints, DevicePixels };

    static void Paint(QPainter& painter, const ReportPage& page, Units units);

    // The font every report and print draws with: "宋体" by name at the given point size; the
    // program's font substitution leads it to the installed CJK family.
    static QFont ReportFont(double pointSize);
};
