#pragma once

#include <QImage>
#include <QWidget>

// The chart area (control 1032) of the real-time window: shows the image the window rendered off-screen
// in one copy, reports pointer movements and double-clicks to the window. Window thread only.
class CRealtimeChartArea : public QWidget {
    Q_OBJECT
public:
    explicit CRealtimeChartArea(QWidget* parent = nullptr);

    void SetImage(QImage image);
    const QImage& Image() const { return image_; }

signals:
    void pointerMoved(QPoint position);  // relative to the chart area
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QImage image_;
};
