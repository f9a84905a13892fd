#pragma once

#include "ui/skin/LoadBmp.h"

// The left bar's skin: a background only.
class CLeftbarDlgBmp : public CLoadBmp {
protected:
    QSize BuiltInSize() const override { return QSize(6, 640); }
    void CreateControls() override {}
};
