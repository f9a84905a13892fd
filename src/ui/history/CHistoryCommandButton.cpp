/*
 * Paints a history command button: a translucent highlight when hovered or pressed, the icon
 * centred in the upper part, and the caption in a 12-pixel font in the bottom strip; MinimumHeight
 * gives the least height that fits that layout.
 */
#include "ui/history/CHistoryCommandButton.h"

#include <QFontMetrics>
#include <QPainter>

namespace {
constexpr int kCaptionPixels = 12;
constexpr int kCaptionHeight = 14;
constexpr int kSmallestIcon = 14;

QFont CaptionFont(QFont font) {
    font.setPixelSize(kCaptionPixels);
    return font;
}
}  // namespace

int CHistoryCommandButton::MinimumHeight() const {
    // Example: a caption font 15 pixels high gives 15 + 14 + 4 = 33; the 4 matches the margin
    // paintEvent takes off the icon side.
    const int caption = qMax(kCaptionHeight, QFontMetrics(CaptionFont(font())).height());
    return caption + kSmallestIcon + 4;
}

void CHistoryCommandButton::paintEvent(QPaintEvent* event) {
    // The tile and icon of the skin button, in the upper part; the caption in the lower 14 pixels.
    const int textHeight = kCaptionHeight;
    {
        QPainter p(this);
        if (isEnabled() && (isDown() || IsHovering())) {
            QColor fill = palette().highlight().color();
            // A pressed button gets a stronger highlight than a hovered one.
            fill.setAlpha(isDown() ? 70 : 34);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        }
        // The icon side is the smaller of the width and the height above the caption, less 4 and
        // never negative: 60 wide by 50 high gives min(60, 36) - 4 = 32; a pressed button's icon
        // moves down one pixel.
        const int side = qMax(0, qMin(width(), height() - textHeight) - 4);
        const QRect iconRect((width() - side) / 2, 2 + (isDown() ? 1 : 0), side, side);
        icon().paint(&p, iconRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
        p.setFont(CaptionFont(p.font()));
        p.setPen(isEnabled() ? Qt::black : Qt::gray);
        p.drawText(QRect(0, height() - textHeight, width(), textHeight), Qt::AlignCenter, text());
    }
    Q_UNUSED(event);
}
