/*
 * Shows the image the window rendered off-screen, drawn at the top-left, or plain white while none
 * is set. It forwards pointer moves and left double-clicks as signals.
 */
#include "ui/realtime/CRealtimeChartArea.h"

#include <QMouseEvent>
#include <QPainter>

CRealtimeChartArea::CRealtimeChartArea(QWidget* parent) : QWidget(parent) {
    // Without tracking, move events would arrive only while a button is held.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CRealtimeChartArea::SetImage(QImage image) {
    image_ = std::move(image);
    update();
}

void CRealtimeChartArea::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (image_.isNull())
        p.fillRect(rect(), Qt::white);
    else
        p.drawImage(0, 0, image_);
}

void CRealtimeChartArea::mouseMoveEvent(QMouseEvent* event) {
    emit pointerMoved(event->position().toPoint());
}

void CRealtimeChartArea::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit doubleClicked();
}
