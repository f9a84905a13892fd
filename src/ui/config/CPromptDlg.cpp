/*
 * Shows the pre-wizard warning with a countdown and two buttons, laid out by hand from the bottom
 * of the content area up: buttons at the foot, the countdown row 34 pixels above them, and the
 * note filling the rest. Go accepts and Cancel rejects. A one-second timer drives Tick, which
 * rejects the dialog once the count reaches zero.
 */
#include "ui/config/CPromptDlg.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "ui/config/ConfigTexts.h"
#include "ui/config/DialogUnits.h"
#include "core/model/Edition.h"
#include "core/model/Texts.h"

CPromptDlg::CPromptDlg(QWidget* parent) : CPopDlgFrame(CfgText(TextId::CfgPromptCaption), parent) {
    UseDialogFont(this);
    const bool chinese = IsChineseEdition();
    resize(DluX(chinese ? 110 : 118), DluY(chinese ? 94 : 165));
    QRect area = ContentRect().adjusted(12, 8, -12, -8);
    auto* note = new QLabel(CfgText(TextId::CfgPromptNote), this);
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignCenter);
    // The whole warning must be readable: grow downwards when the font needs more lines.
    const int noteHeight = note->heightForWidth(area.width());
    // This is the note height plus a 4-pixel gap, the 34-pixel countdown band and the 26-pixel
    // buttons. Example: a note needing 90 pixels in an area 100 high asks for 154, so the dialog
    // grows by 54.
    const int needed = noteHeight + 4 + 34 + 26;
    if (needed > area.height()) {
        resize(width(), height() + needed - area.height());
        area = ContentRect().adjusted(12, 8, -12, -8);
    }
    const int buttonsTop = area.bottom() - 26;
    const int countdownTop = buttonsTop - 34;
    note->setGeometry(area.left(), area.top(), area.width(), countdownTop - area.top() - 4);

    auto* label = new QLabel(CfgText(TextId::CfgPromptCountdown), this);
    const int labelWidth = label->sizeHint().width();
    auto* seconds = new QLabel(CfgText(TextId::CfgPromptSeconds), this);
    const int secondsWidth = seconds->sizeHint().width();
    const int rowWidth = labelWidth + 28 + secondsWidth;
    if (rowWidth > area.width()) {
        // The countdown line stays on one line: widen the dialog instead (the note rewraps).
        resize(width() + rowWidth - area.width(), height());
        area = ContentRect().adjusted(12, 8, -12, -8);
        note->setGeometry(area.left(), area.top(), area.width(), countdownTop - area.top() - 4);
    }
    // The label, the 28-pixel number and the seconds text are centred as one row; a row as wide as
    // the area starts at its left edge.
    const int rowLeft = area.left() + qMax(0, (area.width() - rowWidth) / 2);
    label->setGeometry(rowLeft, countdownTop, labelWidth, 22);
    countdownText_ = new QLabel(QString::asprintf("%d", countdown_), this);
    countdownText_->setObjectName(QStringLiteral("1005"));
    countdownText_->setAlignment(Qt::AlignCenter);
    countdownText_->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold;"));
    countdownText_->setGeometry(rowLeft + labelWidth, countdownTop, 28, 22);
    seconds->setGeometry(rowLeft + labelWidth + 28, countdownTop, secondsWidth, 22);

    auto* go = new QPushButton(CfgText(TextId::CfgPromptGo), this);
    go->setObjectName(QStringLiteral("1007"));
    go->setDefault(true);
    auto* cancel = new QPushButton(CfgText(TextId::CfgCancel), this);
    cancel->setObjectName(QStringLiteral("1008"));
    const int center = area.left() + area.width() / 2;
    go->setGeometry(center - 78, buttonsTop, 70, 26);
    cancel->setGeometry(center + 8, buttonsTop, 70, 26);
    connect(go, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    timer_ = new QTimer(this);
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, &CPromptDlg::Tick);
    timer_->start();
}

void CPromptDlg::Tick() {
    --countdown_;
    countdownText_->setText(QString::asprintf("%d", countdown_));
    // Starting from 30 with one tick a second, the dialog rejects itself after 30 seconds; the
    // timer is stopped first so no further tick counts below zero.
    if (countdown_ <= 0) {
        timer_->stop();
        reject();
    }
}
