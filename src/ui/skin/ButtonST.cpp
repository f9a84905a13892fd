/*
 * Draws a flat icon button that keeps its command id and re-emits each click as Command(id). Enter
 * and leave events set the hover flag and request a repaint; paintEvent reads it with isDown and
 * isEnabled to choose the tile, the icon and its offset.
 */
#include "ui/skin/ButtonST.h"

#include <QEnterEvent>
#include <QPainter>

#include "ui/skin/SkinStyle.h"

CButtonST::CButtonST(QWidget* parent, int commandId) : QAbstractButton(parent), commandId_(commandId) {
    setProperty("controlId", commandId);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, [this] { emit Command(commandId_); });
}

void CButtonST::SetIcons(const QIcon& normal, const QIcon& hover) {
    normal_ = normal;
    hoverIcon_ = hover;
    update();
}

QSize CButtonST::sizeHint() const {
    return QSize(32, 32);
}

void CButtonST::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the antialiased tile edge inside the widget.
    const QRectF tile = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (isEnabled() && (isDown() || hover_)) {
        QColor fill = SkinStyle::kAccent;
        // Pressed draws the accent at alpha 70, hover alone at 34.
        fill.setAlpha(isDown() ? 70 : 34);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(tile, 4, 4);
    }
    // The hover icon is used only when one was given; otherwise the normal icon stays while
    // hovered.
    const QIcon& icon = (hover_ && !hoverIcon_.isNull()) ? hoverIcon_ : normal_;
    // Leaves 4 pixels on each side: a 32x32 button draws a 24x24 icon; tiny sizes clamp to 0.
    const int side = qMax(0, qMin(width(), height()) - 8);
    const QRect iconRect((width() - side) / 2, (height() - side) / 2 + (isDown() ? 1 : 0), side, side);
    icon.paint(&p, iconRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
}

void CButtonST::enterEvent(QEnterEvent* event) {
    hover_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CButtonST::leaveEvent(QEvent* event) {
    hover_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}
