/*
 * Loads the left bar's skin once from the context's skin folder and program directory, then paints
 * that background for the widget's current size on each repaint.
 */
#include "ui/app/LeftbarDlg.h"

#include <QPainter>

#include "core/model/DeviceContext.h"
#include "ui/skin/SkinValues.h"

CLeftbarDlg::CLeftbarDlg(const DeviceContext& context, QWidget* parent) : QWidget(parent) {
    skin_.LoadSkin(this, QString::fromLatin1(SkinKey::kLeftBarFile),
                   QString::fromStdString(context.skinFolder),
                   QString::fromStdString(context.programDirectory));
}

void CLeftbarDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    skin_.PaintBackground(painter, size());
}
