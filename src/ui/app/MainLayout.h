#pragma once

#include <QRect>

// Geometry of the main window's children for a client size, as pure functions so that every size can
// be checked without windows. Skin rectangles are in window pixels.
struct MainLayoutInput {
    int width = 0;   // client width W
    int height = 0;  // client height H
    bool panelVisible = true;
    QSize titleSize, leftSize, rightSize, bottomSize;  // skin sizes of the bars
    int panelWidth = 0;                                // width of the property panel's title strip
    // Configured rectangles, kept at their distance from the right edge.
    QRect closeButton, maximizeButton, minimizeButton, clockText;
    // Right edge of the title bar's command buttons (they stay where the skin puts them).
    int commandButtonsRight = 0;
};

struct MainLayout {
    QRect title, left, right, bottom, panel, content;  // content: real-time and history windows
    QRect closeButton, maximizeButton, minimizeButton, clockText;
};

// The bars stretch to the window and the right-hand controls keep their distance from its right
// edge; at the skin's own size this is the skin's layout.
MainLayout ComputeMainLayout(const MainLayoutInput& in);

// The smallest client size at which nothing overlaps: the command buttons clear of the window
// buttons, and the panel beside a content area of at least kMinContent.
inline constexpr QSize kMinContent(400, 320);
QSize MainMinimumSize(const MainLayoutInput& in);

// Where the first window opens: the skin's size at the work area's top-left corner, made smaller
// where the work area is (a large QT_SCALE_FACTOR, a small screen), never below the minimum unless
// the work area itself is smaller.
QRect FirstWindowGeometry(QSize skinSize, QSize minimum, const QRect& available);
