#include "ui/history/HistoryChartRenderer.h"

#include <QFont>
#include <QImage>
#include <QLine>
#include <QPainter>
#include <QPen>
#include <QVector>
#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/history/HistoryChartGeometry.h"
#include "core/history/HistoryChartView.h"
#include "core/history/HistoryDataSet.h"
#include "ui/skin/ColorRef.h"

using namespace HistoryChartGeometry;

namespace {

QPen SolidPen(uint32_t bgr) {
    QPen pen(ColorFromRef(bgr));
    pen.setWidth(1);
    return pen;
}

QPen DottedPen(uint32_t bgr) {
    QPen pen = SolidPen(bgr);
    pen.setStyle(Qt::DotLine);
    return pen;
}

// A scale the curves can be drawn with: a flat or inverted-to-nothing span has no pixel per value.
bool Drawable(const ChannelSeries& c) {
    const double span = c.displayTop - c.displayBottom;
    return span != 0 && std::isfinite(span);
}

// Text of the axis at its top-left corner, black on an opaque white box.
void AxisText(QPainter& p, int x, int y, double value) {
    const QString text = QString::asprintf("%.1f", value);
    const QRect box = p.fontMetrics().boundingRect(text);
    const QRect at(x, y, box.width() + 1, p.fontMetrics().height());
    p.fillRect(at, Qt::white);
    p.setPen(Qt::black);
    p.drawText(at, Qt::AlignLeft | Qt::AlignTop, text);
}

}  // namespace

void HistoryChartRenderer::Draw(const HistoryDataSet& set, const HistoryChartView& view, QImage& target) {
    // The layout is in window pixels; a high-density image only draws it finer.
    const int w = qRound(target.deviceIndependentSize().width());
    const int h = qRound(target.deviceIndependentSize().height());
    QPainter p(&target);
    p.setRenderHint(QPainter::Antialiasing, false);
    QFont font = p.font();
    font.setPixelSize(12);
    p.setFont(font);

    p.fillRect(0, 0, w, h, ColorFromRef(view.backgroundColour));
    p.setPen(SolidPen(0));
    const QPoint border[] = {{0, 0}, {w - 1, 0}, {w - 1, h - 1}, {0, h - 1}, {0, 0}};
    p.drawPolyline(border, 5);
    const double q = (w - 1) * 0.25;
    for (int t = 0; t < 4; ++t) {
        // A tick of n pixels covers rows h-1 up to h-n: Qt's line includes both of its ends.
        const int x = ToPixel(q * t);
        p.drawLine(x, h - 1, x, h - (t == 2 ? 15 : 10));
    }
    if (set.channelCount == 0) return;

    if (view.showAxes) DrawAxes(p, set, w, h);
    if (set.recordCount <= 0) return;
    const int first = set.rangeFirst, last = std::min(set.rangeLast, set.recordCount - 1);
    // An empty range (a query window between two records) still shows the alarm lines, only no curve.
    const bool curves = !set.RangeEmpty() && first >= 0 && first <= last;
    const bool envelope = curves && last - first + 1 > w;
    for (int k = 0; k < static_cast<int>(set.channels.size()); ++k) {
        const ChannelSeries& c = set.channels[k];
        if (!c.visible || !Drawable(c)) continue;
        if (view.showAlarmLines) {
            p.setPen(DottedPen(c.colour));
            for (double limit : {c.alarmUpper, c.alarmLower}) {
                // Strict: a limit lying on an edge of the scale is not drawn.
                if (c.displayBottom < limit && limit < c.displayTop) {
                    const int y = ValuePixel(h, c.displayTop, c.displayBottom, limit);
                    p.drawLine(0, y, w, y);
                }
            }
        }
        if (!curves || static_cast<int>(c.values.size()) <= last) continue;
        if (envelope)
            DrawEnvelope(p, target, set, view.showBreakLines != 0, k, w, h);
        else
            DrawPoints(p, set, view.showBreakLines != 0, c, w, h);
    }
}

void HistoryChartRenderer::DrawAxes(QPainter& p, const HistoryDataSet& set, int /*w*/, int h) {
    for (int k = 0; k < static_cast<int>(set.channels.size()); ++k) {
        const ChannelSeries& c = set.channels[k];
        if (!c.visible) continue;
        const int col = AxisColumn(k);
        const double top = c.displayTop, bottom = c.displayBottom;
        const QPen pen = SolidPen(c.colour);
        p.setPen(pen);
        const QPoint bracket[] = {{col - 5, 0}, {col - 15, 0}, {col - 15, h - 1}, {col - 5, h - 1}};
        p.drawPolyline(bracket, 4);
        p.drawLine(col - 15, h / 2, col - 5, h / 2);
        p.drawLine(col - 5, h / 4, col - 15, h / 4);
        p.drawLine(col - 5, (3 * h) / 4, col - 15, (3 * h) / 4);
        AxisText(p, col, 1, top);
        AxisText(p, col, h - 17, bottom);
        AxisText(p, col, h / 2 - 8, bottom + (top - bottom) * 0.5);
        AxisText(p, col, h / 4 - 8, bottom + (top - bottom) * 3 * 0.25);
        AxisText(p, col, (3 * h) / 4 - 8, bottom + (top - bottom) * 0.25);
    }
}

