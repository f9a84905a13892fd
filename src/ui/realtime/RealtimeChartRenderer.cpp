/*
 * Renders the real-time chart into a caller-owned image in layers. The background and border come
 * first, then each visible channel's curve, then the axis brackets with their numbers, then the
 * cursor line with its value texts, and last the bottom ticks. Later layers cover earlier ones.
 * The cursor texts are placed by CursorTextPlace, which moves them off the axis numbers measured
 * by AxesBand. Draw also calls data.PlaceCursor, so it changes the data as well as reading it.
 */
#include "ui/realtime/RealtimeChartRenderer.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QStringList>
#include <QVector>
#include <algorithm>
#include <utility>

#include "core/model/DateTimeField.h"
#include "core/model/Texts.h"
#include "core/model/UnitTable.h"
#include "core/realtime/RealtimeCurve.h"
#include "core/realtime/RealtimeData.h"
#include "ui/skin/ColorRef.h"

namespace {
// Channel k's numbers start at column 65 + 60·k, and its bracket lies 5 to 15 px left of that. For
// example, channel 2 has its numbers at 185 and its bracket at 170..180. A hidden channel keeps
// its column, so a gap stays where it would be.
constexpr int kAxisFirstColumn = 65;
constexpr int kAxisColumnStep = 60;
// Row pitch of the cursor text block, which has one line per channel plus the time line.
constexpr int kTextLineHeight = 20;
// Ten ticks, each 10 px tall, along the bottom edge.
constexpr int kTickCount = 10;
constexpr int kTickLength = 10;

// A text at its top-left corner, black on an opaque white box, as the chart's default text.
void BoxedText(QPainter& p, int x, int y, const QString& text) {
    // The box is one pixel wider than the text's advance and one font line tall. Filling it first
    // keeps the text readable over curves and brackets.
    const QRect at(x, y, p.fontMetrics().horizontalAdvance(text) + 1, p.fontMetrics().height());
    p.fillRect(at, Qt::white);
    p.setPen(Qt::black);
    p.drawText(at, Qt::AlignLeft | Qt::AlignTop, text);
}

// Copies the channel's ring slots into sample order (k = 0 first, through SlotOfSample) and hands
// them to RealtimeCurveSegments, together with whether the ring is full. It draws the returned
// segments solid or dashed as each one says.
void DrawCurve(QPainter& p, const RealtimeData& data, const RealtimeChannel& c, int w, int h) {
    std::vector<double> values(static_cast<size_t>(data.sampleCount));
    for (int k = 0; k < data.sampleCount; ++k)
        values[static_cast<size_t>(k)] = c.samples[static_cast<size_t>(data.SlotOfSample(k))];
    const bool full = data.sampleCount == kRealtimeRingSize;
    // Segments are gathered in two batches, so each style needs one pen change and one drawLines
    // call.
    QVector<QLine> solid, dashed;
    for (const CurveSegment& s : RealtimeCurveSegments(values, full, w, h, c.rangeUpper, c.rangeLower))
        (s.dashed ? dashed : solid).append(QLine(s.x1, s.y1, s.x2, s.y2));
    QPen pen(ColorFromRef(c.colour));
    pen.setWidth(1);
    p.setPen(pen);
    p.drawLines(solid);
    pen.setStyle(Qt::DashLine);
    p.setPen(pen);
    p.drawLines(dashed);
}

// One decimal place: 12.345 gives "12.3".
QString AxisNumber(double v) {
    return QString::asprintf("%.1f", v);
}

// The band the visible channels' axis numbers take, from the first bracket to the end of the widest
// number of the last column; empty when no axis is drawn.
std::pair<int, int> AxesBand(const QPainter& p, const RealtimeData& data) {
    // -1 means no visible channel has been seen yet. The first visible channel's bracket (col -
    // 15) sets left, and each visible channel's wider number (top or bottom) can push right.
    // Example: only channel 1 visible, with 40 px numbers, gives left = 110 and right = 125 + 40 +
    // 1 = 166.
    int left = -1, right = -1;
    for (int k = 0; k < data.ChannelCount(); ++k) {
        const RealtimeChannel& c = data.channels[static_cast<size_t>(k)];
        if (!c.visible) continue;
        const int col = kAxisFirstColumn + kAxisColumnStep * k;
        if (left < 0) left = col - 15;
        const int widest = std::max(p.fontMetrics().horizontalAdvance(AxisNumber(c.rangeUpper)),
                                    p.fontMetrics().horizontalAdvance(AxisNumber(c.rangeLower)));
        right = std::max(right, col + widest + 1);
    }
    return {left, right};
}

// For each visible channel, draws a bracket in its colour over the full height, 15 to 5 px left of
// its column, with marks at a quarter, half and three quarters. Five numbers are placed at those
// heights, interpolated between the range's lower and upper bounds.
void DrawAxes(QPainter& p, const RealtimeData& data, int h) {
    for (int k = 0; k < data.ChannelCount(); ++k) {
        const RealtimeChannel& c = data.channels[static_cast<size_t>(k)];
        if (!c.visible) continue;
        const int col = kAxisFirstColumn + kAxisColumnStep * k;
        const double top = c.rangeUpper, bottom = c.rangeLower;
        QPen pen(ColorFromRef(c.colour));
        pen.setWidth(1);
        p.setPen(pen);
        const QPoint bracket[] = {{col - 5, 0}, {col - 15, 0}, {col - 15, h - 1}, {col - 5, h - 1}};
        p.drawPolyline(bracket, 4);
        p.drawLine(col - 15, h / 2, col - 5, h / 2);
        p.drawLine(col - 5, h / 4, col - 15, h / 4);
        p.drawLine(col - 5, (3 * h) / 4, col - 15, (3 * h) / 4);
        BoxedText(p, col, 1, AxisNumber(top));
        BoxedText(p, col, h - 17, AxisNumber(bottom));
        // Middle numbers sit 8 px above their mark. Row h/4 is nearer the top, so it shows 75% of
        // the range. For example, range 0..100 at h = 200 gives 75.0 at row 50, 50.0 at row 100
        // and 25.0 at row 150.
        BoxedText(p, col, h / 2 - 8, AxisNumber(bottom + (top - bottom) * 0.5));
        BoxedText(p, col, h / 4 - 8, AxisNumber(bottom + (top - bottom) * 3 * 0.25));
        BoxedText(p, col, (3 * h) / 4 - 8, AxisNumber(bottom + (top - bottom) * 0.25));
    }
}

// Draws the cursor line at the x PlaceCursor returns. When cursorIndex names a ring slot, it also
// draws a text block: one line for every channel (hidden ones included) with its number counted
// from 1, its value and its unit, then a line with that sample's local time.
void DrawCursor(QPainter& p, RealtimeData& data, UnitTable& units, int w, int h) {
    const double x = data.PlaceCursor(w);
    p.setPen(Qt::black);
    p.drawLine(static_cast<int>(x), 0, static_cast<int>(x), h);
    // An index outside the ring leaves only the line, with no texts.
    if (data.cursorIndex < 0 || data.cursorIndex >= kRealtimeRingSize) return;
    const CursorTextOrigin at = RealtimeCursorTextOrigin(x, data.cursorY, w, h);
    const size_t slot = static_cast<size_t>(data.cursorIndex);
    QStringList lines;
    for (int i = 0; i < data.ChannelCount(); ++i) {
        const RealtimeChannel& c = data.channels[static_cast<size_t>(i)];
        lines << QString::fromStdString(FormatText(Tx(TextId::RealCursorLine), c.channelNumber + 1,
                                                   RealtimeValueText(c.samples[slot]).c_str(),
                                                   units.Lookup(c.unitCode).c_str()));
    }
    lines << QString::fromStdString(FormatLocalDateTime(data.sampleTimes[slot]));
    // The block is as wide as its widest line plus the box's extra pixel, and 20 px per line tall.
    // For example, three channels give four lines, so 80 px.
    int width = 0;
    for (const QString& line : lines) width = std::max(width, p.fontMetrics().horizontalAdvance(line) + 1);
    const QSize block(width, kTextLineHeight * static_cast<int>(lines.size()));
    // The axis band is passed only when axes are drawn; -1, -1 tells CursorTextPlace there is
    // nothing to avoid.
    const QPoint place = RealtimeChartRenderer::CursorTextPlace(
        QPoint(at.x, at.y), block, data.showAxes ? AxesBand(p, data) : std::pair<int, int>{-1, -1},
        QSize(w, h));
    for (int i = 0; i < lines.size(); ++i) BoxedText(p, place.x(), place.y() + kTextLineHeight * i, lines[i]);
}
}  // namespace

