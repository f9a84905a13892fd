#include "ui/reports/ReportPainter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "core/reports/PdfReportLayout.h"

namespace {
constexpr char kReportFace[] = "宋体";
// Narrowest a cell's text is drawn before it is clipped instead.
constexpr double kMinCellTextScale = 0.6;
}  // namespace

QFont ReportPainter::ReportFont(double pointSize) {
    QFont font(QString::fromUtf8(kReportFace));
    font.setPointSizeF(pointSize);
    return font;
}

void ReportPainter::Paint(QPainter& painter, const ReportPage& page, Units units) {
    const bool pdf = units == Units::PdfPoints;
    auto at = [pdf](double x, double y) { return QPointF(x, pdf ? PdfToPageY(y) : y); };
    QPen solid(Qt::black);
    solid.setWidthF(pdf ? kPdfLineWidth : 1.0);
    solid.setCapStyle(Qt::FlatCap);
    QPen dotted = solid;
    dotted.setStyle(Qt::DotLine);
    painter.setPen(solid);
    painter.setBrush(Qt::NoBrush);
    const QFontMetricsF metrics(painter.font(), painter.device());
    const double ascent = metrics.ascent();

    for (const ReportItem& item : page) {
        switch (item.kind) {
            case ReportItem::Text: {
                const QString text = QString::fromUtf8(item.text);
                // The PDF report places text by its baseline, prints by the top of the line.
                const QPointF anchor = at(item.x1, item.y1) + QPointF(0, pdf ? 0 : ascent);
                const double width = item.maxWidth > 0 ? metrics.horizontalAdvance(text) : 0;
                if (width <= item.maxWidth) {
                    painter.drawText(anchor, text);
                    break;
                }
                // The installed CJK family draws digits wider than the half-width glyphs the layout
                // counts with; narrowing such a label keeps it off the frame and on the page.
                painter.save();
                painter.translate(anchor);
                painter.scale(item.maxWidth / width, 1);
                painter.drawText(QPointF(0, 0), text);
                painter.restore();
                break;
            }
            case ReportItem::ClippedText: {
                const QRectF cell = QRectF(at(item.x1, item.y1), at(item.x2, item.y2)).normalized();
                const QString text = QString::fromUtf8(item.text);
                // A text wider than its cell (a channel's name and unit over a narrow column) is
                // narrowed, within reason, to leave a space before the next cell; what still does
                // not fit is clipped.
                const double width = metrics.horizontalAdvance(text);
                const double room = cell.width() - metrics.horizontalAdvance(QLatin1Char(' '));
                const double scale =
                    width > cell.width() && room > 0 ? std::max(room / width, kMinCellTextScale) : 1.0;
                painter.save();
                painter.setClipRect(cell);
                painter.translate(cell.topLeft());
                painter.scale(scale, 1);
                painter.drawText(QRectF(0, 0, cell.width() / scale, cell.height()),
                                 Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
                painter.restore();
                break;
            }
            case ReportItem::Line:
                painter.setPen(item.dotted ? dotted : solid);
                painter.drawLine(at(item.x1, item.y1), at(item.x2, item.y2));
                painter.setPen(solid);
                break;
            case ReportItem::Rect:
                painter.drawRect(QRectF(at(item.x1, item.y1), at(item.x2, item.y2)).normalized());
                break;
            case ReportItem::Path: {
                // Traced twice, to count the points and to add them, so that the path holds exactly
                // its points and is the one copy of the curve while it is drawn.
                QPainterPath path;
                if (item.trace) {
                    int elements = 0;
                    item.trace([&elements](double, double, bool) { ++elements; });
                    path.reserve(elements);
                    item.trace([&](double x, double y, bool start) {
                        if (start)
                            path.moveTo(at(x, y));
                        else
                            path.lineTo(at(x, y));
                    });
                }
                painter.strokePath(path, solid);
                break;
            }
        }
    }
}
