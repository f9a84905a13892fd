/*
 * Turns a client size and the skin's bar sizes into rectangles for the main window's parts, the
 * smallest size free of overlap, and the first window's placement; bars fill the edges and
 * right-hand controls follow the right edge.
 */
#include "ui/app/MainLayout.h"

#include <algorithm>

namespace {
// Keeps the distance from the right edge that the rectangle has in a bar of the skin's width.
QRect AnchorRight(const QRect& configured, int width, int skinWidth) {
    if (configured.isEmpty()) return configured;
    // Shifted by the width gained over the skin: skin 800 wide, button at x 770, window 1000 wide
    // gives x 970, 30 pixels from the right edge either way.
    return QRect(width + configured.left() - skinWidth, configured.top(), configured.width(),
                 configured.height());
}

// Free room between the command buttons and the window buttons.
constexpr int kTitleGap = 16;
}  // namespace

MainLayout ComputeMainLayout(const MainLayoutInput& in) {
    MainLayout out;
    const int W = in.width, H = in.height;
    const int th = in.titleSize.height(), lw = in.leftSize.width(), rw = in.rightSize.width();
    const int bh = in.bottomSize.height();
    const int middle = H - bh - th;  // height between title and bottom bar
    out.title = QRect(0, 0, W, th);
    out.left = QRect(0, th, lw, middle);
    out.bottom = QRect(0, H - bh, W, bh);
    out.right = QRect(W - rw, th, rw, middle);
    out.closeButton = AnchorRight(in.closeButton, W, in.titleSize.width());
    out.maximizeButton = AnchorRight(in.maximizeButton, W, in.titleSize.width());
    out.minimizeButton = AnchorRight(in.minimizeButton, W, in.titleSize.width());
    out.clockText = AnchorRight(in.clockText, W, in.bottomSize.width());
    out.panel = QRect(lw + 1, th + 1, in.panelWidth, middle - 2);
    // With the panel shown, content starts one pixel after it: left bar 6 wide and panel 200 give
    // x0 208; hidden, content starts where the panel would, at 7.
    const int x0 = in.panelVisible ? in.panelWidth + lw + 2 : lw + 1;
    out.content = QRect(x0, th + 1, W - rw - x0 - 1, middle - 2);
    return out;
}

QSize MainMinimumSize(const MainLayoutInput& in) {
    const int skinWidth = in.titleSize.width();
    int controlsLeft = skinWidth;  // leftmost window button, in the skin's title bar
    for (const QRect& r : {in.minimizeButton, in.maximizeButton, in.closeButton})
        if (!r.isEmpty()) controlsLeft = std::min(controlsLeft, r.left());
    // The title bar must hold the command buttons, the gap and the whole span from the leftmost
    // window button to the skin's right edge.
    const int titleWidth = in.commandButtonsRight + kTitleGap + skinWidth - controlsLeft;
    const int barsWidth =
        in.leftSize.width() + in.panelWidth + 2 + kMinContent.width() + in.rightSize.width() + 1;
    const int height = in.titleSize.height() + in.bottomSize.height() + 2 + kMinContent.height();
    return QSize(std::max(titleWidth, barsWidth), height);
}

QRect FirstWindowGeometry(QSize skinSize, QSize minimum, const QRect& available) {
    if (available.isEmpty()) return QRect(QPoint(0, 0), skinSize.expandedTo(minimum));
    const QSize size = skinSize.expandedTo(minimum).boundedTo(available.size());
    return QRect(available.topLeft(), size);
}