QPoint RealtimeChartRenderer::CursorTextPlace(QPoint origin, QSize block, std::pair<int, int> axesBand,
                                              QSize chart) {
    QPoint place = origin;
    // Texts over the axis numbers would hide both: they move right of the axes instead, or as far
    // right as the chart allows.
    const auto [left, right] = axesBand;
    // Example: band 50..166 and a 120 px block at x 100 overlap. On a 600 px chart, 166 + 4 + 120
    // = 290 ≤ 600, so x becomes 170. On a 250 px chart, x becomes max(0, 130) = 130.
    if (left >= 0 && place.x() < right && place.x() + block.width() > left)
        place.setX(right + 4 + block.width() <= chart.width() ? right + 4
                                                              : std::max(0, chart.width() - block.width()));
    // A line per channel: with many channels the block is taller than the room the texts were
    // given below the pointer; its last lines stay on the chart.
    place.setY(std::max(0, std::min(place.y(), chart.height() - block.height())));
    return place;
}

void RealtimeChartRenderer::Draw(RealtimeData& data, UnitTable& units, QImage& target) {
    // The chart takes the target's size, so it fills whatever image the caller allocated.
    const int w = target.width(), h = target.height();
    QPainter p(&target);
    // With antialiasing off, one-pixel lines stay on whole pixels.
    p.setRenderHint(QPainter::Antialiasing, false);
    QFont font = p.font();
    font.setPixelSize(12);
    p.setFont(font);

    p.fillRect(0, 0, w, h, ColorFromRef(data.backgroundColour));
    p.setPen(Qt::black);
    // The last point repeats the first, so the frame closes on the image's outermost pixels.
    const QPoint border[] = {{0, 0}, {w - 1, 0}, {w - 1, h - 1}, {0, h - 1}, {0, 0}};
    p.drawPolyline(border, 5);

    // With no channels, only the background, border and ticks appear. Curves and cursor need at
    // least one sample; axes do not.
    if (data.ChannelCount() > 0) {
        if (data.sampleCount > 0)
            for (const RealtimeChannel& c : data.channels)
                if (c.visible) DrawCurve(p, data, c, w, h);
        if (data.showAxes) DrawAxes(p, data, h);
        if (data.showValues && data.sampleCount > 0) DrawCursor(p, data, units, w, h);
    }

    p.setPen(Qt::black);
    for (int k = 0; k < kTickCount; ++k) {
        // A tick of n pixels covers rows h-1 up to h-n: Qt's line includes both of its ends.
        const int x = static_cast<int>(static_cast<int64_t>(k) * w / kTickCount);
        p.drawLine(x, h - 1, x, h - kTickLength);
    }
}
