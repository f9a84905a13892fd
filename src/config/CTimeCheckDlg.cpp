/*
 * Shows the PC's current time in a popup and lets the user trigger SetClockToNow from it. The
 * constructor lays out a wrapped note, a bold time label and a default button in one bottom row,
 * sized per edition. A one-second QTimer calls ShowNow to refresh the label from std::time through
 * FormatEpoch. OnCalibrate closes the dialog only when SetClockToNow reports success.
 */
#include "config/CTimeCheckDlg.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <ctime>

#include "config/ConfigTexts.h"
#include "config/DialogUnits.h"
#include "device/Commands.h"
#include "model/DateTimeField.h"
#include "model/Edition.h"
#include "skin/ShowMessage.h"

CTimeCheckDlg::CTimeCheckDlg(QWidget* parent) : CPopDlgFrame(CfgText(TextId::CfgTimeCaption), parent) {
    const bool chinese = IsChineseEdition();
    // The Chinese edition gets a smaller frame, matching the shorter note height given below (22
    // against 36 pixels).
    resize(DluX(chinese ? 126 : 143), DluY(chinese ? 64 : 75));
    const QRect area = ContentRect().adjusted(10, 6, -10, -6);
    auto* note = new QLabel(CfgText(TextId::CfgTimeNote), this);
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: #c00000;"));
    note->setGeometry(area.left(), area.top(), area.width(), chinese ? 22 : 36);
    // The time label and the button share one 28-pixel row at the foot of the content area, and
    // the button takes the rightmost 68 pixels.
    const int rowY = area.bottom() - 28;
    time_ = new QLabel(CfgText(TextId::CfgTimeInitial), this);
    time_->setObjectName(QStringLiteral("1005"));
    time_->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    time_->setStyleSheet(QStringLiteral("font-weight: bold;"));
    time_->setGeometry(area.left(), rowY, area.width() - 76, 28);
    auto* calibrate = new QPushButton(CfgText(TextId::CfgTimeButton), this);
    calibrate->setObjectName(QStringLiteral("1031"));
    calibrate->setDefault(true);
    calibrate->setGeometry(area.right() - 68, rowY, 68, 28);
    connect(calibrate, &QPushButton::clicked, this, &CTimeCheckDlg::OnCalibrate);

    // Called once before the timer starts, so the label shows a real time at once instead of its
    // initial text for the first second.
    ShowNow();
    timer_ = new QTimer(this);
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, &CTimeCheckDlg::ShowNow);
    timer_->start();
}

QString CTimeCheckDlg::ShownTime() const {
    return time_->text();
}

void CTimeCheckDlg::ShowNow() {
    time_->setText(QString::fromStdString(FormatEpoch(static_cast<int64_t>(std::time(nullptr)))));
}

void CTimeCheckDlg::OnCalibrate() {
    // A nonzero result is a failure: the message is shown and the dialog stays open for another
    // try; accept() runs only after success.
    if (SetClockToNow() != 0) {
        ShowMessage(this, TextId::CfgSetClockFailed);
        return;
    }
    accept();
}
