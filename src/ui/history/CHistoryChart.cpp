/*
 * Renders the history data set once into a kept off-screen image and lays a light overlay (cursor
 * line and value box) over it, so pointer moves repaint only small regions instead of rendering
 * again. Qt mouse events are reduced to pixel coordinates and handed to MoveTo, PressLeft,
 * ReleaseLeft and PressRight, which act by the view's mouse mode: normal shows the values of the
 * record under the pointer, zoom draws a rubber band and zooms the set to it, and drag pans the
 * set one step per move. Each read of the set's contents here holds the set's mutex. Range changes
 * go through the set's own operations, then rangeChanged is emitted and the chart renders again.
 */
#include "ui/history/CHistoryChart.h"

#include <QColorDialog>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "core/history/HistoryChartGeometry.h"
#include "core/history/HistoryDataSet.h"
#include "core/model/DeviceContext.h"
#include "ui/history/HistoryTexts.h"
#include "ui/skin/ColorRef.h"

using namespace HistoryChartGeometry;

// Mouse tracking delivers moves with no button held, so the cursor line follows the pointer; the
// opaque-paint flag fits paintEvent, which covers the whole area itself with the image or a white
// fill.
CHistoryChart::CHistoryChart(HistoryDataSet& set, UnitTable& units, QWidget* parent)
    : QWidget(parent), set_(set), units_(units) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The default picker is the standard colour dialog, seeded with the current colour; an invalid
    // result is a cancel and leaves the colour as it was.
    pickColour = [this](QColor* colour) {
        const QColor chosen = QColorDialog::getColor(*colour, this);
        if (!chosen.isValid()) return false;
        *colour = chosen;
        return true;
    };
}

bool CHistoryChart::HasData() const {
    // No records, an invalid set or a hidden chart all count as no data, and the mouse handlers
    // that check this then do nothing.
    return set_.recordCount > 0 && set_.dataValid && isVisible();
}

void CHistoryChart::DataChanged() {
    set_.RecordsChanged();
}

void CHistoryChart::RedrawChart() {
    // With an invalid set or a zero-sized area, kept_ is left as it is; paintEvent shows white
    // while dataValid is 0.
    if (!set_.dataValid || width() <= 0 || height() <= 0) return;
    // Drawn at the screen's pixel density, so the curves stay sharp on a scaled desktop; drawn over
    // the kept image when it has the size, since a new one costs fresh pages on every drag step.
    const qreal ratio = devicePixelRatioF();
    // Example: a 400x300 chart at ratio 1.5 needs a 600x450 image; the ratio set on it lets
    // painters keep working in widget units.
    const QSize pixels = size() * ratio;
    if (kept_.size() != pixels || kept_.format() != QImage::Format_RGB32)
        kept_ = QImage(pixels, QImage::Format_RGB32);
    kept_.setDevicePixelRatio(ratio);
    {
        // The worker may write the set meanwhile, so the lock covers the whole draw.
        std::lock_guard<std::mutex> lock(set_.Mutex());
        renderer_.Draw(set_, view_, kept_);
    }
    ++renders_;
    // The overlay belonged to the old picture; it is dropped and the next pointer move builds it
    // again.
    ClearOverlay();
    update();
}

void CHistoryChart::EraseChart() {
    // A null kept image makes paintEvent fill the area white.
    kept_ = QImage();
    ClearOverlay();
    dragging_ = false;
    update();
}

void CHistoryChart::ClearOverlay() {
    // The old overlay regions are invalidated before they are forgotten, so the next paint
    // restores the kept image under them; the line's region is height()+1 tall because the line
    // runs down to y = height().
    if (cursorX_ >= 0) update(cursorX_, 0, 1, height() + 1);
    if (!box_.isNull()) update(QRect(boxAt_, box_.deviceIndependentSize().toSize()));
    cursorX_ = -1;
    box_ = QImage();
}

// The kept image goes first, so the cursor line and value box land on top of it.
void CHistoryChart::PaintShown(QPainter& p) const {
    p.drawImage(0, 0, kept_);
    if (cursorX_ >= 0) {
        p.setPen(ColorFromRef(kCursorLineColour));
        p.drawLine(cursorX_, 0, cursorX_, height());
    }
    if (!box_.isNull()) p.drawImage(boxAt_, box_);
}

QImage CHistoryChart::ShownImage() const {
    if (kept_.isNull()) return QImage();
    // Drawn on a copy, so the overlay never reaches kept_; the same painting as the screen gives
    // the picture as shown.
    QImage shown = kept_.copy();
    QPainter p(&shown);
    PaintShown(p);
    return shown;
}

void CHistoryChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (kept_.isNull() || !set_.dataValid) {
        p.fillRect(rect(), Qt::white);
        return;
    }
    PaintShown(p);
}

void CHistoryChart::resizeEvent(QResizeEvent*) {
    if (set_.dataValid)
        RedrawChart();
    else
        EraseChart();
}

// Builds one text line per channel (its 1-based number, record r's value and unit), then the
// record's time, all under the lock; a channel with fewer than r+1 values gets an empty value, and
// an r past the timestamps adds no time line.
void CHistoryChart::BuildValueBox(int r, int x, int y) {
    const int w = width(), h = height();
    QStringList lines;
    const uint32_t background = view_.backgroundColour;
    {
        std::lock_guard<std::mutex> lock(set_.Mutex());
        for (const ChannelSeries& c : set_.channels) {
            const std::string unit = units_.Lookup(c.unitCode);
            const QString value =
                r < static_cast<int>(c.values.size()) ? HistoryTexts::Value(c.values[r]) : QString();
            lines << QString::fromStdString(FormatText(Tx(TextId::HistValueBoxLine), c.channelNumber + 1,
                                                       value.toUtf8().constData(), unit.c_str()));
        }
        if (r < static_cast<int>(set_.timestamps.size())) lines << HistoryTexts::Time(set_.timestamps[r]);
    }
    const int boxHeight = ValueBoxHeight(static_cast<int>(lines.size()) - 1);
    // The old overlay is cleared and the new cursor line set before the box is placed, so the line
    // still moves when ValueBoxOrigin finds no place for the box and returns.
    ClearOverlay();
    cursorX_ = x;
    update(x, 0, 1, h + 1);
    int bx = 0, by = 0;
    if (!ValueBoxOrigin(x, y, w, h, boxHeight, &bx, &by)) return;
    // The box is also drawn at screen density, filled with the chart's background; each text line
    // has a white opaque background.
    box_ = QImage(QSize(kValueBoxWidth, boxHeight) * devicePixelRatioF(), QImage::Format_RGB32);
    box_.setDevicePixelRatio(devicePixelRatioF());
    box_.fill(ColorFromRef(background));
    QPainter p(&box_);
    QFont font = p.font();
    font.setPixelSize(12);
    p.setFont(font);
    p.setBackgroundMode(Qt::OpaqueMode);
    p.setBackground(Qt::white);
    p.setPen(Qt::black);
    // Line j takes its own slot starting at kValueBoxLineHeight times j.
    for (int j = 0; j < lines.size(); ++j)
        p.drawText(QRect(0, kValueBoxLineHeight * j, kValueBoxWidth, kValueBoxLineHeight),
                   Qt::AlignLeft | Qt::AlignTop, lines[j]);
    boxAt_ = QPoint(bx, by);
    update(QRect(boxAt_, box_.deviceIndependentSize().toSize()));
}

void CHistoryChart::MoveTo(int x, int y) {
    if (!HasData()) return;
    const int w = width(), h = height();
    const int mode = view_.mouseMode, showLine = view_.showCursorLine;
    int r = 0;
    bool empty = false;
    {
        std::lock_guard<std::mutex> lock(set_.Mutex());
        empty = set_.RangeEmpty();
        // A query window between two records has no spacing to divide by; the formula's "at most
        // rangeLast" then gives the record just before the window.
        if (!empty)
            r = RecordAtX(x, w, set_.rangeFirst, set_.rangeLast);
        else if (set_.recordCount > 0)
            r = std::clamp(set_.rangeLast, 0, set_.recordCount - 1);
    }
    // A pointer outside the area ends a drag and removes the overlay; a zoom in progress is not
    // cancelled here.
    if (x < 0 || x > w || y < 0 || y > h) {
        dragging_ = false;
        ClearOverlay();
        return;
    }
    // Zoom mode shows no cursor: the window's value and time cells are cleared instead.
    if (mode == kMouseZoom) {
        setCursor(Qt::CrossCursor);
        emit cursorCleared();
        return;
    }
    if (mode == kMouseDrag) {
        setCursor(Qt::SizeAllCursor);
        if (dragging_) {
            // Each move pans by the offset from the previous move and then moves the anchor, so
            // the steps add up: moves from x=100 to 103 to 107 pan by 3 and then by 4.
            set_.PanByStep(x - anchor_.x(), y - anchor_.y());
            anchor_ = QPoint(x, y);
            emit rangeChanged();
            RedrawChart();
        }
        return;
    }
    unsetCursor();
    // The window is told the record even for an empty range, where r is the clamped record before
    // the window.
    emit cursorRecord(r);
    if (empty) return;  // a query window between two records: no curve, no cursor line or box
    if (showLine) BuildValueBox(r, x, y);
}

