#pragma once

#include "ui/skin/LoadBmp.h"
#include "ui/skin/SkinValues.h"

// The property panel's title strip skin: one close button.
class CPropertyTitleBmp : public CLoadBmp {
public:
    static constexpr int kCloseId = 1148;

protected:
    QSize BuiltInSize() const override { return QSize(300, 30); }
    void CreateControls() override { CreateButton(QStringLiteral("Close"), SkinKey::kMainButtons, kCloseId); }
};
