#pragma once

#include <functional>
#include <string>
#include <vector>

// What a report page holds, as plain drawing items in the coordinates of its layout (PDF points with
// y upwards for the PDF report, printer pixels with y downwards for prints). The layouts are computed
// without Qt; one painter draws the items on the paged device.
struct ReportPoint {
    double x = 0;
    double y = 0;
};

// Receives a curve's points in drawing order; start marks the first point of each polyline.
using CurvePointSink = std::function<void(double x, double y, bool start)>;

struct ReportItem {
    enum Kind {
        Text,         // text at (x1, y1): baseline-left in the PDF report, top-left in prints
        ClippedText,  // text in the cell (x1, y1)-(x2, y2), left- and top-aligned, one line, clipped
        Line,         // (x1, y1) to (x2, y2)
        Rect,         // corners (x1, y1) and (x2, y2)
        Path,         // polylines traced by trace, each drawn joined; a new polyline starts without a
                      // joining segment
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
    // Path only: gives the points to the sink each time it is called, from the history set the page
    // was laid out from (which must outlive the page). A chart holds a point per record; tracing it
    // when it is drawn keeps one curve's points in memory at a time instead of every channel's.
    std::function<void(const CurvePointSink&)> trace;

    // The polylines trace gives, gathered.
    std::vector<std::vector<ReportPoint>> Polylines() const {
        std::vector<std::vector<ReportPoint>> polylines;
        if (trace)
            trace([&](double x, double y, bool start) {
                if (start || polylines.empty()) polylines.emplace_back();
                polylines.back().push_back({x, y});
            });
        return polylines;
    }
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
