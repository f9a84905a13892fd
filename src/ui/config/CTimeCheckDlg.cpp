/*
 * The clock calibration dialog sizes itself to its note and time row. It shows the current local
 * time at once, then refreshes it every second from a timer the dialog owns. OnCalibrate runs the
 * archive offer and the erase question before asking the session to set the logger's clock, and it
 * closes the dialog only when that call returns 0.
 */
#include "ui/config/CTimeCheckDlg.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <ctime>

#include "core/device/Commands.h"
#include "core/model/DateTimeField.h"
#include "core/model/DeviceContext.h"
#include "core/model/Edition.h"
#include "session/LoggerSession.h"
#include "ui/config/ArchiveBeforeErase.h"
#include "ui/config/ConfigTexts.h"
#include "ui/config/DialogUnits.h"
#include "ui/config/EraseQuestion.h"
#include "ui/skin/ShowMessage.h"

CTimeCheckDlg::CTimeCheckDlg(LoggerSession& session, QWidget* parent)
    : CPopDlgFrame(CfgText(TextId::CfgTimeCaption), parent), session_(session) {
    UseDialogFont(this);
    const bool chinese = IsChineseEdition();
    resize(DluX(chinese ? 126 : 143), DluY(chinese ? 64 : 75));
    QRect area = ContentRect().adjusted(10, 6, -10, -6);
    auto* note = new QLabel(CfgText(TextId::CfgTimeNote), this);
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: #c00000;"));
    const int noteHeight = note->heightForWidth(area.width());
    // The note, a 6 px gap and the 28 px row must fit; e.g. a 60 px note in an 80 px area grows
    // the dialog by 14.
    if (noteHeight + 6 + 28 > area.height()) {
        resize(width(), height() + noteHeight + 6 + 28 - area.height());
        area = ContentRect().adjusted(10, 6, -10, -6);
    }
    note->setGeometry(area.left(), area.top(), area.width(), noteHeight);
    const int timeWidth = fontMetrics().horizontalAdvance(CfgText(TextId::CfgTimeInitial)) + 12;
    // The time label needs room plus 64 px for the 58 px button and its gap; widening moves the
    // note again but keeps the height measured earlier.
    if (timeWidth + 64 > area.width()) {
        resize(width() + timeWidth + 64 - area.width(), height());
        area = ContentRect().adjusted(10, 6, -10, -6);
        note->setGeometry(area.left(), area.top(), area.width(), noteHeight);
    }
    const int rowY = area.bottom() - 28;
    time_ = new QLabel(CfgText(TextId::CfgTimeInitial), this);
    time_->setObjectName(QStringLiteral("1005"));
    time_->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    time_->setGeometry(area.left(), rowY, area.width() - 64, 28);
    auto* calibrate = new QPushButton(CfgText(TextId::CfgTimeButton), this);
    calibrate->setObjectName(QStringLiteral("1031"));
    calibrate->setDefault(true);
    calibrate->setGeometry(area.right() - 58, rowY, 58, 28);
    connect(calibrate, &QPushButton::clicked, this, &CTimeCheckDlg::OnCalibrate);

    // Called once here so the label shows the time before the first tick a second later.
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
    // Seconds since the epoch from the C clock, formatted as local date and time.
    time_->setText(QString::fromStdString(FormatLocalDateTime(static_cast<int64_t>(std::time(nullptr)))));
}

void CTimeCheckDlg::OnCalibrate() {
    // The recording restarts after the clock is set: the user confirms the loss first.
    if (!ArchiveBeforeErase(this, session_, startDownload)) return;
    if (!AskYesNo(this, EraseRecordsQuestion(session_.Context().deviceParameters))) return;
    // Any nonzero result counts as failure: the message is shown and the dialog stays open.
    if (session_.SetLoggerClock() != 0) {
        ShowMessage(this, TextId::CfgSetClockFailed);
        return;
    }
    accept();
}
