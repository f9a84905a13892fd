/*
 * A frameless dialog base drawn from the shared popup skin. The constructor makes the title text
 * and close button and, when a frame image exists, takes the background colour from it. Each
 * resize reshapes the window to a rounded mask and places the two controls. Each paint draws the
 * frame's corners and stretched edges over that background. A left-button drag anywhere moves the
 * window, through the window system's move when it offers one and by hand otherwise.
 */
#include "ui/skin/PopDlgFrame.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>

#include "ui/skin/PopupFrameSkin.h"
#include "ui/skin/SkinButton.h"
#include "ui/skin/StaticEx.h"

QFont CPopDlgFrame::TitleFont() {
    // Pixel size keeps the title the same height at any screen DPI; the SansSerif hint picks a
    // similar family when Arial is not installed.
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(15);
    font.setWeight(QFont::DemiBold);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

CPopDlgFrame::CPopDlgFrame(const QString& title, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), title_(title) {
    const PopupFrameSkin& skin = GetPopupFrameSkin();
    titleText_ = new CStaticEx(this, kTitleId);
    titleText_->setObjectName(QString::number(kTitleId));
    titleText_->SetFont(TitleFont());
    titleText_->SetTextColor(Qt::white);
    titleText_->SetOpaque(false);
    titleText_->SetText(title);

    close_ = new CxSkinButton(this, kCloseId);
    close_->setObjectName(QString::number(kCloseId));
    close_->SetSkin(skin.closeNormal, skin.closePressed, skin.closeHover, skin.closeDisabled);
    // Closing from the frame ends exec() with QDialog::Rejected, the same answer as Esc.
    connect(close_, &QAbstractButton::clicked, this, &QDialog::reject);

    if (!skin.frame.isNull()) {
        // The frame's centre is left to the dialog's own background: take its colour from the frame
        // so that a skin decides the look of the whole popup.
        QPalette pal = palette();
        // The frame's centre pixel gives the fill; for a 200x100 frame image that is pixel (100,
        // 50).
        pal.setColor(QPalette::Window,
                     skin.frame.pixelColor(skin.frame.width() / 2, skin.frame.height() / 2));
        setPalette(pal);
        setAutoFillBackground(true);
    }
    // The window is frameless, so this title is seen only by the window system (task bar, window
    // lists).
    setWindowTitle(title);
}

void CPopDlgFrame::SetTitle(const QString& title) {
    title_ = title;
    titleText_->SetText(title);
    setWindowTitle(title);
}

QRect CPopDlgFrame::ContentRect() const {
    const PopupFrameSkin& skin = GetPopupFrameSkin();
    if (skin.frame.isNull()) return rect();
    // With border 8,30,8,8 on a 300x200 dialog this gives x 8, y 30, width 284, height 162.
    return rect().marginsRemoved(skin.border);
}

void CPopDlgFrame::LayoutFrameControls() {
    const PopupFrameSkin& skin = GetPopupFrameSkin();
    const int w = width();
    // The title may use the left half of the width; a height below zero, from a reversed
    // Title_Position, becomes 0.
    titleText_->setGeometry(skin.titleRect.left(), skin.titleRect.top(), w / 2,
                            qMax(0, skin.titleRect.height()));
    // Measured from the right edge: a 400-wide dialog with closeDistance (10,6) and a 20x20 button
    // puts it at x 370, y 6.
    close_->setGeometry(w - skin.closeDistance.x() - skin.closeSize.width(), skin.closeDistance.y(),
                        skin.closeSize.width(), skin.closeSize.height());
    // Raised at every layout, so controls added later by subclasses never cover the close button.
    close_->raise();
}

void CPopDlgFrame::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    const PopupFrameSkin& skin = GetPopupFrameSkin();
    if (!skin.frame.isNull()) {
        QPainterPath path;
        // roundSize is the whole corner ellipse, and addRoundedRect takes radii, so it is halved:
        // 10x10 gives radius 5.
        path.addRoundedRect(QRectF(rect()), skin.roundSize.width() / 2.0, skin.roundSize.height() / 2.0);
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
    // A minimized window is not laid out; the next resize does it.
    if (!(windowState() & Qt::WindowMinimized)) LayoutFrameControls();
}

void CPopDlgFrame::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    const PopupFrameSkin& skin = GetPopupFrameSkin();
    const QImage& img = skin.frame;
    if (img.isNull()) return;
    const int l = skin.border.left();
    const int t = skin.border.top();
    const int r = skin.border.right();
    const int b = skin.border.bottom();
    const int iw = img.width();
    const int ih = img.height();
    const int cw = width();
    const int ch = height();
    QPainter p(this);
    // Empty rectangles are skipped, as when a border is 0 or the window is smaller than its two
    // borders together.
    auto piece = [&](const QRect& target, const QRect& source) {
        if (!target.isEmpty() && !source.isEmpty()) p.drawImage(target, img, source);
    };
    // Corners 1:1, edges stretched along their length, centre left to the background.
    piece(QRect(0, 0, l, t), QRect(0, 0, l, t));
    // Corners are copied from the image's matching corner: a 400-wide window with right border 8
    // and a 100-wide image draws source x 92 at target x 392.
    piece(QRect(cw - r, 0, r, t), QRect(iw - r, 0, r, t));
    piece(QRect(0, ch - b, l, b), QRect(0, ih - b, l, b));
    piece(QRect(cw - r, ch - b, r, b), QRect(iw - r, ih - b, r, b));
    // Edges stretch the image's middle span (iw - l - r) to the window's (cw - l - r) along their
    // length only.
    piece(QRect(l, 0, cw - l - r, t), QRect(l, 0, iw - l - r, t));
    piece(QRect(l, ch - b, cw - l - r, b), QRect(l, ih - b, iw - l - r, b));
    piece(QRect(0, t, l, ch - t - b), QRect(0, t, l, ih - t - b));
    piece(QRect(cw - r, t, r, ch - t - b), QRect(iw - r, t, r, ih - t - b));
}

void CPopDlgFrame::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QDialog::mousePressEvent(event);
        return;
    }
    // Any point of the surface moves the dialog, as its caption would. The window system's move is
    // asked for on the first movement: once it owns the pointer a plain click never sees its release.
    dragging_ = true;
    systemMovePending_ = true;
    // The grab point, kept so the window follows the pointer without jumping when it is moved by
    // hand.
    dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void CPopDlgFrame::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_ || !(event->buttons() & Qt::LeftButton)) {
        QDialog::mouseMoveEvent(event);
        return;
    }
    if (systemMovePending_) {
        systemMovePending_ = false;
        // When the window system takes the move, dragging_ is cleared and later moves are left to
        // QDialog; when it refuses, the manual move below goes on.
        if (windowHandle() && windowHandle()->startSystemMove()) {
            dragging_ = false;
            return;
        }
    }
    move(event->globalPosition().toPoint() - dragOffset_);
}

void CPopDlgFrame::mouseReleaseEvent(QMouseEvent* event) {
    // Both flags end the drag, so the next move without a press is passed on.
    dragging_ = false;
    systemMovePending_ = false;
    QDialog::mouseReleaseEvent(event);
}
