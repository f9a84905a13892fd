#pragma once

#include "ui/skin/LoadBmp.h"
#include "ui/skin/SkinValues.h"

// The bottom bar's skin: the port text SysInfo and the clock text TimeInfo, in that order.
class CBottombarDlgBmp : public CLoadBmp {
protected:
    QSize BuiltInSize() const override { return QSize(1200, 26); }
    void CreateControls() override {
        CreateInfoText(QStringLiteral("SysInfo"), SkinKey::kInfoBox);
        CreateInfoText(QStringLiteral("TimeInfo"), SkinKey::kInfoBox);
    }
};
