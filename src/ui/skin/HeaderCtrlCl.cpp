/*
 * Paints the list's horizontal header by hand. paintEvent first fills the whole viewport with a
 * gradient that gets darker one pixel row at a time, then passes each visible section to
 * paintSection, which repaints the gradient over that section and draws its header text clipped to
 * it. The setters change fields that are read at paint time. Font and height-factor changes also
 * call updateGeometry, because sizeHint derives the height from the font metrics.
 */
#include "ui/skin/HeaderCtrlCl.h"

#include <QPainter>

CHeaderCtrlCl::CHeaderCtrlCl(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    // Width 0 leaves the font's stretch at its default; only the pixel height is applied.
    SetFontHW(15, 0);
    setSectionsClickable(false);
    setHighlightSections(false);
}

void CHeaderCtrlCl::SetHeightFactor(double factor) {
    // A zero or negative factor falls back to 1.0, so sizeHint never returns a zero or negative
    // height.
    heightFactor_ = factor > 0 ? factor : 1.0;
    updateGeometry();
    viewport()->update();
}

void CHeaderCtrlCl::SetFontHW(int height, int width) {
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(qMax(1, height));
    // Stretch is the width as a percentage of half the height, using integer division: height 15
    // and width 6 give 6*200/15 = 80. The result is bounded to 1..4000.
    if (width > 0) f.setStretch(qBound(1, width * 200 / qMax(1, height), 4000));
    setFont(f);
    updateGeometry();
    viewport()->update();
}

QColor CHeaderCtrlCl::RowColor(int y) const {
    // With the defaults (step 8), row 3 drops each channel by 24, so (171,199,235) becomes
    // (147,175,211). A channel stops at 0 instead of wrapping.
    const int drop = step_ * y;
    return QColor(qMax(0, topColor_.red() - drop), qMax(0, topColor_.green() - drop),
                  qMax(0, topColor_.blue() - drop));
}

QSize CHeaderCtrlCl::sizeHint() const {
    QSize size = QHeaderView::sizeHint();
    // The height is the font line height plus 6 px padding, times the factor. A 17 px line at
    // factor 1.5 gives qRound(23*1.5) = 35.
    size.setHeight(qRound((fontMetrics().height() + 6) * heightFactor_));
    return size;
}

void CHeaderCtrlCl::FillGradient(QPainter& painter, const QRect& rect) const {
    // Row 0 of the gradient is always the rect's own top. A section rect starts at viewport y=0,
    // so its rows line up with the strip behind it.
    for (int y = 0; y < rect.height(); ++y)
        painter.fillRect(QRect(rect.left(), rect.top() + y, rect.width(), 1), RowColor(y));
}

void CHeaderCtrlCl::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    // The whole strip first, so the area right of the last column carries the same gradient.
    FillGradient(painter, viewport()->rect());
    for (int visual = 0; visual < count(); ++visual) {
        const int logical = logicalIndex(visual);
        if (isSectionHidden(logical)) continue;
        // Positions are in viewport coordinates and already include horizontal scrolling. Every
        // section spans the full viewport height.
        const QRect section(sectionViewportPosition(logical), 0, sectionSize(logical), viewport()->height());
        if (!section.intersects(viewport()->rect())) continue;
        // save/restore discards the clip, font and pen that paintSection sets, so one section's
        // clip cannot hide the next section.
        painter.save();
        paintSection(&painter, section, logical);
        painter.restore();
    }
}

void CHeaderCtrlCl::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    FillGradient(*painter, rect);
    if (!model()) return;
    const QString text = model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
    // A column past the end of the alignment string, or with any character other than '0' or '2',
    // is centred.
    const QChar mode = logicalIndex < alignment_.size() ? alignment_.at(logicalIndex) : QLatin1Char('1');
    QRect textRect = rect;
    int flags = Qt::AlignVCenter | Qt::TextSingleLine;
    if (mode == QLatin1Char('0')) {
        textRect.adjust(3, 0, 0, 0);
        flags |= Qt::AlignLeft;
    } else if (mode == QLatin1Char('2')) {
        textRect.adjust(0, 0, -3, 0);
        flags |= Qt::AlignRight;
    } else {
        flags |= Qt::AlignHCenter;
    }
    // The clip stops long text from spilling into the neighbouring section, even when textRect was
    // shifted by the indent.
    painter->setClipRect(rect);
    painter->setFont(font());
    painter->setPen(textColor_);
    painter->drawText(textRect, flags, text);
}
