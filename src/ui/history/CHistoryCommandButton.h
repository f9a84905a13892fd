#pragma once

#include "ui/skin/ButtonST.h"

// A command button of the history window's tool column: the skin's icon button with its caption
// under the icon, as the window shows icon and text. Window thread only.
class CHistoryCommandButton : public CButtonST {
    Q_OBJECT

public:
    using CButtonST::CButtonST;

    // The least height that still shows the whole caption under a small icon, from the caption
    // font's metrics: the window's layout shrinks the buttons no further.
    int MinimumHeight() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
