/*
 * Draws a QAbstractButton from four state images, chosen at each paint in the order disabled,
 * pressed, hover or focus, normal. It adds an optional centred caption and a dotted focus frame.
 * Clicks are re-emitted as Command with the button's id. Enter and leave events track hover and
 * start or stop a single-shot timer that shows the tooltip, while the style's own tooltip events
 * are swallowed.
 */
#include "skin/SkinButton.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFontDatabase>
#include <QPainter>
#include <QToolTip>

CxSkinButton::CxSkinButton(QWidget* parent, int commandId)
    : QAbstractButton(parent), m_commandId(commandId), m_captionColor(palette().color(QPalette::ButtonText)) {
    setProperty("controlId", commandId);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover, true);
    // The lambda reads m_commandId at click time, so a later SetCommandId changes what Command
    // carries.
    connect(this, &QAbstractButton::clicked, this, [this] { emit Command(m_commandId); });
    m_tipTimer.setSingleShot(true);
    m_tipTimer.setInterval(600);
    connect(&m_tipTimer, &QTimer::timeout, this, [this] {
        // Checked when the timer fires: the tip shows only if the mouse is still over the button
        // and a tooltip text is set.
        if (m_hover && !toolTip().isEmpty()) QToolTip::showText(QCursor::pos(), toolTip(), this);
    });
}

void CxSkinButton::SetSkin(const QImage& normal, const QImage& pressed, const QImage& hover,
                           const QImage& disabled) {
    m_normal = normal;
    m_pressed = pressed;
    m_hoverImage = hover;
    // Falling back to the normal image keeps a disabled button from painting the plain fill that a
    // null image gets.
    m_disabled = disabled.isNull() ? normal : disabled;
    setCursor(Qt::PointingHandCursor);
    update();
}

void CxSkinButton::SetCaption(const QString& text) {
    setText(text);
    update();
}

void CxSkinButton::SetCaptionColor(const QColor& color) {
    m_captionColor = color;
    update();
}

void CxSkinButton::SetTooltip(const QString& text) {
    setToolTip(text);
}

const QImage& CxSkinButton::CurrentImage() const {
    if (!isEnabled()) return m_disabled;
    if (isDown()) return m_pressed;
    // The keyboard focus looks like the mouse resting on the button.
    if ((m_hover || hasFocus()) && !m_hoverImage.isNull()) return m_hoverImage;
    return m_normal;
}

QSize CxSkinButton::sizeHint() const {
    return m_normal.isNull() ? QSize(24, 24) : m_normal.size();
}

void CxSkinButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QImage& image = CurrentImage();
    // A state without an image paints a fill in the palette's button colour, so the button stays
    // visible.
    if (image.isNull())
        painter.fillRect(rect(), palette().color(QPalette::Button));
    else
        painter.drawImage(rect(), image);
    if (!text().isEmpty()) {
        painter.setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
        painter.setPen(m_captionColor);
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    }
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        // The rectangle is inset so that the one-pixel pen stays inside the widget.
        painter.drawRect(rect().adjusted(1, 1, -2, -2));
    }
}

bool CxSkinButton::event(QEvent* event) {
    // The style's own tooltip timing is replaced by m_tipTimer.
    if (event->type() == QEvent::ToolTip) return true;
    return QAbstractButton::event(event);
}

void CxSkinButton::enterEvent(QEnterEvent* event) {
    m_hover = true;
    // Every entry restarts the 600 ms wait.
    m_tipTimer.start();
    update();
    QAbstractButton::enterEvent(event);
}

void CxSkinButton::leaveEvent(QEvent* event) {
    m_hover = false;
    m_tipTimer.stop();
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