void CHistoryChart::PressLeft(int x, int y) {
    // The area test includes x = width() and y = height(), the same bounds MoveTo accepts.
    if (!HasData() || !rect().adjusted(0, 0, 1, 1).contains(x, y)) return;
    if (view_.mouseMode == kMouseZoom) {
        setCursor(Qt::CrossCursor);
        zooming_ = true;
        zoomFrom_ = QPoint(x, y);
        // The rubber band is created on the first zoom as a child of the chart and reused after
        // that.
        if (!band_) band_ = new QRubberBand(QRubberBand::Rectangle, this);
        band_->setGeometry(QRect(zoomFrom_, QSize()));
        band_->show();
    } else if (view_.mouseMode == kMouseDrag) {
        setCursor(Qt::SizeAllCursor);
        dragging_ = true;
        anchor_ = QPoint(x, y);
    }
}

void CHistoryChart::ReleaseLeft(int x, int y) {
    if (view_.mouseMode == kMouseDrag) {
        dragging_ = false;
        return;
    }
    if (!zooming_) return;
    zooming_ = false;
    if (band_) band_->hide();
    const int w = width(), h = height();
    // A release outside the area is clamped to its edges; only a release at the exact pressing
    // point is ignored, while a rectangle flat in one direction still zooms.
    x = std::clamp(x, 0, w);
    y = std::clamp(y, 0, h);
    const int x1 = std::min(x, zoomFrom_.x()), x2 = std::max(x, zoomFrom_.x());
    const int y1 = std::min(y, zoomFrom_.y()), y2 = std::max(y, zoomFrom_.y());
    if (x1 == x2 && y1 == y2) return;
    set_.ZoomToRect(w, h, x1, y1, x2, y2);
    emit rangeChanged();
    RedrawChart();
}

void CHistoryChart::PressRight(int x, int y) {
    if (!HasData() || !rect().adjusted(0, 0, 1, 1).contains(x, y)) return;
    // The right button acts only in zoom mode, where it resets the zoom.
    if (view_.mouseMode != kMouseZoom) return;
    setCursor(Qt::CrossCursor);
    emit cursorCleared();
    set_.ResetZoom();
    emit rangeChanged();
    RedrawChart();
}

void CHistoryChart::ZoomToRecords(int first, int last) {
    if (!set_.dataValid) return;
    int count = 0;
    std::vector<std::pair<double, double>> scales;
    {
        std::lock_guard<std::mutex> lock(set_.Mutex());
        count = set_.recordCount;
        if (count <= 0) return;
        // The value scales are saved first because the set's zoom also changes them; they are put
        // back only if the channel count is unchanged, since the lock is released in between.
        for (const ChannelSeries& c : set_.channels) scales.emplace_back(c.displayTop, c.displayBottom);
    }
    // Example: with 100 records, first -5 and last 200 become 0 and 99; a last below first is
    // raised to first.
    first = std::clamp(first, 0, count - 1);
    last = std::clamp(last, first, count - 1);
    // The set's own zoom on a chart one pixel per record wide and one high: exactly these records, and
    // its value scales are given back afterwards.
    set_.ResetZoom();
    set_.ZoomToRect(count, 1, first, 0, last, 1);
    {
        std::lock_guard<std::mutex> lock(set_.Mutex());
        if (set_.channels.size() == scales.size())
            for (size_t k = 0; k < scales.size(); ++k) {
                set_.channels[k].displayTop = scales[k].first;
                set_.channels[k].displayBottom = scales[k].second;
            }
    }
    emit rangeChanged();
    RedrawChart();
}

void CHistoryChart::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // The band is normalized, so dragging up or left from the press point still gives a valid
    // rectangle.
    if (zooming_ && band_) band_->setGeometry(QRect(zoomFrom_, at).normalized());
    MoveTo(at.x(), at.y());
}

void CHistoryChart::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton) PressLeft(at.x(), at.y());
    if (event->button() == Qt::RightButton) PressRight(at.x(), at.y());
}

void CHistoryChart::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton) ReleaseLeft(at.x(), at.y());
}

void CHistoryChart::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !isVisible()) return;
    QColor colour = ColorFromRef(view_.backgroundColour);
    // No picker, or a cancel, leaves the background unchanged.
    if (!pickColour || !pickColour(&colour)) return;
    view_.backgroundColour = RefFromColor(colour);
    RedrawChart();
}

void CHistoryChart::leaveEvent(QEvent*) {
    // During a zoom the band and zoom state stay: the press grabbed the mouse, so the release
    // still arrives here and completes the zoom.
    if (zooming_) return;
    dragging_ = false;
    ClearOverlay();
}
