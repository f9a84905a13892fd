#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QTimer>

// Bitmap push button of the skin (title bar, property strip, popup close buttons).
// Four private state images drawn stretched to the button; a disabled button shows its disabled
// image (or the normal one when none was given) and ignores the mouse. Pressing, moving out and
// releasing does not click; moving back in shows the pressed image again. A click emits
// clicked() and Command(CommandId()); owners connect Command to their command handler.
// GUI thread only.
class CxSkinButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CxSkinButton(QWidget* parent = nullptr, int commandId = 0);

    // Copies the images; a null disabled image becomes a copy of the normal one. Sets the hand cursor.
    void SetSkin(const QImage& normal, const QImage& pressed, const QImage& hover, const QImage& disabled);
    void SetCaption(const QString& text);
    void SetCaptionColor(const QColor& color);
    void SetTooltip(const QString& text);

    int CommandId() const { return commandId_; }
    void SetCommandId(int id) { commandId_ = id; }
    bool IsHovering() const { return hover_; }

    // The image the next paint draws (for tests and owners that compose screenshots).
    const QImage& CurrentImage() const;
    const QImage& NormalImage() const { return normal_; }
    const QImage& PressedImage() const { return pressed_; }
    const QImage& HoverImage() const { return hoverImage_; }
    const QImage& DisabledImage() const { return disabled_; }

    QSize sizeHint() const override;

signals:
    void Command(int id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    int commandId_ = 0;
    QImage normal_;
    QImage pressed_;
    QImage hoverImage_;
    QImage disabled_;
    QColor captionColor_;
    bool hover_ = false;
    QTimer tipTimer_;  // the tooltip shows after 600 ms of hovering, not after the style's delay
};
