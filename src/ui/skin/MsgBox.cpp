/*
 * Builds a skinned modal message dialog inside the popup frame: an icon painted at runtime, the
 * message as wrapped plain text, and a right-aligned row of buttons. Each button carries its
 * numeric id both as its object name and as a controlId property. Yes/No and Ok buttons end the
 * dialog with accept or reject. Buttons added through AddChoice end it with done(id), so exec
 * returns that id.
 */
#include "ui/skin/MsgBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/model/Texts.h"
#include "ui/skin/PopupFrameSkin.h"
#include "ui/skin/SkinStyle.h"

namespace {

// The message icon (an "i" in an accent disc); the same picture serves both editions.
QPixmap MessageIcon(int side, qreal ratio) {
    // The pixmap is drawn in device pixels: side 36 at ratio 2 gives a 72x72 pixmap that still
    // lays out as 36x36 logical pixels.
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(SkinStyle::kAccent);
    // The disc is inset by 1 px so its antialiased edge is not cut off at the pixmap border.
    p.drawEllipse(QRectF(1, 1, side - 2, side - 2));
    p.setBrush(Qt::white);
    const qreal c = side / 2.0;
    // Proportions for side 36: the dot is centred at (18, 10.44) with radius 2.34, and the bar is
    // 4.32 wide and 12.96 tall from y 15.12, with corner radius 1.8.
    p.drawEllipse(QPointF(c, side * 0.29), side * 0.065, side * 0.065);
    p.drawRoundedRect(QRectF(c - side * 0.06, side * 0.42, side * 0.12, side * 0.36), side * 0.05,
                      side * 0.05);
    return pixmap;
}

// The button beside the default one: outlined, so the default stands out.
QString PlainButtonStyleSheet() {
    return QStringLiteral(
               "QPushButton { background: white; color: %1; border: 1px solid %2; border-radius: 4px;"
               " padding: 4px 21px; min-width: 64px; }"
               "QPushButton:hover { background: %3; }"
               "QPushButton:focus { outline: none; border-color: %4; }")
        .arg(SkinStyle::kText.name(), SkinStyle::kLine.name(), SkinStyle::kContent.name(),
             SkinStyle::kAccent.name());
}

}  // namespace

CMsgBox::CMsgBox(const QString& text, QWidget* parent, Buttons buttons)
    : CPopDlgFrame(QString::fromUtf8(Tx(TextId::SkinPromptCaption)), parent) {
    // The frame's border widens the margins only when a frame image is loaded; otherwise the plain
    // margins apply.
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
    // The id is stored both as the object name and as a property, the same way as for the buttons
    // in AddButton.
    text_->setObjectName(QString::number(kTextId));
    text_->setProperty("controlId", kTextId);
    text_->setWordWrap(true);
    // Plain text format, so markup characters in the message are shown literally.
    text_->setTextFormat(Qt::PlainText);
    // Wrapping happens between 240 and 420 px, so long messages grow in height rather than width.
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

    buttonRow_ = new QHBoxLayout;
    buttonRow_->addStretch(1);
    // Any other Buttons value leaves the row empty apart from the stretch, for AddChoice to fill.
    if (buttons == Buttons::YesNo) {
        // The question erases or stops something: the safe answer is the one Enter gives.
        yes_ = AddButton(TextId::MsgBoxYes, kYesId, false);
        // No is the default button and takes focus, so Enter and the initial focus both give the
        // No answer.
        no_ = AddButton(TextId::MsgBoxNo, kNoId, true);
        connect(yes_, &QPushButton::clicked, this, &QDialog::accept);
        connect(no_, &QPushButton::clicked, this, &QDialog::reject);
        no_->setFocus();
    } else if (buttons == Buttons::Ok) {
        ok_ = AddButton(TextId::MsgBoxOk, kOkId, true);
        connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    }
    outer->addLayout(buttonRow_);

    setMinimumWidth(340);
    // adjustSize runs after all widgets are added, so the dialog takes its laid-out size, at least
    // 340 px wide.
    adjustSize();
}

QPushButton* CMsgBox::AddButton(TextId text, int id, bool isDefault) {
    auto* button = new QPushButton(QString::fromUtf8(Tx(text)), this);
    button->setObjectName(QString::number(id));
    button->setProperty("controlId", id);
    button->setStyleSheet(isDefault ? SkinStyle::AccentButtonStyleSheet() : PlainButtonStyleSheet());
    // The default button is the one Enter presses; its accent style makes it look different from
    // the others.
    button->setDefault(isDefault);
    button->setCursor(Qt::PointingHandCursor);
    buttonRow_->addWidget(button);
    return button;
}

QPushButton* CMsgBox::AddChoice(TextId text, int id, bool isDefault) {
    QPushButton* button = AddButton(text, id, isDefault);
    // done(id) ends the dialog with the button's id, unlike the Yes/No/Ok buttons, which use
    // accept or reject.
    connect(button, &QPushButton::clicked, this, [this, id] { done(id); });
    if (isDefault) button->setFocus();
    // The dialog is resized again so it grows to fit the button just added.
    adjustSize();
    return button;
}

QString CMsgBox::Text() const {
    return text_->text();
}
