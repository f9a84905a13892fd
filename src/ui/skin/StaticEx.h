#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

// Coloured one-line text (bottom bar texts, popup titles). Default text green, background black,
// transparent. Without a font of its own it paints with the parent's font made as high as the
// control. Text is drawn at the top-left, clipped, line feeds shown as one line. GUI thread only.
class CStaticEx : public QWidget {
    Q_OBJECT
public:
    explicit CStaticEx(QWidget* parent = nullptr, int controlId = 65535);

    void SetText(const QString& text);  // repaints
    QString Text() const { return text_; }
    void SetTextColor(const QColor& color);
    void SetBackColor(const QColor& color);
    void SetOpaque(bool opaque);
    void SetFont(const QFont& font);  // own font; clears the "as high as the control" rule
    QColor TextColor() const { return textColor_; }
    QColor BackColor() const { return backColor_; }
    bool IsOpaque() const { return opaque_; }
    bool HasOwnFont() const { return hasFont_; }
    // The font the next paint uses.
    QFont PaintFont() const;
    int ControlId() const { return controlId_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int controlId_;
    QString text_;
    QColor textColor_{0, 255, 0};
    QColor backColor_{0, 0, 0};
    bool opaque_ = false;
    bool hasFont_ = false;
    QFont font_;
};
