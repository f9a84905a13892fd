/*
 * Builds the About dialog on the skinned popup frame: a white background, the application picture,
 * up to three text lines and an OK button that accepts the dialog.
 */
#include "ui/app/AboutDlg.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <algorithm>

#include "ui/app/AppIcon.h"
#include "core/model/Texts.h"
#include "ui/skin/PopupFrameSkin.h"

namespace {
constexpr int kWidth = 360;
constexpr int kHeight = 190;

// Each line starts at x 90, right of the picture, and ends 20 pixels short of the parent's right
// edge, so the parent must already have its final width.
QLabel* AddLine(QWidget* parent, const char* text, int y) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setGeometry(90, y, parent->width() - 110, 22);
    label->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    return label;
}
}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : CPopDlgFrame(QString::fromUtf8(Tx(TextId::AppAboutTitle)), parent) {
    // The frame gives its title half the width: wide enough for the whole title in either edition.
    const QString title = QString::fromUtf8(Tx(TextId::AppAboutTitle));
    const int titleWidth = QFontMetrics(TitleFont()).horizontalAdvance(title) + 8;
    // The dialog is as wide as kWidth or twice the title's right edge, whichever is larger; e.g.
    // title left 10 and text advance 150 give 2*(10+158)=336, so 360 stays.
    resize(std::max(kWidth, 2 * (GetPopupFrameSkin().titleRect.left() + titleWidth)), kHeight);
    const QRect content = ContentRect();
    auto* picture = new QLabel(this);
    picture->setPixmap(AppPicture(48));
    picture->setGeometry(content.left() + 20, content.top() + 16, 48, 48);
    AddLine(this, Tx(TextId::AppAboutProduct), content.top() + 14);
    AddLine(this, Tx(TextId::AppAboutYear), content.top() + 40);
    // The version line is left out when its text is empty.
    if (*Tx(TextId::AppAboutVersion)) AddLine(this, Tx(TextId::AppAboutVersion), content.top() + 66);
    auto* ok = new QPushButton(QString::fromUtf8(Tx(TextId::AppAboutOk)), this);
    // OK is placed from the chosen width, so it stays at the right edge when the title widens the
    // dialog.
    ok->setGeometry(width() - 100, kHeight - 48, 76, 26);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

void CAboutDlg::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
    }
    CPopDlgFrame::paintEvent(event);
}
