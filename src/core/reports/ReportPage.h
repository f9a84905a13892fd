#pragma once

#include <string>
#include <vector>

// What a report page holds, as plain drawing items in the coordinates of its layout (PDF points with
// y upwards for the PDF report, printer pixels with y downwards for prints). The layouts are computed
// without Qt; one painter draws the items on the paged device.
struct ReportPoint {
    double x = 0;
    double y = 0;
};

struct ReportItem {
    enum Kind {
        Text,         // text at (x1, y1): baseline-left in the PDF report, top-left in prints
        ClippedText,  // text in the cell (x1, y1)-(x2, y2), left- and top-aligned, one line, clipped
        Line,         // (x1, y1) to (x2, y2)
        Rect,         // corners (x1, y1) and (x2, y2)
        Path,         // polylines, each drawn joined; a new polyline starts without a joining segment
    };
    Kind kind = Text;
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
    bool dotted = false;  // Line only
    // Text only: the room the text has from its anchor on; a wider text is narrowed to fit, its
    // anchor kept (0: no limit).
    double maxWidth = 0;
    std::string text;  // UTF-8
    std::vector<std::vector<ReportPoint>> polylines;
};

using ReportPage = std::vector<ReportItem>;

// All pages of one printed or written document, in order.
struct ReportDocument {
    std::vector<ReportPage> pages;
};

inline ReportItem TextItem(double x, double y, std::string text) {
    ReportItem item;
    item.kind = ReportItem::Text;
    item.x1 = x;
    item.y1 = y;
    item.text = std::move(text);
    return item;
}

// A text narrowed, when wider, to maxWidth from its anchor.
inline ReportItem FittedTextItem(double x, double y, std::string text, double maxWidth) {
    ReportItem item = TextItem(x, y, std::move(text));
    item.maxWidth = maxWidth;
    return item;
}

inline ReportItem LineItem(double x1, double y1, double x2, double y2, bool dotted = false) {
    ReportItem item;
    item.kind = ReportItem::Line;
    item.x1 = x1;
    item.y1 = y1;
    item.x2 = x2;
    item.y2 = y2;
    item.dotted = dotted;
    return item;
}
