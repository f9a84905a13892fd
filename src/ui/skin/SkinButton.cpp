/*
 * A QAbstractButton painted from four images picked by state, with a centred caption and a dotted
 * focus rectangle on top. Clicks are passed on as Command with the stored id. Tooltips come from a
 * 600 ms single-shot timer that entering starts and leaving stops, while Qt's own ToolTip events
 * are swallowed.
 */
#include "ui/skin/SkinButton.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFontDatabase>
#include <QPainter>
#include <QToolTip>

CxSkinButton::CxSkinButton(QWidget* parent, int commandId)
    : QAbstractButton(parent), commandId_(commandId), captionColor_(palette().color(QPalette::ButtonText)) {
    setProperty("controlId", commandId);
    // The button takes no focus from clicks or Tab; the focus drawing applies only when focus is
    // set in code.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover, true);
    // commandId_ is read at click time, so a later SetCommandId applies to the next click.
    connect(this, &QAbstractButton::clicked, this, [this] { emit Command(commandId_); });
    tipTimer_.setSingleShot(true);
    tipTimer_.setInterval(600);
    connect(&tipTimer_, &QTimer::timeout, this, [this] {
        // Checked again when the timer fires, so a pointer that has left or an empty tip shows
        // nothing.
        if (hover_ && !toolTip().isEmpty()) QToolTip::showText(QCursor::pos(), toolTip(), this);
    });
}

void CxSkinButton::SetSkin(const QImage& normal, const QImage& pressed, const QImage& hover,
                           const QImage& disabled) {
    normal_ = normal;
    pressed_ = pressed;
    hoverImage_ = hover;
    disabled_ = disabled.isNull() ? normal : disabled;
    setCursor(Qt::PointingHandCursor);
    update();
}

void CxSkinButton::SetCaption(const QString& text) {
    setText(text);
    update();
}

void CxSkinButton::SetCaptionColor(const QColor& color) {
    captionColor_ = color;
    update();
}

void CxSkinButton::SetTooltip(const QString& text) {
    setToolTip(text);
}

const QImage& CxSkinButton::CurrentImage() const {
    // Checked in this order: a disabled button under the mouse shows the disabled image, and a
    // held one shows pressed even while hovered.
    if (!isEnabled()) return disabled_;
    if (isDown()) return pressed_;
    // The keyboard focus looks like the mouse resting on the button.
    if ((hover_ || hasFocus()) && !hoverImage_.isNull()) return hoverImage_;
    return normal_;
}

QSize CxSkinButton::sizeHint() const {
    // Without a normal image the button asks for 24x24.
    return normal_.isNull() ? QSize(24, 24) : normal_.size();
}

void CxSkinButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QImage& image = CurrentImage();
    // A missing image leaves the palette's button colour, so the button stays visible.
    if (image.isNull())
        painter.fillRect(rect(), palette().color(QPalette::Button));
    else
        painter.drawImage(rect(), image);
    if (!text().isEmpty()) {
        painter.setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
        painter.setPen(captionColor_);
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    }
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        // Inset so the 1-pixel pen, which draws one pixel past width and height, stays inside the
        // button.
        painter.drawRect(rect().adjusted(1, 1, -2, -2));
    }
}

bool CxSkinButton::event(QEvent* event) {
    // The style's own tooltip timing is replaced by tipTimer_.
    if (event->type() == QEvent::ToolTip) return true;
    return QAbstractButton::event(event);
}

void CxSkinButton::enterEvent(QEnterEvent* event) {
    hover_ = true;
    tipTimer_.start();
    update();
    QAbstractButton::enterEvent(event);
}

void CxSkinButton::leaveEvent(QEvent* event) {
    hover_ = false;
    tipTimer_.stop();
    // Also hides a tip that the timer has already shown.
    QToolTip::hideText();
    update();
    QAbstractButton::leaveEvent(event);
}

void CxSkinButton::focusOutEvent(QFocusEvent* event) {
    // Losing the focus while held must not leave the button drawn pressed.
    if (isDown()) setDown(false);
    QAbstractButton::focusOutEvent(event);
    update();
}

void CxSkinButton::focusInEvent(QFocusEvent* event) {
    QAbstractButton::focusInEvent(event);
    update();
}
