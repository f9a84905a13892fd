/*
 * Draws one channel's excursions over the analysed record range: a time axis labelled at both ends
 * and the middle, above a bar whose upper half marks excursions above and whose lower half marks
 * excursions below. SetExcursions keeps a pointer to the excursion list rather than a copy, so the
 * list must stay alive and unchanged while the strip shows it. Painting and hit-testing share
 * per-pixel-column tables. EnsureColumns rebuilds them only when the width changes, or after
 * SetExcursions resets the cached width. A left click on a mark selects it and emits
 * excursionClicked with its index, and tooltips come from the describe callback.
 */
#include "ui/analysis/CExcursionStrip.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

#include "core/history/HistoryChartGeometry.h"
#include "ui/history/HistoryTexts.h"

namespace {
constexpr int kLabelPixels = 10;
constexpr int kAxisY = 14;
constexpr int kBarTop = 18;
constexpr int kHalfHeight = 11;
// A click this close to a mark still takes it: a one-record excursion of a long range is one pixel.
constexpr int kReach = 3;

QFont LabelFont(QFont font) {
    font.setPixelSize(kLabelPixels);
    return font;
}
}  // namespace

CExcursionStrip::CExcursionStrip(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize CExcursionStrip::sizeHint() const {
    // Height 18 + 2 * 11 + 2 = 42: the label row and axis, the two halves with their one-pixel
    // divider, and room for the frame.
    return QSize(400, kBarTop + 2 * kHalfHeight + 2);
}

QSize CExcursionStrip::minimumSizeHint() const {
    return QSize(100, sizeHint().height());
}

void CExcursionStrip::SetExcursions(int first, int last, int64_t firstTime, int64_t lastTime,
                                    const std::vector<Excursion>* excursions, const QColor& colour) {
    first_ = first;
    last_ = last;
    firstTime_ = firstTime;
    lastTime_ = lastTime;
    excursions_ = excursions;
    colour_ = colour;
    selected_ = -1;
    // -1 matches no width, so the next paint or hit test rebuilds the column tables for the new
    // list.
    columnsWidth_ = -1;
    update();
}

int CExcursionStrip::MarkCount() const {
    return excursions_ ? static_cast<int>(excursions_->size()) : 0;
}

QRect CExcursionStrip::BarRect() const {
    return QRect(0, kBarTop, width(), 2 * kHalfHeight + 1);
}

QRect CExcursionStrip::HalfRect(ExcursionSide side) const {
    return side == ExcursionSide::Above ? QRect(0, kBarTop, width(), kHalfHeight)
                                        : QRect(0, kBarTop + kHalfHeight + 1, width(), kHalfHeight);
}

// Maps records a..b to pixel columns [x1, x2), always at least one column wide. Example: first_ 0,
// last_ 999, w 100 gives a scale of 0.1. A one-record excursion at 500 gets from 50 and to int(501
// * 0.1) = 50, and the clamp widens it to 50..51.
void CExcursionStrip::Columns(int a, int b, int w, int* x1, int* x2) const {
    // One multiplication per end: a strip of a long range may hold hundreds of thousands of marks.
    const double scale = static_cast<double>(w) / (static_cast<double>(last_) - first_ + 1);
    const int from =
        std::clamp(static_cast<int>((static_cast<double>(a) - first_) * scale), 0, std::max(w - 1, 0));
    const int to = static_cast<int>((static_cast<double>(b) - first_ + 1) * scale);
    *x1 = from;
    *x2 = std::clamp(to, from + 1, std::max(w, from + 1));
}

// Each column holds the index of the longest excursion on its side that covers it, or -1. On equal
// sample counts the earlier excursion keeps the column.
void CExcursionStrip::EnsureColumns() const {
    const int w = std::max(width(), 1);
    if (columnsWidth_ == w) return;
    columnsWidth_ = w;
    above_.assign(static_cast<size_t>(w), -1);
    below_.assign(static_cast<size_t>(w), -1);
    // An empty or reversed range leaves every column at -1, so nothing is drawn or hit.
    if (!excursions_ || last_ < first_) return;
    const std::vector<Excursion>& list = *excursions_;
    for (int i = 0; i < static_cast<int>(list.size()); ++i) {
        const Excursion& e = list[static_cast<size_t>(i)];
        std::vector<int>& columns = e.side == ExcursionSide::Above ? above_ : below_;
        int x1 = 0, x2 = 0;
        Columns(e.first, e.last, w, &x1, &x2);
        for (int x = x1; x < x2; ++x) {
            int& shown = columns[static_cast<size_t>(x)];
            if (shown < 0 || list[static_cast<size_t>(shown)].Samples() < e.Samples()) shown = i;
        }
    }
}

QRect CExcursionStrip::MarkRect(int index) const {
    // An empty rectangle for an index outside the list, so a stale selection draws nothing
    // meaningful.
    if (!excursions_ || index < 0 || index >= MarkCount()) return QRect();
    const Excursion& e = (*excursions_)[static_cast<size_t>(index)];
    int x1 = 0, x2 = 0;
    Columns(e.first, e.last, std::max(width(), 1), &x1, &x2);
    const QRect half = HalfRect(e.side);
    return QRect(x1, half.top(), x2 - x1, half.height());
}

void CExcursionStrip::SetSelected(int index) {
    // Any out-of-range index clears the selection instead of being stored.
    selected_ = index >= 0 && index < MarkCount() ? index : -1;
    update();
}

int CExcursionStrip::ExcursionAt(const QPoint& at) const {
    EnsureColumns();
    // The bar counts two pixels taller on each side, so a pointer just off its edge still reaches
    // a mark.
    if (above_.empty() || !BarRect().adjusted(0, -2, 0, 2).contains(at)) return -1;
    // Points above the divider row belong to the upper half.
    const bool upper = at.y() < kBarTop + kHalfHeight;
    const int w = static_cast<int>(above_.size());
    // The half under the pointer first, then the other one.
    for (const std::vector<int>* columns : {upper ? &above_ : &below_, upper ? &below_ : &above_})
        for (int d = 0; d <= kReach; ++d)
            for (int x : {at.x() - d, at.x() + d})
                if (x >= 0 && x < w && (*columns)[static_cast<size_t>(x)] >= 0)
                    return (*columns)[static_cast<size_t>(x)];
    // Nothing within kReach columns on either side: no mark here.
    return -1;
}

void CExcursionStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int w = width();
    p.setFont(LabelFont(font()));
    p.setPen(palette().color(QPalette::WindowText));
    // The time axis of the analysed records: both ends and the middle, as the chart's labels read.
    if (last_ >= first_) {
        const QString left = HistoryTexts::Time(firstTime_), right = HistoryTexts::Time(lastTime_);
        const QString middle = HistoryTexts::Time(HistoryChartGeometry::MiddleTime(firstTime_, lastTime_));
        const QRect labels(0, 0, w, kAxisY - 1);
        p.drawText(labels, Qt::AlignLeft | Qt::AlignVCenter, left);
        p.drawText(labels, Qt::AlignRight | Qt::AlignVCenter, right);
        const int textWidth = QFontMetrics(p.font()).horizontalAdvance(middle);
        // The middle label shows only when the strip is wide enough for three labels plus some
        // space, so it does not collide with the end labels.
        if (w > 3 * textWidth + 24) p.drawText(labels, Qt::AlignHCenter | Qt::AlignVCenter, middle);
    }
    const QColor axis(0x70, 0x78, 0x84);
    p.setPen(axis);
    p.drawLine(0, kAxisY, w - 1, kAxisY);
    for (int x : {0, (w - 1) / 2, w - 1}) p.drawLine(x, kAxisY, x, kAxisY + 2);

    const QRect bar = BarRect();
    p.fillRect(bar, Qt::white);
    EnsureColumns();
    p.setPen(QColor(0xd5, 0xdb, 0xe3));
    p.drawLine(0, kBarTop + kHalfHeight, w - 1, kBarTop + kHalfHeight);
    // Marks as runs of pixel columns: a long range may hold more excursions than the bar has pixels.
    for (ExcursionSide side : {ExcursionSide::Above, ExcursionSide::Below}) {
        const std::vector<int>& columns = side == ExcursionSide::Above ? above_ : below_;
        const QRect half = HalfRect(side);
        // The tables have max(width, 1) entries, so a zero-width strip gives n of 0 and draws no
        // marks.
        const int n = std::min(static_cast<int>(columns.size()), w);
        for (int x = 0; x < n;) {
            if (columns[static_cast<size_t>(x)] < 0) {
                ++x;
                continue;
            }
            int end = x;
            while (end < n && columns[static_cast<size_t>(end)] >= 0) ++end;
            p.fillRect(QRect(x, half.top(), end - x, half.height()), colour_);
            x = end;
        }
    }
    p.setPen(QColor(0xb0, 0xb8, 0xc4));
    p.setBrush(Qt::NoBrush);
    p.drawRect(bar.adjusted(0, 0, -1, -1));
    if (selected_ >= 0) {
        // The outline is grown by two pixels so that it stays visible around a mark only one
        // column wide.
        const QRect mark = MarkRect(selected_).adjusted(-2, -2, 1, 1);
        p.setPen(QPen(Qt::black, 1));
        p.drawRect(mark);
    }
}

void CExcursionStrip::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    const int index = ExcursionAt(event->position().toPoint());
    // A click away from every mark leaves the current selection as it is.
    if (index < 0) return;
    SetSelected(index);
    emit excursionClicked(index);
}

void CExcursionStrip::mouseMoveEvent(QMouseEvent* event) {
    // The hand cursor shows wherever a click would take a mark, using the same reach as the click
    // itself.
    setCursor(ExcursionAt(event->position().toPoint()) >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QWidget::mouseMoveEvent(event);
}

bool CExcursionStrip::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int index = ExcursionAt(help->pos());
        if (index >= 0 && describe)
            QToolTip::showText(help->globalPos(), describe(index), this);
        else
            QToolTip::hideText();
        // The tooltip event is consumed in both cases, and the tooltip is hidden when no mark is
        // near or no describe callback is set.
        return true;
    }
    return QWidget::event(event);
}
