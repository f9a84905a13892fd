/*
 * Loads the right bar's skin from the context's skin folder and program directory, and paints its
 * background at whatever size the layout gives the bar.
 */
#include "ui/app/RightbarDlg.h"

#include <QPainter>

#include "core/model/DeviceContext.h"
#include "ui/skin/SkinValues.h"

CRightbarDlg::CRightbarDlg(const DeviceContext& context, QWidget* parent) : QWidget(parent) {
    skin_.LoadSkin(this, QString::fromLatin1(SkinKey::kRightBarFile),
                   QString::fromStdString(context.skinFolder),
                   QString::fromStdString(context.programDirectory));
}

void CRightbarDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    skin_.PaintBackground(painter, size());
}
