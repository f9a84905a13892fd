/*
 * Loads the title strip's skin from the context's skin folder and program directory, forwards its
 * close button's clicks as closeClicked, and paints the skin background at the widget's size.
 */
#include "ui/app/PropertyTitleDlg.h"

#include <QPainter>

#include "core/model/DeviceContext.h"
#include "ui/skin/SkinButton.h"

CPropertyTitleDlg::CPropertyTitleDlg(const DeviceContext& context, QWidget* parent) : QWidget(parent) {
    skin_.LoadSkin(this, QString::fromLatin1(SkinKey::kPropertyTitleFile),
                   QString::fromStdString(context.skinFolder),
                   QString::fromStdString(context.programDirectory));
    // A skin without that button leaves close unconnected.
    if (CxSkinButton* close = skin_.Button(CPropertyTitleBmp::kCloseId))
        connect(close, &CxSkinButton::clicked, this, &CPropertyTitleDlg::closeClicked);
}

void CPropertyTitleDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    skin_.PaintBackground(painter, size());
}