// Every record its own point: the first record is a segment one record wide, the last ends on the
// right edge, a break point drops a dotted line under the point before it.
void HistoryChartRenderer::DrawPoints(QPainter& p, const HistoryDataSet& set, bool breakLines,
                                      const ChannelSeries& c, int w, int h) {
    const int first = set.rangeFirst, last = set.rangeLast;
    const double px = RecordSpacing(w, first, last);
    const double top = c.displayTop, bottom = c.displayBottom;
    QVector<QPoint> curve;
    curve.reserve(last - first + 2);
    QVector<QLine> breaks;
    double x = 0;
    int xp = 0, yp = 0;
    for (int i = first; i <= last; ++i) {
        const int y = ValuePixel(h, top, bottom, c.values[i]);
        if (i == first) {
            curve.append(QPoint(0, y));
        } else if (breakLines && i != last && set.IsBreakPoint(i)) {
            breaks.append(QLine(xp, yp, xp, h));
        }
        x = i == last ? w : x + px;
        curve.append(QPoint(ToPixel(x), y));
        xp = ToPixel(x);
        yp = y;
    }
    if (!breaks.isEmpty()) {
        p.setPen(DottedPen(c.colour));
        p.drawLines(breaks);
    }
    p.setPen(SolidPen(c.colour));
    p.drawPolyline(curve.constData(), curve.size());
}

namespace {

// Pixel rows further out than this are drawn through QPainter: its clipping of lines with far-off ends
// rounds differently from the rule WriteColumns follows.
constexpr int kDirectRowLimit = 1 << 16;
constexpr int kStrip = 16;  // columns written together, one cache line of a scan line

// Rows y with top[j] <= y <= bottom[j] of n columns of one scan line take the colour.
inline void FillRow(uint32_t* row, const int* top, const int* bottom, int y, uint32_t colour, int n) {
    for (int j = 0; j < n; ++j) {
        const uint32_t old = row[j];
        row[j] = top[j] <= y && y <= bottom[j] ? colour : old;
    }
}

// FillRow for a whole strip.
inline void FillStripRow(uint32_t* row, const int* top, const int* bottom, int y, uint32_t colour) {
#if defined(__SSE2__)
    const __m128i yy = _mm_set1_epi32(y), cc = _mm_set1_epi32(static_cast<int>(colour));
    for (int j = 0; j < kStrip; j += 4) {
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + j));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + j));
        const __m128i out = _mm_or_si128(_mm_cmpgt_epi32(t, yy), _mm_cmpgt_epi32(yy, b));
        auto* p = reinterpret_cast<__m128i*>(row + j);
        const __m128i old = _mm_loadu_si128(p);
        _mm_storeu_si128(p, _mm_or_si128(_mm_and_si128(out, old), _mm_andnot_si128(out, cc)));
    }
#else
    FillRow(row, top, bottom, y, colour, kStrip);
#endif
}

}  // namespace

// More records than pixel columns: per column one vertical line over the column's smallest and
// largest value, joined to the next column from the column's last record to the next one's first.
void HistoryChartRenderer::DrawEnvelope(QPainter& p, QImage& target, const HistoryDataSet& set,
                                        bool breakLines, int channel, int w, int h) {
    const ChannelSeries& c = set.channels[channel];
    const BlockSummary& s = set.Summary(channel);
    const int first = set.rangeFirst, last = set.rangeLast;
    const int n = last - first + 1;
    const double px = RecordSpacing(w, first, last);
    const double top = c.displayTop, bottom = c.displayBottom;
    const double* v = c.values.data() + first;
    auto xOf = [&](int k) { return k == n - 1 ? w : ToPixel((k + 1) * px); };
    auto yOf = [&](double value) { return ValuePixel(h, top, bottom, value); };

    columns_.clear();
    for (int k = 0; k < n;) {
        const int col = xOf(k);
        int kHi = std::clamp(static_cast<int>(std::ceil((col + 1) / px)) - 2, k, n - 1);
        while (kHi + 1 < n && xOf(kHi + 1) == col) ++kHi;
        while (kHi > k && xOf(kHi) != col) --kHi;
        double lo, hi;
        s.Extent(first + k, first + kHi, &lo, &hi);
        const int ya = yOf(lo), yb = yOf(hi);
        columns_.push_back({col, std::min(ya, yb), std::max(ya, yb), yOf(v[k]), yOf(v[kHi])});
        k = kHi + 1;
    }

    if (breakLines) DrawBreaks(p, set, c, w, h);  // under the curve
    const int y0 = yOf(v[0]);
    if (!WriteColumns(target, RgbFromRef(c.colour), w, h)) DrawColumnLines(p, c, y0);
}

