/*
 * Each setter stores its value and calls update(), so changes only show at the next paint;
 * paintEvent fills the background only when opaque_ is set, takes its font from PaintFont, and
 * draws the text clipped to the widget's rectangle.
 */
#include "ui/skin/StaticEx.h"

#include <QPainter>

CStaticEx::CStaticEx(QWidget* parent, int controlId) : QWidget(parent), controlId_(controlId) {
    setProperty("controlId", controlId);
    // Clicks and hovers go to the widget beneath, so a label laid over a bar never takes its mouse
    // input.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
}

void CStaticEx::SetText(const QString& text) {
    text_ = text;
    update();
}

void CStaticEx::SetTextColor(const QColor& color) {
    textColor_ = color;
    update();
}

void CStaticEx::SetBackColor(const QColor& color) {
    backColor_ = color;
    update();
}

void CStaticEx::SetOpaque(bool opaque) {
    opaque_ = opaque;
    update();
}

void CStaticEx::SetFont(const QFont& font) {
    font_ = font;
    hasFont_ = true;
    update();
}

QFont CStaticEx::PaintFont() const {
    if (hasFont_) return font_;
    QFont font = parentWidget() ? parentWidget()->font() : this->font();
    // qMax keeps the pixel size at 1 or more, since a zero-height control would ask for a size of
    // 0; a control 14 pixels high gets a 14-pixel font.
    font.setPixelSize(qMax(1, height()));
    return font;
}

void CStaticEx::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (opaque_) painter.fillRect(rect(), backColor_);
    painter.setFont(PaintFont());
    painter.setPen(textColor_);
    painter.setClipRect(rect());
    // The clock text ends with a line feed; the control shows everything on one line.
    QString line = text_;
    line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line);
}
