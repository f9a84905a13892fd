#pragma once

#include <QColor>
#include <QHeaderView>
#include <QString>

// Horizontal header of CListCtrlCl: every column (and the area right of the last) is filled row by
// row from the top colour, each pixel row darker by the colour step in red, green and blue (clamped
// at 0); column texts in the text colour, aligned by the column's character of the alignment
// string ("0" left, "2" right, 3 px indent, else centred). GUI thread only.
class CHeaderCtrlCl : public QHeaderView {
    Q_OBJECT
public:
    explicit CHeaderCtrlCl(QWidget* parent = nullptr);

    void SetAlignment(const QString& perColumn) {
        alignment_ = perColumn;
        viewport()->update();
    }
    void SetTopColor(const QColor& color) {
        topColor_ = color;
        viewport()->update();
    }
    void SetColorStep(int step) {
        step_ = step;
        viewport()->update();
    }
    void SetHeightFactor(double factor);
    void SetFontHW(int height, int width);
    void SetTextColor(const QColor& color) {
        textColor_ = color;
        viewport()->update();
    }
    QString Alignment() const { return alignment_; }

    // Colour of pixel row y (0 = top) of the gradient.
    QColor RowColor(int y) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    void FillGradient(QPainter& painter, const QRect& rect) const;

    QString alignment_;
    QColor topColor_{171, 199, 235};
    int step_ = 8;
    double heightFactor_ = 1.0;
    QColor textColor_{0, 0, 0};
};
