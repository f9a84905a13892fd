#pragma once

#include "ui/skin/LoadBmp.h"

// The right bar's skin: a background only.
class CRightbarDlgBmp : public CLoadBmp {
protected:
    QSize BuiltInSize() const override { return QSize(6, 640); }
    void CreateControls() override {}
};