// The envelope as QPainter lines: a point at the first record, per column its join from the previous
// column and its vertical line.
void HistoryChartRenderer::DrawColumnLines(QPainter& p, const ChannelSeries& c, int y0) {
    QVector<QLine> lines;
    lines.reserve(2 * static_cast<int>(columns_.size()) + 1);
    lines.append(QLine(0, y0, columns_.front().x, y0));
    for (size_t i = 0; i < columns_.size(); ++i) {
        const Column& col = columns_[i];
        if (i > 0) lines.append(QLine(columns_[i - 1].x, columns_[i - 1].lastY, col.x, col.firstY));
        lines.append(QLine(col.x, col.top, col.x, col.bottom));
    }
    p.setPen(SolidPen(c.colour));
    p.drawLines(lines);
}

// The same pixels as DrawColumnLines, written into the scan lines. A 1-pixel solid line from (x, ya)
// to (x + 1, yb) sets the rows from ya up to but not including yb in column x and row yb in column
// x + 1 (both columns when ya == yb), so every column gets one span: its vertical line widened by the
// part of the join to its right neighbour. False (nothing written) when the image or the columns do
// not allow it; the caller then draws the lines.
bool HistoryChartRenderer::WriteColumns(QImage& target, uint32_t colour, int w, int h) {
    const QImage::Format format = target.format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
        format != QImage::Format_ARGB32_Premultiplied)
        return false;
    if (target.devicePixelRatio() != 1.0 || columns_.empty() || columns_.front().x != 0) return false;
    for (size_t i = 0; i < columns_.size(); ++i) {
        const Column& col = columns_[i];
        if (i > 0 && col.x != columns_[i - 1].x + 1) return false;
        for (int y : {col.top, col.bottom, col.firstY, col.lastY})
            if (y < -kDirectRowLimit || y > kDirectRowLimit) return false;
    }

    spanTop_.assign(static_cast<size_t>(w), h);
    spanBottom_.assign(static_cast<size_t>(w), -1);
    for (size_t i = 0; i < columns_.size(); ++i) {
        const Column& col = columns_[i];
        if (col.x >= w) break;
        int t = col.top, b = col.bottom;
        if (i + 1 < columns_.size()) {
            const int next = columns_[i + 1].firstY;
            if (col.lastY < next) b = std::max(b, next - 1);
            if (col.lastY > next) t = std::min(t, next + 1);
        }
        spanTop_[col.x] = std::max(t, 0);
        spanBottom_[col.x] = std::min(b, h - 1);
    }

    uchar* bits = target.bits();
    const qsizetype stride = target.bytesPerLine();
    for (int x0 = 0; x0 < w; x0 += kStrip) {
        const int count = std::min(kStrip, w - x0);
        const int* top = spanTop_.data() + x0;
        const int* bottom = spanBottom_.data() + x0;
        int yMin = h, yMax = -1;
        for (int j = 0; j < count; ++j) {
            yMin = std::min(yMin, top[j]);
            yMax = std::max(yMax, bottom[j]);
        }
        for (int y = yMin; y <= yMax; ++y) {
            uint32_t* row = reinterpret_cast<uint32_t*>(bits + y * stride) + x0;
            if (count == kStrip)
                FillStripRow(row, top, bottom, y, colour);
            else
                FillRow(row, top, bottom, y, colour, count);
        }
    }
    return true;
}

void HistoryChartRenderer::DrawBreaks(QPainter& p, const HistoryDataSet& set, const ChannelSeries& c, int w,
                                      int h) {
    if (set.breakPoints.empty()) return;
    const int first = set.rangeFirst, last = set.rangeLast;
    const int n = last - first + 1;
    const double px = RecordSpacing(w, first, last);
    auto xOf = [&](int k) { return k == n - 1 ? w : ToPixel((k + 1) * px); };
    auto yOf = [&](double value) { return ValuePixel(h, c.displayTop, c.displayBottom, value); };
    // One dotted line per column is enough: the one from the highest point covers the others.
    QVector<QLine> breaks;
    auto it = std::upper_bound(set.breakPoints.begin(), set.breakPoints.end(), first);
    for (; it != set.breakPoints.end() && *it < last; ++it) {
        const int xp = xOf(*it - 1 - first);
        const int yp = yOf(c.values[*it - 1]);
        if (!breaks.isEmpty() && breaks.back().x1() == xp) {
            if (yp < breaks.back().y1()) breaks.back().setP1(QPoint(xp, yp));
        } else {
            breaks.append(QLine(xp, yp, xp, h));
        }
    }
    if (!breaks.isEmpty()) {
        p.setPen(DottedPen(c.colour));
        p.drawLines(breaks);
    }
}
