/*
 * The system configuration dialog works on the session's DeviceContext. The constructor lays out
 * the title, interval picker, temperature combo, OK button and note, and it grows the dialog where
 * the texts need more room. It then shows the context's values through ResetFromContext. OnOk
 * checks the interval first. For a changed temperature type it then runs the archive offer, the
 * erase question, the type change and the restart of recording, and only after that stores the
 * interval and saves both settings.
 */
#include "ui/config/CSystemConfigDlg.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>

#include "core/device/Commands.h"
#include "core/model/DeviceContext.h"
#include "core/model/Edition.h"
#include "core/model/Settings.h"
#include "session/LoggerSession.h"
#include "ui/config/ArchiveBeforeErase.h"
#include "ui/config/ConfigTexts.h"
#include "ui/config/DialogUnits.h"
#include "ui/config/EraseQuestion.h"
#include "ui/skin/ShowMessage.h"

CSystemConfigDlg::CSystemConfigDlg(LoggerSession& session, QWidget* parent)
    : CPopDlgFrame(CfgText(TextId::CfgSystemCaption), parent), session_(session) {
    UseDialogFont(this);
    const bool chinese = IsChineseEdition();
    // Base size in dialog units, taller outside the Chinese edition.
    resize(DluX(136), DluY(chinese ? 129 : 141));
    QRect area = ContentRect().adjusted(12, 8, -12, -8);
    // Both labels stand in full before their controls; the dialog widens when the font needs it.
    const int labelWidth = qMax(fontMetrics().horizontalAdvance(CfgText(TextId::CfgOnlineInterval)),
                                fontMetrics().horizontalAdvance(CfgText(TextId::CfgTemperatureType))) +
                           8;
    // The labels plus at least 110 px of control must fit; e.g. a 120 px label in an area 200 px
    // wide widens the dialog by 30, and the area is measured again.
    if (labelWidth + 110 > area.width()) {
        resize(width() + labelWidth + 110 - area.width(), height());
        area = ContentRect().adjusted(12, 8, -12, -8);
    }
    auto* title = new QLabel(CfgText(TextId::CfgSystemTitle), this);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("font-weight: bold;"));
    title->setGeometry(area.left(), area.top(), area.width(), 24);

    auto* intervalLabel = new QLabel(CfgText(TextId::CfgOnlineInterval), this);
    intervalLabel->setGeometry(area.left(), area.top() + 36, labelWidth, 24);
    interval_ = new QTimeEdit(this);
    interval_->setObjectName(QStringLiteral("1039"));
    interval_->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    interval_->setGeometry(area.left() + labelWidth, area.top() + 36, area.width() - labelWidth, 24);
    auto* typeLabel = new QLabel(CfgText(TextId::CfgTemperatureType), this);
    typeLabel->setGeometry(area.left(), area.top() + 70, labelWidth, 24);
    temperature_ = new QComboBox(this);
    temperature_->setObjectName(QStringLiteral("1046"));
    temperature_->addItems({CfgText(TextId::CfgCelsius), CfgText(TextId::CfgFahrenheit)});
    temperature_->setGeometry(area.left() + labelWidth, area.top() + 70, area.width() - labelWidth, 24);

    auto* ok = new QPushButton(CfgText(TextId::CfgSystemOk), this);
    ok->setObjectName(QStringLiteral("1007"));
    ok->setDefault(true);
    ok->setGeometry(area.left() + (area.width() - 80) / 2, area.top() + 106, 80, 26);
    connect(ok, &QPushButton::clicked, this, &CSystemConfigDlg::OnOk);
    auto* note = new QLabel(CfgText(TextId::CfgSystemNote), this);
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: #c00000;"));
    const int noteTop = area.top() + 140;
    const int noteHeight = note->heightForWidth(area.width());
    // The note starts 140 px below the area top, and the dialog grows by however far its wrapped
    // height runs past the area bottom.
    if (noteTop + noteHeight > area.bottom())
        resize(width(), height() + noteTop + noteHeight - area.bottom());
    note->setGeometry(area.left(), noteTop, area.width(), noteHeight);
    ResetFromContext();
}

void CSystemConfigDlg::ResetFromContext() {
    const DeviceContext& context = session_.Context();
    // A negative interval shows as 0, and the hours wrap at 24 because QTime holds one day, e.g.
    // 90061 s gives 25 h 1 min 1 s and shows 01:01:01.
    const int seconds = qMax(context.onlineInterval, 0);
    interval_->setTime(QTime((seconds / 3600) % 24, (seconds / 60) % 60, seconds % 60));
    // Any type other than kCelsius selects the second item.
    temperature_->setCurrentIndex(context.temperatureType == kCelsius ? 0 : 1);
}

void CSystemConfigDlg::OnOk() {
    const QTime t = interval_->time();
    const int interval = t.hour() * 3600 + t.minute() * 60 + t.second();
    if (interval == 0) {
        ShowMessage(this, TextId::CfgIntervalZero);
        // Both controls go back to the context's values, which also discards a changed type
        // choice.
        ResetFromContext();
        return;
    }
    DeviceContext& context = session_.Context();
    const int type = temperature_->currentIndex() == 0 ? kCelsius : kFahrenheit;
    if (type != context.temperatureType) {
        // Short-circuit: if the archive step returns false, the erase question is not asked.
        if (!ArchiveBeforeErase(this, session_, startDownload) ||
            !AskYesNo(this, EraseRecordsQuestion(context.deviceParameters))) {
            // Declined: the logger is left alone and the dialog stays open with the type it has.
            temperature_->setCurrentIndex(context.temperatureType == kCelsius ? 0 : 1);
            return;
        }
        // Set before sending, so even a failed change reports that the logger was written to.
        loggerWritten_ = true;
        bool ok = session_.ChangeTemperatureType(type) == 0;
        // Recording is restarted only after the type change returned 0.
        if (ok) ok = StartRecord(session_.Link()) == 0;
        if (!ok) {
            ShowMessage(this, TextId::CfgTemperatureFailed);
            // The dialog stays open, and the interval is neither stored nor saved.
            return;
        }
        ShowMessage(this, TextId::CfgTemperatureOk);
    }
    context.onlineInterval = interval;
    SaveSetting(session_.Context(), kSaveRealTime);
    // Both settings are saved, the type even when it did not change.
    SaveSetting(session_.Context(), kSaveTemperatureType);
    accept();
}
