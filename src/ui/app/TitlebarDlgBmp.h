#pragma once

#include "ui/app/TitlebarRules.h"
#include "ui/skin/LoadBmp.h"
#include "ui/skin/SkinValues.h"

// The title bar's skin: its thirteen buttons, created in id order from MainButtons.
class CTitlebarDlgBmp : public CLoadBmp {
protected:
    QSize BuiltInSize() const override { return QSize(1200, 60); }
    void CreateControls() override {
        for (int id = kFirstTitleButton; id <= kLastTitleButton; ++id)
            CreateTitleButton(QString::fromLatin1(TitleButtonName(id)), SkinKey::kMainButtons, id);
    }
};
