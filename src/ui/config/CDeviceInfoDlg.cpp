/*
 * Lists the lines DeviceInfoLines derives from the parameters in the session's context, one item
 * each, and widens the dialog so the longest line fits.
 */
#include "ui/config/CDeviceInfoDlg.h"

#include <QListWidget>

#include "core/model/DeviceContext.h"
#include "core/model/DeviceInfoLines.h"
#include "core/model/Edition.h"
#include "session/LoggerSession.h"
#include "ui/config/ConfigTexts.h"
#include "ui/config/DialogUnits.h"

CDeviceInfoDlg::CDeviceInfoDlg(LoggerSession& session, QWidget* parent)
    : CPopDlgFrame(CfgText(TextId::CfgDeviceInfoCaption), parent), session_(session) {
    UseDialogFont(this);
    const bool chinese = IsChineseEdition();
    resize(DluX(chinese ? 110 : 114), DluY(chinese ? 96 : 94));
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("1034"));
    int widest = 0;
    for (const std::string& line : DeviceInfoLines(session_.Context().deviceParameters)) {
        list_->addItem(QString::fromStdString(line));
        widest = qMax(widest, fontMetrics().horizontalAdvance(QString::fromStdString(line)));
    }
    // Every line in full, without a scroll bar.
    const int room = ContentRect().width() - 16 - 2 * list_->frameWidth() - 8;
    if (widest > room) resize(width() + widest - room, height());
    list_->setGeometry(ContentRect().adjusted(8, 8, -8, -8));
}
