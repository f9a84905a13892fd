/*
 * Builds the skinned message box inside the popup frame's border: an icon and text row above a
 * right-aligned button row. A question adds a Yes button that accepts and turns the default button
 * into No, which rejects. A plain message has only OK, which accepts. The icon is painted at run
 * time.
 */
#include "skin/MsgBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "model/Texts.h"
#include "skin/PopupFrameSkin.h"
#include "skin/SkinStyle.h"

namespace {

// The message icon (an "i" in an accent disc); the same picture serves both editions.
QPixmap MessageIcon(int side, qreal ratio) {
    // The pixmap is sized in device pixels and tagged with the ratio, so drawing uses logical
    // coordinates and stays sharp on dense screens. For example, side 36 at ratio 2 gives a 72×72
    // pixmap.
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(SkinStyle::kAccent);
    p.drawEllipse(QRectF(1, 1, side - 2, side - 2));
    p.setBrush(Qt::white);
    const qreal c = side / 2.0;
    // The dot and the stem sit on the vertical centre line. Every size is a fraction of side, so
    // the glyph scales with the icon.
    p.drawEllipse(QPointF(c, side * 0.29), side * 0.065, side * 0.065);
    p.drawRoundedRect(QRectF(c - side * 0.06, side * 0.42, side * 0.12, side * 0.36), side * 0.05,
                      side * 0.05);
    return pixmap;
}

}  // namespace

CMsgBox::CMsgBox(const QString& text, QWidget* parent, Kind kind)
    : CPopDlgFrame(QString::fromUtf8(Tx(TextId::SkinPromptCaption)), parent) {
    // Without a frame image there is no skinned border to leave room for, so the margins are only
    // the fixed padding.
    const QMargins border = GetPopupFrameSkin().frame.isNull() ? QMargins() : GetPopupFrameSkin().border;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(border.left() + 20, border.top() + 18, border.right() + 18,
                              border.bottom() + 14);
    outer->setSpacing(16);

    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    auto* icon = new QLabel(this);
    icon->setPixmap(MessageIcon(36, devicePixelRatioF()));
    icon->setFixedSize(36, 36);
    icon->setAlignment(Qt::AlignTop);
    row->addWidget(icon, 0, Qt::AlignTop);

    text_ = new QLabel(text, this);
    // Each control carries its numeric id both as object name and as a controlId property, as the
    // skin buttons do.
    text_->setObjectName(QString::number(kTextId));
    text_->setProperty("controlId", kTextId);
    text_->setWordWrap(true);
    text_->setTextFormat(Qt::PlainText);
    text_->setMinimumWidth(240);
    text_->setMaximumWidth(420);
    text_->setMinimumHeight(36);
    text_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette pal = text_->palette();
    pal.setColor(QPalette::WindowText, SkinStyle::kText);
    text_->setPalette(pal);
    QFont font = text_->font();
    font.setPixelSize(14);
    text_->setFont(font);
    row->addWidget(text_, 1);
    outer->addLayout(row, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    if (kind == Question) {
        yes_ = new QPushButton(QString::fromUtf8(Tx(TextId::MsgBoxYes)), this);
        yes_->setObjectName(QString::number(kYesId));
        yes_->setProperty("controlId", kYesId);
        yes_->setAutoDefault(false);
        yes_->setCursor(Qt::PointingHandCursor);
        connect(yes_, &QPushButton::clicked, this, &QDialog::accept);
        buttons->addWidget(yes_);
    }
    const bool question = kind == Question;
    // One button serves as OK or as No. Only its caption, its id and the slot it triggers differ.
    ok_ = new QPushButton(QString::fromUtf8(Tx(question ? TextId::MsgBoxNo : TextId::MsgBoxOk)), this);
    ok_->setObjectName(QString::number(question ? kNoId : kOkId));
    ok_->setProperty("controlId", question ? kNoId : kOkId);
    ok_->setStyleSheet(SkinStyle::AccentButtonStyleSheet());
    ok_->setDefault(true);
    ok_->setCursor(Qt::PointingHandCursor);
    connect(ok_, &QPushButton::clicked, this, question ? &QDialog::reject : &QDialog::accept);
    buttons->addWidget(ok_);
    outer->addLayout(buttons);
    // The default button takes the focus, so for a question the keyboard starts on No.
    ok_->setFocus();

    setMinimumWidth(340);
    adjustSize();
}

QString CMsgBox::Text() const {
    return text_->text();
}
